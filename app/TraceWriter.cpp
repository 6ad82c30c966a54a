#include "app/TraceWriter.h"

#include <cerrno>
#include <cstring>

namespace kestrel::app {

bool TraceWriter::open(const std::filesystem::path& file, std::string& error) {
    failure_.clear();
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = file.string() + ": cannot be written: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string TraceWriter::line(int64_t ms, int32_t frame, const std::string& variables,
                              const std::vector<TraceSprite>& sprites) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about
    // chains of string additions in optimised builds.
    std::string text = "{\"ms\":";
    text += std::to_string(ms);
    text += ",\"frame\":";
    text += std::to_string(frame);
    text += ",\"vars\":{";
    text += variables;
    text += "},\"sprites\":[";
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TraceSprite& s = sprites[i];
        if (i > 0) text += ',';
        text += '[';
        for (const int32_t field : {s.channel, s.memberNum, s.left, s.top, s.right, s.bottom, s.ink, s.blendLevel}) {
            text += std::to_string(field);
            text += ',';
        }
        text += s.visible ? '1' : '0';
        text += ']';
    }
    text += "]}";
    return text;
}

void TraceWriter::write(int64_t ms, int32_t frame, const std::string& variables,
                        const std::vector<TraceSprite>& sprites) {
    if (!out_.is_open() || !out_) return;
    // A line at a time, so that a trace read while it is written (the page's
    // console) has whole lines.
    errno = 0;
    out_ << line(ms, frame, variables, sprites) << '\n' << std::flush;
    if (!out_) noteFailure();
}

void TraceWriter::noteFailure() {
    if (failure_.empty()) failure_ = errno != 0 ? std::strerror(errno) : "writing failed";
}

bool TraceWriter::close() {
    if (!out_.is_open()) return true;
    errno = 0;
    out_.close();
    if (!out_) noteFailure();
    return failure_.empty();
}

} // namespace kestrel::app
