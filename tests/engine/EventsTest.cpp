// Events: the order of a frame entry and a frame change, go in each handler,
// the frame script and the movie scripts, the nesting limit, pen, keys and
// rollover, the actor list, and the script-level messaging.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "cast/ScriptMember.h"
#include "engine/EventBits.h"
#include "engine/RuntimeFunctions.h"
#include "engine/SpriteObject.h"
#include "engine/SpriteRef.h"
#include "values/List.h"
#include "values/PropListMap.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

using namespace kestrel;
using namespace kestrel::enginetest;
using values::Datum;
using Lines = std::vector<std::string>;
namespace sym = values::sym;

namespace {

const std::set<int32_t> kFrameEvents = {sym::kBeginSprite, sym::kEndSprite, sym::kPrepareFrame, sym::kEnterFrame,
                                        sym::kExitFrame};
// The movie script takes nearly everything, so an event that no earlier receiver kept shows up as
// a "movie:" line. It has no beginSprite or endSprite, which go to sprites.
const std::set<int32_t> kMovieEvents = {sym::kPrepareMovie, sym::kStartMovie,   sym::kStopMovie, sym::kEnterFrame,
                                        sym::kExitFrame,    sym::kPrepareFrame, sym::kMouseDown, sym::kMouseUp,
                                        sym::kKeyDown,      sym::kKeyUp,        sym::kIdle};

// A game handler name.
constexpr int32_t kPing = 400;

// The frame script's span: the score script member 2.
const Stream kFrameScript = {9, 1, 10, 2, 11, 1000};

// A movie with a movie script (member 1), a frame script member (2) and
// bitmaps 10 to 12; spans are added by each test.
class EventsTest : public MovieFixture {
  protected:
    // Both periods are 0 so that idle and rollover events stay out of the logs that tests compare
    // line by line; tests about them set a period or call checkRollover themselves. The symbol is
    // registered because RecordingScript logs handlers by name.
    EventsTest() {
        movie.addMovieScript(1, "movie", kMovieEvents);
        // The third argument is 1 here where addMovieScript passes 2: this member is a score
        // script, so it does not answer movie events.
        movie.addMember(Datum(new cast::ScriptMember(2, 1, 1, values::String("frame")), values::adoptRef));
        movie.addBitmap(10, 20, 20, 0xFF0000);
        movie.addBitmap(11, 20, 20, 0x00FF00);
        movie.addBitmap(12, 20, 20, 0x0000FF);
        movie.idleHandlerPeriod = 0;
        movie.rolloverPeriod = 0;
        values::symbolTable().registerSymbol(kPing, "ping");
    }

    void open() { movie.open(); }
};

} // namespace

TEST_F(EventsTest, FrameEntriesAndFrameChangesRunInTheirOrder) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {sym::kExitFrame, sym::kPrepareFrame}, {}}});
    span(2, 1, 2, 1, at(10, 10, 10), {{"b1", kFrameEvents, {}}});
    // The two sprite spans overlap in frame 2 alone, so the second tick begins b2 while b1 is
    // still there and the third ends b1.
    span(3, 2, 60, 2, at(11, 50, 50), {{"b2", kFrameEvents, {}}});
    open();

    // The first tick leaves frame 0, where there is no frame script yet, so the movie gets that
    // exitFrame. In frame 1 the frame script keeps prepareFrame for itself but has no enterFrame,
    // which therefore reaches the movie.
    movie.tick();
    EXPECT_EQ(movie.log.lines,
              (Lines{"movie:prepareMovie@0/0", "movie:exitFrame@0/0", "b1:beginSprite@1/1", "b1:prepareFrame@1/1",
                     "fs:prepareFrame@1/0", "movie:startMovie@1/0", "b1:enterFrame@1/1", "movie:enterFrame@1/0"}));
    movie.log.clear();
    movie.tick();
    // exitFrame of the frame left comes before the beginSprite of the new one.
    EXPECT_EQ(movie.log.lines, (Lines{"b1:exitFrame@1/1", "fs:exitFrame@1/0", "b2:beginSprite@2/2",
                                      "b1:prepareFrame@2/1", "b2:prepareFrame@2/2", "fs:prepareFrame@2/0",
                                      "b1:enterFrame@2/1", "b2:enterFrame@2/2", "movie:enterFrame@2/0"}));
    movie.log.clear();
    movie.tick();
    // endSprite is sent before the frame number changes.
    EXPECT_EQ(movie.log.lines,
              (Lines{"b1:exitFrame@2/1", "b2:exitFrame@2/2", "fs:exitFrame@2/0", "b1:endSprite@2/1",
                     "b2:prepareFrame@3/2", "fs:prepareFrame@3/0", "b2:enterFrame@3/2", "movie:enterFrame@3/0"}));
    EXPECT_EQ(movie.spriteInChannel(1), nullptr);
}

TEST_F(EventsTest, AFrameScriptKeepsEnterFrameFromTheMovieButABehaviourDoesNot) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {sym::kEnterFrame}, {}}});
    span(2, 1, 60, 1, at(10, 10, 10), {{"b1", {sym::kEnterFrame, sym::kExitFrame}, {}}});
    open();
    movie.tick();
    EXPECT_EQ(movie.log.with("enterFrame"), (Lines{"b1:enterFrame@1/1", "fs:enterFrame@1/0"}));
    movie.log.clear();
    movie.tick();
    // The frame script has no exitFrame handler: the movie gets it, after the sprite.
    EXPECT_EQ(movie.log.with("exitFrame"), (Lines{"b1:exitFrame@1/1", "movie:exitFrame@1/0"}));
}

TEST_F(EventsTest, GoIsIgnoredInBeginSpriteEndSpriteAndPrepareMovie) {
    const auto goTo = [](int32_t frame) {
        return [frame](RecordingScript&, int, Datum* const*, Datum&) { engine::goToFrame(frame); };
    };
    // The span lasts one frame, so the first tick sends beginSprite and the second endSprite. If
    // either go were obeyed, the movie would land on 30 or 40 instead of 1 and 2.
    span(2, 1, 1, 1, at(10, 10, 10),
         {{"b1", {sym::kBeginSprite, sym::kEndSprite}, {{sym::kBeginSprite, goTo(30)}, {sym::kEndSprite, goTo(40)}}}});
    open();
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 1);
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 2);
    EXPECT_EQ(movie.log.with("b1:"), (Lines{"b1:beginSprite@1/1", "b1:endSprite@1/1"}));
    // The block must be lifted once the handlers return, or later calls of go would be ignored
    // too.
    EXPECT_FALSE(movie.goBlocked);
}

TEST_F(EventsTest, GoFromExitFrameReplacesTheStepAndGoElsewhereEntersAtOnce) {
    span(1, 1, 60, 0, kFrameScript,
         {{"fs",
           {sym::kExitFrame, sym::kEnterFrame},
           {{sym::kExitFrame,
             [](RecordingScript&, int, Datum* const*, Datum&) {
                 // Tied to frame 2 so that the jump happens once; in other frames exitFrame does
                 // nothing and the normal step follows.
                 if (engine::theMovie->currentFrame == 2) engine::goToFrame(10);
             }},
            {sym::kEnterFrame, [](RecordingScript&, int, Datum* const*, Datum&) {
                 if (engine::theMovie->currentFrame == 11) engine::go(Datum(20.0));
             }}}}});
    open();
    movie.tick();
    movie.tick();
    movie.log.clear();
    movie.tick(); // leaves frame 2: its exitFrame goes to 10 instead of 3
    EXPECT_EQ(movie.log.lines, (Lines{"fs:exitFrame@2/0", "movie:prepareFrame@10/0", "fs:enterFrame@10/0"}));
    // The jump to 10 was used up by this tick in place of the step to 3, so no request is left
    // over.
    EXPECT_FALSE(movie.goPending);
    movie.log.clear();
    movie.tick(); // enters 11, whose enterFrame goes to 20 at once
    // Frame 20 is entered from inside the enterFrame of 11, so one tick logs two entries, and
    // frame 11 gets no exitFrame on the way out.
    EXPECT_EQ(movie.log.lines, (Lines{"fs:exitFrame@10/0", "movie:prepareFrame@11/0", "fs:enterFrame@11/0",
                                      "movie:prepareFrame@20/0", "fs:enterFrame@20/0"}));
    EXPECT_EQ(movie.currentFrame, 20);
    // The flag is still set after the jump made in enterFrame, yet the next tick steps on to 21 as
    // usual.
    EXPECT_TRUE(movie.goPending);
    movie.tick();
    EXPECT_EQ(movie.currentFrame, 21);
}

TEST_F(EventsTest, MovieScriptDispatchNestsAtMostSixtyFiveDeep) {
    constexpr int32_t kRecurse = kPing;
    RecordingScript& script = movie.addMovieScript(3, "deep", {kRecurse});
    int depth = 0;
    std::vector<bool> answers;
    script.actions[kRecurse] = [&](RecordingScript&, int, Datum* const*, Datum&) {
        // 70 lies above the engine's limit, so the refusal ends the recursion; the test's own
        // bound just keeps it finite should the limit fail.
        if (++depth < 70) answers.push_back(movie.sendMovieEvent(kRecurse));
    };
    open();
    EXPECT_TRUE(movie.sendMovieEvent(kRecurse));
    // Calls 1 to 65 run and each tries one more dispatch. The try made by call 65 is refused and
    // recorded first; the other 64 then return true on the way out, which gives 65 answers.
    EXPECT_EQ(script.calls, 65);
    // Answers arrive innermost first: the 66th dispatch was refused, the others ran.
    ASSERT_EQ(answers.size(), 65u);
    EXPECT_FALSE(answers.front());
    EXPECT_EQ(std::count(answers.begin(), answers.end(), true), 64);
    // The counter is balanced: a new dispatch runs again.
    depth = 100;
    // With depth at 100 the handler does not dispatch again, so this checks a single call. Had the
    // refused or finished dispatches left the counter raised, it would be refused.
    EXPECT_TRUE(movie.sendMovieEvent(kRecurse));
    EXPECT_FALSE(movie.sendMovieEvent(777)); // no handler
}

TEST_F(EventsTest, PenDownAndUpFindTheirSprites) {
    span(1, 1, 60, 0, kFrameScript);
    span(5, 1, 60, 5, at(10, 100, 100), {{"s5", {sym::kMouseDown, sym::kMouseUp, sym::kMouseUpOutside}, {}}});
    span(7, 1, 60, 7, at(11, 150, 150), {{"s7", {sym::kMouseDown, sym::kMouseUp}, {}}});
    // Sprite 8 covers exactly the same area as 7 in a higher channel, so a hit test that ignored
    // the handler masks would find 8 first.
    span(8, 1, 60, 8, at(12, 150, 150), {{"s8", {sym::kMouseEnter}, {}}});
    open();
    movie.tick();
    movie.log.clear();

    // Down on 5, up over 7.
    pen(105, 105);
    movie.handleInput(32);
    pen(155, 155);
    movie.handleInput(64);
    // The sprite that was pressed hears of the release first, as mouseUpOutside because the pen is
    // no longer over it; then the sprite under the pen gets its mouseUp.
    EXPECT_EQ(movie.log.lines, (Lines{"s5:mouseDown@1/5", "s5:mouseUpOutside@1/5", "s7:mouseUp@1/7"}));
    movie.log.clear();

    // Down on the empty stage, up over 7: the movie gets both.
    pen(5, 300);
    movie.handleInput(32);
    pen(155, 155);
    movie.handleInput(64);
    // Sprite 7 handles mouseUp and lies under the pen, but the press was not on a sprite, so the
    // release goes to the movie as well.
    EXPECT_EQ(movie.log.lines, (Lines{"movie:mouseDown@1/0", "movie:mouseUp@1/0"}));
    movie.log.clear();

    // Sprite 8 lies over 7 but handles no click: the click reaches 7.
    movie.handleInput(32);
    EXPECT_EQ(movie.log.lines, (Lines{"s7:mouseDown@1/7"}));
    EXPECT_EQ(movie.clickOnSprite, 7);
    // An input message the movie does not know is answered with 0.
    EXPECT_EQ(movie.handleInput(12345), 0);
}

TEST_F(EventsTest, APlainSpriteWithMouseHandlersIsHitAtTheStageOriginOnly) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {sym::kMouseUp}, {}}});
    // The stream names a script member instead of a bitmap, so the sprite has no picture to hit,
    // and (0, 0) is the one point where it answers.
    span(3, 1, 60, 3, kFrameScript, {{"p3", {sym::kMouseDown}, {}}});
    open();
    movie.tick();
    movie.log.clear();
    EXPECT_EQ(movie.hitTest(0, 0, engine::kMouseDownBit, true), 3);
    EXPECT_EQ(movie.hitTest(1, 0, engine::kMouseDownBit, true), 0);
    pen(0, 0);
    movie.handleInput(32);
    pen(1, 1);
    // At (1, 1) the sprite is missed and the frame script handles mouseUp but not mouseDown, so
    // the press falls through to the movie and the release stops at the frame script.
    movie.handleInput(32);
    movie.handleInput(64);
    // The frame script in channel 0 gets what no sprite took.
    EXPECT_EQ(movie.log.lines, (Lines{"p3:mouseDown@1/3", "movie:mouseDown@1/0", "fs:mouseUp@1/0"}));
}

TEST_F(EventsTest, RolloverLeavesThenEntersThenStaysWithin) {
    const std::set<int32_t> roll = {sym::kMouseEnter, sym::kMouseLeave, sym::kMouseWithin};
    // The sprites cover h 0 to 19 and 30 to 49, so 5 is inside the first, 35 inside the second and
    // 200 outside both.
    span(3, 1, 60, 3, at(10, 0, 0), {{"s3", roll, {}}});
    span(4, 1, 60, 4, at(11, 30, 0), {{"s4", roll, {}}});
    open();
    movie.tick();
    movie.log.clear();
    pen(5, 5);
    movie.checkRollover();
    pen(35, 5);
    movie.checkRollover();
    movie.checkRollover();
    pen(200, 200);
    movie.checkRollover();
    movie.checkRollover();
    // Five checks give five events: enter 3; leave 3 and enter 4; within 4; leave 4; and nothing
    // for the last, as the pen was already on no sprite.
    EXPECT_EQ(movie.log.lines, (Lines{"s3:mouseEnter@1/3", "s3:mouseLeave@1/3", "s4:mouseEnter@1/4",
                                      "s4:mouseWithin@1/4", "s4:mouseLeave@1/4"}));
    EXPECT_EQ(movie.rolloverSprite, 0);
}

// mouseLeave may end or replace the sprite that the pen has just reached:
// mouseEnter goes to whatever the channel holds afterwards.
class RolloverChangeTest : public EventsTest {
  protected:
    // Sprite 3 (frames 1 to 60) runs `leave` on mouseLeave; the pen moves
    // from it onto sprite 4 (frames 1 to 4). The events both received.
    Lines rollFromSprite3To4(RecordingScript::Action leave) {
        const std::set<int32_t> roll = {sym::kMouseEnter, sym::kMouseLeave, sym::kEndSprite};
        span(3, 1, 60, 3, at(10, 0, 0), {{"s3", roll, {{sym::kMouseLeave, std::move(leave)}}}});
        span(4, 1, 4, 4, at(11, 30, 0), {{"s4", roll, {}}});
        open();
        movie.tick();
        // Drops the lines of the first frame, so the result starts with the rollover itself.
        movie.log.clear();
        pen(5, 5);
        movie.checkRollover();
        pen(35, 5);
        movie.checkRollover();
        // The channel number is taken over even when the handler has emptied channel 4, so
        // rolloverSprite does not prove that a sprite is there.
        EXPECT_EQ(movie.rolloverSprite, 4);
        Lines sprites;
        // rfind with position 0 tests for a prefix. The movie script also logs events when the
        // handler changes the frame or updates the stage, and these are not compared.
        for (const std::string& line : movie.log.lines)
            if (line.rfind("movie:", 0) != 0) sprites.push_back(line);
        return sprites;
    }
};

TEST_F(RolloverChangeTest, MouseLeaveGoingToAFrameWithoutTheNextSprite) {
    // Sprite 4 ends with frame 4, so going to 5 removes it during the mouseLeave: it gets
    // endSprite, still in frame 1, and no mouseEnter. Sprite 3 runs to 60 and stays.
    EXPECT_EQ(rollFromSprite3To4([](RecordingScript&, int, Datum* const*, Datum&) { engine::goToFrame(5); }),
              (Lines{"s3:mouseEnter@1/3", "s3:mouseLeave@1/3", "s4:endSprite@1/4"}));
}

TEST_F(RolloverChangeTest, MouseLeaveReplacingTheNextSpriteByUpdateStage) {
    // Member 2 is a script: a member of another kind replaces the sprite object.
    EXPECT_EQ(rollFromSprite3To4([](RecordingScript&, int, Datum* const*, Datum&) {
                  // Setting the member and updating the stage swaps the sprite object without
                  // ending the sprite: s4 gets no endSprite, and its behaviour receives the
                  // mouseEnter through the new object.
                  engine::sprite(Datum(4)).setProp(sym::kMember, Datum(2));
                  engine::updateStage();
              }),
              (Lines{"s3:mouseEnter@1/3", "s3:mouseLeave@1/3", "s4:mouseEnter@1/4"}));
}

TEST_F(EventsTest, RolloverIsCheckedByTheTickAtItsPeriod) {
    span(3, 1, 60, 3, at(10, 0, 0), {{"s3", {sym::kMouseWithin, sym::kMouseEnter}, {}}});
    // At tempo 1 frame 1 outlasts the 100 ms of the loop, so no frame change mixes its events into
    // the log.
    movie.tempo = 1;
    movie.rolloverPeriod = 2; // 33 ms
    open();
    movie.enterFrame(1);
    movie.log.clear();
    pen(5, 5);
    // Stepping by 1 ms lets each check fall due at its own time. Three periods of 33 ms fit into
    // 100 ms: the first check enters the sprite and the other two find the pen still within it.
    for (int ms = 0; ms < 100; ++ms) {
        clock.advance(1);
        movie.tick();
    }
    EXPECT_EQ(movie.log.lines, (Lines{"s3:mouseEnter@1/3", "s3:mouseWithin@1/3", "s3:mouseWithin@1/3"}));
}

TEST_F(EventsTest, QuitKeysStopTheMovieUnlessExitLockIsOn) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {sym::kKeyUp}, {}}});
    open();
    movie.tick();
    movie.log.clear();
    // Each of the two key codes stops the movie and asks the window to close, and neither press is
    // passed on as a keyDown.
    for (uint8_t key : {uint8_t{0xC1}, uint8_t{0xC3}}) {
        platformObject.keyCode = key;
        EXPECT_EQ(movie.handleInput(2048), 1);
    }
    EXPECT_EQ(movie.log.lines, (Lines{"movie:stopMovie@1/0", "movie:stopMovie@1/0"}));
    EXPECT_EQ(window.closes, 2);

    movie.log.clear();
    movie.exitLock = true;
    // keyCode still holds 0xC3 from the loop, so the same key now arrives as an ordinary one and
    // the window is not asked to close again.
    movie.handleInput(2048);
    movie.handleInput(4096);
    // Key events go to the frame script, then the movie; never to sprites.
    EXPECT_EQ(movie.log.lines, (Lines{"movie:keyDown@1/0", "fs:keyUp@1/0"}));
    EXPECT_EQ(window.closes, 2);
}

TEST_F(EventsTest, IdleGoesToTheFrameScriptAndTheMovieWhateverTheFrameScriptDid) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {sym::kIdle}, {}}});
    movie.tempo = 1;
    movie.idleHandlerPeriod = 1;
    open();
    movie.enterFrame(1);
    movie.log.clear();
    // One period is a sixtieth of a second, rounded down to 16 ms, as two are 33 ms in the
    // rollover test.
    clock.advance(16);
    movie.tick();
    // Unlike enterFrame, idle is not kept by a frame script that handles it.
    EXPECT_EQ(movie.log.lines, (Lines{"fs:idle@1/0", "movie:idle@1/0"}));
}

TEST_F(EventsTest, ActorsGetStepFrameBetweenBeginSpriteAndPrepareFrame) {
    span(2, 1, 60, 1, at(10, 10, 10), {{"b1", {sym::kBeginSprite, sym::kPrepareFrame}, {}}});
    open();
    Datum actor(new RecordingScript("actor", {sym::kStepFrame}, movie.log), values::adoptRef);
    values::List& actors = movie.actorList();
    // The number and the text are there to be passed over: they get no event, do not stop the walk
    // before the real actor, and are still in the list at the end.
    actors.append(Datum(7));
    actors.append(Datum("text"));
    actors.append(actor);
    movie.tick();
    // currentSpriteNum is not reset after beginSprite.
    EXPECT_EQ(movie.log.lines,
              (Lines{"movie:prepareMovie@0/0", "movie:exitFrame@0/0", "b1:beginSprite@1/1", "actor:stepFrame@1/1",
                     "b1:prepareFrame@1/1", "movie:prepareFrame@1/0", "movie:startMovie@1/0", "movie:enterFrame@1/0"}));
    movie.log.clear();
    engine::updateStage();
    // updateStage repeats stepFrame and prepareFrame but sends no enterFrame. The actor now sees
    // sprite 0, the value left after the movie's events of the tick.
    EXPECT_EQ(movie.log.lines, (Lines{"actor:stepFrame@1/0", "b1:prepareFrame@1/1", "movie:prepareFrame@1/0"}));
    EXPECT_EQ(actors.count(), 3);
}

TEST_F(EventsTest, AnActorThatRemovesItselfLetsTheNextOneWaitAndANewActorRunsAtOnce) {
    open();
    Datum second(new RecordingScript("second", {sym::kStepFrame}, movie.log), values::adoptRef);
    Datum late(new RecordingScript("late", {sym::kStepFrame}, movie.log), values::adoptRef);
    auto* first = new RecordingScript("first", {sym::kStepFrame}, movie.log);
    first->actions[sym::kStepFrame] = [&](RecordingScript&, int, Datum* const*, Datum&) {
        // The list goes from [first, second] to [second, late] while position 1 is running. The
        // walk goes on with position 2, which is now late, so second is passed over in this frame.
        movie.actorList().deleteAt(1);
        movie.actorList().append(late);
    };
    movie.actorList().append(Datum(first, values::adoptRef));
    movie.actorList().append(second);
    movie.log.clear();
    movie.enterFrame(1);
    EXPECT_EQ(movie.log.with("stepFrame"), (Lines{"first:stepFrame@1/0", "late:stepFrame@1/0"}));
}

TEST_F(EventsTest, TheActorListPropertyIsTheMoviesOwnList) {
    open();
    const Datum list = movie.getProp(sym::kActorList);
    // Appending through the value that getProp returned must show up in actorList(), which proves
    // that it is the list itself and not a copy.
    list.callv(sym::kAppend, {Datum(5)});
    EXPECT_EQ(movie.actorList().count(), 1);
    // A property list and a number are both refused, and the list keeps its one entry.
    movie.setProp(sym::kActorList, values::makePropListMap());
    movie.setProp(sym::kActorList, Datum(3));
    EXPECT_EQ(movie.actorList().count(), 1);
    Datum given = values::makeList({Datum(1), Datum(2)});
    given.callv(sym::kSort);
    // Assigning a list replaces the contents of the movie's own list, here [5] by [1, 2], and
    // carries over the sorted state; the list object stays the same.
    movie.setProp(sym::kActorList, given);
    EXPECT_EQ(list.object(), &movie.actorList()); // the list handed out earlier stays the movie's
    EXPECT_EQ(list.toString(), "[1, 2]");
    EXPECT_TRUE(movie.actorList().isSorted());
}

TEST_F(EventsTest, SendSpriteSendAllSpritesAndCallReachTheirTargets) {
    span(1, 1, 60, 0, kFrameScript, {{"fs", {kPing}, {}}});
    span(2, 1, 60, 2, at(10, 10, 10), {{"b2", {kPing}, {}}, {"b2b", {kPing}, {}}});
    span(3, 1, 60, 4, at(11, 10, 10), {{"b4", {kPing}, {}}});
    open();
    movie.tick();
    movie.log.clear();
    // A value that belongs to none of the sprites, so the log shows which calls change
    // currentSpriteNum: sendSprite sets it to 2 for its handlers and then puts 9 back.
    movie.currentSpriteNum = 9;
    const Datum ping = values::symbolValue(kPing);

    call(sym::kSendSprite, {Datum(2), ping, Datum(7)});
    EXPECT_EQ(movie.log.lines, (Lines{"b2:ping@1/2(7)", "b2b:ping@1/2(7)"}));
    EXPECT_EQ(movie.currentSpriteNum, 9);
    movie.log.clear();

    call(sym::kSendAllSprites, {ping, Datum("x")});
    // The frame script handles ping too but gets no line: sendAllSprites reaches the sprites in
    // channels 2 and 4, not channel 0.
    EXPECT_EQ(movie.log.lines, (Lines{"b2:ping@1/2(\"x\")", "b2b:ping@1/2(\"x\")", "b4:ping@1/4(\"x\")"}));
    movie.log.clear();

    // Too few arguments, or arguments of the wrong kinds: nothing, and still handled.
    Datum result;
    Datum one(2);
    Datum* onlyOne[] = {&one};
    EXPECT_TRUE(movie.call(sym::kSendSprite, 1, result, onlyOne, false));
    // Channel numbers far beyond the 20 channels or below zero must be ignored, not used to look
    // up a sprite.
    call(sym::kSendSprite, {Datum(1000000000), ping});
    call(sym::kSendSprite, {Datum(-3), ping});
    call(sym::kSendSprite, {Datum(2), Datum(5)});
    call(sym::kSendAllSprites, {Datum(5)});
    call(sym::kCall, {Datum(5), Datum(2)});
    EXPECT_TRUE(movie.log.lines.empty());

    // call: a list of targets, then one instance.
    const Datum fs = movie.made.at("fs");
    // The 3 in the list is not an instance and is skipped without stopping the rest. call leaves
    // currentSpriteNum alone, hence 9 in all three lines.
    call(sym::kCall, {ping, values::makeList({fs, Datum(3), movie.made.at("b4")}), Datum(8)});
    call(sym::kCall, {ping, movie.made.at("b2"), Datum(9)});
    EXPECT_EQ(movie.log.lines, (Lines{"fs:ping@1/9(8)", "b4:ping@1/9(8)", "b2:ping@1/9(9)"}));
}

TEST_F(EventsTest, UnknownMovieMethodsGoToTheMovieScripts) {
    RecordingScript& script = movie.addMovieScript(3, "game", {kPing, sym::kActivateApplication});
    // args[0] is the caller's first argument, not the script, so 21 gives 42.
    script.actions[kPing] = [](RecordingScript&, int argc, Datum* const* args, Datum& result) {
        result = Datum(argc > 0 ? args[0]->toInteger() * 2 : -1);
    };
    open();
    Datum argument(21);
    Datum* args[] = {&argument};
    EXPECT_EQ(engine::callMovie(kPing, 1, args).toInteger(), 42);
    // The movie is a member of the fixture, so this Datum takes a share of its own; adopting would
    // give away a reference that the fixture still counts on.
    Datum self(&movie, values::shareRef);
    EXPECT_TRUE(self.callv(sym::kActivateApplication).isVoid());
    // The second handler has no action, so its result stays void, but the call is recorded like
    // the first.
    EXPECT_EQ(movie.log.with("game:").size(), 2u);
}

TEST_F(EventsTest, OnlyMovieScriptsHandleMovieEvents) {
    // A score script registered for a handler is not a movie script.
    EXPECT_TRUE(movie.registerMovieHandler(kPing, 1, 2));
    EXPECT_FALSE(movie.registerMovieHandler(kPing, 1, 99));
    open();
    EXPECT_FALSE(movie.sendMovieEvent(kPing));
    EXPECT_TRUE(movie.sendMovieEvent(sym::kIdle));
}

TEST_F(EventsTest, HandlerArgumentsArePaddedWithoutTouchingTheCallersArray) {
    Datum given(7);
    Datum* args[] = {&given};
    {
        // One argument is given and three are wanted: the first slot refers to the caller's own
        // Datum and the other two are void values held by params.
        engine::HandlerArgs params(1, 3, args);
        ASSERT_EQ(params.count(), 3);
        EXPECT_EQ(&params[0], &given);
        EXPECT_TRUE(params[1].isVoid());
        EXPECT_TRUE(params[2].isVoid());
        params[2] = Datum("local"); // a parameter is the handler's own variable
        EXPECT_EQ(params[2].toString(), "\"local\"");
    }
    // Checked after params is gone, so neither filling, assigning nor destroying the padding has
    // changed the caller's array.
    EXPECT_EQ(args[0], &given);
    engine::HandlerArgs more(1, 1, args);
    EXPECT_EQ(more.count(), 1);
}

TEST_F(EventsTest, ThePenIsReadInStageCoordinatesForEachOrientation) {
    struct Case {
        int32_t orientation, screenX, screenY, h, v;
    };
    // Turned by -90, h is the screen's y (40) and v is 240 - 30 = 210; turned by 90, h is 320 - 40
    // = 280 and v is the screen's x (30).
    const Case cases[] = {{0, 30, 40, 30, 40}, {-90, 30, 40, 40, 210}, {90, 30, 40, 280, 30}};
    for (const Case& c : cases) {
        movie.orientation = c.orientation;
        pen(c.screenX, c.screenY);
        // Opened again in each round, after the orientation has been set, so that the movie starts
        // with it.
        open();
        EXPECT_EQ(engine::mouseH(), c.h) << c.orientation;
        EXPECT_EQ(engine::mouseV(), c.v) << c.orientation;
    }
}
