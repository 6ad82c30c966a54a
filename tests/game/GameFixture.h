#pragma once
// The real game movie on a test platform: the embedded media, a fresh data
// folder, and a clock that moves a little at every reading (so the
// explosion's wait ends) and as far as a test lets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/RuntimeFunctions.h"
#include "engine/SpriteObject.h"
#include "game/GameMovie.h"
#include "game/GameSymbols.h"
#include "platform/PlatformObject.h"
#include "platform/headless/VirtualClock.h"
#include "tests/app/RunFolder.h"

namespace kestrel::gametest {

using values::Datum;

class GameFixture : public ::testing::Test {
  protected:
    GameFixture();
    ~GameFixture() override;

    // Opens the movie, enters frame 1 (the movie starts) and goes to `frame`.
    void openAt(int32_t frame);
    // Lets `ms` pass and runs one tick: a frame step when a frame's time is up.
    void tickAfter(int32_t ms);
    // Puts the pen at a stage point.
    void pen(int32_t h, int32_t v);
    // Calls a movie handler as the handlers do.
    void call(int32_t handlerId) { engine::callMovie(handlerId, 0, nullptr); }

    engine::SpriteObject& sprite(int32_t channel) { return movie->spriteOf(channel); }
    // The member number a channel shows.
    int32_t memberIn(int32_t channel) { return sprite(channel).memberNum; }
    game::GameVariables& vars() { return movie->vars; }

    apptest::RunFolder folder{"game"};
    platform::VirtualClock clock;
    platform::PlatformObject platformObject{clock, nullptr};
    std::unique_ptr<game::GameMovie> movie;
};

} // namespace kestrel::gametest
