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
    std::string text = "{\"ms\":" + std::to_string(ms) + ",\"frame\":" + std::to_string(frame) + ",\"vars\":{" +
                       variables + "},\"sprites\":[";
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TraceSprite& s = sprites[i];
        if (i > 0) text += ",";
        text += "[" + std::to_string(s.channel) + "," + std::to_string(s.memberNum) + "," + std::to_string(s.left) +
                "," + std::to_string(s.top) + "," + std::to_string(s.right) + "," + std::to_string(s.bottom) + "," +
                std::to_string(s.ink) + "," + std::to_string(s.blendLevel) + "," + (s.visible ? "1" : "0") + "]";
    }
    text += "]}";
    return text;
}

void TraceWriter::write(int64_t ms, int32_t frame, const std::string& variables,
                        const std::vector<TraceSprite>& sprites) {
    if (!out_.is_open()) return;
    out_ << line(ms, frame, variables, sprites) << '\n';
}

bool TraceWriter::close() {
    if (!out_.is_open()) return true;
    out_.flush();
    const bool ok = static_cast<bool>(out_);
    out_.close();
    return ok;
}

} // namespace kestrel::app
