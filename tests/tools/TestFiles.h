#pragma once
// Shared helpers for the media tool's tests.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kestrel::kmvtool::test {

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh empty folder under the system's temporary folder.
std::filesystem::path freshFolder(const std::string& name);

inline std::string mediaDir() { return std::string(KESTREL_SOURCE_DIR) + "/media"; }
inline std::string castPath() { return mediaDir() + "/cast.list"; }

} // namespace kestrel::kmvtool::test
