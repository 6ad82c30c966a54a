/*
 * Runs a small animation on its own stage image. Each frame entry moves the ball, unites the areas
 * of old and new shapes into one dirty rectangle, repaints that part and presents it to the
 * platform. Input changes just the state (ball, cross, colour index), so its effect shows when a
 * later frame repaints the area. The shown rectangles link one frame to the next: they hold what
 * is on the stage and so what must be painted over.
 */
#include "app/DemoMovie.h"

#include <algorithm>
#include <cstring>

#include "graphics/PixelFormat.h"
#include "platform/Alert.h"
#include "platform/PlatformObject.h"
#include "sound/AudioDevice.h"
#include "values/SymbolIds.h"

namespace kestrel::app {

namespace {

using values::IntRect;

constexpr uint32_t kBallColours[] = {0xFFD23F, 0xEE4266, 0x3BCEAC, 0xF8F8F8, 0x540D6E};
constexpr uint32_t kBarColour = 0x0EAD69;
constexpr uint32_t kCrossColour = 0xFFFFFF;
constexpr int32_t kBarHeight = 8;
constexpr int32_t kCrossArm = 6;

// An empty rectangle adds nothing; without these tests an all-zero one would stretch the union to
// the stage's top left corner.
IntRect unite(const IntRect& a, const IntRect& b) {
    if (a.left >= a.right || a.top >= a.bottom) return b;
    if (b.left >= b.right || b.top >= b.bottom) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Rectangles that do not overlap give the empty {}, never an inverted one, so loops over the
// result run zero times.
IntRect intersect(const IntRect& a, const IntRect& b) {
    IntRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom) return {};
    return r;
}

// The background: a vertical gradient from deep blue to teal.
uint32_t backgroundAt(int32_t y, int32_t height) {
    // Runs from 0 in the top row to 255 in the bottom one; a height of 1 would divide by zero. In
    // a stage 240 high, row 239 gives 255 and the colour (31, 120, 128).
    const int32_t t = height > 1 ? y * 255 / (height - 1) : 0;
    const auto r = static_cast<uint32_t>(16 + t / 16);
    const auto g = static_cast<uint32_t>(24 + t * 96 / 255);
    const auto b = static_cast<uint32_t>(80 + t * 48 / 255);
    return r << 16 | g << 8 | b;
}

// A colour as the stage's raw pixel.
uint32_t rawPixel(const graphics::Image& image, uint32_t rgb) {
    switch (image.format()) {
    case graphics::kFormat565:
        return graphics::reduce565(rgb);
    case graphics::kFormat555:
        return graphics::reduce555(rgb);
    default:
        return graphics::kOpaque | rgb;
    }
}

// Clips to the image first, so callers may pass areas that reach outside it.
void fill(graphics::Image& image, const IntRect& area, uint32_t rgb) {
    const IntRect r = intersect(area, image.bounds());
    const uint32_t pixel = rawPixel(image, rgb);
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            graphics::setPixelRaw(image, x, y, pixel);
}

} // namespace

DemoMovie::DemoMovie() {
    tempo = 30;
    lastFrame = 90; // three seconds
    channelCount = 1;
    colorDepth = 0; // the display's format
    bgColor = 0x101850;
}

// Runs before the members are destroyed, so blip_ still exists while its channel is stopped.
DemoMovie::~DemoMovie() { stopSounds(); }

IntRect DemoMovie::ballRect() const { return {ballX_, ballY_, ballX_ + kBallSize, ballY_ + kBallSize}; }

// The index just counts up; the remainder makes the colours repeat after the fifth.
uint32_t DemoMovie::ballColour() const { return kBallColours[colourIndex_ % std::size(kBallColours)]; }

IntRect DemoMovie::barRect() const {
    // Multiplies before dividing to keep the fraction: at frame 45 of 90 a stage 320 wide gives
    // 160. A score without frames gives an empty bar.
    const int32_t width = lastFrame > 0 ? stageWidth * currentFrame / lastFrame : 0;
    return {0, stageHeight - kBarHeight, width, stageHeight};
}

// Right and bottom are exclusive, hence the + 1: the cross is 13 pixels each way. At its starting
// place of -100 it lies wholly off the stage and is clipped away.
IntRect DemoMovie::crossRect() const {
    return {crossH_ - kCrossArm, crossV_ - kCrossArm, crossH_ + kCrossArm + 1, crossV_ + kCrossArm + 1};
}

void DemoMovie::makeStageImage() {
    stage_ = graphics::createImage(stageWidth, stageHeight, colorDepth, 0, 0);
    makeBlip();
}

// Without an open device no sound is made; moveBall tests blip_ before playing, so the demo then
// runs silently.
void DemoMovie::makeBlip() {
    if (sound::theAudioDevice == nullptr || !sound::theAudioDevice->isOpen()) return;
    const platform::WaveFormat& format = sound::theAudioDevice->outputFormat();
    const uint32_t frames = format.samplesPerSec * 60 / 1000; // 60 ms
    sound::DecodedSound* sound = sound::DecodedSound::create(format, size_t{frames} * format.channels);
    if (sound == nullptr) return;
    // A fading square wave at about 880 Hz; samples are stored signed.
    const uint32_t halfPeriod = std::max<uint32_t>(1, format.samplesPerSec / 1760);
    for (uint32_t i = 0; i < frames; ++i) {
        // Falls in a straight line from 48 to 0. The casts keep the division signed. At 22050 Hz
        // there are 1323 frames and the sign flips every 12.
        const int32_t amplitude = 48 * static_cast<int32_t>(frames - i) / static_cast<int32_t>(frames);
        const int32_t sample = (i / halfPeriod) % 2 == 0 ? amplitude : -amplitude;
        for (uint16_t c = 0; c < format.channels; ++c)
            sound->data()[size_t{i} * format.channels + c] = static_cast<uint8_t>(static_cast<int8_t>(sample));
    }
    blip_ = sound::SoundHandle(sound);
}

void DemoMovie::stopSounds() {
    if (sound::theAudioDevice != nullptr) sound::theAudioDevice->stopChannel(1);
}

// Moves first, then puts the ball back on the edge it passed. With maxX at 300, 299 + 3 becomes
// 300 and the speed turns to -3, so the next step leads to 297.
void DemoMovie::moveBall() {
    bool bounced = false;
    ballX_ += velocityX_;
    ballY_ += velocityY_;
    const int32_t maxX = stageWidth - kBallSize;
    const int32_t maxY = stageHeight - kBarHeight - kBallSize;
    if (ballX_ < 0 || ballX_ > maxX) {
        ballX_ = std::clamp(ballX_, 0, maxX);
        velocityX_ = -velocityX_;
        bounced = true;
    }
    if (ballY_ < 0 || ballY_ > maxY) {
        ballY_ = std::clamp(ballY_, 0, maxY);
        velocityY_ = -velocityY_;
        bounced = true;
    }
    // Hitting two edges in one step still plays one blip.
    if (bounced && blip_ && sound::theAudioDevice != nullptr) sound::theAudioDevice->playSound(blip_.get(), 1, false);
}

// Paints back to front: gradient, bar, ball, cross. Each shape is clipped to the area, so pixels
// outside it stay as they were.
void DemoMovie::redraw(const IntRect& area) {
    if (stage_ == nullptr) return;
    const IntRect r = intersect(area, stage_->bounds());
    for (int32_t y = r.top; y < r.bottom; ++y)
        fill(*stage_, {r.left, y, r.right, y + 1}, backgroundAt(y, stageHeight));
    fill(*stage_, intersect(barRect(), r), kBarColour);
    // The ball is a disc inside its square.
    const IntRect ball = intersect(ballRect(), r);
    const uint32_t ballPixel = rawPixel(*stage_, ballColour());
    const int32_t radius2 = (kBallSize / 2) * (kBallSize / 2);
    for (int32_t y = ball.top; y < ball.bottom; ++y) {
        for (int32_t x = ball.left; x < ball.right; ++x) {
            // Distances are doubled to measure from pixel centres without fractions: across the
            // ball dx runs from -19 to 19. A corner gives 361 + 361 = 722, over the limit of 400,
            // and keeps what was painted before.
            const int32_t dx = 2 * (x - ballX_) + 1 - kBallSize;
            const int32_t dy = 2 * (y - ballY_) + 1 - kBallSize;
            if (dx * dx + dy * dy <= 4 * radius2) graphics::setPixelRaw(*stage_, x, y, ballPixel);
        }
    }
    fill(*stage_, intersect({crossH_ - kCrossArm, crossV_, crossH_ + kCrossArm + 1, crossV_ + 1}, r), kCrossColour);
    fill(*stage_, intersect({crossH_, crossV_ - kCrossArm, crossH_ + 1, crossV_ + kCrossArm + 1}, r), kCrossColour);
}

void DemoMovie::enterFrame(int32_t frame) {
    // The whole frame entry is this movie's own: the engine's would present a
    // second time.
    currentFrame = frame;
    ++framesEntered_;
    // The first frame shows the ball at its starting place.
    if (framesEntered_ > 1) moveBall();

    // What changed: the ball's old and new place, the bar, the cross, and
    // whatever was forced (the whole stage at the first frame).
    IntRect dirty = unite(forcedRect, unite(shownBall_, ballRect()));
    // Still uses the old shown places; they must not be updated before this union, or the old
    // shapes would stay on the stage.
    dirty = unite(dirty, unite(shownCross_, crossRect()));
    if (shownBarFrame_ != currentFrame) {
        // The bar grows frame by frame and empties when the score starts over.
        dirty = unite(dirty, {0, stageHeight - kBarHeight, stageWidth, stageHeight});
        shownBarFrame_ = currentFrame;
    }
    redraw(dirty);
    // Recorded after drawing, so a pen touch between frames cannot lose the place that has to be
    // erased.
    shownBall_ = ballRect();
    shownCross_ = crossRect();
    forcedRect = {};

    // The stage is not turned (orientation 0), so stage and screen pixels agree.
    const IntRect screen = intersect(dirty, stageRect);
    if (platform::thePlatform != nullptr)
        platform::thePlatform->present({screen.left, screen.top, screen.right, screen.bottom});
}

// Returns 1 for a code it handled and 0 for others or without a platform.
int32_t DemoMovie::handleInput(int32_t code) {
    platform::PlatformObject* p = platform::thePlatform;
    if (p == nullptr) return 0;
    switch (code) {
    case 2048:
    case 4096:
        // The quit keys: button A and virtual key 0xC1 (and its alias).
        if (!exitLock && (p->keyCode == 0xC1 || p->keyCode == 0xC3)) {
            quit();
            return 1;
        }
        // Reached by the quit keys too while exitLock is set; 4096 is handled but leaves the
        // colour alone.
        if (code == 2048) ++colourIndex_;
        return 1;
    case 32:
        // Centres the ball on the pen within the limits moveBall uses: a pen at 5 gives -5, held
        // at 0. The fall through then puts the cross there as well.
        ballX_ = std::clamp(p->penH - kBallSize / 2, 0, stageWidth - kBallSize);
        ballY_ = std::clamp(p->penV - kBallSize / 2, 0, stageHeight - kBarHeight - kBallSize);
        [[fallthrough]];
    case 64:
    case 1000:
        crossH_ = p->penH;
        crossV_ = p->penV;
        return 1;
    default:
        return 0;
    }
}

bool DemoMovie::sendMovieEvent(int32_t eventId, int, values::Datum*, values::Datum* const*) {
    if (eventId == values::sym::kStopMovie) {
        platform::alert("stopMovie after " + std::to_string(framesEntered_) + " frames");
        return true;
    }
    return false;
}

bool DemoMovie::call(int32_t methodId, int, values::Datum&, values::Datum* const*, bool) {
    switch (methodId) {
    case values::sym::kActivateApplication:
        platform::alert("activateApplication");
        return true;
    case values::sym::kDeactiveApplication:
        platform::alert("deactiveApplication");
        return true;
    default:
        return false;
    }
}

// Reports the ball as sprite 1 with member 1, ink 0, full blend and visible.
std::vector<TraceSprite> DemoMovieView::drawList() {
    const values::IntRect ball = movie_.ballRect();
    return {TraceSprite{1, 1, ball.left, ball.top, ball.right, ball.bottom, 0, 255, true}};
}

PlayableMovie makeDemoMovie() {
    PlayableMovie playable;
    auto movie = std::make_unique<DemoMovie>();
    // The view keeps a reference to the movie. Moving the unique_ptr afterwards does not move the
    // object, so the reference stays valid.
    playable.view = std::make_unique<DemoMovieView>(*movie);
    playable.movie = std::move(movie);
    return playable;
}

} // namespace kestrel::app
