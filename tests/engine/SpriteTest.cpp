// Sprites: properties as scripts read and set them, the sprite classes and
// their replacement, references and the spare object, draw order and hit
// testing, the tests against other sprites and the coordinate mappings.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "cast/EmptyMember.h"
#include "cast/ScriptMember.h"
#include "cast/SoundMember.h"
#include "cast/TextMember.h"
#include "engine/BitmapSprite.h"
#include "engine/EventBits.h"
#include "engine/RuntimeFunctions.h"
#include "engine/SoundSprite.h"
#include "engine/SpriteRef.h"
#include "engine/TextSprite.h"
#include "graphics/Image.h"
#include "values/List.h"
#include "values/PointObject.h"
#include "values/RectObject.h"
#include "values/SymbolObject.h"
#include "values/SymbolTable.h"

using namespace kestrel;
using namespace kestrel::enginetest;
using engine::SpriteObject;
using values::Datum;
namespace sym = values::sym;

namespace {

// Bitmaps 10 (red), 11 (green, named "green"), 12 (blue, 10 x 10), a text
// member 20, a score script 2 and a sound member 30.
class SpriteTest : public MovieFixture {
  protected:
    // The bitmaps differ in colour so that a stage pixel shows which sprite was drawn. The text,
    // script and sound members are there because a member's kind decides which sprite class a
    // channel gets.
    SpriteTest() {
        movie.addBitmap(10, 20, 20, 0xFF0000);
        movie.addBitmap(11, 20, 20, 0x00FF00, "green");
        movie.addBitmap(12, 10, 10, 0x0000FF);
        movie.addMember(Datum(
            new cast::TextMember(20, 1, 30, 12, 0x000000, 0xFFFFFF, values::String("words"), values::String(), 0, 0, 0),
            values::adoptRef));
        movie.addMember(Datum(new cast::ScriptMember(2, 1, 1, values::String("frame")), values::adoptRef));
        movie.addMember(Datum(new cast::SoundMember(30, 1, false, values::String("blip"), values::String(), 0, 0, 0),
                              values::adoptRef));
        movie.idleHandlerPeriod = 0;
        movie.rolloverPeriod = 0;
    }

    Datum memberValue(int32_t number) { return movie.members().findMember(number, 1); }

    // A method of a sprite object called with the given arguments; its result
    // (and whether it was handled).
    static Datum method(SpriteObject& sprite, int32_t id, std::vector<Datum> args, bool* handled = nullptr) {
        // The call takes an array of pointers, so these point into args, which is this function's
        // own copy. It isn't resized after this, and it lives until the call returns, so the
        // pointers stay valid.
        std::vector<Datum*> pointers;
        for (Datum& a : args)
            pointers.push_back(&a);
        Datum result;
        const bool answer = sprite.call(id, static_cast<int>(pointers.size()), result, pointers.data(), false);
        if (handled != nullptr) *handled = answer;
        return result;
    }
};

} // namespace

TEST_F(SpriteTest, PropertiesReadAsScriptsSeeThem) {
    // The stream sets locH 7, locV 9, colour 0x102030 and ink 36; the other values in the table
    // are defaults or follow from the member. The 20 x 20 bitmap at (7, 9) gives rect (7, 9, 27,
    // 29), and locZ starts out as the channel number, 5. A property that the sprite doesn't have
    // reads as Void.
    span(4, 3, 30, 5, {9, 1, 10, 10, 0, 7, 1, 9, 7, 0x102030, 3, 36, 11, 1000});
    movie.open();
    movie.goToFrame(3);
    const Datum ref = engine::sprite(Datum(5));
    const std::pair<int32_t, const char*> cases[] = {
        {sym::kIlk, "#sprite"},
        {sym::kLoc, "point(7, 9)"},
        {sym::kRect, "rect(7, 9, 27, 29)"},
        {sym::kTop, "9"},
        {sym::kRight, "27"},
        {sym::kWidth, "20"},
        {sym::kHeight, "20"},
        {sym::kLocZ, "5"},
        {sym::kInk, "36"},
        {sym::kColor, "rgb( 16, 32, 48 )"},
        {sym::kBgColor, "rgb( 255, 255, 255 )"},
        {sym::kBlend, "100"},
        {sym::kStartFrame, "3"},
        {sym::kEndFrame, "30"},
        {sym::kChannel, "5"},
        {sym::kVisible, "1"},
        {sym::kPuppet, "0"},
        {sym::kMember, "(member 10 of castLib 1)"},
        {sym::kQuad,
         "[point(7.0000, 9.0000), point(27.0000, 9.0000), point(27.0000, 29.0000), point(7.0000, 29.0000)]"},
        {sym::kSize, "<Void>"},
    };
    for (const auto& [id, text] : cases)
        EXPECT_EQ(std::string(ref.getProp(id).toString().view()), text) << values::symbolTable().nameOfId(id).view();
    EXPECT_EQ(ref.toString(), "(sprite 5)");
}

TEST_F(SpriteTest, BlendIsBlendLevelInPercent) {
    span(1, 1, 60, 3, at(10, 0, 0));
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(3);
    // Both conversions drop the fraction: level 128 is 128 * 100 / 255 = 50.2, read as 50, and 50
    // percent is 50 * 255 / 100 = 127.5, stored as 127. Writing back a blend that was read can
    // therefore lower the level by one.
    s.setProp(sym::kBlendLevel, Datum(128));
    EXPECT_EQ(s.getProp(sym::kBlend).toInteger(), 50);
    s.setProp(sym::kBlend, Datum(50));
    EXPECT_EQ(s.blendLevel, 127);
    s.setProp(sym::kBlend, Datum(100));
    EXPECT_EQ(s.blendLevel, 255);
    // Setting blend claims the same score property as setting blendLevel, so the score leaves it
    // alone from then on.
    EXPECT_TRUE(s.isTakenOver(engine::kOpBlendLevel));
}

TEST_F(SpriteTest, ASetLocHShowsAtTheNextFrameEntryAndTheScoreLeavesItAlone) {
    span(1, 1, 30, 7, {9, 1, 10, 10, 0, 10, 1, 10, 11, 1, 0, 20, 11, 1, 0, 30, 1, 40, 11, 1000});
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(7);
    // A set through a reference changes the value at once but leaves the drawn rect alone, marking
    // a pending visual change that the next frame entry carries out.
    engine::sprite(Datum(7)).setProp(sym::kLocH, Datum(100));
    EXPECT_EQ(s.getProp(sym::kLocH).toInteger(), 100);
    EXPECT_EQ(s.rect.left, 10); // not yet redrawn
    EXPECT_NE(s.pendingChanges & engine::kVisualChange, 0u);
    movie.goToFrame(2);
    EXPECT_EQ(s.rect.left, 100);
    // The keyframes at frames 2 and 3 write locH 20 and 30, and both are passed over because the
    // script owns it. Ownership goes by property: locV was never set by the script, so it still
    // follows the score to 40.
    movie.goToFrame(3);
    EXPECT_EQ(s.locH, 100);
    EXPECT_EQ(s.locV, 40);
}

TEST_F(SpriteTest, ABehaviourPropertyHidesTheSpritesOwn) {
    span(1, 1, 60, 3, at(10, 0, 0), {{"b", {sym::kBeginSprite}, {}}});
    movie.open();
    movie.goToFrame(1);
    // Putting the property on the behaviour is enough to shadow the sprite's locH, for reading and
    // for writing. The set through the reference lands in the behaviour and the sprite's own locH
    // stays 0. The ilk can't be shadowed this way.
    movie.script("b").properties[sym::kLocH] = Datum(777);
    const Datum ref = engine::sprite(Datum(3));
    EXPECT_EQ(ref.getProp(sym::kLocH).toInteger(), 777);
    EXPECT_TRUE(ref.setProp(sym::kLocH, Datum(5)));
    EXPECT_EQ(movie.script("b").properties[sym::kLocH].toInteger(), 5);
    EXPECT_EQ(movie.spriteOf(3).locH, 0);
    EXPECT_EQ(ref.getProp(sym::kIlk).toString(), "#sprite"); // answered before the behaviours
}

TEST_F(SpriteTest, AMemberOfAnotherKindReplacesTheSpriteObjectAndKeepsTheRest) {
    span(1, 1, 60, 4, at(10, 10, 10), {{"b", {sym::kBeginSprite, sym::kEndSprite}, {}}});
    movie.open();
    movie.goToFrame(1);
    // This extra reference keeps the first sprite object alive after the channel lets go of it.
    // Without it, the checks on before further down could read a destroyed object.
    const Datum old(&movie.spriteOf(4), values::shareRef);
    auto& before = static_cast<SpriteObject&>(*old.object());
    ASSERT_NE(dynamic_cast<engine::BitmapSprite*>(&before), nullptr);
    const Datum behaviours = before.scriptInstanceList;
    before.setProp(sym::kInk, Datum(36));
    before.setProp(sym::kLocH, Datum(33));
    // Member 20 is text, which needs another sprite class, so the object itself has to be
    // exchanged. That waits for the frame entry; until then the channel still holds the old
    // object.
    before.setProp(sym::kMember, memberValue(20));
    EXPECT_EQ(movie.spriteInChannel(4), &before); // until the next frame entry

    movie.goToFrame(2);
    SpriteObject* after = movie.spriteInChannel(4);
    ASSERT_NE(after, &before);
    EXPECT_NE(dynamic_cast<engine::TextSprite*>(after), nullptr);
    EXPECT_EQ(after->memberNum, 20);
    EXPECT_EQ(after->ink, 36);
    EXPECT_EQ(after->locH, 33);
    EXPECT_TRUE(after->isTakenOver(engine::kOpLocH));
    // The new object takes over the same list object, not a copy, together with the handler mask.
    // The old one is left with 0 in its place, so the behaviours have a single owner and see
    // neither an endSprite nor a second beginSprite.
    EXPECT_EQ(after->scriptInstanceList.object(), behaviours.object());
    EXPECT_EQ(after->handlerMask, before.handlerMask);
    EXPECT_EQ(before.scriptInstanceList.toString(), "0");
    EXPECT_TRUE(movie.drawList().contains(*after));
    EXPECT_FALSE(movie.drawList().contains(before));
    EXPECT_EQ(movie.log.lines, (std::vector<std::string>{"b:beginSprite@1/4"})); // no end, no new begin

    // Another bitmap is the same kind: the object stays.
    after->setProp(sym::kMember, memberValue(10));
    movie.goToFrame(3);
    // The change from text back to a bitmap exchanged the object again, so it is fetched anew
    // here. The next change, from member 10 to 11, stays within the bitmap class and must keep
    // this object.
    SpriteObject* bitmap = movie.spriteInChannel(4); // a bitmap sprite again
    bitmap->setProp(sym::kMember, Datum(11));
    movie.goToFrame(4);
    EXPECT_EQ(movie.spriteInChannel(4), bitmap);
    EXPECT_EQ(bitmap->memberObject, cast::memberOf(memberValue(11)));
}

TEST_F(SpriteTest, DuringBeginSpriteAMemberChangeTakesEffectAtOnce) {
    span(1, 1, 60, 4, at(10, 10, 10),
         {{"b", {sym::kBeginSprite}, {{sym::kBeginSprite, [](RecordingScript& me, int, Datum* const*, Datum&) {
                                           // Both sets run while frame 1 is being entered. They
                                           // are applied straight away, so the checks below find
                                           // bitmap 12 and quad drawing, with nothing pending,
                                           // without a second frame entry.
                                           engine::sprite(Datum(me.spriteNum())).setProp(sym::kMember, Datum(12));
                                           engine::sprite(Datum(me.spriteNum())).setProp(sym::kRotation, Datum(90));
                                       }}}}});
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(4);
    EXPECT_EQ(s.memberObject, cast::memberOf(memberValue(12)));
    EXPECT_TRUE(s.quadDrawing);
    EXPECT_EQ(s.pendingChanges, 0u);
}

TEST_F(SpriteTest, SetMemberTakesEveryKindOfValue) {
    span(1, 1, 60, 4, at(10, 10, 10));
    movie.open();
    movie.goToFrame(1);
    struct Case {
        Datum value;
        int32_t memberNum;
        const char* kind; // the sprite class after the next frame entry
    };
    // The rows run in order on the same sprite, so a value that names no member shows the number
    // left by the row before it: the unknown name keeps 11, and the list, the point and Void keep
    // 12. A sprite reference counts by its number, so sprite 12 selects member 12. The last row is
    // the smallest 32-bit integer, written as a difference because its digits alone don't fit an
    // int; the number is stored, and the sprite becomes a plain one.
    const Case cases[] = {
        {Datum(11), 11, "bitmap"},
        {Datum(11.6), 12, "bitmap"},
        {Datum("green"), 11, "bitmap"},
        {Datum("no such member"), 11, "bitmap"},
        {memberValue(20), 20, "text"},
        {memberValue(30), 30, "sound"},
        {memberValue(2), 2, "plain"},
        {cast::newEmptyMember(99, 1), 99, "plain"},
        {engine::sprite(Datum(12)), 12, "bitmap"},
        {values::makeList({Datum(10)}), 12, "bitmap"},
        {values::makePoint(1, 2), 12, "bitmap"},
        {Datum(), 12, "bitmap"},
        {Datum(-2147483647 - 1), -2147483647 - 1, "plain"},
    };
    // The sprite class changes at a frame entry, so each row gets a frame of its own. The 13 rows
    // use frames 2 to 14, well inside the span, which ends at 60.
    int32_t frame = 1;
    for (const Case& c : cases) {
        // The set reports true even for values it ignores, so the result says that the property is
        // known, not that the member changed.
        EXPECT_TRUE(engine::sprite(Datum(4)).setProp(sym::kMember, c.value)) << c.value.toString().view();
        movie.goToFrame(++frame);
        // Looked up again for each row, because the frame entry may have put a new object in the
        // channel.
        SpriteObject* s = movie.spriteInChannel(4);
        EXPECT_EQ(s->memberNum, c.memberNum) << c.value.toString().view();
        const std::string kind = dynamic_cast<engine::BitmapSprite*>(s) != nullptr  ? "bitmap"
                                 : dynamic_cast<engine::TextSprite*>(s) != nullptr  ? "text"
                                 : dynamic_cast<engine::SoundSprite*>(s) != nullptr ? "sound"
                                                                                    : "plain";
        EXPECT_EQ(kind, c.kind) << c.value.toString().view();
    }
}

TEST_F(SpriteTest, ScriptInstanceListSetToAnythingElseDetachesTheEvents) {
    span(1, 1, 60, 4, at(10, 10, 10), {{"b", {sym::kPrepareFrame, 400}, {}}});
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(4);
    // The behaviour also has a handler for 400, but that isn't an event and adds no bit to the
    // mask.
    EXPECT_EQ(s.handlerMask, engine::kPrepareFrameBit);
    s.setProp(sym::kScriptInstanceList, Datum(5));
    EXPECT_EQ(s.handlerMask, 0u);
    movie.log.clear();
    movie.goToFrame(2);
    EXPECT_TRUE(movie.log.lines.empty());
    EXPECT_EQ(s.getProp(sym::kScriptInstanceList).toInteger(), 5);
    // A script that has read the list could go on to change it without the sprite knowing, so the
    // mask opens to all events. It is a filter and no more: the value is still 5 and holds no
    // behaviours, so sending the event reports that nobody handled it.
    EXPECT_EQ(s.handlerMask, engine::kAllEventBits); // read by a script: every event is offered
    EXPECT_FALSE(movie.sendToBehaviours(s, engine::kPrepareFrameBit));
    bool handled = true;
    method(s, 400, {}, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(s.getProp(sym::kLocH).toInteger(), 10);
}

TEST_F(SpriteTest, UnknownMethodsGoToTheBehavioursWithTheSpriteFirst) {
    span(1, 1, 60, 4, at(10, 10, 10), {{"a", {400}, {}}, {"b", {401}, {}}});
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(4);
    bool handled = false;
    // Every behaviour is offered the call, and the answer of the last one stands. The first
    // behaviour does run its handler for 400, as the log shows, but the second has none, so the
    // result is false. For 401 it is the second that answers, and the result is true.
    method(s, 400, {Datum(1)}, &handled);
    EXPECT_FALSE(handled); // the last behaviour called answers
    method(s, 401, {Datum(2)}, &handled);
    EXPECT_TRUE(handled);
    EXPECT_EQ(movie.log.lines, (std::vector<std::string>{"a:@1/0((sprite 4),1)", "b:@1/0((sprite 4),2)"}));
    // sendSprite takes the handler's symbol from its first argument and passes on the rest without
    // putting the sprite in front, hence (3) in the log and not ((sprite 4),3). The two calls
    // after it add no line, so this one is still the last.
    method(s, sym::kSendSprite, {values::symbolValue(400), Datum(3)});
    method(s, sym::kSendSprite, {Datum(3)}); // not a symbol: nothing
    method(s, sym::kSendSprite, {});
    EXPECT_EQ(movie.log.lines.back(), "a:@1/0(3)");
}

TEST_F(SpriteTest, QuadsFromScriptsTakeOnlyFourPoints) {
    span(1, 1, 60, 4, at(10, 10, 10));
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(4);
    // These fail in turn for not being a list, being empty, having three points, holding numbers,
    // and having a rect as the fourth entry. The set still reports true, and the sprite keeps
    // drawing through its rect.
    const Datum wrong[] = {
        Datum(5),
        values::makeList({}),
        values::makeList({values::makePoint(0, 0), values::makePoint(1, 0), values::makePoint(1, 1)}),
        values::makeList({Datum(1), Datum(2), Datum(3), Datum(4)}),
        values::makeList(
            {values::makePoint(0, 0), values::makePoint(1, 0), values::makePoint(1, 1), values::makeRect(0, 0, 1, 1)}),
    };
    for (const Datum& value : wrong) {
        EXPECT_TRUE(s.setProp(sym::kQuad, value)) << value.toString().view();
        EXPECT_FALSE(s.quadDrawing);
    }
    s.setProp(sym::kQuad, values::makeList({values::makePoint(50, 50), values::makeFloatPoint(90.5, 50),
                                            values::makePoint(90, 70), values::makePoint(50, 70)}));
    EXPECT_TRUE(s.quadDrawing);
    movie.goToFrame(2);
    // The rect encloses the quad in whole pixels, so the right edge at 90.5 is rounded up to 91.
    EXPECT_EQ(s.rect, (values::IntRect{50, 50, 91, 70}));
    // From 10 to 15 is a move of 5, applied to all four corners: the left edge goes from 50 to 55
    // and the right from 90.5 to 95.5, which rounds up to 96.
    s.setProp(sym::kLocH, Datum(15)); // moves the script's quad along
    movie.goToFrame(3);
    EXPECT_EQ(s.rect, (values::IntRect{55, 50, 96, 70}));
    s.setProp(sym::kPuppet, Datum(0)); // hands the sprite back to the score
    // The quad goes along with the script's other claims, so the rect is again the score's
    // position (10, 10) plus the 20 x 20 member.
    movie.goToFrame(4);
    EXPECT_FALSE(s.quadDrawing);
    EXPECT_EQ(s.rect, (values::IntRect{10, 10, 30, 30}));
}

TEST_F(SpriteTest, SpriteReferencesAndTheSpareObject) {
    span(1, 1, 60, 0, {9, 1, 10, 2, 11, 1000});
    movie.open();
    movie.goToFrame(1);
    // Numbers outside the channels share one spare object, so code that asks for a sprite gets
    // something to work on even when no such channel exists. Channel 0 is a real one and has its
    // own object.
    SpriteObject& spare = movie.spriteOf(-1);
    EXPECT_EQ(&movie.spriteOf(movie.channelCount + 1), &spare);
    EXPECT_EQ(&movie.spriteOf(1000000000), &spare);
    EXPECT_EQ(spare.spriteNum(), -1); // the channel of the first request
    EXPECT_EQ(&movie.spriteOf(0), movie.spriteInChannel(0));
    EXPECT_EQ(engine::spriteOf(Datum("text")), &spare);

    // The spare takes changes safely and never reaches the stage.
    const Datum farAway = engine::sprite(Datum(-5));
    EXPECT_EQ(farAway.getProp(sym::kVisible).toInteger(), 1);
    farAway.setProp(sym::kVisible, Datum(0));
    farAway.setProp(sym::kMember, Datum(10));
    farAway.setProp(sym::kLocZ, Datum(3));
    farAway.setProp(sym::kRotation, Datum(45));
    // Set by hand to send a change on the spare through the immediate path as well as the deferred
    // one. It has to be cleared again before the frame entry, or later changes would still be
    // applied at once.
    movie.inBeginSprite = true; // changes take effect at once
    farAway.setProp(sym::kSkew, Datum(5));
    movie.inBeginSprite = false;
    movie.goToFrame(2);
    // The spare carries number -1, so a negative entry here would mean that it had slipped into
    // the draw list.
    for (const auto& entry : movie.drawList().entries())
        EXPECT_GE(entry.spriteNum, 0);

    // A channel's object made for a script ends at the next frame entry.
    movie.spriteOf(6).setProp(sym::kLocH, Datum(3));
    // Asking for channel 6 created an object although no span covers it. With neither a span nor
    // the puppet flag to keep it, it lasts until the next frame entry.
    EXPECT_NE(movie.spriteInChannel(6), nullptr);
    movie.goToFrame(3);
    EXPECT_EQ(movie.spriteInChannel(6), nullptr);
}

TEST_F(SpriteTest, TheSpriteFunctionMakesReferences) {
    movie.open();
    struct Case {
        Datum value;
        const char* text;
    };
    // A float is rounded, a string that isn't a number gives 1, and a member or sprite reference
    // gives its own number. A list or Void makes no reference at all.
    const Case cases[] = {
        {Datum(7), "(sprite 7)"},
        {Datum(3.6), "(sprite 4)"},
        {Datum("x"), "(sprite 1)"},
        {cast::newEmptyMember(12, 1), "(sprite 12)"},
        {engine::sprite(Datum(9)), "(sprite 9)"},
        {values::makeList({}), "<Void>"},
        {Datum(), "<Void>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::sprite(c.value).toString(), c.text);
    const Datum three = engine::sprite(Datum(3));
    // Two references made separately are equal when they name the same channel. Anything else,
    // including the bare number 3, is incomparable rather than smaller or greater.
    EXPECT_EQ(three.object()->compare(engine::sprite(Datum(3)), 0), 0);
    EXPECT_EQ(three.object()->compare(engine::sprite(Datum(4)), 0), values::ObjectBase::kIncomparable);
    EXPECT_EQ(three.object()->compare(Datum(3), 0), values::ObjectBase::kIncomparable);
}

TEST_F(SpriteTest, EqualLocZPutsTheHigherChannelInFront) {
    span(1, 1, 60, 3, at(10, 0, 0));
    span(2, 1, 60, 5, at(11, 10, 10));
    movie.open();
    movie.goToFrame(1);
    // The sprites cover (0, 0, 20, 20) and (10, 10, 30, 30), so the point (15, 15) lies in both.
    // Hit testing and drawing are each checked there, because they have to agree on which sprite
    // is in front.
    movie.spriteOf(3).setProp(sym::kLocZ, Datum(10));
    movie.spriteOf(5).setProp(sym::kLocZ, Datum(10));
    movie.goToFrame(2);
    EXPECT_EQ(movie.hitTest(15, 15, 0, true), 5);
    EXPECT_EQ(graphics::colourAt(*movie.stagePicture(), 15, 15), 0xFF00FF00u);
    // 11 against 10 now outranks the channel number, and the lower channel comes to the front.
    movie.spriteOf(3).setProp(sym::kLocZ, Datum(11));
    movie.goToFrame(3);
    EXPECT_EQ(movie.hitTest(15, 15, 0, true), 3);
    EXPECT_EQ(graphics::colourAt(*movie.stagePicture(), 15, 15), 0xFFFF0000u);
}

TEST_F(SpriteTest, AHiddenChannelIsNeitherHitNorDrawnAndStaysHiddenAcrossReplacement) {
    span(1, 1, 60, 3, at(10, 0, 0));
    movie.open();
    movie.goToFrame(1);
    engine::sprite(Datum(3)).setProp(sym::kVisible, Datum(0));
    movie.goToFrame(2);
    // The last argument decides whether hidden sprites are passed over: with true nothing is found
    // and the answer is 0, with false the sprite in channel 3 is still reported.
    EXPECT_EQ(movie.hitTest(5, 5, 0, true), 0);
    EXPECT_EQ(movie.hitTest(5, 5, 0, false), 3);
    EXPECT_EQ(graphics::colourAt(*movie.stagePicture(), 5, 5), 0xFF000000u);
    // A text member forces a new sprite object, which would start out visible if the hidden state
    // weren't carried over to the channel's next object.
    engine::sprite(Datum(3)).setProp(sym::kMember, memberValue(20));
    movie.goToFrame(3);
    EXPECT_EQ(engine::sprite(Datum(3)).getProp(sym::kVisible).toInteger(), 0);
}

TEST_F(SpriteTest, InkMatteHitsOnlyThePicturesFigure) {
    // White with a red square in the middle: the white is reached from the border.
    movie.addBitmap(40, 30, 30, 0xFFFFFF);
    movie.paint(40, {10, 10, 20, 20}, 0xFF0000);
    span(1, 1, 60, 3, at(40, 0, 0));
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(3);
    // With the default ink the whole rect counts, white parts included. Ink 8 narrows it to the
    // red square from 10 to 20, so the same point misses after the next frame entry.
    EXPECT_TRUE(s.hitTest(2, 2));
    s.setProp(sym::kInk, Datum(8));
    movie.goToFrame(2);
    EXPECT_FALSE(s.hitTest(2, 2));
    EXPECT_TRUE(s.hitTest(15, 15));
    EXPECT_TRUE(s.hitTest(30, 30) == false); // the edge maps to the last white pixel
    s.setProp(sym::kFlipH, Datum(1));        // through the quad now
    movie.goToFrame(3);
    EXPECT_TRUE(s.quadDrawing);
    EXPECT_FALSE(s.hitTest(3, 3));
    // The flip mirrors the picture inside its own rect: x = 14 reads the picture at 30 - 14 = 16,
    // which is within the red square.
    EXPECT_TRUE(s.hitTest(14, 16));
}

TEST_F(SpriteTest, IntersectsAndWithinCompareRectsAndMattes) {
    movie.addBitmap(40, 30, 30, 0xFFFFFF);
    movie.paint(40, {10, 10, 20, 20}, 0xFF0000);
    span(1, 1, 60, 3, at(10, 0, 0));     // (0, 0, 20, 20)
    span(2, 1, 60, 4, at(10, 10, 10));   // overlaps 3
    span(3, 1, 60, 5, at(10, 100, 100)); // apart
    span(4, 1, 60, 6, at(12, 2, 2));     // inside 3
    span(5, 1, 60, 7, at(10, 20, 0));    // touches 3
    span(6, 1, 60, 8, at(40, 5, 5));     // the matte picture over 3
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s3 = movie.spriteOf(3);
    EXPECT_EQ(method(s3, sym::kIntersects, {Datum(4)}).toInteger(), 1);
    EXPECT_EQ(method(s3, sym::kIntersects, {engine::sprite(Datum(5))}).toInteger(), 0);
    // Sprite 7 starts at x = 20, exactly where sprite 3 ends. Sharing an edge counts as
    // intersecting.
    EXPECT_EQ(method(s3, sym::kIntersects, {Datum(7)}).toInteger(), 1);
    EXPECT_EQ(method(movie.spriteOf(6), sym::kWithin, {Datum(3)}).toInteger(), 1);
    EXPECT_EQ(method(s3, sym::kWithin, {Datum(6)}).toInteger(), 0);
    bool handled = true;
    // With two arguments the method isn't recognised and the call goes unhandled. That differs
    // from a single argument of the wrong kind, which is handled and gives 0.
    method(s3, sym::kIntersects, {Datum(4), Datum(5)}, &handled);
    EXPECT_FALSE(handled);
    EXPECT_EQ(method(s3, sym::kIntersects, {values::makeList({})}).toInteger(), 0);

    // Sprite 8 with ink 8: only its figure (15..25 on the stage) counts.
    movie.spriteOf(8).setProp(sym::kInk, Datum(8));
    movie.goToFrame(2);
    EXPECT_EQ(method(s3, sym::kIntersects, {Datum(8)}).toInteger(), 1);
    movie.spriteOf(8).setProp(sym::kLoc, values::makePoint(8, 8)); // figure at 18..28: still meets 0..20
    // Neither move is drawn before the frame entry, so the check sees just the final position (12,
    // 8). The figure starts 10 pixels into the picture, at 22 across, beyond sprite 3's right edge
    // at 20.
    movie.spriteOf(8).setProp(sym::kLocH, Datum(12));              // figure at 22..32 across: apart
    movie.goToFrame(3);
    EXPECT_EQ(method(s3, sym::kIntersects, {Datum(8)}).toInteger(), 0);
    // The rects still overlap, 12..42 against 0..20 across. The ink of the sprite passed as
    // argument decides whether a figure is used, so the same pair gives 0 one way round and 1 the
    // other.
    EXPECT_EQ(method(movie.spriteOf(8), sym::kIntersects, {Datum(3)}).toInteger(), 1); // 3 has no matte ink
}

TEST_F(SpriteTest, StagePointsMapOntoTheMemberAndBack) {
    span(1, 1, 60, 3, at(10, 0, 0));
    movie.open();
    movie.goToFrame(1);
    SpriteObject& s = movie.spriteOf(3);
    s.setProp(sym::kRect, values::makeRect(100, 100, 140, 140)); // the 20 x 20 member stretched twice
    movie.goToFrame(2);
    // The scale is 40 / 20 = 2, so (120, 110) is (20, 10) from the corner and maps to (10, 5).
    // Points outside the rect or outside the member give Void, as does an argument that isn't a
    // point; with no argument the call is unhandled.
    EXPECT_EQ(method(s, sym::kMapStageToMember, {values::makePoint(120, 110)}).toString(), "point(10, 5)");
    EXPECT_TRUE(method(s, sym::kMapStageToMember, {values::makePoint(99, 110)}).isVoid());
    EXPECT_EQ(method(s, sym::kMapMemberToStage, {values::makePoint(10, 5)}).toString(), "point(120, 110)");
    EXPECT_TRUE(method(s, sym::kMapMemberToStage, {values::makePoint(21, 5)}).isVoid());
    EXPECT_TRUE(method(s, sym::kMapMemberToStage, {Datum(3)}).isVoid());
    bool handled = true;
    method(s, sym::kMapStageToMember, {}, &handled);
    EXPECT_FALSE(handled);

    s.setProp(sym::kFlipH, Datum(1));
    movie.goToFrame(3);
    // Flipped, x = 110 is 10 from the left edge, or 5 in member pixels, and counts from the other
    // side: 20 - 5 = 15. The vertical is unchanged at 20 / 2 = 10. The way back has to undo the
    // same mirroring.
    EXPECT_EQ(method(s, sym::kMapStageToMember, {values::makePoint(110, 120)}).toString(), "point(15, 10)");
    EXPECT_EQ(method(s, sym::kMapMemberToStage, {values::makePoint(15, 10)}).toString(), "point(110, 120)");
}

TEST_F(SpriteTest, AChangedMemberRedrawsItsSpritesAtOnce) {
    span(1, 1, 60, 3, at(10, 50, 50));
    span(2, 1, 60, 4, at(11, 150, 150));
    movie.open();
    movie.goToFrame(1);
    // Entering the frame has used up the dirty area, so what is found in it below comes from the
    // member change alone.
    EXPECT_EQ(movie.dirtyRect, values::IntRect{});
    // Moving the registration point by 5 shifts the sprite from 50 to 45 with no frame entry in
    // between. The sprite showing member 11 must stay where it is and out of the dirty area.
    memberValue(10).setProp(sym::kRegPoint, values::makePoint(5, 5));
    EXPECT_EQ(movie.spriteOf(3).rect, (values::IntRect{45, 45, 65, 65}));
    EXPECT_EQ(movie.dirtyRect, (values::IntRect{45, 45, 70, 70})); // the old and the new extent
    EXPECT_EQ(movie.spriteOf(4).rect, (values::IntRect{150, 150, 170, 170}));
}

TEST_F(SpriteTest, SoundSpritesPlayOnTheChannelsAboveChannelCount) {
    span(1, 1, 60, movie.channelCount + 2, {9, 1, 10, 30, 11, 1000});
    movie.open();
    movie.goToFrame(1);
    auto* s = dynamic_cast<engine::SoundSprite*>(movie.spriteInChannel(movie.channelCount + 2));
    ASSERT_NE(s, nullptr);
    // The audio channel is the sprite channel less channelCount, here 2. A sound has no picture,
    // so its rect is empty and it can't be hit.
    EXPECT_EQ(s->audioChannel(), 2);
    EXPECT_TRUE(s->rect.isEmpty());
    EXPECT_FALSE(s->hitTest(0, 0));
}
