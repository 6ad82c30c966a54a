// The movie engine: a frame entry of the rally's shape (40 sprites, 5 of them
// moving) with the present going to a window that only counts, a tick with no
// deadline due, and a script's setIntProp of locH.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cast/BitmapMember.h"
#include "cast/PictureOps.h"
#include "engine/Movie.h"
#include "engine/SpriteObject.h"
#include "graphics/PixelFormat.h"
#include "platform/PlatformObject.h"
#include "values/SymbolIds.h"

namespace {

using namespace kestrel;
namespace sym = values::sym;

constexpr int32_t kSprites = 40;
constexpr int32_t kMoving = 5;

struct CountingWindow : platform::Window {
    int64_t presented = 0;
    void postClose() override {}
    void invalidate(const platform::PixelRect&) override {}
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::No;
    }
    void frameEntered() override { ++presented; }
};

// The platform, then a movie with one bitmap member and one span per sprite:
// 24 x 24 pictures on a 5 x 8 grid of the 240 x 320 stage, all live for the
// whole score.
class RallyShape {
  public:
    RallyShape() : platformObject_(clock_, &window_) {
        platform::thePlatform = &platformObject_;
        movie_ = std::make_unique<engine::Movie>();
        movie_->tempo = 30;
        movie_->lastFrame = 100000;
        movie_->channelCount = kSprites;
        movie_->bgColor = 0x203040;
        streams_.reserve(kSprites);
        for (int32_t i = 0; i < kSprites; ++i) {
            const int32_t number = i + 1;
            auto* bitmap = new cast::BitmapMember(number, 1, 24, 24, 16, 0, 0, false, 1, values::String(),
                                                  values::String(), 0, 0, 0, 0, 0, false);
            values::Datum member(bitmap, values::adoptRef);
            if (auto picture = graphics::createImage(24, 24, graphics::kFormat565, 0, 0)) {
                cast::fillImage(*picture, 0x102030u * static_cast<uint32_t>(i % 7 + 1));
                bitmap->replaceImage(*picture);
            }
            movie_->addMember(member);
            streams_.push_back({9, 1, 10, number, 0, (i % 5) * 48, 1, (i / 5) * 40, 11, 1000000});
            movie_->addSpan(number, 1, movie_->lastFrame, number, streams_.back().data(), 10);
        }
        movie_->open();
        movie_->goToFrame(1);
    }
    ~RallyShape() {
        movie_.reset();
        platform::thePlatform = nullptr;
    }

    engine::Movie& movie() { return *movie_; }
    platform::ManualClock& clock() { return clock_; }
    int64_t presented() const { return window_.presented; }

  private:
    platform::ManualClock clock_{1000};
    CountingWindow window_;
    platform::PlatformObject platformObject_;
    std::vector<std::vector<int32_t>> streams_;
    std::unique_ptr<engine::Movie> movie_;
};

void BM_FrameEntry40Sprites5Moving(benchmark::State& state) {
    RallyShape rally;
    engine::Movie& movie = rally.movie();
    int32_t step = 0;
    for (auto _ : state) {
        // The ball, the two paddles and two shadows move a little every frame.
        ++step;
        for (int32_t i = 0; i < kMoving; ++i) {
            engine::SpriteObject& sprite = movie.spriteOf(1 + i * 8);
            sprite.setIntProp(sym::kLocH, (i * 48 + step * (i + 1)) % 216);
            sprite.setIntProp(sym::kLocV, (i * 64 + step * 3) % 296);
        }
        movie.nextFrame();
    }
    state.counters["presents"] = static_cast<double>(rally.presented());
}
BENCHMARK(BM_FrameEntry40Sprites5Moving);

void BM_TickWithNoDeadlineDue(benchmark::State& state) {
    RallyShape rally;
    engine::Movie& movie = rally.movie();
    movie.lastFrameTime = rally.clock().nowMs();
    movie.lastIdleTime = rally.clock().nowMs();
    movie.lastRolloverTime = rally.clock().nowMs();
    const int32_t frame = movie.currentFrame;
    for (auto _ : state)
        movie.tick();
    if (movie.currentFrame != frame) state.SkipWithError("a frame was stepped");
}
BENCHMARK(BM_TickWithNoDeadlineDue);

void BM_SetIntPropLocH(benchmark::State& state) {
    RallyShape rally;
    engine::SpriteObject& sprite = rally.movie().spriteOf(3);
    int32_t h = 0;
    for (auto _ : state) {
        sprite.setIntProp(sym::kLocH, h);
        h = (h + 1) & 255;
    }
    benchmark::DoNotOptimize(sprite.locH);
}
BENCHMARK(BM_SetIntPropLocH);

} // namespace
