#pragma once
// What the runtime does when memory runs out: by default the line "out of
// memory" goes to stderr and the process ends with exit code 1. The shell
// installs a handler that shows the message to the user first. Values call
// outOfMemory() where a pool chunk or a text buffer cannot be allocated.

namespace kestrel::values {

// A handler must not return; if it does, the default ending follows.
using OutOfMemoryHandler = void (*)();

// Installs `handler` (null restores the default).
void setOutOfMemoryHandler(OutOfMemoryHandler handler);

// Runs the installed handler, then the default ending. Never returns.
[[noreturn]] void outOfMemory();

} // namespace kestrel::values
