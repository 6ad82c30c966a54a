#include "replay/ReplayWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/FileOpening.h"

namespace kestrel::replay {

bool ReplayWriter::open(const std::filesystem::path& file, const Header& header, std::string& error) {
    file_.reset(platform::openFile(file, "wb"));
    if (file_ == nullptr) {
        error = platform::utf8Path(file) + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    state_ = CodingState{};
    pending_ = headerText(header);
    flush();
    if (!failure_.empty()) {
        error = platform::utf8Path(file) + ": cannot be written: " + failure_;
        file_.reset();
        return false;
    }
    return true;
}

void ReplayWriter::write(const Record& record) {
    if (file_ != nullptr) encodeRecord(record, state_, pending_);
}

void ReplayWriter::endRound(int32_t nowMs) {
    if (file_ == nullptr) return;
    Record end;
    end.kind = RecordKind::RoundEnd;
    end.value = nowMs;
    encodeRecord(end, state_, pending_);
    flush();
}

bool ReplayWriter::close() {
    if (file_ == nullptr) return failure_.empty();
    Record end;
    end.kind = RecordKind::End;
    encodeRecord(end, state_, pending_);
    flush();
    errno = 0;
    if (std::fclose(file_.release()) != 0 && failure_.empty())
        failure_ = errno != 0 ? std::strerror(errno) : "closing failed";
    return failure_.empty();
}

void ReplayWriter::flush() {
    // After a failed write the rest is not tried: the file would have a gap.
    if (failure_.empty() && !pending_.empty()) {
        errno = 0;
        if (std::fwrite(pending_.data(), 1, pending_.size(), file_.get()) != pending_.size() ||
            std::fflush(file_.get()) != 0) {
            failure_ = errno != 0 ? std::strerror(errno) : "writing failed";
        } else {
            written_ += pending_.size();
        }
    }
    pending_.clear();
}

} // namespace kestrel::replay
