// The score: span streams read forward and replayed, tempo spans, channels
// shared by spans, labels, markers and the go forms.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/RuntimeFunctions.h"
#include "engine/SpriteObject.h"
#include "values/List.h"
#include "values/SymbolObject.h"

using namespace kestrel;
using namespace kestrel::enginetest;
using values::Datum;
namespace sym = values::sym;

namespace {

// The streams these tests feed to span() are flat lists of words, read as an opcode followed by
// its operand. The pair (11, n) closes a keyframe and places the next one n frames later, so a
// stream starting at frame 7 with (11, 1) has its second keyframe at frame 8. The tests queue
// spans, open the movie, enter frames, and then look at the sprite object that the entry left in a
// channel. The three bitmaps give them members to point at.
class ScoreTest : public MovieFixture {
  protected:
    ScoreTest() {
        movie.addBitmap(10, 10, 10, 0xFF0000);
        movie.addBitmap(11, 10, 10, 0x00FF00);
        movie.addBitmap(73, 10, 10, 0x0000FF);
        movie.idleHandlerPeriod = 0;
        movie.rolloverPeriod = 0;
    }

    engine::SpriteObject* channel(int32_t n) { return movie.spriteInChannel(n); }
};

} // namespace

TEST_F(ScoreTest, TheFirstKeyframeSetsEveryPropertyAndEachStepReadsOnlyItsOwn) {
    // 12: rotation -720 degrees in 16.16 fixed point.
    span(1, 7, 30, 13,
         {9, 1, 10, 73, 0, 124, 1, 113, 2, 1, 4, 33, 5, 20, 6, 51, 12, -47185920, 11, 1, 0, 130, 11, 1, 0, 140, 11, 5});
    // Spans are queued before open(), and sprites come into being when a frame is entered, so a
    // channel is looked at only after goToFrame().
    movie.open();
    movie.goToFrame(7);
    engine::SpriteObject* s = channel(13);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->castLibNum, 1);
    EXPECT_EQ(s->memberNum, 73);
    EXPECT_EQ(s->locH, 124);
    EXPECT_EQ(s->locV, 113);
    EXPECT_TRUE(s->stretch);
    EXPECT_EQ(s->getProp(sym::kWidth).toInteger(), 33);
    EXPECT_EQ(s->getProp(sym::kHeight).toInteger(), 20);
    EXPECT_EQ(s->blendLevel, 51);
    EXPECT_EQ(s->rotation, -720.0f);
    EXPECT_EQ(s->streamPos, 20); // up to and with the first (11, 1)

    movie.goToFrame(8);
    EXPECT_EQ(channel(13), s);
    EXPECT_EQ(s->locH, 130);
    // The second keyframe is the four words 0, 130, 11, 1, so the position moves from 20 to 24.
    // Properties it doesn't name keep their values, which is why the blend level is still 51 at
    // frame 9.
    EXPECT_EQ(s->streamPos, 24);
    movie.goToFrame(9);
    EXPECT_EQ(s->locH, 140);
    EXPECT_EQ(s->blendLevel, 51);
    movie.goToFrame(13);
    // The third keyframe is read at frame 9 and closes with (11, 5), so its data hold through 9 +
    // 5 - 1 = 13.
    EXPECT_EQ(s->dataFrame, 13); // the next keyframe would be at 14
    movie.goToFrame(14);
    EXPECT_EQ(s->locH, 140);
    EXPECT_EQ(s->dataFrame, 30); // the stream ended: it holds to the span's last frame
}

TEST_F(ScoreTest, GoingBackReplaysTheStreamButKeepsWhatAScriptTookOver) {
    span(1, 7, 30, 13, {9, 1,  10, 73,  0,  10,       1,  20, 6, 51, 3, 8, 11, 3, // frame 7
                        1, 30, 3,  0,   11, 10,                                   // frame 10
                        1, 40, 6,  100, 8,  0x123456, 11, 100});                  // frame 20
    movie.open();
    // The jump from the start to frame 20 passes the keyframes at 7, 10 and 20, and their changes
    // add up: locV ends at 40 and the blend level at 100, both from the last one.
    movie.goToFrame(20);
    engine::SpriteObject* s = channel(13);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->locV, 40);
    EXPECT_EQ(s->blendLevel, 100);
    EXPECT_EQ(s->bgColor, 0x123456);
    s->setProp(sym::kLocH, Datum(99));

    // Values can't be undone step by step, so going back rebuilds them from the span's start:
    // frame 7 gives blend 51 and ink 8, then frame 10 gives locV 30 and ink 0. The background
    // colour is first set at frame 20, so it has to fall back to its default rather than keep
    // 0x123456.
    movie.goToFrame(10);
    EXPECT_EQ(channel(13), s); // the span stays live: the same sprite, replayed
    EXPECT_EQ(s->locV, 30);
    EXPECT_EQ(s->blendLevel, 51);
    EXPECT_EQ(s->ink, 0);
    EXPECT_EQ(s->bgColor, 0xFFFFFF); // back to its default
    EXPECT_EQ(s->locH, 99);          // taken over by the script
    EXPECT_EQ(s->rect.left, 99);     // and drawn there
}

TEST_F(ScoreTest, PuppetOffHandsTheSpriteBackToTheScoreAtTheNextFrameEntry) {
    span(1, 1, 30, 3, {9, 1, 10, 10, 0, 10, 1, 20, 11, 1000});
    movie.open();
    movie.goToFrame(1);
    engine::SpriteObject* s = channel(3);
    s->setProp(sym::kPuppet, Datum(1));
    s->setProp(sym::kLocH, Datum(50));
    movie.goToFrame(2);
    EXPECT_EQ(s->locH, 50);
    // Turning puppet off drops the script's claim on locH as well. The stream has a single
    // keyframe, at frame 1, so the 10 expected at frame 3 must come from that keyframe's data and
    // not from a new one.
    s->setProp(sym::kPuppet, Datum(0));
    movie.goToFrame(3);
    EXPECT_EQ(s->locH, 10);
    EXPECT_FALSE(s->isTakenOver(engine::kOpLocH));
}

// The span ends at frame 2. At frame 5 no span covers channel 3, so the puppet flag alone keeps
// the sprite alive and in the draw list.
TEST_F(ScoreTest, APuppetOutlivesItsSpan) {
    span(1, 1, 2, 3, at(10, 10, 10));
    movie.open();
    movie.goToFrame(1);
    channel(3)->setProp(sym::kPuppet, Datum(1));
    movie.goToFrame(5);
    ASSERT_NE(channel(3), nullptr);
    EXPECT_TRUE(movie.drawList().contains(*channel(3)));
}

// In these streams cast library -1 marks a tempo entry, and the member number is the tempo itself.
// A number of 0 gives tempo 1.
TEST_F(ScoreTest, TempoSpansSetTheTempoAtEveryFrameEntryTheyCover) {
    span(1, 1, 5, 20, {9, -1, 10, 15, 11, 1000});
    span(2, 6, 10, 20, {9, -1, 10, 0, 11, 1000});
    movie.open();
    movie.goToFrame(2);
    EXPECT_EQ(movie.tempo, 15);
    EXPECT_EQ(channel(20), nullptr); // no sprite
    // Frame 3 has no keyframe of its own, yet the script's 40 must give way to 15 there, so the
    // tempo is applied on entry to a covered frame and not just when a keyframe is read. Frame 11
    // lies outside both spans, and there the 40 stays.
    movie.tempo = 40;
    movie.goToFrame(3);
    EXPECT_EQ(movie.tempo, 15);
    movie.goToFrame(7);
    EXPECT_EQ(movie.tempo, 1); // member number 0
    movie.tempo = 40;
    movie.goToFrame(11);
    EXPECT_EQ(movie.tempo, 40);
}

TEST_F(ScoreTest, TheFirstSpanOfAChannelWinsWhileItIsLive) {
    span(1, 1, 10, 3, at(10, 0, 0), {{"a", {sym::kBeginSprite, sym::kEndSprite}, {}}});
    span(2, 5, 20, 3, at(11, 0, 0), {{"b", {sym::kBeginSprite}, {}}});
    movie.open();
    // Span 2 should start here, but span 1 holds the channel through frame 10. Span 2 therefore
    // begins at 11, and its beginSprite is logged with that frame instead of 5. The endSprite of
    // span 1 is logged at 10, before the frame number moves on.
    movie.goToFrame(5);
    EXPECT_EQ(channel(3)->memberNum, 10);
    movie.goToFrame(10);
    EXPECT_EQ(channel(3)->memberNum, 10);
    movie.goToFrame(11);
    EXPECT_EQ(channel(3)->memberNum, 11);
    EXPECT_EQ(movie.log.lines,
              (std::vector<std::string>{"a:beginSprite@5/3", "a:endSprite@10/3", "b:beginSprite@11/3"}));
}

TEST_F(ScoreTest, StreamsWithUnknownOpcodesMissingOperandsOrNoMemberStaySafe) {
    // 99 is skipped alone, so the next word is read as an opcode.
    span(1, 1, 30, 3, {9, 1, 10, 10, 99, 0, 124, 11, 1, 1, 50, 11, 1, 0});
    span(2, 1, 30, 4, {9, 1, 10, 555, 11, 1000}, {{"lost", {sym::kBeginSprite}, {}}});
    span(3, 1, 30, 5, {9, 1});        // too short to name a member: no sprite
    span(4, 1, 30, 6, {}, {});        // no stream at all
    span(5, 1, 30, 90, at(10, 0, 0)); // beyond the channels
    span(6, 1, 30, -2, at(10, 0, 0));
    movie.open();
    movie.goToFrame(1);
    EXPECT_EQ(channel(3)->locH, 124);
    movie.goToFrame(2);
    EXPECT_EQ(channel(3)->locV, 50);
    // The lone 0 at the end comes due at frame 3 and has no operand, so reading must stop there
    // without touching the sprite.
    movie.goToFrame(4);
    EXPECT_EQ(channel(3)->locV, 50);
    // A missing member still makes a plain sprite with its behaviours.
    ASSERT_NE(channel(4), nullptr);
    EXPECT_EQ(channel(4)->memberObject, nullptr);
    EXPECT_EQ(movie.log.lines, (std::vector<std::string>{"lost:beginSprite@1/4"}));
    EXPECT_EQ(channel(5), nullptr);
    EXPECT_EQ(channel(6), nullptr);
}

TEST_F(ScoreTest, MarkersCountLabelsFromTheCurrentFrame) {
    movie.open();
    EXPECT_EQ(movie.marker(Datum(0)), 1); // no labels
    for (const auto& [frame, name] :
         std::vector<std::pair<int32_t, const char*>>{{31, "intro"}, {41, "Rally"}, {55, "a"}, {56, "b"}, {57, "last"}})
        movie.addLabel(frame, name);
    movie.addLabel(31, "Title"); // a frame keeps one label; the new name wins
    // Frame 45 lies between the labels at 41 and 55. Offset 0 is the label at 41, -1 the one
    // before it and 1 the one after; offsets that run off either end stop at the first or last
    // label.
    movie.currentFrame = 45;
    EXPECT_EQ(movie.marker(Datum(0)), 41);
    EXPECT_EQ(movie.marker(Datum(-1)), 31);
    EXPECT_EQ(movie.marker(Datum(1)), 55);
    EXPECT_EQ(movie.marker(Datum(-100)), 31);
    EXPECT_EQ(movie.marker(Datum(100)), 57);
    // A string is looked up by name, ignoring case, and gives the label's frame. An unknown name
    // gives 0, as does a float, which isn't taken as an offset.
    EXPECT_EQ(movie.marker(Datum("RALLY")), 41);
    EXPECT_EQ(movie.marker(Datum("title")), 31);
    EXPECT_EQ(movie.marker(Datum("intro")), 0);
    EXPECT_EQ(movie.marker(Datum(1.0)), 0);
    movie.currentFrame = 57;
    EXPECT_EQ(movie.marker(Datum(1)), 57); // past the last label
    movie.currentFrame = 3;
    EXPECT_EQ(movie.marker(Datum(0)), 31); // before the first label
}

TEST_F(ScoreTest, GoTakesNumbersLabelsAndTheThreeSymbols) {
    movie.addLabel(10, "ten");
    movie.addLabel(20, "twenty");
    movie.open();
    struct Case {
        Datum target;
        int32_t from, to;
    };
    // Each row gives a target, the frame to start from and the frame expected. From 25 the current
    // label is the one at 20, so #loop goes to 20 and #previous to the one before it, 10. A float
    // is rounded, 3.6 to 4. Targets that name no frame leave the movie where it was.
    const Case cases[] = {
        {Datum(7), 1, 7},
        {Datum(3.6), 1, 4},
        {Datum("TWENTY"), 1, 20},
        {Datum("nowhere"), 5, 5},
        {values::symbolValue(sym::kNext), 12, 20},
        {values::symbolValue(sym::kPrevious), 25, 10},
        {values::symbolValue(sym::kLoop), 25, 20},
        {values::symbolValue(sym::kBitmap), 5, 5},
        {values::makeList({Datum(3)}), 5, 5},
        {Datum(), 5, 5},
    };
    for (const Case& c : cases) {
        movie.goToFrame(c.from);
        engine::go(c.target);
        EXPECT_EQ(movie.currentFrame, c.to) << c.target.toString().view();
    }
}
