#pragma once
// Whole files read and written by name. Names are UTF-8 text, whatever the
// system's own encoding of file names.
#include "tools/kmvtool/Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::kmvtool {

// The most a file read here may hold: a container's offsets are 32-bit.
constexpr std::uintmax_t kMaxFileBytes = 0xFFFFFFFFu;

// The bytes of a regular file of at most kMaxFileBytes.
Result<std::vector<std::uint8_t>> readFile(const std::string& path);

// Writes bytes to path unless the file already holds exactly them, so the
// build does not touch outputs that did not change.
Status writeFileIfChanged(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace kestrel::kmvtool
