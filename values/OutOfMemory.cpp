#include "values/OutOfMemory.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace kestrel::values {
namespace {

OutOfMemoryHandler installedHandler = nullptr;
// Set while the handler runs: if showing the message runs out of memory too,
// the default ending follows at once.
std::atomic<bool> handling{false};

} // namespace

void setOutOfMemoryHandler(OutOfMemoryHandler handler) { installedHandler = handler; }

void outOfMemory() {
    if (installedHandler != nullptr && !handling.exchange(true)) {
        installedHandler();
    }
    // write(2) rather than stdio: nothing here may need memory.
    static const char kMessage[] = "out of memory\n";
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::_Exit(1);
}

} // namespace kestrel::values
