/*
 * Keeps one process-wide path and returns it by reference, so a later set shows through references
 * already handed out.
 */
#include "platform/MediaOverride.h"

namespace kestrel::platform {

namespace {

std::filesystem::path overrideFile;

} // namespace

void setMediaFileOverride(const std::filesystem::path& file) { overrideFile = file; }

const std::filesystem::path& mediaFileOverride() { return overrideFile; }

} // namespace kestrel::platform
