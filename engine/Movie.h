#pragma once
// The one movie that plays the game: the stage, the score's spans, channels
// and labels, the cast, the scripting state global to the movie, and the
// player's timing. The shell creates it through the movie definition, opens
// it, and calls tick() from its loop whenever it wakes: at the latest when a
// tick would next step a frame, send idle or check rollover (no later than
// 100 ms), and after input; everything the game does happens inside tick(),
// the input handlers and the shell's notifications.
#include <cstdint>
#include <memory>
#include <vector>

#include "cast/MediaContainer.h"
#include "cast/MemberTable.h"
#include "engine/DrawList.h"
#include "graphics/Image.h"
#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/String.h"

namespace kestrel::values {
class List;
class PropListArray;
class PropListMap;
} // namespace kestrel::values

namespace kestrel::cast {
class Member;
}

namespace kestrel::engine {

using values::Datum;
using values::IntRect;
using values::String;

class MovieCastHost;
class SpriteObject;

class Movie : public values::ObjectBase {
  public:
    // Sets the defaults, reads the clock for the timing fields (and seeds the C
    // random generator with it), registers the built-in symbols, and becomes
    // `theMovie` and the cast's host.
    Movie();
    // Releases everything the movie holds, in order: symbols, sounds, members,
    // channels, draw list, actors, handlers, stage image, log. Sends no
    // stopMovie (quit() does).
    ~Movie() override;

    // The object interface: "movie"; duplicate shares; call, getProp and
    // setProp are the movie's methods and properties (setProp never reports
    // handled).
    String toString() override;
    ObjectBase* duplicate() override;
    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const Datum& value) override;

    // The movie's own operations; the definition supplies the first two and
    // extends open().
    // The behaviours (a list of script instances) for a sprite made from a span, or void.
    virtual Datum spanBehaviours(int32_t spanNumber, int32_t spriteNumber);
    // The script object of a script member, or void.
    virtual Datum newScriptObject(int32_t memberNumber, int32_t castLib);
    // The engine's part of opening: stage size and format, channels, stage image,
    // media. The definition builds its cast and score first, then calls this.
    virtual bool open();
    // Writes the value's string form as an alert line.
    virtual void put(const Datum& value);

    // Building (the definition, before open()).
    // Appends a span; `stream` is static data that is never copied. True.
    bool addSpan(int32_t spanNumber, int32_t firstFrame, int32_t lastFrame, int32_t channel, const int32_t* stream,
                 int32_t streamLength);
    // Labels `frame`; a frame that has a label already gets the new name.
    void addLabel(int32_t frame, const String& name);
    // Makes the script member (memberNumber, castLib) the movie script that
    // handles `symbolId`; false when the table has no such member.
    bool registerMovieHandler(int32_t symbolId, int32_t castLib, int32_t memberNumber);
    // Enters a member into the member table; false when its slot is taken.
    bool addMember(const Datum& member);

    // One round of the player: frame step at the tempo, idle, rollover.
    void tick();
    // Steps to the next frame (frame 1 after the last).
    void nextFrame();
    // The `go` of scripts with a frame number; ignored while goBlocked.
    void goToFrame(int32_t frame);
    // `go` with any value: a number, a label name, #next, #previous or #loop.
    void go(const Datum& target);
    // The frame change shared by stepping and `go`.
    void changeFrame(int32_t frame, bool stepping);
    // The frame of a label: by name, or counted from the current frame.
    int32_t marker(const Datum& value);
    // Enters the current frame again.
    void updateStage();
    // Sends stopMovie to the movie scripts and asks the shell to close.
    void quit();
    // Pen and key input from the shell: 32 pen down, 64 pen up, 1000 pen moved,
    // 2048 key down, 4096 key up (the position and key code are in the platform
    // object). 1 for the quit keys, 0 for an unknown code.
    virtual int32_t handleInput(int32_t code);

    // Events (each is also a seam that tests and shells may watch).
    // Sends an event to the movie scripts; true when a handler took it.
    // Refused (false) while more than 64 such dispatches are nested.
    virtual bool sendMovieEvent(int32_t eventId, int argc = 0, Datum* result = nullptr, Datum* const* args = nullptr);
    // Sends a frame event bit to the sprites, the frame script and the movie scripts.
    virtual void sendFrameEvent(uint32_t bit);
    // Sends an event bit to the behaviours of `sprite`; true when one handled it.
    bool sendToBehaviours(SpriteObject& sprite, uint32_t bit);
    // Calls the event of `bit` on a script instance with itself as the one argument.
    static bool callInstance(const Datum& instance, uint32_t bit);
    // Finds the sprite under the pen and sends mouseEnter / mouseLeave / mouseWithin.
    virtual void checkRollover();
    // The topmost sprite hit at stage point (h, v) whose handler mask meets
    // `mask` (0: any); 0 for none.
    int32_t hitTest(int32_t h, int32_t v, uint32_t mask, bool visibleOnly);
    // The pen position in stage coordinates.
    int32_t mouseH() const;
    int32_t mouseV() const;

    // The score and the sprites.
    // Brings a sprite's score-driven properties to `frame`; its pending bits.
    uint32_t applyScore(SpriteObject& sprite, int32_t frame);
    // Whether the sprite's span covers `frame` (a puppet always is live).
    bool isSpanLive(const SpriteObject& sprite, int32_t frame) const;
    // Applies pending change bits: at once when `immediate` or while the frame
    // entry runs its beginSprite to startMovie events, else they stay pending.
    void updateSprite(SpriteObject& sprite, uint32_t bits, bool immediate);
    // Adds the sprite's rect to the area to redraw (not for a hidden channel
    // unless `evenIfInvisible`).
    void invalidateSprite(const SpriteObject& sprite, bool evenIfInvisible);
    // Adds `rect` to the area presented at the next frame entry.
    void forceRect(const IntRect& rect);
    // The sprite object of a channel, made when the channel is empty; one
    // shared spare object for a number outside 0..channelCount.
    SpriteObject& spriteOf(int32_t channel);
    // The sprite object a channel holds, or null.
    SpriteObject* spriteInChannel(int32_t channel) const;
    bool channelIsVisible(int32_t channel) const;
    void setChannelVisible(int32_t channel, bool visible);
    // Redraws and commits again every sprite that shows `member`.
    void memberChanged(cast::Member& member);
    const DrawList& drawList() const { return drawList_; }

    // Script-level messaging (the movie methods sendSprite, sendAllSprites, call).
    void sendSprite(int argc, Datum& result, Datum* const* args);
    void sendAllSprites(int argc, Datum& result, Datum* const* args);
    void callHandlerOf(int argc, Datum& result, Datum* const* args);
    // new(#bitmap [, where]): a new empty bitmap member in the first free slot, or void.
    Datum newBitmapMember(int argc, Datum* const* args);

    // What the movie owns.
    cast::MemberTable& members() { return members_; }
    cast::MediaContainer& media() { return media_; }
    values::List& actorList();
    values::PropListArray& labels();
    values::PropListMap& handlerMap();
    // The stage picture (what stageImage holds), or null before open() or when
    // it could not be made.
    graphics::Image* stagePicture();

    // Digits after the point in float string forms, and the item delimiter of
    // chunk expressions; shared with the value classes.
    int32_t floatPrecision() const;
    void setFloatPrecision(int32_t digits);
    const String& itemDelimiter() const;
    void setItemDelimiter(const String& delimiter);
    // The id the next new symbol name takes.
    int32_t nextSymbolId() const;
    void setNextSymbolId(int32_t id);

    // The stage
    int32_t stageWidth = 0;
    int32_t stageHeight = 0;
    IntRect stageRect;
    int32_t tempo = 0;     // frames per second; open() turns 0 into 1
    int32_t bgColor = 0;   // 0xRRGGBB
    int32_t lastFrame = 0; // frames of the score
    int32_t channelCount = 0;
    int32_t colorDepth = 16; // 16, -16 (5-6-5), 32, or 0 (the display's); settled by open()
    bool debugLog = false;
    int32_t orientation = 0; // 0, 90 or -90
    String mediaFileName;
    uint32_t expectedMediaSize = 0;
    bool use565 = true;
    bool parsedPropListKind = false; // value() builds PropListArray (true) or PropListMap
    bool exitLock = false;

    // The score's spans (their holders) in the order added.
    std::vector<Datum> spans;
    // Index = sprite number; index 0 is the frame-script channel.
    std::vector<Datum> channels;
    // The `visible` of each channel, kept across sprite replacement.
    std::vector<uint8_t> channelVisible;
    int32_t currentSpriteNum = 0;
    // The stage image: an image object that owns the stage picture, with the
    // movie as its owner; void before open().
    Datum stageImage;
    IntRect dirtyRect;
    IntRect forcedRect;

    // Timing (clock milliseconds unless named in ticks)
    int32_t currentFrame = 0;
    int32_t lastFrameTime = 0;
    int32_t timerBase = 0; // ticks
    int32_t lastIdleTime = 0;
    int32_t idleHandlerPeriod = 1; // ticks; 0 or less: no idle events
    int32_t lastRolloverTime = 0;
    int32_t rolloverPeriod = 1; // ticks; 0 or less: no rollover checks
    int32_t rolloverSprite = 0;
    int32_t clickOnSprite = 0;
    bool prepareMovieSent = false;
    bool startMovieSent = false;
    bool goPending = false;
    bool goBlocked = false;
    bool inBeginSprite = false;
    int32_t tickTime = 0;

  protected:
    // Enters `frame`: ends and begins sprites, applies the score, sends
    // beginSprite, stepFrame, prepareFrame and the first startMovie, redraws and
    // presents.
    virtual void enterFrame(int32_t frame);
    // Makes the stage image in the settled format.
    virtual void makeStageImage();
    // Opens the media container; a rejected container asks the shell to close.
    virtual void openMedia();
    // Stops audio channels 1 to 8.
    virtual void stopSounds();

  private:
    friend class MovieCastHost;

    void sendIdle();
    void endSprites(int32_t frame);
    void beginSprites(int32_t frame);
    void stepActors();
    void redraw();
    void present(const IntRect& stageArea);
    void replaceSprite(SpriteObject& old);
    Datum makeSprite(const Datum& spanHolder, cast::Member* member, bool withBehaviours);
    Datum makeEmptyChannelSprite(int32_t channel);

    cast::MediaContainer media_;
    cast::MemberTable members_;
    DrawList drawList_;
    Datum handlerMap_;
    Datum labels_;
    Datum actorList_;
    Datum spareSprite_;
    // The redraw composes the dirty area here before it goes onto the stage.
    std::unique_ptr<graphics::Image> scratch_;
    int32_t screenWidth_ = 0;
    int32_t screenHeight_ = 0;
    // While set, sprites made for a member get no behaviours of their own (a
    // replacement takes the old object's).
    bool makingReplacement_ = false;
    std::unique_ptr<MovieCastHost> castHost_;
};

// The one movie, or null before it is made and after it is gone.
extern Movie* theMovie;

} // namespace kestrel::engine
