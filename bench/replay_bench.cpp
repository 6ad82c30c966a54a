// What recording a replay costs the game thread: the same ten seconds of the
// built-in player's match (the title, the options, serves and rallies) run
// with --record and without. The run is headless, so the game thread's own
// work is all there is to measure (no window to draw, no device), and it
// runs only the rounds in which something happens: the recording's share is
// larger here than in a window, where the same rounds also present the
// screen. "RecordedRun/ours" records into a file beside the run, flushed at
// every round's end; "RecordedRun/unrecorded" is the limit it is judged
// against (ratio at most 1.10).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "app/GameMovieView.h"
#include "app/Options.h"
#include "app/Shell.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/Paths.h"

namespace {

using namespace kestrel;

constexpr int64_t kRunMs = 10000;

void autoplayedRun(benchmark::State& state, bool recorded) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrel_replay_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    platform::setEmbeddedMedia(media::embeddedMedia());
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.stopAfterMs = kRunMs;
    options.dataDir = folder / "data";
    if (recorded) options.record = folder / "run.krp";
    for (auto _ : state) {
        // Every run starts from no settings, as the first start of the game does.
        state.PauseTiming();
        std::filesystem::remove_all(options.dataDir);
        std::filesystem::create_directories(options.dataDir);
        platform::setDataFolder(options.dataDir);
        state.ResumeTiming();
        if (app::runShell(options, app::makeGameMovie) != 0) state.SkipWithError("the run failed");
    }
    if (recorded) {
        const auto bytes = static_cast<double>(std::filesystem::file_size(options.record));
        state.counters["replay kB/min"] = bytes / 1024.0 / (static_cast<double>(kRunMs) / 60000.0);
    }
    std::filesystem::remove_all(folder);
}

void BM_RecordedRun(benchmark::State& state) { autoplayedRun(state, true); }
void BM_UnrecordedRun(benchmark::State& state) { autoplayedRun(state, false); }

} // namespace

BENCHMARK(BM_RecordedRun)->Name("RecordedRun/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnrecordedRun)->Name("RecordedRun/unrecorded")->Unit(benchmark::kMillisecond);
