#pragma once
// The one movie that plays the game: the stage, the score's channels, the
// scripting state global to the movie, and the player's timing. The shell
// creates it through the movie definition, opens it, and calls tick() from its
// loop about once a millisecond; everything the game does happens inside tick(),
// the input handlers and the shell's notifications.
#include <cstdint>
#include <vector>

#include "values/Datum.h"
#include "values/Geometry.h"
#include "values/String.h"

namespace kestrel::engine {

using values::Datum;
using values::IntRect;
using values::String;

class Movie : public values::ObjectBase {
  public:
    // Sets the defaults, reads the clock for the timing fields (and seeds the C
    // random generator with it), and registers the built-in symbols. Becomes
    // `theMovie`.
    Movie();
    // Releases everything the movie holds, in order: symbols, sounds, members,
    // channels, stage image, log. Sends no stopMovie (quit() does).
    ~Movie() override;

    // The object interface.
    String toString() override;
    ObjectBase* duplicate() override;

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

    // One round of the player: frame step at the tempo, idle, rollover.
    void tick();
    // Steps to the next frame (frame 1 after the last).
    void nextFrame();
    // The `go` of scripts; ignored while goBlocked.
    void goToFrame(int32_t frame);
    // The frame change shared by stepping and `go`.
    void changeFrame(int32_t frame, bool stepping);
    // Sends stopMovie to the movie scripts and asks the shell to close.
    void quit();
    // Pen and key input from the shell: 32 pen down, 64 pen up, 1000 pen moved,
    // 2048 key down, 4096 key up (the position and key code are in the platform
    // object). Any other code gives 0.
    virtual int32_t handleInput(int32_t code);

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
    bool parsedPropListKind = false;
    bool exitLock = false;

    // Index = sprite number; index 0 is the frame-script channel.
    std::vector<Datum> channels;
    // The `visible` of each channel, kept across sprite replacement.
    std::vector<uint8_t> channelVisible;
    int32_t currentSpriteNum = 0;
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
    // Steps that arrive with the score, the events, the cast and the stage
    // image. Until then they do the least that keeps the order of a tick and a
    // frame change observable.

    // Sends an event to the movie scripts; true when a handler took it.
    virtual bool sendMovieEvent(int32_t eventId, int argc = 0, Datum* result = nullptr, Datum* const* args = nullptr);
    // Sends a frame event bit to the sprites, the frame script and the movie scripts.
    virtual void sendFrameEvent(uint32_t bit);
    // Sends an event bit to the behaviours of the sprite in `channel`; true when handled.
    virtual bool sendToBehaviours(int32_t channel, uint32_t bit);
    // Enters `frame`: ends and begins sprites, applies the score, sends
    // beginSprite, stepFrame, prepareFrame and the first startMovie, redraws and
    // presents.
    virtual void enterFrame(int32_t frame);
    // Finds the sprite under the pen and sends mouseEnter / mouseLeave / mouseWithin.
    virtual void checkRollover();
    // Makes the stage image in the settled format.
    virtual void makeStageImage();
    // Opens the media container; a rejected container asks the shell to close.
    virtual void openMedia();
    // Stops audio channels 1 to 8.
    virtual void stopSounds();

  private:
    void sendIdle();
};

// The one movie, or null before it is made and after it is gone.
extern Movie* theMovie;

} // namespace kestrel::engine
