// The movie definition: cast, score, labels, symbols and script objects; the
// handlers' comparisons with numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "cast/Member.h"
#include "engine/ScriptInstance.h"
#include "game/MemberNames.h"
#include "game/Scripting.h"
#include "media/EmbeddedMedia.h"
#include "tests/game/GameFixture.h"
#include "values/List.h"
#include "values/String.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

namespace kestrel::gametest {
namespace {

namespace sym = values::sym;

using GameMovieTest = GameFixture;

TEST_F(GameMovieTest, BuildsTheSettingsCastAndLabels) {
    movie->open();
    EXPECT_EQ(movie->stageWidth, 240);
    EXPECT_EQ(movie->stageHeight, 320);
    EXPECT_EQ(movie->tempo, 30);
    EXPECT_EQ(movie->lastFrame, 57);
    EXPECT_EQ(movie->channelCount, 520);
    // The container carried by the program is exactly the size the movie expects.
    EXPECT_EQ(movie->expectedMediaSize, media::embeddedMedia().size());

    // Members by number and by name, Big5 names included.
    const Datum paddle = engine::member(Datum(values::String(game::names::kPaddle)));
    EXPECT_EQ(cast::memberOf(paddle), cast::memberOf(engine::member(Datum(23))));
    EXPECT_NE(cast::memberOf(paddle), nullptr);
    EXPECT_EQ(cast::memberOf(engine::member(Datum("ex-8")))->number(), 50);
    // A name no member has gives an empty member.
    const Datum noneHeld = engine::member(Datum("ex-9"));
    const cast::Member* none = cast::memberOf(noneHeld);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->memberType(), sym::kEmpty);
    for (const int32_t absent : {10, 12, 20, 30, 79, 80, 93, 94, 96, 100})
        EXPECT_EQ(cast::memberOf(movie->members().findMember(absent, 1)), nullptr) << absent;

    const std::pair<const char*, int32_t> labels[] = {
        {"title", 31}, {"menu", 41}, {"ready", 55}, {"go", 56}, {"over", 57}};
    for (const auto& [name, frame] : labels)
        EXPECT_EQ(engine::marker(Datum(name)), frame) << name;
}

TEST_F(GameMovieTest, RegistersTheHandlerNamesBeforeTheFreeIds) {
    movie->open();
    EXPECT_EQ(values::symbolTable().idOfName("showscore"), 367);
    EXPECT_EQ(values::symbolTable().idOfName("showtotalscore"), 374);
    EXPECT_EQ(values::symbolValue(game::kShowScore).toString().view(), "#showscore");
    EXPECT_EQ(values::symbolTable().intern("somethingNew"), 375);
}

TEST_F(GameMovieTest, MakesScriptObjectsOnlyForItsScriptMembers) {
    movie->open();
    for (const int32_t number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11}) {
        const Datum script = movie->newScriptObject(number, 1);
        ASSERT_NE(engine::scriptInstanceOf(script), nullptr) << number;
        EXPECT_EQ(engine::scriptInstanceOf(script)->spriteNum(), 0);
    }
    for (const auto& [number, castLib] : {std::pair{12, 1}, {10, 1}, {1, 2}, {0, 1}}) {
        const Datum none = movie->newScriptObject(number, castLib);
        EXPECT_EQ(none.typeCode(), sym::kInteger);
        EXPECT_EQ(none.toInteger(), 0);
    }
}

TEST_F(GameMovieTest, GivesBehavioursToTheMarkedSpansOnly) {
    movie->open();
    EXPECT_TRUE(movie->spanBehaviours(13, 32).isVoid());
    const Datum list = movie->spanBehaviours(18, 31);
    ASSERT_EQ(list.typeCode(), sym::kList);
    ASSERT_EQ(list.count(), 1);
    const Datum first = static_cast<values::List*>(list.object())->getAt(1);
    const engine::ScriptInstance* button = engine::scriptInstanceOf(first);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->spriteNum(), 31);
    EXPECT_EQ(button->handlerMask(), 609u);
    // The option behaviours and the OK button have their own masks.
    const Datum option = static_cast<values::List*>(movie->spanBehaviours(30, 20).object())->getAt(1);
    EXPECT_EQ(engine::scriptInstanceOf(option)->handlerMask(), 33u);
    const Datum ok = static_cast<values::List*>(movie->spanBehaviours(26, 17).object())->getAt(1);
    EXPECT_EQ(engine::scriptInstanceOf(ok)->handlerMask(), 608u);
}

TEST_F(GameMovieTest, TheScoreAnimatesTheLogoAndTheOptionsPanel) {
    openAt(7);
    // The spinning logo starts small, turned twice round, and ends upright.
    EXPECT_EQ(sprite(13).width, 33);
    EXPECT_EQ(sprite(13).height, 20);
    EXPECT_FLOAT_EQ(sprite(13).rotation, -720.0f);
    movie->goToFrame(30);
    EXPECT_EQ(sprite(13).width, 234);
    EXPECT_EQ(sprite(13).locH, 123);
    EXPECT_FALSE(sprite(13).stretch);
    EXPECT_FLOAT_EQ(sprite(13).rotation, 0.0f);
    // The statistics panel slides down as the options fade in.
    movie->goToFrame(47);
    EXPECT_EQ(sprite(16).locV, -32);
    EXPECT_EQ(sprite(15).blendLevel, 0);
    movie->goToFrame(54);
    EXPECT_EQ(sprite(16).locV, 58);
    EXPECT_EQ(sprite(15).blendLevel, 255);
    EXPECT_EQ(sprite(14).blendLevel, 179);
}

// The handlers compare a value with a number by the values' own rule: floats
// within 1e-13 are equal, NaN is neither below, equal to nor above anything.
TEST(GameComparisons, AgreeWithTheValueComparison) {
    const Datum values[] = {Datum(3),           Datum(3.0 + 1e-14), Datum(3.0 - 1e-14),
                            Datum(3.0 + 1e-12), Datum(2.5),         Datum(std::nan("")),
                            Datum("3"),         Datum("4"),         Datum(-2147483647)};
    for (const Datum& a : values) {
        SCOPED_TRACE(a.toString().view());
        const Datum b(3);
        EXPECT_EQ(game::lessThan(a, 3), a < b);
        EXPECT_EQ(game::greaterThan(a, 3), a > b);
        EXPECT_EQ(game::equals(a, 3), a == b);
        EXPECT_EQ(game::atLeast(a, 3), a >= b);
        EXPECT_EQ(game::atMost(a, 3), a <= b);
    }
    EXPECT_TRUE(game::equals(Datum(3.0 + 1e-14), 3));
}

} // namespace
} // namespace kestrel::gametest
