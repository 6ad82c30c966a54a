#pragma once
// What the operating system's own windows need beyond what SDL does for every
// system: set up before SDL's video starts.
namespace kestrel::platform {

// Called once before each start of SDL's video.
void prepareSystemVideo();

} // namespace kestrel::platform
