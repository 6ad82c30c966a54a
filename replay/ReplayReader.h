#pragma once
// Reads a replay: the header, then the records one after another. Opening
// checks the whole file first, so that a damaged one is refused before a run
// starts; a file that ends inside a round (the recording was cut short) is
// read up to its last whole record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/ReplayFormat.h"

namespace kestrel::replay {

class ReplayReader {
  public:
    // The longest replay read: some forty hours of play.
    static constexpr uint64_t kMaxFileBytes = 256ull * 1024 * 1024;

    // Reads and checks `file`. Nothing, with `error` naming the file and the
    // reason, when it cannot be read, is not a replay or is damaged (the
    // reason gives the byte offset).
    static std::optional<ReplayReader> open(const std::filesystem::path& file, std::string& error);
    // The same for the file's bytes; `error` without a file name.
    static std::optional<ReplayReader> parse(std::vector<uint8_t> bytes, std::string& error);

    const Header& header() const { return header_; }
    // Whether the file holds the end of the run (else it was cut short).
    bool complete() const { return complete_; }
    // The first clock reading recorded; 0 when there is none.
    int32_t firstClockMs() const { return firstClockMs_; }

    // The next record, without taking it; null at the end of the records.
    const Record* peek() const { return hasNext_ ? &next_ : nullptr; }
    // Takes the next record; false at the end.
    bool take(Record& record);

  private:
    ReplayReader() = default;
    void advance();

    std::vector<uint8_t> bytes_;
    Header header_;
    size_t bodyOffset_ = 0;
    size_t end_ = 0; // after the last whole record
    size_t at_ = 0;
    CodingState state_;
    Record next_;
    bool hasNext_ = false;
    bool complete_ = false;
    int32_t firstClockMs_ = 0;
};

} // namespace kestrel::replay
