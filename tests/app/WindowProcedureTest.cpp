/*
 * Sends window messages to the shell's WindowProcedure and checks what reaches the movie, the
 * view, the sound device and the message queue. The fixture joins a counting window, a platform
 * object and the procedure, and the TestMovie writes the events it receives into a record that the
 * fixture shares. A test registers its movie and view with setMovie, dispatches messages, then
 * compares the log or the drained queue. The movie and view are locals, so each test unregisters
 * them before they go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ScreenCapture.h"
#include "app/WindowProcedure.h"
#include "platform/headless/RecordingWaveOutput.h"
#include "platform/headless/VirtualClock.h"
#include "sound/AudioDevice.h"
#include "sound/SoundHandle.h"
#include "tests/app/TestMovie.h"

using namespace kestrel;
using apptest::TestMovie;
using platform::MessageKind;
using platform::WindowMessage;

namespace {

// A shell window that counts how often the frame buffer is opened.
class CountingWindow final : public platform::ShellWindow {
  public:
    CountingWindow() : ShellWindow(platform::kDisplayFormat565) {}
    int frameBufferOpens = 0;
    platform::FrameBuffer beginDraw() override {
        // Counted before the base class opens the buffer, so the tests can tell a present from a
        // paint that had nothing to draw.
        ++frameBufferOpens;
        return ShellWindow::beginDraw();
    }
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::Ok;
    }
    void show() override {}
    void raise() override {}
    void sleepMs(int32_t) override {}
    void waitMessage(int32_t) override {}

  protected:
    void pumpInput() override {}
    void showScreen(const platform::PixelRect&) override {}
};

class CountingView final : public app::MovieView {
  public:
    explicit CountingView(TestMovie& movie) : movie_(movie) {}
    const graphics::Image* stageImage() override { return movie_.stage(); }
    // Only counts the request, which lets a test see that low memory reached the view without
    // having real cast members.
    void unloadMembers() override { ++unloads; }
    int unloads = 0;

  private:
    TestMovie& movie_;
};

WindowMessage message(MessageKind kind, int32_t value = 0) {
    WindowMessage m;
    m.kind = kind;
    m.value = value;
    return m;
}

class WindowProcedureTest : public ::testing::Test {
  protected:
    // Declaration order matters here: the platform object takes the clock and the window, and the
    // procedure takes the window, the platform object and the keys, so each has to be constructed
    // before its users.
    platform::VirtualClock clock;
    CountingWindow window;
    platform::PlatformObject platformObject{clock, &window};
    app::KeyInput keys;
    app::WindowProcedure procedure{window, platformObject, keys};
    std::shared_ptr<TestMovie::Record> record = std::make_shared<TestMovie::Record>();

    void SetUp() override {
        platform::thePlatform = &platformObject;
        // Messages that the window delivers by itself reach the same procedure that the tests call
        // directly.
        window.setProcedure([this](const WindowMessage& m) { procedure.dispatch(m); });
    }
    void TearDown() override { platform::thePlatform = nullptr; }

    // Empties the queue without dispatching, so a test can inspect a posted message and decide
    // itself when to pass it on.
    std::vector<WindowMessage> drain() {
        std::vector<WindowMessage> out;
        WindowMessage m;
        while (window.peekMessage(m))
            out.push_back(m);
        return out;
    }
};

} // namespace

TEST_F(WindowProcedureTest, FocusChangesPauseStopTheSoundAndTellTheMovie) {
    sound::AudioDevice audio(std::make_unique<platform::RecordingWaveOutput>(), 22050, true);
    sound::theAudioDevice = &audio;
    sound::SoundHandle tone(sound::DecodedSound::create(audio.outputFormat(), 4096));
    std::fill(tone->data(), tone->data() + tone->sizeBytes(), uint8_t{20});
    audio.playSound(tone.get(), 2, true);
    audio.playSound(tone.get(), 8, true);
    {
        // The movie and view live in an inner scope and are gone before the device pointer is
        // cleared below.
        TestMovie movie(record, 30, 0);
        CountingView view(movie);
        procedure.setMovie(&movie, &view);
        procedure.dispatch(message(MessageKind::KillFocus));
        EXPECT_TRUE(procedure.paused());
        EXPECT_FALSE(audio.isPlaying(2));
        EXPECT_FALSE(audio.isPlaying(8));
        procedure.dispatch(message(MessageKind::SetFocus));
        EXPECT_FALSE(procedure.paused());
        procedure.dispatch(message(MessageKind::Command, 5));
        // The low-memory message shows up only in the view's unload count; it adds no entry to the
        // movie's log.
        procedure.dispatch(message(MessageKind::LowMemory));
        EXPECT_EQ(view.unloads, 1);
        procedure.setMovie(nullptr, nullptr);
    }
    sound::theAudioDevice = nullptr;
    EXPECT_EQ(record->log, (std::vector<std::string>{"deactiveApplication", "activateApplication", "menu 5"}));
}

TEST_F(WindowProcedureTest, TheQuitButtonSendsStopMovieOnceAndTheCloseEndsTheLoop) {
    TestMovie movie(record, 30, 0);
    CountingView view(movie);
    procedure.setMovie(&movie, &view);
    procedure.dispatch(message(MessageKind::QuitButton));
    // The second press must leave no trace: the log still holds one stopMovie and the queue one
    // Close.
    procedure.dispatch(message(MessageKind::QuitButton));
    EXPECT_EQ(record->log, (std::vector<std::string>{"stopMovie"}));
    auto queued = drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].kind, MessageKind::Close);
    // The queued Close is dispatched by hand, because drain() only removed it; handling it is what
    // posts Quit with exit value 0.
    procedure.dispatch(queued[0]);
    queued = drain();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].kind, MessageKind::Quit);
    EXPECT_EQ(queued[0].value, 0);
    procedure.setMovie(nullptr, nullptr);
}

TEST_F(WindowProcedureTest, AFrameEntryPresentsAtOnceAndAnEmptyPaintOpensNoFrameBuffer) {
    TestMovie movie(record, 30, 0);
    CountingView view(movie);
    procedure.setMovie(&movie, &view);
    int framesEntered = 0;
    window.setFrameObserver([&] { ++framesEntered; });
    movie.open();
    procedure.dispatch(message(MessageKind::Paint)); // an empty rectangle
    // Opening the movie did not present either, so the count of 1 further down belongs to the
    // frame entry alone.
    EXPECT_EQ(window.frameBufferOpens, 0);

    movie.goToFrame(1); // the frame entry presents before it returns
    EXPECT_EQ(window.frameBufferOpens, 1);
    EXPECT_EQ(framesEntered, 1);
    // For frame 1 the marker's left edge is 10 + 3 = 13, so the pixel read below is (15, 32),
    // inside the square.
    const values::IntRect m = TestMovie::markerAt(1);
    // The window's format is 5-6-5, which drops low colour bits, so the expected colour makes the
    // same trip through reduce565 and expand565.
    EXPECT_EQ(app::screenColour(window.screen(), m.left + 2, m.top + 2),
              graphics::expand565(graphics::reduce565(TestMovie::kMarker)) & 0xFFFFFF);
    // Nothing is left to paint afterwards.
    EXPECT_TRUE(drain().empty());
    procedure.setMovie(nullptr, nullptr);
}

TEST_F(WindowProcedureTest, PenAndKeyMessagesSetThePlatformObjectFirst) {
    TestMovie movie(record, 30, 0);
    CountingView view(movie);
    procedure.setMovie(&movie, &view);
    WindowMessage pen = message(MessageKind::PenDown);
    pen.x = 200;
    pen.y = 300;
    procedure.dispatch(pen);
    WindowMessage key = message(MessageKind::KeyDown);
    key.key = 0x1B; // Escape: a key-down event here, a second one from its character
    procedure.dispatch(key);
    key.kind = MessageKind::Char;
    procedure.dispatch(key);
    key.kind = MessageKind::KeyDown;
    key.key = 0x41; // "a" has no code of its own: no event for the key going down
    procedure.dispatch(key);
    key.kind = MessageKind::Char;
    key.key = '\r';
    key.extended = true;
    procedure.dispatch(key);
    // Five dispatches leave four entries, since the key-down of 0x41 is not reported. The pen's
    // position stays in the platform object and appears in the later key entries, and the extended
    // flag gives the carriage return its code 76.
    EXPECT_EQ(record->log, (std::vector<std::string>{"input 32 200,300 key 0", "input 2048 200,300 key 53",
                                                     "input 2048 200,300 key 53", "input 2048 200,300 key 76"}));
    procedure.setMovie(nullptr, nullptr);
}
