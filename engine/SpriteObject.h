#pragma once
// A sprite: what a score span puts on the stage in its channel (type code
// sym::kIntSprite). The plain class draws nothing and is hit only inside its
// rect (a plain sprite keeps the empty rect at (0, 0)); BitmapSprite,
// TextSprite and SoundSprite draw and play their members. Scripts reach a
// sprite through a SpriteRef, which names only the channel.
//
// Property changes from scripts are recorded as pending change bits and take
// effect at the next frame entry (or at once while the frame entry runs its
// beginSprite to startMovie events); Movie::updateSprite applies them.
//
// After the fourteen object operations, in this order: hitTest, commit, draw,
// computeGeometry, detachBehaviours, setIntProp.
#include <array>
#include <cstdint>
#include <optional>

#include "engine/ScoreOpcodes.h"
#include "engine/Span.h"
#include "graphics/Image.h"
#include "graphics/Quad.h"
#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/String.h"

namespace kestrel::cast {
class Member;
}

namespace kestrel::engine {

class Movie;
using values::IntPoint;
using values::IntRect;

// Pending change bits.
enum SpriteChange : uint32_t {
    kVisualChange = 1,
    kMemberChange = 2,
    kLocZChange = 4,
    kVisibilityChange = 8,
    kAllChanges = 0xFF, // a new sprite: the first commit always runs
};

class SpriteObject : public values::ObjectBase {
  public:
    // A sprite for the span `spanHolder` carries, in the span's channel. Its
    // behaviours are what the movie's spanBehaviours gives (a new empty list
    // for none); a replacement object is made without and takes the old ones.
    SpriteObject(Movie& movie, const Datum& spanHolder, bool withBehaviours = true);
    ~SpriteObject() override;

    // "(sprite N)".
    values::String toString() override;
    // This sprite with one more reference.
    ObjectBase* duplicate() override;
    // intersects, within, ilk, sendSprite, mapStageToMember, mapMemberToStage;
    // anything else goes to the behaviours with a reference to this sprite
    // first (handled: the last behaviour's answer).
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    // The behaviours first (the first answer that is not void), then the sprite's own.
    Datum getProp(int32_t propId) override;
    // The behaviours first, then setIntProp for values that read as integers,
    // then the other properties.
    bool setProp(int32_t propId, const Datum& value) override;

    // 1. Whether stage point (h, v) hits the sprite: inside the rect (edges
    //    included), or the quad when drawing through it.
    virtual bool hitTest(int32_t h, int32_t v);
    // 2. With pending changes (or `force`): looks the member up again, clears
    //    the pending bits and takes locZ as the drawn locZ. True when it ran.
    virtual bool commit(bool force);
    // 3. Draws onto the stage image (or an image of the stage's size); only the
    //    pixels inside `area` need be drawn.
    virtual void draw(graphics::Image& stage, const IntRect& area);
    // 4. The rect (and quad) from the member and the properties.
    virtual void computeGeometry();
    // 5. scriptInstanceList := integer 0, handler mask := 0.
    virtual void detachBehaviours();
    // 6. The integer properties; records pending bits and never redraws.
    //    False for ids it does not take.
    virtual bool setIntProp(int32_t propId, int32_t value);

    const Span& span() const { return *span_; }
    // The sprite number: its span's channel.
    int32_t spriteNum() const { return span_->channel; }
    Movie& movie() const { return *movie_; }
    // The channel's `visible` flag (1 for a channel outside the movie's channels).
    bool visible() const;

    // Replaces the behaviour list and recomputes the handler mask from it.
    void setScriptInstanceList(const Datum& list);
    // Copies every field of `other` into this sprite (the replacement of a
    // sprite object when its member's kind changes).
    void copyFieldsFrom(const SpriteObject& other);
    // Marks the property of score opcode `opcode` as set by a script.
    void takeOver(int32_t opcode) { takenOver[static_cast<size_t>(opcode)] = true; }
    bool isTakenOver(int32_t opcode) const { return takenOver[static_cast<size_t>(opcode)]; }

    // The member (memberNum, castLibNum) of the member table, or null.
    cast::Member* findMember() const;
    // The intersects and within tests against another sprite.
    bool intersectsSprite(SpriteObject& other);
    bool withinSprite(SpriteObject& other);
    // Stage point to member point and back; nothing where the point lies
    // outside the sprite (or the member) or there is no member.
    std::optional<IntPoint> mapStageToMember(IntPoint point);
    std::optional<IntPoint> mapMemberToStage(IntPoint point);

    // The sprite's fields, which the score and the movie work on directly.
    int32_t locH = 0;
    int32_t locV = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t ink = 0;
    int32_t castLibNum = 1;
    int32_t memberNum = 0;
    int32_t blendLevel = 255;
    int32_t color = 0x000000;
    int32_t bgColor = 0xFFFFFF;
    float rotation = 0.0f;
    float skew = 0.0f;
    int32_t lineSize = 0;
    bool stretch = false;
    bool flipH = false;
    bool flipV = false;
    int32_t drawnLocZ;
    int32_t locZ;
    IntRect rect;
    graphics::Quad quad;
    cast::Member* memberObject = nullptr; // found at each commit; owned by the member table
    int32_t naturalWidth = 0;
    int32_t naturalHeight = 0;
    bool puppet = false;
    std::array<bool, kScoreOpcodeCount> takenOver{};
    bool restart = false;
    bool quadDrawing = false;
    bool quadSetByScript = false;
    uint32_t pendingChanges = kAllChanges;
    uint32_t handlerMask = 0;
    Datum scriptInstanceList;
    Datum spanHolder;
    int32_t streamPos = 0;
    int32_t appliedFrame = 0;
    int32_t dataFrame;

  protected:
    // The quad of a member picture of `memberWidth` x `memberHeight` whose
    // registration point (regX, regY) is placed at (locH, locV).
    void placeQuad(float regX, float regY, float memberWidth, float memberHeight);

  private:
    Datum ownProp(int32_t propId);
    bool setOtherProp(int32_t propId, const Datum& value);
    void setRect(const IntRect& requested);
    void setMember(const Datum& value);
    void moveTo(int32_t h, int32_t v);
    bool callBehaviours(int32_t methodId, int argc, Datum& result, Datum* const* args);
    bool sendSprite(int argc, Datum& result, Datum* const* args);
    SpriteObject* otherSprite(const Datum& value);
    bool quadOrRectHit(float h, float v) const;

    Movie* movie_;
    const Span* span_;
};

// The sprite object a value holds, or null.
SpriteObject* spriteObjectOf(const Datum& value);

} // namespace kestrel::engine
