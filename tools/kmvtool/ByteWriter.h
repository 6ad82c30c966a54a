/*
 * Builds binary data in one growing vector. Wider numbers are split into smaller ones, low half
 * first, down to u8, so the byte order does not depend on the machine.
 */
#pragma once
// Appends little-endian numbers and raw bytes to a growing buffer.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kestrel::kmvtool {

class ByteWriter {
  public:
    void u8(std::uint8_t v) { bytes_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // Writes the characters as they are, with no length, padding or terminator.
    void tag(std::string_view fourChars) {
        for (char c : fourChars)
            u8(static_cast<std::uint8_t>(c));
    }
    void bytes(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    // Overwrites a 32-bit number written earlier (sizes known only at the end).
    void patchU32(std::size_t at, std::uint32_t v) {
        // The four bytes from at onwards must already have been written; nothing is checked or
        // extended here.
        for (int i = 0; i < 4; ++i)
            bytes_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::size_t size() const { return bytes_.size(); }
    std::vector<std::uint8_t>& data() { return bytes_; }
    // Moves the buffer out without a copy, so this is the last call on a writer.
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace kestrel::kmvtool
