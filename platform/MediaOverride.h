#pragma once
// The media file named on the command line (--media FILE). While one is set,
// the program runs as if it carried no container: the movie opens this file
// in place of its media file beside the program.
#include <filesystem>

namespace kestrel::platform {

// An empty path clears the override. Main thread only.
void setMediaFileOverride(const std::filesystem::path& file);
// The override, or an empty path when there is none.
const std::filesystem::path& mediaFileOverride();

} // namespace kestrel::platform
