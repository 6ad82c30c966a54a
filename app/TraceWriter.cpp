#include "app/TraceWriter.h"

namespace kestrel::app {

bool TraceWriter::open(const std::filesystem::path& file, std::string& error) {
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = file.string() + ": cannot be written";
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
    if (!out_.is_open()) return;
    // A line at a time, so that a trace read while it is written (the page's
    // console) has whole lines.
    out_ << line(ms, frame, variables, sprites) << '\n' << std::flush;
}

bool TraceWriter::close() {
    if (!out_.is_open()) return true;
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    return ok;
}

} // namespace kestrel::app
