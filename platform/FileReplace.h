#pragma once
// Small files the program keeps (the settings, the window's placement) are
// replaced whole or not at all: the new bytes go to a file beside the old
// one, every write and the close are checked, the new file is flushed to the
// disk, and only then renamed over the old one. A full disk or any other
// failure leaves the old file as it was.
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel::platform {

// Replaces `file` with `bytes`. False, with the reason in `error` (for
// example "No space left on device"), when the file could not be replaced;
// the file beside it is removed again then.
bool replaceFile(const std::filesystem::path& file, std::string_view bytes, std::string& error);

} // namespace kestrel::platform
