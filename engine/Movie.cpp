/*
 * Runs the movie: sets up the process-wide hooks, sizes the stage, and turns clock time into
 * frames, idle events and rollover checks. Construction registers the movie with the value parser,
 * the image listener and the cast host; open() then fits the stage to the screen and makes the
 * channels, and must come before frames are drawn. After that tick() drives everything, with frame
 * changes from stepping and from scripts both passing through changeFrame(). The destructor takes
 * the hooks back.
 */
#include "engine/Movie.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "cast/Member.h"
#include "cast/ScriptMember.h"
#include "engine/EventBits.h"
#include "engine/MovieCastHost.h"
#include "engine/RandomNumbers.h"
#include "engine/ScriptInstance.h"
#include "engine/SpriteObject.h"
#include "engine/SpriteRef.h"
#include "graphics/ImageObject.h"
#include "graphics/ImageOwner.h"
#include "platform/Alert.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"
#include "sound/AudioDevice.h"
#include "values/List.h"
#include "values/PropListArray.h"
#include "values/PropListMap.h"
#include "values/SymbolTable.h"
#include "values/ValueParser.h"
#include "values/ValueSettings.h"

namespace kestrel::engine {

namespace sym = values::sym;

Movie* theMovie = nullptr;

namespace {

int32_t clockNow() {
    assert(platform::thePlatform != nullptr && "the shell makes the platform object before the movie");
    return platform::thePlatform != nullptr ? platform::thePlatform->now() : 0;
}

// Elapsed milliseconds between two clock readings, across the 32-bit wrap.
int32_t elapsed(int32_t now, int32_t since) {
    // Subtracting as unsigned makes the wrap harmless: from 2147483647 to -2147483647 is 2 ms,
    // where signed subtraction would overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

// A period in ticks of 1/60 s as whole milliseconds.
int32_t ticksToMs(int32_t ticks) { return static_cast<int32_t>(int64_t{ticks} * 1000 / 60); }

// `sprite n` and `member m` in text that value() reads.
Datum resolveSpriteForm(int32_t channel) { return makeSpriteRef(channel); }

// Library 0 means none was named: the table's own lookup is tried first, and only a number goes on
// to a search of all libraries. With a library given, a name is resolved first and dropped if its
// member lives elsewhere.
Datum resolveMemberForm(const Datum& member, int32_t castLib) {
    if (theMovie == nullptr) return Datum();
    const cast::MemberTable& table = theMovie->members();
    if (castLib == 0) {
        Datum found = table.resolveMember(member);
        if (!found.isVoid() || member.typeCode() == sym::kString) return found;
        // A number may name a member of any cast library; the lowest one wins.
        const int32_t number = member.toInteger();
        // The walk cannot be stopped from the lambda, so the isVoid() test is what keeps the first
        // match.
        table.forEach([&](cast::Member& m) {
            if (found.isVoid() && m.number() == number) found = Datum(&m, values::shareRef);
        });
        return found;
    }
    if (member.typeCode() == sym::kString) {
        Datum found = table.resolveMember(member);
        const cast::Member* m = cast::memberOf(found);
        return m != nullptr && m->castLib() == castLib ? found : Datum();
    }
    return table.findMember(member.toInteger(), castLib);
}

// While the movie lives, a script that draws on the stage image has that part
// presented again; a member's picture marks the member modified.
void listenToImageChanges() {
    graphics::setImageChangeListener([](const Datum& owner, const IntRect& changed) {
        if (theMovie != nullptr && owner.object() == theMovie) {
            theMovie->forceRect(changed);
            return;
        }
        graphics::markMemberModified(owner, changed);
    });
}

} // namespace

Movie::Movie()
    : ObjectBase(sym::kMovie), handlerMap_(values::makePropListMap()), labels_(values::makePropListArray()),
      actorList_(values::makeList({})), castHost_(std::make_unique<MovieCastHost>(*this)) {
    assert(theMovie == nullptr && "there is one movie at a time");
    theMovie = this;

    // One reading starts all three periods, so that they are measured from the same moment; it
    // also seeds the random numbers.
    const int32_t now = clockNow();
    lastFrameTime = now;
    lastIdleTime = now;
    lastRolloverTime = now;
    seedRandom(static_cast<uint32_t>(now));
    timerBase = platform::ticksFromMs(clockNow());

    values::resetValueSettings();
    values::symbolTable().registerBuiltinSymbols();
    values::ValueParserSettings& parser = values::valueParserSettings();
    parser.resolveSprite = resolveSpriteForm;
    parser.resolveMember = resolveMemberForm;
    listenToImageChanges();
    cast::setCastHost(castHost_.get());
}

Movie::~Movie() {
    values::symbolTable().clear();
    // Channels share the decoded sounds, so they are stopped before the members are unloaded.
    stopSounds();
    members_.unloadAll(true);
    for (Datum& channel : channels) {
        if (SpriteObject* sprite = spriteObjectOf(channel)) sprite->detachBehaviours();
        channel = Datum();
    }
    if (SpriteObject* spare = spriteObjectOf(spareSprite_)) spare->detachBehaviours();
    spareSprite_ = Datum();
    // The list holds references of its own; sprites on it can outlive their emptied channels until
    // here.
    drawList_.clear();
    actorList_.callv(sym::kDeleteAll);
    handlerMap_.callv(sym::kDeleteAll);
    stageImage.setProp(sym::kMovie, Datum());
    stageImage = Datum();
    scratch_.reset();
    channelVisible.clear();
    channelVisible.shrink_to_fit();
    if (debugLog) platform::closeLog();

    // A script member and its script object refer to each other; the object
    // lets go first so that both can go with the member table.
    members_.forEach([](cast::Member& member) {
        if (member.memberType() != sym::kScript) return;
        if (ScriptInstance* script = scriptInstanceOf(static_cast<cast::ScriptMember&>(member).scriptObject()))
            script->forgetScriptMember();
    });
    values::resetValueParserSettings();
    values::resetValueSettings();
    graphics::setImageChangeListener(nullptr);
    // Only this movie's own host is withdrawn; another one set meanwhile stays in place.
    if (cast::castHost() == castHost_.get()) cast::setCastHost(nullptr);
    if (theMovie == this) theMovie = nullptr;
}

String Movie::toString() { return String("movie"); }

// There is a single movie, so a duplicate is the same object with one more reference.
values::ObjectBase* Movie::duplicate() {
    addRef();
    return this;
}

Datum Movie::spanBehaviours(int32_t, int32_t) { return Datum(); }

Datum Movie::newScriptObject(int32_t, int32_t) { return Datum(); }

bool Movie::open() {
    if (debugLog) {
        const auto folder = platform::dataFolder();
        if (!folder.empty()) platform::openLog(folder / "debuglog.txt");
    }

    // The stage covers at least the screen, in the stage's own orientation.
    screenWidth_ = platform::kScreenWidth;
    screenHeight_ = platform::kScreenHeight;
    // Turned by a quarter, the screen's sides swap: a screen of 320 by 480 asks for a stage at
    // least 480 across and 320 down, so a stage of 400 by 300 grows to 480 by 320.
    const bool turned = orientation == 90 || orientation == -90;
    const int32_t screenAcross = turned ? screenHeight_ : screenWidth_;
    const int32_t screenDown = turned ? screenWidth_ : screenHeight_;
    stageWidth = std::max(stageWidth, screenAcross);
    stageHeight = std::max(stageHeight, screenDown);
    stageRect = IntRect{0, 0, stageWidth, stageHeight};

    const int32_t display =
        platform::thePlatform != nullptr ? platform::thePlatform->displayFormat() : platform::kDisplayFormat565;
    // A depth of 16 follows the display's 16-bit variant, and 32 is kept. Anything else takes the
    // display's format if it is one of the three known here, or else 32: depth 8 on a -16 display
    // becomes -16.
    if (colorDepth == 16) {
        colorDepth = display == -16 ? -16 : 16;
    } else if (colorDepth != 32) {
        colorDepth = (display == -16 || display == 16 || display == 32) ? display : 32;
    }

    // tick() steps frames only for a positive tempo, so 0 is raised to one frame a second.
    if (tempo == 0) tempo = 1;

    // A negative count is taken as 0, and ten slots are added: 50 channels give indices 0 to 59,
    // with the frame script's sprite in 0.
    const auto channelSlots = static_cast<size_t>(std::max(channelCount, 0)) + 10;
    channels.assign(channelSlots, Datum());
    channelVisible.assign(channelSlots, 1);
    values::valueParserSettings().parsedPropListKind = parsedPropListKind;

    makeStageImage();
    dirtyRect = stageRect;
    forcedRect = stageRect;
    openMedia();
    return true;
}

void Movie::put(const Datum& value) { platform::alert(value.toString().view()); }

bool Movie::addMember(const Datum& member) { return members_.addMember(member); }

void Movie::tick() {
    tickTime = clockNow();

    // Tempo 30 waits 1000 / 30 = 33 ms; from 1000 up, a frame is stepped on each tick. The time
    // stored afterwards is the one read at the start of the tick, so time spent in handlers counts
    // towards the next frame.
    if (tempo >= 1000 || (tempo > 0 && elapsed(tickTime, lastFrameTime) >= 1000 / tempo)) {
        nextFrame();
        lastFrameTime = tickTime;
    }
    if (idleHandlerPeriod > 0 && elapsed(tickTime, lastIdleTime) >= ticksToMs(idleHandlerPeriod)) {
        sendIdle();
        lastIdleTime = tickTime;
    }
    if (rolloverPeriod > 0 && elapsed(tickTime, lastRolloverTime) >= ticksToMs(rolloverPeriod)) {
        checkRollover();
        lastRolloverTime = tickTime;
    }
}

void Movie::sendIdle() {
    if (SpriteObject* frameScript = spriteInChannel(0)) {
        // Keeps the sprite alive during the call, since a handler may cause the channel to let go
        // of it.
        const Datum held(frameScript, values::shareRef);
        currentSpriteNum = 0;
        sendToBehaviours(*frameScript, kIdleBit);
    }
    sendMovieEvent(sym::kIdle);
}

// After the last frame play goes back to frame 1.
void Movie::nextFrame() { changeFrame(currentFrame == lastFrame ? 1 : currentFrame + 1, true); }

// Has no effect while the prepareMovie handlers run. The flag is set after changeFrame(), which
// clears it on entry; set earlier, it would be lost before an outer changeFrame() could see it.
void Movie::goToFrame(int32_t frame) {
    if (goBlocked) return;
    changeFrame(frame, false);
    goPending = true;
}

void Movie::changeFrame(int32_t frame, bool stepping) {
    if (frame < 0) frame = 1;
    if (frame > lastFrame) frame = lastFrame;

    // Sent once, before the first frame is entered. The sent flag is set ahead of the call so that
    // a nested frame change cannot send it again.
    if (!prepareMovieSent) {
        goBlocked = true;
        prepareMovieSent = true;
        sendMovieEvent(sym::kPrepareMovie);
        goBlocked = false;
    }

    // Clears what a jump made outside exitFrame, for example from an idle handler, left behind;
    // otherwise the test below would skip this frame.
    goPending = false;
    if (stepping) sendFrameEvent(kExitFrameBit);
    // If an exitFrame handler calls goToFrame(7) while stepping from 3 to 4, the inner call enters
    // 7 and sets the flag, and the outer one returns here without entering 4.
    if (goPending) {
        // An exitFrame handler went elsewhere; that frame has been entered already.
        goPending = false;
        return;
    }
    enterFrame(frame);
    sendFrameEvent(kEnterFrameBit);
}

void Movie::quit() {
    sendMovieEvent(sym::kStopMovie);
    if (platform::thePlatform != nullptr) platform::thePlatform->postClose();
}

int32_t Movie::floatPrecision() const { return values::valueSettings().floatPrecision; }
void Movie::setFloatPrecision(int32_t digits) { values::valueSettings().floatPrecision = digits; }
const String& Movie::itemDelimiter() const { return values::valueSettings().itemDelimiter; }
void Movie::setItemDelimiter(const String& delimiter) { values::valueSettings().itemDelimiter = delimiter; }
int32_t Movie::nextSymbolId() const { return values::symbolTable().nextSymbolId(); }
void Movie::setNextSymbolId(int32_t id) { values::symbolTable().setNextSymbolId(id); }

values::List& Movie::actorList() { return *static_cast<values::List*>(actorList_.object()); }
values::PropListArray& Movie::labels() { return *static_cast<values::PropListArray*>(labels_.object()); }
values::PropListMap& Movie::handlerMap() { return *static_cast<values::PropListMap*>(handlerMap_.object()); }

// The movie is passed as owner, which lets the change listener tell drawing on the stage from
// drawing on a member's picture.
void Movie::makeStageImage() {
    stageImage = graphics::makeImageObject(graphics::createImage(stageWidth, stageHeight, colorDepth, 0, 0),
                                           Datum(this, values::shareRef));
}

// Null as long as stageImage holds no image object, as before open().
graphics::Image* Movie::stagePicture() {
    graphics::ImageObject* image = graphics::asImageObject(stageImage);
    return image != nullptr ? &image->image() : nullptr;
}

void Movie::openMedia() { media_.open(mediaFileName, expectedMediaSize); }

void Movie::stopSounds() {
    if (sound::theAudioDevice == nullptr) return;
    // The same channels 1 to 8 that a sound member's play() accepts.
    for (int32_t channel = 1; channel <= 8; ++channel)
        sound::theAudioDevice->stopChannel(channel);
}

} // namespace kestrel::engine
