#pragma once
// A whole file mapped read-only into memory for as long as the object lives.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace kestrel::platform {

class MappedFile {
  public:
    MappedFile() = default;
    // Maps the regular file at `path`; not open when it is missing, empty,
    // not a regular file or cannot be mapped.
    explicit MappedFile(const std::filesystem::path& path);
    ~MappedFile();
    MappedFile(MappedFile&& other) noexcept;
    MappedFile& operator=(MappedFile&& other) noexcept;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isOpen() const { return view_ != nullptr; }
    std::span<const std::uint8_t> bytes() const { return {view_, sizeBytes_}; }
    // Unmaps the file; nothing when not open.
    void close();

  private:
    const std::uint8_t* view_ = nullptr;
    std::size_t sizeBytes_ = 0;
};

} // namespace kestrel::platform
