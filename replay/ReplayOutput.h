#pragma once
// The bytes of a replay on their way into its file, each append reaching the
// file at once, so that a program that crashes leaves what it appended. Where
// the system maps files (Linux and its kin) a regular file is mapped into
// memory and an append is a copy into it: no system call a round, and the
// pages belong to the system as soon as they are written. Its room grows in
// steps, taken from the disk before they are used (a full disk is a failed
// append, never a fault); a file left by a crash ends in zero bytes after the
// last append, which readers take for the end. Anything else (a pipe, a
// device; every file on Windows and in the browser) is written a round at a
// time.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace kestrel::replay {

class ReplayOutput {
  public:
    ReplayOutput() = default;
    ~ReplayOutput();
    ReplayOutput(const ReplayOutput&) = delete;
    ReplayOutput& operator=(const ReplayOutput&) = delete;

    // Creates `file` (replacing one that is there); false with the system's
    // reason in `error`.
    bool open(const std::filesystem::path& file, std::string& error);
    bool isOpen() const;
    // Appends `bytes`; false with the system's reason in `error` when they
    // could not all be written.
    bool append(std::string_view bytes, std::string& error);
    // Cuts the file to what was appended and closes it; false with the reason.
    bool close(std::string& error);

  private:
#if defined(_WIN32) || defined(__EMSCRIPTEN__)
    std::FILE* file_ = nullptr;
#else
    bool grow(uint64_t needed, std::string& error);
    int fd_ = -1;
    bool mapped_ = false; // a regular file, mapped; else written
    uint8_t* view_ = nullptr;
    uint64_t capacity_ = 0;
    uint64_t size_ = 0;
#endif
};

} // namespace kestrel::replay
