/*
 * Fills the game's shared constants with ready-made values: integers, floats, a point, a symbol
 * and the names of members, sounds and labels. GameMovie::open() calls make() before
 * Movie::open(), so the values exist by the time the base class opens the movie.
 */
#include <cstdio>

#include "game/GameState.h"
#include "game/MemberNames.h"
#include "values/PointObject.h"
#include "values/String.h"
#include "values/SymbolIds.h"

namespace kestrel::game {

namespace {

Datum text(std::string_view bytes) { return Datum(values::String(bytes)); }

} // namespace

// The named integers must be set before digits, which is built from them: digits[i] holds the
// integer i for 0 to 8, and only 4 and 7 are made on the spot.
void GameConstants::make() {
    minusOne = Datum(-1);
    zero = Datum(0);
    one = Datum(1);
    two = Datum(2);
    three = Datum(3);
    five = Datum(5);
    six = Datum(6);
    eight = Datum(8);
    nine = Datum(9);
    ten = Datum(10);
    eleven = Datum(11);
    twelve = Datum(12);
    eighteen = Datum(18);
    twentyFour = Datum(24);
    thirty = Datum(30);
    forty = Datum(40);
    sixtyFour = Datum(64);
    sixtyFive = Datum(65);
    hundred = Datum(100);
    i115 = Datum(115);
    i219 = Datum(219);
    i220 = Datum(220);
    i230 = Datum(230);
    i235 = Datum(235);
    i999 = Datum(999);
    // The same objects as the named integers, so each literal exists once.
    digits = {zero, one, two, three, Datum(4), five, six, Datum(7), eight};

    pointTwo = Datum(0.2);
    onePointFour = Datum(1.4);
    minusOnePointFour = Datum(-1.4);
    centre = values::makePoint(120, 120);
    wordChunk = Datum(values::sym::kWord);

    space = text(" ");
    settingsFile = text("torvikset");
    defaultSettings = text("1 1 1 3 0 0");
    scorePrefix = text("s-");
    totalPrefix = text("n-");
    explosionPrefix = text("ex-");

    ball = text(names::kBall);
    redBall = text(names::kRedBall);
    paddle = text(names::kPaddle);
    litPaddle = text(names::kLitPaddle);
    scene1 = text(names::kScene1);
    scene2 = text(names::kScene2);
    lose = text("lose");
    // Option numbers in the names start at 1: index 0 gives "o1-1" for the chosen look and "o1-2"
    // for the other. Both share one buffer, so text() has to take the first name before the second
    // is printed over it.
    for (size_t i = 0; i < optionChosen.size(); ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "o%d-1", static_cast<int>(i + 1));
        optionChosen[i] = text(name);
        std::snprintf(name, sizeof name, "o%d-2", static_cast<int>(i + 1));
        optionNotChosen[i] = text(name);
    }

    clickSound = text("c");
    optionSound = text("c1");
    wallSound = text("d");
    hitSound = text("t");
    bombSound = text("bomb");
    serveSound = text("pp");
    startSound = text("start");
    winSound = text("win");
    lostSound = text("lost");

    title = text("title");
    menu = text("menu");
    ready = text("ready");
    go = text("go");
    over = text("over");
}

} // namespace kestrel::game
