#pragma once
// The game's state and its constant values.
//
// Value variables hold runtime values and start void; plain variables are
// native integers for what is always an integer. The constants are every
// literal the handlers use as a value, made once when the movie is built so
// that a frame of play makes as few new values as possible; they never change
// afterwards.
#include <array>
#include <cstdint>

#include "values/Datum.h"

namespace kestrel::game {

using values::Datum;

struct GameVariables {
    // Saved between runs, in this order.
    Datum soundon;     // 1: effects play, 0: they do not
    Datum level;       // the computer's skill: 1, 2 or 3
    Datum scenemember; // name of the playfield picture
    Datum winpoints;   // points that end a match: 3, 6 or 9
    Datum playertotal; // matches the player won
    Datum comtotal;    // matches the computer won
    // The ball in field units, and its step per frame.
    Datum ballx;
    Datum bally;
    Datum ballz;
    Datum balldx;
    Datum balldy;
    Datum balldz;

    int32_t playerscore = 0;
    int32_t comscore = 0;
    int32_t server = 0; // 1: the player serves the next ball, 2: the computer
    int32_t bgstep = 0; // the drift of the space picture: +1 or -1
    int32_t comx = 0;   // the computer's paddle in field units
    int32_t comy = 0;
};

struct GameConstants {
    // Integers.
    Datum minusOne, zero, one, two, three, five, six, eight, nine, ten, eleven, twelve, eighteen, twentyFour, thirty,
        forty, sixtyFour, sixtyFive, hundred, i115, i219, i220, i230, i235, i999;
    // 0 to 8 by index (the explosion pictures use 1 to 8); shares the named ones.
    std::array<Datum, 9> digits;
    // Floats.
    Datum pointTwo, onePointFour, minusOnePointFour;
    // The serving paddle's place.
    Datum centre;
    // The chunk type of a word.
    Datum wordChunk;
    // Texts.
    Datum space, settingsFile, defaultSettings, scorePrefix, totalPrefix, explosionPrefix;
    // Member names.
    Datum ball, redBall, paddle, litPaddle, scene1, scene2, lose;
    std::array<Datum, 8> optionChosen;    // "o1-1" ... "o8-1"
    std::array<Datum, 8> optionNotChosen; // "o1-2" ... "o8-2"
    // Sounds.
    Datum clickSound, optionSound, wallSound, hitSound, bombSound, serveSound, startSound, winSound, lostSound;
    // Frame labels.
    Datum title, menu, ready, go, over;

    // Makes every constant.
    void make();
};

} // namespace kestrel::game
