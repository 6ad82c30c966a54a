/*
 * Gathers encoded records in one pending buffer and appends it to the output when the header, a
 * round or the run is complete. The first failure is kept and stops later appends, so close can
 * still report it.
 */
#include "replay/ReplayWriter.h"

#include "platform/FileOpening.h"

namespace kestrel::replay {

bool ReplayWriter::open(const std::filesystem::path& file, const Header& header, std::string& error) {
    std::string why;
    if (!output_.open(file, why)) {
        error = platform::utf8Path(file) + ": cannot be written: " + why;
        return false;
    }
    state_ = CodingState{};
    pending_ = headerText(header);
    flush();
    if (!failure_.empty()) {
        error = platform::utf8Path(file) + ": cannot be written: " + failure_;
        output_.close(why);
        return false;
    }
    return true;
}

void ReplayWriter::endRound(int32_t nowMs) {
    if (!isOpen()) return;
    Record end;
    end.kind = RecordKind::RoundEnd;
    end.value = nowMs;
    encodeRecord(end, state_, pending_);
    flush();
}

bool ReplayWriter::close() {
    if (!isOpen()) return failure_.empty();
    Record end;
    end.kind = RecordKind::End;
    encodeRecord(end, state_, pending_);
    flush();
    std::string why;
    // A write error recorded earlier is kept over the error of closing, since it came first.
    if (!output_.close(why) && failure_.empty()) failure_ = why;
    return failure_.empty();
}

void ReplayWriter::flush() {
    // After a failed write the rest is not tried: the file would have a gap.
    if (failure_.empty() && !pending_.empty()) {
        if (output_.append(pending_, failure_)) written_ += pending_.size();
    }
    // Cleared even after a failure, so that the records of later rounds do not pile up in memory.
    pending_.clear();
}

} // namespace kestrel::replay
