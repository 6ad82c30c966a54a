// The movie script's handlers for the screens: the saved settings, a new
// match, the score digits, the options and the totals.
#include "cast/TextFiles.h"
#include "game/Handlers.h"
#include "game/Scripting.h"
#include "values/String.h"

namespace kestrel::game::handlers {

namespace {

// Word n of a text.
values::String word(const Datum& text, int32_t n) {
    const GameConstants& c = game().constants;
    const Datum number(n);
    Datum* range[3] = {const_cast<Datum*>(&c.wordChunk), const_cast<Datum*>(&number), const_cast<Datum*>(&number)};
    return static_cast<values::String*>(text.object())->getChunk(1, range);
}

// The six words of the settings read back as values; false unless the text
// is exactly six words that are whole numbers. A file that is empty or
// damaged (a save cut short, say) is then no settings at all.
bool readSettings(const Datum& text, Datum (&words)[6]) {
    if (text.typeCode() != sym::kString) return false;
    for (int32_t n = 1; n <= 6; ++n) {
        words[n - 1] = engine::value(Datum(word(text, n)));
        if (words[n - 1].typeCode() != sym::kInteger) return false;
    }
    return word(text, 7).length() == 0;
}

// The three digits of a total on sprites first .. first + 2; a total above 999
// is capped first.
void showTotal(Datum& total, int32_t firstSprite) {
    const GameConstants& c = game().constants;
    if (total > c.i999) total = c.i999;
    const Datum hundreds = values::divide(total, c.hundred);
    showMember(firstSprite, engine::concatValues(c.totalPrefix, hundreds));
    const Datum rest = values::subtract(total, values::multiply(hundreds, c.hundred));
    const Datum tens = values::divide(rest, c.ten);
    showMember(firstSprite + 1, engine::concatValues(c.totalPrefix, tens));
    const Datum units = values::subtract(rest, values::multiply(tens, c.ten));
    showMember(firstSprite + 2, engine::concatValues(c.totalPrefix, units));
}

// An option sprite shows its chosen or its not-chosen picture.
void showOption(int32_t channel, size_t option, bool chosen) {
    const GameConstants& c = game().constants;
    showMember(channel, chosen ? c.optionChosen[option] : c.optionNotChosen[option]);
}

} // namespace

void startMovie() {
    GameMovie& g = game();
    GameVariables& v = g.vars;
    const GameConstants& c = g.constants;
    g.setFloatPrecision(2);
    v.soundon = c.one;
    v.level = c.one;
    v.scenemember = c.scene1;
    resetTimer();

    Datum words[6];
    if (!readSettings(cast::readTextFile(c.settingsFile), words)) {
        v.playertotal = c.zero;
        v.comtotal = c.zero;
        v.winpoints = c.three;
        cast::writeTextFile(c.settingsFile, c.defaultSettings);
    } else {
        v.soundon = words[0];
        v.level = words[1];
        v.winpoints = words[3];
        v.playertotal = words[4];
        v.comtotal = words[5];
        if (equals(words[2], 1)) {
            v.scenemember = c.scene1;
        } else if (equals(words[2], 2)) {
            v.scenemember = c.scene2;
        }
    }
    sprite(32).setIntProp(sym::kVisible, equals(v.soundon, 1) ? 0 : 1);
}

void stopMovie() { saveSettings(); }

void saveSettings() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    const Datum& scene = v.scenemember == c.scene1 ? c.one : v.scenemember == c.scene2 ? c.two : c.zero;
    Datum line = engine::string(v.soundon);
    for (const Datum* word : {&v.level, &scene, &v.winpoints, &v.playertotal, &v.comtotal}) {
        line = engine::concatValues(line, c.space);
        line = engine::concatValues(line, engine::string(*word));
    }
    cast::writeTextFile(c.settingsFile, line);
}

void prepareForPlay() {
    GameVariables& v = game().vars;
    resetTimer();
    v.comx = 115;
    v.comy = 115;
    v.server = 1;
    v.bgstep = -1;
    v.playerscore = 0;
    v.comscore = 0;
}

void showScore() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    showMember(24, engine::concatValues(c.scorePrefix, Datum(v.playerscore)));
    showMember(25, engine::concatValues(c.scorePrefix, Datum(v.comscore)));
}

void changeOptionScreen() {
    const GameVariables& v = game().vars;
    const GameConstants& c = game().constants;
    showOption(18, 0, equals(v.level, 1));
    showOption(19, 1, equals(v.level, 2));
    showOption(20, 2, equals(v.level, 3));
    const bool firstScene = v.scenemember == c.scene1;
    showOption(21, 3, firstScene);
    showOption(22, 4, !firstScene);
    showOption(23, 5, equals(v.winpoints, 3));
    showOption(24, 6, equals(v.winpoints, 6));
    showOption(25, 7, equals(v.winpoints, 9));
}

void showTotalScore() {
    GameVariables& v = game().vars;
    showTotal(v.playertotal, 41);
    showTotal(v.comtotal, 44);
}

} // namespace kestrel::game::handlers
