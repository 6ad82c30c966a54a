// The game's own frames, as the program plays them: a frame step of the rally
// (the ball's move and the handlers, the frame entry with its redraw, and the
// present into a 5-6-5 screen) and of the title's pulsing logo, and the
// movie's build and first frame.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/RuntimeFunctions.h"
#include "game/GameMovie.h"
#include "game/GameSymbols.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/VirtualClock.h"

namespace {

using namespace kestrel;
using values::Datum;

constexpr int32_t kFrameMs = 34; // a little more than a frame at 30 per second

// KESTREL_BENCH_FRAMES=N runs the frame benchmarks for exactly N frame steps
// (one repetition each unless asked for more), so that an instruction count
// under callgrind is the same from run to run and can be divided by N.
void fixedFrames(benchmark::internal::Benchmark* b) {
    const char* text = std::getenv("KESTREL_BENCH_FRAMES");
    if (text == nullptr) return;
    const long long frames = std::strtoll(text, nullptr, 10);
    if (frames > 0) b->Iterations(static_cast<benchmark::IterationCount>(frames));
}

// The game on the headless platform, opened and started (the settings go to a
// folder of its own).
class Game {
  public:
    Game()
        : folder_(std::filesystem::temp_directory_path() / ("kestrel_bench_" + std::to_string(::getpid()))),
          window_(platform::kDisplayFormat565, clock_, 1, platform::InputScript(), platform::MessageBoxAnswer::No),
          platformObject_(clock_, &window_) {
        values::setConstantValues();
        platform::thePlatform = &platformObject_;
        platform::setEmbeddedMedia(media::embeddedMedia());
        platform::setDataFolder(folder_);
        movie = std::make_unique<game::GameMovie>();
        movie->open();
        movie->goToFrame(1);
    }
    ~Game() {
        movie.reset();
        platform::thePlatform = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    void step() {
        clock_.advanceMs(kFrameMs);
        movie->tick();
    }
    void pen(int32_t h, int32_t v) {
        platformObject_.penH = h;
        platformObject_.penV = v;
    }

    std::unique_ptr<game::GameMovie> movie;

  private:
    std::filesystem::path folder_;
    platform::VirtualClock clock_;
    platform::HeadlessWindow window_;
    platform::PlatformObject platformObject_;
};

// A frame of a rally: the ball somewhere in flight (never at a wall or an end,
// so no point is decided), the pen following it, the computer's paddle
// chasing it, the space picture drifting.
void BM_RallyFrame(benchmark::State& state) {
    Game g;
    engine::callMovie(game::kPrepareForPlay, 0, nullptr);
    g.movie->goToFrame(55);
    g.movie->goToFrame(56);
    game::GameVariables& v = g.movie->vars;
    v.level = Datum(2);
    int64_t i = 0;
    std::vector<double> stepUs;
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t x = 30 + static_cast<int32_t>((i * 7) % 160);
        const int32_t y = 30 + static_cast<int32_t>((i * 5) % 160);
        const double z = 5.0 + static_cast<double>(i % 50);
        v.ballx = Datum(x);
        v.bally = Datum(y);
        v.ballz = Datum(z);
        v.balldx = Datum(3);
        v.balldy = Datum(-2);
        v.balldz = Datum((i / 50) % 2 == 0 ? 1.6 : -1.6);
        g.pen(x + 5, y + 5);
        ++i;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        g.step();
        stepUs.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // The slow frames as well as the typical one (wall time of each step).
    std::sort(stepUs.begin(), stepUs.end());
    if (!stepUs.empty()) {
        state.counters["p99_us"] = stepUs[stepUs.size() * 99 / 100];
        state.counters["worst_us"] = stepUs.back();
    }
}
BENCHMARK(BM_RallyFrame)->Apply(fixedFrames);

// A frame of the title loop: the logo's copies growing and fading.
void BM_TitleFrame(benchmark::State& state) {
    Game g;
    g.movie->goToFrame(31);
    for (auto _ : state)
        g.step();
}
BENCHMARK(BM_TitleFrame)->Apply(fixedFrames);

// The movie's build, the media container's check and the first frame entry.
void BM_OpenToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        Game g;
        benchmark::DoNotOptimize(g.movie->currentFrame);
    }
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMicrosecond);

} // namespace
