#include "app/Shell.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <optional>

#include "app/DesktopWindow.h"
#include "app/GifWriter.h"
#include "app/HeadlessAudio.h"
#include "app/KeyInput.h"
#include "app/ReplayLink.h"
#include "app/ScreenCapture.h"
#include "app/TickDeadline.h"
#include "app/TraceWriter.h"
#include "app/WindowProcedure.h"
#include "platform/Alert.h"
#include "platform/FileOpening.h"
#include "platform/Paths.h"
#include "platform/PlatformObject.h"
#include "platform/ResidentMemory.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignal.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "platform/headless/VirtualClock.h"
#include "platform/sdl/DisplayConnection.h"
#include "platform/sdl/SdlWaveOutput.h"
#include "platform/sdl/SdlWindow.h"
#include "sound/AudioDevice.h"
#include "values/Datum.h"
#include "values/OutOfMemory.h"

#ifdef __EMSCRIPTEN__
#include "platform/web/WebPage.h"
#endif

namespace kestrel::app {

namespace {

constexpr char kDepthMessage[] = "Sorry, this application requires a 16-bit or 32-bit color screen.";
constexpr uint32_t kAudioRate = 22050;

void complain(const std::string& text) { std::fprintf(stderr, "kestrel: %s\n", text.c_str()); }

// "FILE: cannot be written: REASON".
std::string notWritten(const std::filesystem::path& file, const std::string& reason) {
    return file.string() + ": cannot be written: " + (reason.empty() ? "writing failed" : reason);
}

void reportMemory(int64_t atMs) {
    std::fprintf(stderr, "kestrel: memory at %g s: %lld kB resident\n", static_cast<double>(atMs) / 1000.0,
                 static_cast<long long>(platform::residentKilobytes()));
}

// The window that shows "out of memory" while a run lasts.
platform::ShellWindow* messageWindow = nullptr;
// The movie of the run, from its start to its exit.
MovieView* runningView = nullptr;

void showOutOfMemory() {
    if (messageWindow != nullptr) messageWindow->messageBox("", "out of memory", platform::MessageBoxButtons::Ok);
}

// Sets the process-wide globals for the run and clears them on every way out.
// operator new that finds no memory ends as a pool chunk that cannot be had.
struct RunGlobals {
    RunGlobals() : previousNewHandler(std::set_new_handler(&values::outOfMemory)) { values::setConstantValues(); }
    ~RunGlobals() {
        std::set_new_handler(previousNewHandler);
        values::setOutOfMemoryHandler(nullptr);
        messageWindow = nullptr;
        runningView = nullptr;
        platform::thePlatform = nullptr;
        sound::theAudioDevice = nullptr;
        values::resetConstantValues();
    }
    std::new_handler previousNewHandler;
};

// The recordings of a run, made at frame steps and frame entries.
class Recordings {
  public:
    explicit Recordings(const Options& options) : options_(options) {}

    bool open(std::string& error) {
        if (!options_.gif.empty() && !gif_.open(options_.gif, platform::kScreenWidth, platform::kScreenHeight, error)) {
            return false;
        }
        if (!options_.trace.empty() && !trace_.open(options_.trace, error)) return false;
        // The sound is written at the end; whether it can be is known now.
        if (!options_.recordAudio.empty() && !std::ofstream(options_.recordAudio, std::ios::binary | std::ios::trunc)) {
            error = notWritten(options_.recordAudio, std::strerror(errno));
            return false;
        }
        if (!options_.screenshotFolder.empty()) {
            std::error_code failed;
            std::filesystem::create_directories(options_.screenshotFolder, failed);
            if (!std::filesystem::is_directory(options_.screenshotFolder, failed)) {
                error = options_.screenshotFolder.string() + ": not a folder that can be written";
                return false;
            }
        }
        return true;
    }

    void frameStep(int64_t step, const platform::FrameBuffer& screen) {
        for (const ScreenshotAt& at : options_.screenshotsAt)
            if (at.frame == step) save(screen, at.file);
        if (!options_.screenshotFolder.empty() && step % options_.every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(step));
            save(screen, options_.screenshotFolder / name);
        }
    }

    // Every presented frame, also those a handler presents while it holds the
    // playhead (an explosion, say), goes into the GIF at the time it showed.
    void frameEntered(int64_t ms, engine::Movie& movie, MovieView& view, const platform::FrameBuffer& screen) {
        if (trace_.isOpen()) trace_.write(ms, movie.currentFrame, view.traceVariables(), view.drawList());
        if (gif_.isOpen()) gif_.addFrame(screen, ms);
    }

    // Closes the files; false when any output was not written whole.
    bool close() {
        if (gif_.isOpen() && !gif_.close()) fail(options_.gif, gif_.failure());
        if (!trace_.close()) fail(options_.trace, trace_.failure());
        return !failed_;
    }

    void fail(const std::filesystem::path& file, const std::string& reason) {
        complain(notWritten(file, reason));
        failed_ = true;
    }

  private:
    void save(const platform::FrameBuffer& screen, const std::filesystem::path& file) {
        errno = 0;
        if (!writeScreenshot(screen, file)) fail(file, errno != 0 ? std::strerror(errno) : "");
    }

    const Options& options_;
    GifWriter gif_;
    TraceWriter trace_;
    bool failed_ = false;
};

} // namespace

bool tickStepped(const engine::Movie& movie, int32_t lastFrameTimeBefore) {
    if (movie.lastFrameTime != movie.tickTime) return false;
    // A tick in the same millisecond as the last step steps again only at
    // tempo 1000 and above.
    return movie.tempo >= 1000 || lastFrameTimeBefore != movie.tickTime;
}

bool saveRunningMovieSettings() { return runningView != nullptr && runningView->saveSettings(); }

void pressQuitButton() {
    if (messageWindow == nullptr) return;
    platform::WindowMessage quit;
    quit.kind = platform::MessageKind::QuitButton;
    messageWindow->postMessage(quit);
}

const platform::FrameBuffer* currentScreen() { return messageWindow != nullptr ? &messageWindow->screen() : nullptr; }

std::string programTitle() {
    const std::filesystem::path exe = platform::programFile();
    return exe.empty() ? std::string("kestrel") : platform::utf8Path(exe.stem());
}

int runShell(const Options& options, const MovieFactory& factory) {
    const auto startedAt = std::chrono::steady_clock::now();
    // Input that cannot be used is refused before anything starts.
    platform::InputScript input;
    if (!options.input.empty()) {
        std::string error;
        auto script = platform::InputScript::load(options.input, error);
        if (!script) {
            complain(error);
            return 2;
        }
        input = std::move(*script);
    }
    Recordings recordings(options);
    ReplayLink replay(options);
    {
        std::string error;
        if (!recordings.open(error) || !replay.open(error)) {
            complain(error);
            return 2;
        }
    }

    RunGlobals globals;
    const std::string title = programTitle();

    std::optional<platform::SingleInstance> instance;
    if (!options.headless) {
        instance.emplace(platform::SingleInstance::nameFor(title));
        if (!instance->isFirst() && instance->askFirstToRaise()) return 0;
    }

    // The window with its display, and the clock.
    const int32_t displayFormat = replay.depth() == 32 ? platform::kDisplayFormat32 : platform::kDisplayFormat565;
    platform::SteadyClock steadyClock;
    platform::VirtualClock virtualClock(replay.startMs());
    platform::Clock& clock =
        replay.movieClock(options.headless ? static_cast<platform::Clock&>(virtualClock) : steadyClock, virtualClock);
    std::unique_ptr<platform::ShellWindow> window;
    platform::SdlWindow* desktopWindow = nullptr;
    if (replay.replaying()) {
        window = replay.makeWindow(displayFormat, virtualClock);
    } else if (options.headless) {
        window = std::make_unique<platform::HeadlessWindow>(
            displayFormat, virtualClock, options.stepMs, std::move(input),
            options.answerYes ? platform::MessageBoxAnswer::Yes : platform::MessageBoxAnswer::No);
    } else {
        std::string error;
        auto desktop = platform::SdlWindow::create(desktopWindowOptions(options, title, displayFormat), error);
        if (desktop == nullptr) {
            complain(error);
            return 0;
        }
        desktopWindow = desktop.get();
        window = std::move(desktop);
    }
    messageWindow = window.get();
    // Installed after the window, whose library may set handlers of its own.
    platform::TerminationSignal termination;
    values::setOutOfMemoryHandler(&showOutOfMemory);
    KeyInput keys(defaultKeyList());

    // The audio device, then the platform object.
    std::unique_ptr<platform::WaveOutput> output;
    platform::RecordingWaveOutput* recorder = nullptr;
    platform::SdlWaveOutput* speakers = nullptr;
    if (options.headless) {
        auto recording = std::make_unique<platform::RecordingWaveOutput>();
        recording->setKeeping(!options.recordAudio.empty());
        recorder = recording.get();
        output = std::move(recording);
    } else {
        auto sdlOutput = std::make_unique<platform::SdlWaveOutput>();
        speakers = sdlOutput.get();
        output = std::move(sdlOutput);
    }
    auto audio = options.headless ? HeadlessAudio::openDevice(std::move(output), kAudioRate, true)
                                  : std::make_unique<sound::AudioDevice>(std::move(output), kAudioRate, true);
    if (speakers != nullptr && !audio->isOpen())
        complain("sound is off: " +
                 (speakers->failure().empty() ? std::string("the sound mixing could not start") : speakers->failure()));
    sound::theAudioDevice = audio.get();
    std::optional<HeadlessAudio> headlessAudio;
    if (recorder != nullptr) headlessAudio.emplace(*audio, *recorder, virtualClock.peekMs());

    auto platformObject = std::make_unique<platform::PlatformObject>(clock, &replay.movieWindow(*window));
    platform::thePlatform = platformObject.get();

    WindowProcedure procedure(*window, *platformObject, keys);
    window->setProcedure([&procedure](const platform::WindowMessage& m) { procedure.dispatch(m); });
    replay.attach(procedure, *window);
    // A display that goes away ends the program inside the window library;
    // the quit button's stop (the settings saved) comes first.
    struct DisplayWatch {
        ~DisplayWatch() { platform::stopWatchingDisplayConnection(); }
    } displayWatch;
    if (desktopWindow != nullptr) platform::watchDisplayConnection([&procedure] { procedure.quitButton(); });
    // The session's end: the settings are saved before the system ends the process.
    termination.setUrgentHandler([&procedure] { procedure.quitButton(); });

    const int32_t display = window->displayFormat();
    if (display != platform::kDisplayFormat565 && display < 16) {
        window->messageBox("", kDepthMessage, platform::MessageBoxButtons::Ok);
        return 0;
    }

    // The movie.
    PlayableMovie playable = factory();
    if (playable.movie == nullptr || playable.view == nullptr) {
        complain("there is no movie to play");
        return 1;
    }
    engine::Movie& movie = *playable.movie;
    MovieView& view = *playable.view;
    procedure.setMovie(&movie, &view);
    runningView = &view;
    const int32_t startMs = clock.nowMs();
    // The clock as the shell reads it; the virtual clock is only peeked, so these readings do not move it.
    const auto shellNowMs = [&] { return options.headless ? virtualClock.peekMs() : steadyClock.nowMs(); };
    const auto elapsedMs = [&] {
        const int32_t now = shellNowMs();
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(startMs)));
    };
    bool framePresented = false;
    window->setFrameObserver([&] {
        recordings.frameEntered(replay.frameShown(elapsedMs()), movie, view, window->screen());
        if (!framePresented) {
            framePresented = true;
            const auto realMs =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - startedAt);
            if (options.debug)
                std::fprintf(stderr, "kestrel: first frame presented %.3f ms after start\n",
                             static_cast<double>(realMs.count()) / 1000.0);
#ifdef __EMSCRIPTEN__
            platform::web::firstFrameShown();
#endif
        }
    });
    movie.open();
    window->show();

    // The message loop.
    int32_t exitCode = 0;
    int64_t steps = 0;
    int64_t nextMemoryReportMs = options.memoryEveryMs;
    // How long the loop sleeps after a tick: until the next tick that acts,
    // the built-in player's next move, a memory report or the end of the run
    // (roundWaitMs bounds it).
    const auto msUntilDue = [&] {
        const int64_t elapsed = elapsedMs();
        int64_t wait = msUntilTickActs(tickTimingOf(movie), shellNowMs()).value_or(kLongestRoundWaitMs);
        const auto until = [&](int64_t atMs) { wait = std::min(wait, atMs - elapsed); };
        if (options.autoplay) {
            if (const auto at = view.nextAutoplayMs(elapsed)) until(*at);
        }
        if (options.memoryEveryMs > 0) until(nextMemoryReportMs);
        if (options.stopAfterMs > 0) until(options.stopAfterMs);
        return roundWaitMs(wait);
    };
    int64_t rounds = 0;
    for (bool running = true; running; ++rounds) {
        if (instance && instance->raiseRequested()) window->raise();
        platform::WindowMessage message;
        while (window->peekMessage(message)) {
            if (message.kind == platform::MessageKind::Quit) {
                exitCode = message.value;
                running = false;
                break;
            }
            procedure.dispatch(message);
        }
        if (!running) break;
        if (options.autoplay) {
            platform::WindowMessage played;
            while (view.autoplayInput(elapsedMs(), played))
                procedure.dispatch(played);
        }
        if (!procedure.paused()) {
            const int32_t lastFrameTime = movie.lastFrameTime;
            movie.tick();
            if (tickStepped(movie, lastFrameTime)) {
                ++steps;
                recordings.frameStep(steps, window->screen());
                if (options.frames > 0 && steps >= options.frames) procedure.quitButton();
            }
            window->waitMessage(msUntilDue());
        } else {
            window->sleepMs(100);
        }
        if (headlessAudio) headlessAudio->advanceTo(virtualClock.peekMs());
        if (options.memoryEveryMs > 0 && elapsedMs() >= nextMemoryReportMs) {
            reportMemory(nextMemoryReportMs);
            nextMemoryReportMs += options.memoryEveryMs;
        }
        if (options.stopAfterMs > 0 && elapsedMs() >= options.stopAfterMs) procedure.quitButton();
        // SIGTERM, SIGINT, SIGHUP or SIGQUIT: as the quit button, so the settings are saved.
        if (termination.requested()) {
            termination.clear();
            procedure.quitButton();
        }
        replay.endRound(shellNowMs());
    }

    if (options.debug)
        std::fprintf(stderr, "kestrel: %lld loop rounds in %.3f s\n", static_cast<long long>(rounds),
                     static_cast<double>(elapsedMs()) / 1000.0);

    // Exit.
    if (desktopWindow != nullptr) rememberPlacement(*desktopWindow);
    termination.setUrgentHandler(nullptr);
    window->setFrameObserver(nullptr);
    procedure.setMovie(nullptr, nullptr);
    runningView = nullptr;
    playable.view.reset();
    playable.movie.reset();
    platformObject.reset();
    platform::thePlatform = nullptr;
    errno = 0;
    if (recorder != nullptr && !options.recordAudio.empty() && !recorder->writeWav(options.recordAudio))
        recordings.fail(options.recordAudio, errno != 0 ? std::strerror(errno) : "");
    // An output that was not written whole fails the run, as does a replay it did not follow.
    if (!recordings.close() && exitCode == 0) exitCode = 1;
    if (!replay.close() && exitCode == 0) exitCode = 1;
    sound::theAudioDevice = nullptr;
    audio.reset();
    return exitCode;
}

} // namespace kestrel::app
