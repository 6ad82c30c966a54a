#pragma once
// A small movie for the engine tests: spans, labels and members built in the
// test, behaviours and movie scripts that record every event they receive
// (with the frame, currentSpriteNum and their arguments) and can act on any of
// them, and a fake window that counts what is presented.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Movie.h"
#include "engine/ScriptInstance.h"
#include "graphics/PixelFormat.h"
#include "platform/PlatformObject.h"
#include "values/Datum.h"

namespace kestrel::enginetest {

using values::Datum;

// Every event the scripts of one movie received, in order:
// "name:event@frame/sprite" with "(arg,arg)" when arguments other than the
// script itself came along.
struct EventLog {
    std::vector<std::string> lines;
    // The lines that contain `part`.
    std::vector<std::string> with(const std::string& part) const;
    void clear() { lines.clear(); }
};

// A stand-in for a compiled script class: it handles exactly the ids it was
// given, records each call and then runs the action set for that id.
class RecordingScript : public engine::ScriptInstance {
  public:
    using Action = std::function<void(RecordingScript& self, int argc, Datum* const* args, Datum& result)>;

    RecordingScript(std::string name, std::set<int32_t> handlers, EventLog& log, int32_t spriteNum = 0);

    bool call(int32_t methodId, int argc, Datum& result, Datum* const* args, bool flag) override;
    // Behaviour properties: answered from `properties` (void when absent).
    Datum getProp(int32_t propId) override;
    bool setProp(int32_t propId, const Datum& value) override;

    std::string name;
    std::set<int32_t> handlers;
    std::map<int32_t, Action> actions;
    std::map<int32_t, Datum> properties;
    int calls = 0;

  private:
    EventLog& log_;
};

// The handler mask of a set of handler ids (event ids give their bits).
uint32_t maskOf(const std::set<int32_t>& handlers);

class TestMovie : public engine::Movie {
  public:
    TestMovie();

    // Behaviours for the sprites of span `spanNumber`: each call of
    // spanBehaviours makes new instances with these names and handlers.
    struct BehaviourSpec {
        std::string name;
        std::set<int32_t> handlers;
        std::map<int32_t, RecordingScript::Action> actions;
    };
    std::map<int32_t, std::vector<BehaviourSpec>> behaviours;
    // Every behaviour instance made so far, by name (the latest of a name).
    std::map<std::string, Datum> made;

    Datum spanBehaviours(int32_t spanNumber, int32_t spriteNumber) override;
    Datum newScriptObject(int32_t memberNumber, int32_t castLib) override;

    // A movie script member (castLib 1) that handles `handlers`, registered
    // for each of them; its script object.
    RecordingScript& addMovieScript(int32_t memberNumber, const std::string& name, const std::set<int32_t>& handlers);
    // A 16-bit bitmap member of one colour; registration point at its top left.
    Datum addBitmap(int32_t memberNumber, int32_t width, int32_t height, uint32_t rgb, const char* name = "");
    // Paints a rectangle of a bitmap member's picture.
    void paint(int32_t memberNumber, const values::IntRect& area, uint32_t rgb);
    // The recording behaviour instance `name` (the latest made).
    RecordingScript& script(const std::string& name);

    EventLog log;
    using Movie::enterFrame;

  private:
    Datum nextScriptObject_;
};

// A window that counts what is presented.
struct FakeWindow : platform::Window {
    int closes = 0;
    int presents = 0;
    std::vector<platform::PixelRect> invalidated;
    void postClose() override { ++closes; }
    void invalidate(const platform::PixelRect& rect) override { invalidated.push_back(rect); }
    platform::MessageBoxAnswer messageBox(std::string_view, std::string_view, platform::MessageBoxButtons) override {
        return platform::MessageBoxAnswer::No;
    }
    void frameEntered() override { ++presents; }
};

// The platform for one test: a manual clock at 10 s and the fake window.
class EngineTest : public ::testing::Test {
  protected:
    platform::ManualClock clock{10000};
    FakeWindow window;
    platform::PlatformObject platformObject{clock, &window};

    // Set before any movie of a derived fixture is made, and kept until it is gone.
    EngineTest() { platform::thePlatform = &platformObject; }
    ~EngineTest() override { platform::thePlatform = nullptr; }

    // Puts the pen at a screen point.
    void pen(int32_t h, int32_t v) {
        platformObject.penH = h;
        platformObject.penV = v;
    }
};

// A stream of (opcode, operand) words.
using Stream = std::vector<int32_t>;

// A span stream that shows bitmap `member` of castLib 1 at (h, v) for the whole span.
inline Stream at(int32_t member, int32_t h, int32_t v) { return {9, 1, 10, member, 0, h, 1, v, 11, 1000}; }

// A test movie on the test platform, with helpers to build its score.
class MovieFixture : public EngineTest {
  protected:
    TestMovie movie;
    std::deque<Stream> streams; // spans keep pointers into their streams

    // Adds span `number` with its stream and, when given, its behaviours.
    void span(int32_t number, int32_t first, int32_t last, int32_t channel, Stream stream,
              std::vector<TestMovie::BehaviourSpec> behaviours = {});
    // Calls a movie method with the given arguments; its result.
    Datum call(int32_t methodId, std::vector<Datum> args, bool* handled = nullptr);
};

} // namespace kestrel::enginetest
