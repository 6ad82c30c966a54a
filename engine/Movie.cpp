#include "engine/Movie.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "engine/EventBits.h"
#include "platform/Alert.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"
#include "values/SymbolTable.h"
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
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(since));
}

// A period in ticks of 1/60 s as whole milliseconds.
int32_t ticksToMs(int32_t ticks) { return static_cast<int32_t>(int64_t{ticks} * 1000 / 60); }

} // namespace

Movie::Movie() : ObjectBase(sym::kMovie) {
    assert(theMovie == nullptr && "there is one movie at a time");
    theMovie = this;

    const int32_t now = clockNow();
    lastFrameTime = now;
    lastIdleTime = now;
    lastRolloverTime = now;
    std::srand(static_cast<unsigned>(now));
    timerBase = platform::ticksFromMs(clockNow());

    values::resetValueSettings();
    values::symbolTable().registerBuiltinSymbols();
}

Movie::~Movie() {
    values::symbolTable().clear();
    stopSounds();
    for (Datum& channel : channels)
        channel = Datum();
    stageImage = Datum();
    channelVisible.clear();
    channelVisible.shrink_to_fit();
    if (debugLog) platform::closeLog();
    values::resetValueSettings();
    if (theMovie == this) theMovie = nullptr;
}

String Movie::toString() { return String("movie"); }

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
    const bool turned = orientation == 90 || orientation == -90;
    const int32_t screenAcross = turned ? platform::kScreenHeight : platform::kScreenWidth;
    const int32_t screenDown = turned ? platform::kScreenWidth : platform::kScreenHeight;
    stageWidth = std::max(stageWidth, screenAcross);
    stageHeight = std::max(stageHeight, screenDown);
    stageRect = IntRect{0, 0, stageWidth, stageHeight};

    const int32_t display =
        platform::thePlatform != nullptr ? platform::thePlatform->displayFormat() : platform::kDisplayFormat565;
    if (colorDepth == 16) {
        colorDepth = display == -16 ? -16 : 16;
    } else if (colorDepth != 32) {
        colorDepth = (display == -16 || display == 16 || display == 32) ? display : 32;
    }

    if (tempo == 0) tempo = 1;

    const auto channelSlots = static_cast<size_t>(std::max(channelCount, 0)) + 10;
    channels.assign(channelSlots, Datum());
    channelVisible.assign(channelSlots, 1);

    makeStageImage();
    dirtyRect = stageRect;
    forcedRect = stageRect;
    openMedia();
    return true;
}

void Movie::put(const Datum& value) { platform::alert(value.toString().view()); }

void Movie::tick() {
    tickTime = clockNow();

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
    if (!channels.empty() && !channels[0].isVoid()) {
        currentSpriteNum = 0;
        sendToBehaviours(0, kIdleBit);
    }
    sendMovieEvent(sym::kIdle);
}

void Movie::nextFrame() { changeFrame(currentFrame == lastFrame ? 1 : currentFrame + 1, true); }

void Movie::goToFrame(int32_t frame) {
    if (goBlocked) return;
    changeFrame(frame, false);
    goPending = true;
}

void Movie::changeFrame(int32_t frame, bool stepping) {
    if (frame < 0) frame = 1;
    if (frame > lastFrame) frame = lastFrame;

    if (!prepareMovieSent) {
        goBlocked = true;
        prepareMovieSent = true;
        sendMovieEvent(sym::kPrepareMovie);
        goBlocked = false;
    }

    goPending = false;
    if (stepping) sendFrameEvent(kExitFrameBit);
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

int32_t Movie::handleInput(int32_t) { return 0; }

bool Movie::sendMovieEvent(int32_t, int, Datum*, Datum* const*) { return false; }

void Movie::sendFrameEvent(uint32_t) {}

bool Movie::sendToBehaviours(int32_t, uint32_t) { return false; }

void Movie::enterFrame(int32_t frame) { currentFrame = frame; }

void Movie::checkRollover() {}

void Movie::makeStageImage() {}

void Movie::openMedia() {}

void Movie::stopSounds() {}

} // namespace kestrel::engine
