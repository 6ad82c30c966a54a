/*
 * Loads a replay whole into memory and checks it before serving anything. The check in parse
 * decodes the records once, noting the first clock reading, whether the end was seen and where the
 * last whole record stops. Then reading starts over at the first record: advance decodes one
 * record ahead into next_, which peek shows and take hands out.
 */
#include "replay/ReplayReader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/FileOpening.h"

namespace kestrel::replay {

std::optional<ReplayReader> ReplayReader::open(const std::filesystem::path& file, std::string& error) {
    const std::string name = platform::utf8Path(file);
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    const std::unique_ptr<std::FILE, FileCloser> in(platform::openFile(file, "rb"));
    if (in == nullptr) {
        error = name + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, in.get())) > 0) {
        // Checked before the chunk is kept, so bytes never grows past the limit.
        if (bytes.size() + got > kMaxFileBytes) {
            error = name + ": more than " + std::to_string(kMaxFileBytes) + " bytes, too long for a replay";
            return std::nullopt;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(in.get())) {
        error = name + ": cannot be read: " + std::strerror(errno);
        return std::nullopt;
    }
    auto reader = parse(std::move(bytes), error);
    if (!reader) error = name + ": " + error;
    return reader;
}

std::optional<ReplayReader> ReplayReader::parse(std::vector<uint8_t> bytes, std::string& error) {
    ReplayReader r;
    r.bytes_ = std::move(bytes);
    auto header = parseHeader(r.bytes_, r.bodyOffset_, error);
    if (!header) return std::nullopt;
    r.header_ = std::move(*header);

    // Every record once, to find damage before anything is served.
    size_t at = r.bodyOffset_;
    CodingState state;
    Record record;
    bool clockSeen = false;
    while (at < r.bytes_.size()) {
        if (r.complete_) {
            error = "damaged: bytes after the end of the run, at byte " + std::to_string(at);
            return std::nullopt;
        }
        const size_t recordStart = at;
        std::string why;
        const DecodeResult result = decodeRecord(r.bytes_, at, state, record, why);
        if (result == DecodeResult::Damaged) {
            error = "damaged at byte " + std::to_string(recordStart) + ": " + why;
            return std::nullopt;
        }
        // decodeRecord leaves `at` unmoved here, so end_ falls after the last whole record and the
        // cut one is not served.
        if (result == DecodeResult::Truncated) break; // cut short inside a record
        // A flag rather than a test for 0, since 0 can be a real first reading.
        if (record.kind == RecordKind::Clock && !clockSeen) {
            clockSeen = true;
            r.firstClockMs_ = record.value;
        }
        if (record.kind == RecordKind::End) r.complete_ = true;
    }
    r.end_ = at;
    // The check used a coding state of its own, so state_ still has its starting values, from
    // which the differences must add up again.
    r.at_ = r.bodyOffset_;
    r.advance();
    return r;
}

bool ReplayReader::take(Record& record) {
    if (!hasNext_) return false;
    // Moving leaves next_ without its contents, so advance must refill it before anyone peeks.
    record = std::move(next_);
    advance();
    return true;
}

void ReplayReader::advance() {
    hasNext_ = false;
    if (at_ >= end_) return;
    std::string ignored; // the file was checked when it was opened
    hasNext_ =
        decodeRecord(std::span<const uint8_t>(bytes_).first(end_), at_, state_, next_, ignored) == DecodeResult::Ok;
}

} // namespace kestrel::replay
