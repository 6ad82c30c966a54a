/*
 * Opens files through std::fopen; the caller must close the stream.
 */
#include "platform/FileOpening.h"

namespace kestrel::platform {

std::FILE* openFile(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

} // namespace kestrel::platform
