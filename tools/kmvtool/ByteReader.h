#pragma once
// Bounded little-endian reads over a byte span: every read is checked against
// the bytes it lies in and reports failure instead of reading past the end.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kestrel::kmvtool {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // True when [offset, offset + count) lies inside the bytes.
    bool has(std::size_t offset, std::size_t count) const {
        return offset <= bytes_.size() && count <= bytes_.size() - offset;
    }
    bool u8(std::size_t offset, std::uint8_t& out) const {
        if (!has(offset, 1)) return false;
        out = bytes_[offset];
        return true;
    }
    bool u16(std::size_t offset, std::uint16_t& out) const {
        if (!has(offset, 2)) return false;
        out = static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
        return true;
    }
    bool u32(std::size_t offset, std::uint32_t& out) const {
        if (!has(offset, 4)) return false;
        out = static_cast<std::uint32_t>(bytes_[offset]) | (static_cast<std::uint32_t>(bytes_[offset + 1]) << 8) |
              (static_cast<std::uint32_t>(bytes_[offset + 2]) << 16) |
              (static_cast<std::uint32_t>(bytes_[offset + 3]) << 24);
        return true;
    }
    bool i32(std::size_t offset, std::int32_t& out) const {
        std::uint32_t v = 0;
        if (!u32(offset, v)) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    // True when the bytes at offset spell the given tag.
    bool matches(std::size_t offset, std::string_view tag) const {
        if (!has(offset, tag.size())) return false;
        for (std::size_t i = 0; i < tag.size(); ++i)
            if (bytes_[offset + i] != static_cast<std::uint8_t>(tag[i])) return false;
        return true;
    }
    // The sub-span [offset, offset + count), or an empty span when it does not fit.
    std::span<const std::uint8_t> slice(std::size_t offset, std::size_t count) const {
        if (!has(offset, count)) return {};
        return bytes_.subspan(offset, count);
    }

  private:
    std::span<const std::uint8_t> bytes_;
};

} // namespace kestrel::kmvtool
