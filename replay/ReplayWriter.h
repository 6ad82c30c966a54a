#pragma once
// Writes a replay as the run goes: the header at once, then the records of
// each loop round, which reach the file when the round ends (ReplayOutput),
// so that a run that ends abruptly leaves its replay up to the last round it
// finished.
#include <filesystem>
#include <string>

#include "replay/ReplayFormat.h"
#include "replay/ReplayOutput.h"

namespace kestrel::replay {

class ReplayWriter {
  public:
    // Creates `file` (replacing one that is there) and writes the header;
    // false with the system's reason in `error` when it cannot.
    bool open(const std::filesystem::path& file, const Header& header, std::string& error);
    bool isOpen() const { return output_.isOpen(); }

    // Adds a record to the round being written.
    void write(const Record& record) {
        if (isOpen()) encodeRecord(record, state_, pending_);
    }
    // Ends the round at the loop's time `nowMs`: its records reach the file.
    void endRound(int32_t nowMs);
    // Writes the end of the run and closes the file; false when some bytes
    // could not be written (failure() says why). Nothing when not open.
    bool close();
    const std::string& failure() const { return failure_; }

    // The bytes written so far, the header included.
    uint64_t bytesWritten() const { return written_; }

  private:
    void flush();

    ReplayOutput output_;
    CodingState state_;
    std::string pending_;
    uint64_t written_ = 0;
    std::string failure_;
};

} // namespace kestrel::replay
