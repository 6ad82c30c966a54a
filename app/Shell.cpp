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
#include <utility>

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
#include <emscripten/eventloop.h>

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

// One run of the program: its start, the rounds of its message loop and its
// exit, with everything they share. The caller waits between two rounds.
class ShellRun {
  public:
    ShellRun(const Options& options, MovieFactory factory)
        : options_(options), factory_(std::move(factory)), recordings_(options_), replay_(options_),
          startedAt_(std::chrono::steady_clock::now()) {}
    ~ShellRun() { stopWatchingDisplay(); }
    ShellRun(const ShellRun&) = delete;
    ShellRun& operator=(const ShellRun&) = delete;

    // Everything up to the window shown; an exit code when the run ends before
    // its loop.
    std::optional<int> start();
    // The first half of a round: the waiting messages, the built-in player's
    // input and the movie's tick. False once the window has closed.
    bool beginRound();
    // The second half, after the wait: what is due at the time the wait ended.
    void endRound();
    // How long the loop waits after beginRound: until the next tick that acts,
    // the built-in player's next move, a memory report or the end of the run
    // (roundWaitMs bounds it); while paused, the longest wait with no tick.
    int32_t msUntilDue();
    // Whether the last round found the movie paused (the application in the
    // background) and did not tick.
    bool paused() const { return paused_; }
    platform::ShellWindow& window() { return *window_; }
    // The desktop (SDL) window; null headless.
    platform::SdlWindow* desktopWindow() { return desktopWindow_; }
    // The movie, the platform object and the audio device closed, in that
    // order; the exit code.
    int finish();

  private:
    // The clock as the shell reads it; the virtual clock is only peeked, so
    // these readings do not move it.
    int32_t shellNowMs() { return options_.headless ? virtualClock_.peekMs() : steadyClock_.nowMs(); }
    int64_t elapsedMs() {
        const int32_t now = shellNowMs();
        return static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(startMs_)));
    }
    void frameEntered();
    void stopWatchingDisplay() {
        if (watchingDisplay_) platform::stopWatchingDisplayConnection();
        watchingDisplay_ = false;
    }

    const Options options_;
    const MovieFactory factory_;
    Recordings recordings_;
    ReplayLink replay_;
    const std::chrono::steady_clock::time_point startedAt_;
    std::optional<RunGlobals> globals_;
    std::optional<platform::SingleInstance> instance_;
    platform::SteadyClock steadyClock_;
    platform::VirtualClock virtualClock_;
    std::unique_ptr<platform::ShellWindow> window_;
    platform::SdlWindow* desktopWindow_ = nullptr;
    std::optional<platform::TerminationSignal> termination_;
    // A display that goes away ends the program inside the window library.
    bool watchingDisplay_ = false;
    std::optional<KeyInput> keys_;
    platform::RecordingWaveOutput* recorder_ = nullptr;
    std::unique_ptr<sound::AudioDevice> audio_;
    std::optional<HeadlessAudio> headlessAudio_;
    std::unique_ptr<platform::PlatformObject> platformObject_;
    std::optional<WindowProcedure> procedure_;
    PlayableMovie playable_;
    int32_t startMs_ = 0;
    bool framePresented_ = false;
    bool paused_ = false;
    int32_t exitCode_ = 0;
    int64_t steps_ = 0;
    int64_t rounds_ = 0;
    int64_t nextMemoryReportMs_ = 0;
};

std::optional<int> ShellRun::start() {
    // Input that cannot be used is refused before anything starts.
    platform::InputScript input;
    if (!options_.input.empty()) {
        std::string error;
        auto script = platform::InputScript::load(options_.input, error);
        if (!script) {
            complain(error);
            return 2;
        }
        input = std::move(*script);
    }
    {
        std::string error;
        if (!recordings_.open(error) || !replay_.open(error)) {
            complain(error);
            return 2;
        }
    }

    globals_.emplace();
    const std::string title = programTitle();

    if (!options_.headless) {
        instance_.emplace(platform::SingleInstance::nameFor(title));
        if (!instance_->isFirst() && instance_->askFirstToRaise()) return 0;
    }

    // The window with its display, and the clock.
    const int32_t displayFormat = replay_.depth() == 32 ? platform::kDisplayFormat32 : platform::kDisplayFormat565;
    virtualClock_ = platform::VirtualClock(replay_.startMs());
    platform::Clock& clock = replay_.movieClock(
        options_.headless ? static_cast<platform::Clock&>(virtualClock_) : steadyClock_, virtualClock_);
    if (replay_.replaying()) {
        window_ = replay_.makeWindow(displayFormat, virtualClock_);
    } else if (options_.headless) {
        window_ = std::make_unique<platform::HeadlessWindow>(
            displayFormat, virtualClock_, options_.stepMs, std::move(input),
            options_.answerYes ? platform::MessageBoxAnswer::Yes : platform::MessageBoxAnswer::No);
    } else {
        std::string error;
        auto desktop = platform::SdlWindow::create(desktopWindowOptions(options_, title, displayFormat), error);
        if (desktop == nullptr) {
            complain(error);
            return 0;
        }
        desktopWindow_ = desktop.get();
        window_ = std::move(desktop);
    }
    messageWindow = window_.get();
    // Installed after the window, whose library may set handlers of its own.
    termination_.emplace();
    values::setOutOfMemoryHandler(&showOutOfMemory);
    keys_.emplace(defaultKeyList());

    // The audio device, then the platform object.
    std::unique_ptr<platform::WaveOutput> output;
    platform::SdlWaveOutput* speakers = nullptr;
    if (options_.headless) {
        auto recording = std::make_unique<platform::RecordingWaveOutput>();
        recording->setKeeping(!options_.recordAudio.empty());
        recorder_ = recording.get();
        output = std::move(recording);
    } else {
        auto sdlOutput = std::make_unique<platform::SdlWaveOutput>();
        speakers = sdlOutput.get();
        output = std::move(sdlOutput);
    }
    audio_ = options_.headless ? HeadlessAudio::openDevice(std::move(output), kAudioRate, true)
                               : std::make_unique<sound::AudioDevice>(std::move(output), kAudioRate, true);
    if (speakers != nullptr && !audio_->isOpen())
        complain("sound is off: " +
                 (speakers->failure().empty() ? std::string("the sound mixing could not start") : speakers->failure()));
    sound::theAudioDevice = audio_.get();
    if (recorder_ != nullptr) headlessAudio_.emplace(*audio_, *recorder_, virtualClock_.peekMs());

    platformObject_ = std::make_unique<platform::PlatformObject>(clock, &replay_.movieWindow(*window_));
    platform::thePlatform = platformObject_.get();

    procedure_.emplace(*window_, *platformObject_, *keys_);
    window_->setProcedure([this](const platform::WindowMessage& m) { procedure_->dispatch(m); });
    replay_.attach(*procedure_, *window_);
    // The quit button's stop (the settings saved) comes before a lost display
    // ends the program, and before the session's end does.
    if (desktopWindow_ != nullptr) {
        platform::watchDisplayConnection([this] { procedure_->quitButton(); });
        watchingDisplay_ = true;
    }
    termination_->setUrgentHandler([this] { procedure_->quitButton(); });

    const int32_t display = window_->displayFormat();
    if (display != platform::kDisplayFormat565 && display < 16) {
        window_->messageBox("", kDepthMessage, platform::MessageBoxButtons::Ok);
        return 0;
    }

    // The movie.
    playable_ = factory_();
    if (playable_.movie == nullptr || playable_.view == nullptr) {
        complain("there is no movie to play");
        return 1;
    }
    procedure_->setMovie(playable_.movie.get(), playable_.view.get());
    runningView = playable_.view.get();
    startMs_ = clock.nowMs();
    window_->setFrameObserver([this] { frameEntered(); });
    playable_.movie->open();
    window_->show();
    nextMemoryReportMs_ = options_.memoryEveryMs;
    return std::nullopt;
}

void ShellRun::frameEntered() {
    recordings_.frameEntered(replay_.frameShown(elapsedMs()), *playable_.movie, *playable_.view, window_->screen());
    if (framePresented_) return;
    framePresented_ = true;
    const auto realMs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - startedAt_);
    if (options_.debug)
        std::fprintf(stderr, "kestrel: first frame presented %.3f ms after start\n",
                     static_cast<double>(realMs.count()) / 1000.0);
#ifdef __EMSCRIPTEN__
    platform::web::firstFrameShown();
#endif
}

bool ShellRun::beginRound() {
    ++rounds_;
    if (instance_ && instance_->raiseRequested()) window_->raise();
    platform::WindowMessage message;
    while (window_->peekMessage(message)) {
        if (message.kind == platform::MessageKind::Quit) {
            exitCode_ = message.value;
            return false;
        }
        procedure_->dispatch(message);
    }
    MovieView& view = *playable_.view;
    if (options_.autoplay) {
        platform::WindowMessage played;
        while (view.autoplayInput(elapsedMs(), played))
            procedure_->dispatch(played);
    }
    paused_ = procedure_->paused();
    if (!paused_) {
        engine::Movie& movie = *playable_.movie;
        const int32_t lastFrameTime = movie.lastFrameTime;
        movie.tick();
        if (tickStepped(movie, lastFrameTime)) {
            ++steps_;
            recordings_.frameStep(steps_, window_->screen());
            if (options_.frames > 0 && steps_ >= options_.frames) procedure_->quitButton();
        }
    }
    return true;
}

int32_t ShellRun::msUntilDue() {
    if (paused_) return kLongestRoundWaitMs;
    const int64_t elapsed = elapsedMs();
    // A window's loop runs in real time: a tick due within a millisecond of
    // another waits for it, so that one round does both instead of two rounds
    // a millisecond apart (the idle event due just before each frame step).
    // The headless loop keeps every tick at its own millisecond.
    const int32_t mergeMs = options_.headless ? 0 : kShortestRoundWaitMs;
    int64_t wait = msUntilTickActs(tickTimingOf(*playable_.movie), shellNowMs(), mergeMs).value_or(kLongestRoundWaitMs);
    const auto until = [&](int64_t atMs) { wait = std::min(wait, atMs - elapsed); };
    if (options_.autoplay) {
        if (const auto at = playable_.view->nextAutoplayMs(elapsed)) until(*at);
    }
    if (options_.memoryEveryMs > 0) until(nextMemoryReportMs_);
    if (options_.stopAfterMs > 0) until(options_.stopAfterMs);
    return roundWaitMs(wait);
}

void ShellRun::endRound() {
    if (headlessAudio_) headlessAudio_->advanceTo(virtualClock_.peekMs());
    if (options_.memoryEveryMs > 0 && elapsedMs() >= nextMemoryReportMs_) {
        reportMemory(nextMemoryReportMs_);
        nextMemoryReportMs_ += options_.memoryEveryMs;
    }
    if (options_.stopAfterMs > 0 && elapsedMs() >= options_.stopAfterMs) procedure_->quitButton();
    // SIGTERM, SIGINT, SIGHUP or SIGQUIT: as the quit button, so the settings are saved.
    if (termination_->requested()) {
        termination_->clear();
        procedure_->quitButton();
    }
    replay_.endRound(shellNowMs());
}

int ShellRun::finish() {
    if (options_.debug)
        std::fprintf(stderr, "kestrel: %lld loop rounds in %.3f s\n", static_cast<long long>(rounds_),
                     static_cast<double>(elapsedMs()) / 1000.0);
    if (desktopWindow_ != nullptr) rememberPlacement(*desktopWindow_);
    termination_->setUrgentHandler(nullptr);
    stopWatchingDisplay();
    window_->setFrameObserver(nullptr);
    procedure_->setMovie(nullptr, nullptr);
    runningView = nullptr;
    playable_.view.reset();
    playable_.movie.reset();
    platformObject_.reset();
    platform::thePlatform = nullptr;
    errno = 0;
    if (recorder_ != nullptr && !options_.recordAudio.empty() && !recorder_->writeWav(options_.recordAudio))
        recordings_.fail(options_.recordAudio, errno != 0 ? std::strerror(errno) : "");
    // An output that was not written whole fails the run, as does a replay it did not follow.
    if (!recordings_.close() && exitCode_ == 0) exitCode_ = 1;
    if (!replay_.close() && exitCode_ == 0) exitCode_ = 1;
    sound::theAudioDevice = nullptr;
    audio_.reset();
    return exitCode_;
}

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
    ShellRun run(options, factory);
    if (const auto ended = run.start()) return *ended;
    while (run.beginRound()) {
        if (run.paused()) {
            run.window().sleepMs(kLongestRoundWaitMs);
        } else {
            run.window().waitMessage(run.msUntilDue());
        }
        run.endRound();
    }
    return run.finish();
}

#ifdef __EMSCRIPTEN__
namespace {

// The run in the page: the browser calls each round when its wait is over,
// or at once when the page's input arrives meanwhile.
struct PageRun {
    ShellRun run;
    void (*ended)(int exitCode);
    long timer = 0;
    // Also while a handler inside the round sleeps.
    bool inRound = false;
};

void pageRound(void* data) {
    auto* page = static_cast<PageRun*>(data);
    page->inRound = true;
    if (!page->run.beginRound()) {
        page->run.desktopWindow()->setEventArrived(nullptr);
        const int code = page->run.finish();
        const auto ended = page->ended;
        delete page;
        ended(code);
        return;
    }
    page->run.endRound();
    page->inRound = false;
    page->timer = emscripten_set_timeout(&pageRound, page->run.window().waitLimitMs(page->run.msUntilDue()), page);
}

} // namespace

void runShellInPage(const Options& options, const MovieFactory& factory, void (*ended)(int exitCode)) {
    auto* page = new PageRun{ShellRun(options, factory), ended};
    if (const auto code = page->run.start()) {
        delete page;
        ended(*code);
        return;
    }
    page->run.desktopWindow()->setEventArrived([page] {
        if (page->inRound) return;
        emscripten_clear_timeout(page->timer);
        page->timer = emscripten_set_timeout(&pageRound, 0, page);
    });
    pageRound(page);
}
#endif

} // namespace kestrel::app
