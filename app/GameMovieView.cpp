#include "app/GameMovieView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/SpriteObject.h"
#include "game/Handlers.h"
#include "values/String.h"
#include "values/SymbolIds.h"

namespace kestrel::app {

namespace {

namespace sym = values::sym;

// A JSON string of the text's bytes; bytes above 127 (the member names are
// Big5) are written as \u00XX, one escape a byte.
void appendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += ch;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += ch;
        }
    }
    out += '"';
}

// The shortest decimal text that reads back as `value` (finite), written as
// std::to_chars writes it: fixed or scientific, whichever is shorter, fixed on
// a tie; whole numbers with all their exact digits. Written out because not
// every C++ library (the browser build's among them) has the floating-point
// to_chars.
std::string shortestText(double value) {
    char scientific[40];
    for (int precision = 0; precision <= 17; ++precision) {
        std::snprintf(scientific, sizeof scientific, "%.*e", precision, value);
        if (std::strtod(scientific, nullptr) == value) break;
    }
    // scientific: [-]d[.ddd]e<sign><two or more digits>
    const std::string text(scientific);
    const size_t e = text.find('e');
    const bool negative = text[0] == '-';
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i)
        if (text[i] != '.') digits += text[i];
    const int exponent = std::atoi(text.c_str() + e + 1);
    const int count = static_cast<int>(digits.size());
    std::string fixed = negative ? "-" : "";
    if (exponent >= count - 1) {
        // A whole number is written with all its exact digits, as %.0f writes it.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", value);
        fixed = whole;
    } else if (exponent >= 0) {
        fixed += digits.substr(0, static_cast<size_t>(exponent + 1)) + '.' + digits.substr(static_cast<size_t>(exponent + 1));
    } else {
        fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    }
    return fixed.size() <= text.size() ? fixed : text;
}

// A value as JSON: numbers as numbers, void as null, anything else as its
// string form.
void appendJsonValue(std::string& out, const values::Datum& value) {
    switch (value.typeCode()) {
    case sym::kVoid:
        out += "null";
        return;
    case sym::kInteger:
        out += std::to_string(value.toInteger());
        return;
    case sym::kFloat:
        if (std::isfinite(value.toFloat())) {
            out += shortestText(value.toFloat());
        } else {
            out += "null";
        }
        return;
    case sym::kString:
        appendJsonString(out, static_cast<const values::String*>(value.object())->view());
        return;
    default:
        appendJsonString(out, value.toString().view());
        return;
    }
}

} // namespace

std::vector<TraceSprite> GameMovieView::drawList() {
    std::vector<TraceSprite> sprites;
    for (const engine::DrawList::Entry& entry : movie_.drawList().entries()) {
        const engine::SpriteObject& s = *entry.sprite;
        sprites.push_back(TraceSprite{s.spriteNum(), s.memberNum, s.rect.left, s.rect.top, s.rect.right, s.rect.bottom,
                                      s.ink, s.blendLevel, s.visible()});
    }
    return sprites;
}

std::string GameMovieView::traceVariables() {
    const game::GameVariables& v = movie_.vars;
    std::string out;
    const auto value = [&out](const char* name, const values::Datum& datum) {
        if (!out.empty()) out += ',';
        out += '"';
        out += name;
        out += "\":";
        appendJsonValue(out, datum);
    };
    const auto plain = [&out](const char* name, int32_t number) {
        out += ",\"";
        out += name;
        out += "\":";
        out += std::to_string(number);
    };
    value("soundon", v.soundon);
    value("level", v.level);
    value("scenemember", v.scenemember);
    value("winpoints", v.winpoints);
    value("playertotal", v.playertotal);
    value("comtotal", v.comtotal);
    value("ballx", v.ballx);
    value("bally", v.bally);
    value("ballz", v.ballz);
    value("balldx", v.balldx);
    value("balldy", v.balldy);
    value("balldz", v.balldz);
    plain("playerscore", v.playerscore);
    plain("comscore", v.comscore);
    plain("server", v.server);
    plain("bgstep", v.bgstep);
    plain("comx", v.comx);
    plain("comy", v.comy);
    return out;
}

bool GameMovieView::autoplayInput(int64_t ms, platform::WindowMessage& message) {
    const auto next = player_.next(movie_, ms);
    if (!next) return false;
    message = *next;
    return true;
}

bool GameMovieView::saveSettings() {
    // The settings are read by startMovie; before it there is nothing to keep.
    if (!movie_.startMovieSent) return false;
    game::handlers::saveSettings();
    return true;
}

PlayableMovie makeGameMovie() {
    auto movie = std::make_unique<game::GameMovie>();
    auto view = std::make_unique<GameMovieView>(*movie);
    return {std::move(movie), std::move(view)};
}

} // namespace kestrel::app
