// Allocation failures in a short match of the real game: the object pool's
// chunk allocation, the pixel memory of images, the container's blocks and the
// members' objects fail at their n-th call. Images and blocks that fail leave
// members unloaded and the match goes on, a member that cannot be made is left
// out; a pool chunk that fails runs the out-of-memory handler and the process
// ends with code 1 (in the shell after the "out of memory" box).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/GameMovieView.h"
#include "app/Shell.h"
#include "cast/Member.h"
#include "graphics/Image.h"
#include "media/EmbeddedMedia.h"
#include "platform/EmbeddedMedia.h"
#include "platform/FaultInjection.h"
#include "platform/Paths.h"
#include "tests/game/GameFixture.h"
#include "values/ObjectPool.h"
#include "values/OutOfMemory.h"
#include "values/SymbolIds.h"

namespace kestrel::gametest {
namespace {

using platform::FaultMode;
using platform::FaultSite;
constexpr int32_t kFrameMs = 34; // a little more than one frame at 30 per second

const char* nameOf(FaultSite site) {
    switch (site) {
    case FaultSite::PoolChunk:
        return "pool chunk";
    case FaultSite::ImageCreation:
        return "image";
    case FaultSite::MediaData:
        return "media block";
    case FaultSite::MemberCreation:
        return "member";
    case FaultSite::ThreadCreation:
        return "thread";
    case FaultSite::FileWrite:
        return "file write";
    }
    return "?";
}

// What one match did.
struct Outcome {
    bool reachedRally = false;
    int32_t endFrame = 0;
    int64_t calls = 0;            // calls counted at the fault site
    int64_t callsBeforeRally = 0; // of those, the ones before the rally began
    int64_t failures = 0;         // failures injected
    int32_t slotsLeftOver = 0;    // pool slots still out after the movie went
    int32_t loadedWithMedia = 0;  // bitmap, text and sound members loaded at the end
    bool stageDrawn = false;      // the stage picture shows more than one colour
    int32_t members = 0;          // in the member table
};

// The n to try for a site that saw `calls` calls in a whole match, `early` of
// them before the rally: the first few, some spread over the match, the first
// one of the rally and the last.
std::vector<int64_t> callsToFail(int64_t calls, int64_t early) {
    std::set<int64_t> picked;
    for (int64_t n = 1; n <= std::min<int64_t>(calls, 6); ++n)
        picked.insert(n);
    for (int64_t step = 1; step <= 4; ++step)
        picked.insert(std::max<int64_t>(1, calls * step / 5));
    if (early < calls) picked.insert(early + 1);
    picked.insert(calls);
    return {picked.begin(), picked.end()};
}

class AllocationFailureTest : public GameFixture {
  protected:
    ~AllocationFailureTest() override { platform::clearFaults(); }

    // A fresh movie with `site` armed: the title, the menu, OK, the serve and
    // into the rally with the pen on the court, then the computer's third
    // point ends the match; then the movie goes.
    Outcome playMatch(FaultSite site, int64_t n, FaultMode mode) {
        Outcome outcome;
        movie.reset();
        const int32_t liveBefore = values::objectPool().liveCount();
        platform::failNthCall(site, n, mode);
        movie = std::make_unique<game::GameMovie>();
        pen(120, 120);
        openAt(54);
        call(game::kPrepareForPlay); // as OK does
        movie->goToFrame(55);
        for (int i = 0; i < 200 && movie->currentFrame == 55; ++i)
            tickAfter(kFrameMs);
        outcome.reachedRally = movie->currentFrame == 56;
        outcome.callsBeforeRally = platform::faultSiteCalls(site);
        for (int i = 0; i < 10; ++i) {
            pen(110 + i, 120);
            tickAfter(kFrameMs);
        }
        if (movie->currentFrame != 56) movie->goToFrame(56);
        vars().comscore = 2;
        vars().ballx = Datum(100);
        vars().bally = Datum(100);
        vars().ballz = Datum(0.5);
        vars().balldz = Datum(-1.4);
        pen(220, 40);
        for (int i = 0; i < 5; ++i)
            tickAfter(kFrameMs);
        outcome.endFrame = movie->currentFrame;
        outcome.calls = platform::faultSiteCalls(site);
        outcome.failures = platform::injectedFailures(site);
        outcome.members = movie->members().size();
        movie->members().forEach([&](cast::Member& m) {
            const int32_t type = m.memberType();
            if (m.loaded() &&
                (type == values::sym::kBitmap || type == values::sym::kText || type == values::sym::kSound))
                ++outcome.loadedWithMedia;
        });
        if (const graphics::Image* stage = movie->stagePicture(); stage != nullptr) {
            const uint32_t first = graphics::getPixelRaw(*stage, 0, 0);
            for (int32_t y = 0; y < stage->height() && !outcome.stageDrawn; ++y)
                for (int32_t x = 0; x < stage->width(); ++x)
                    if (graphics::getPixelRaw(*stage, x, y) != first) {
                        outcome.stageDrawn = true;
                        break;
                    }
        }
        movie.reset();
        platform::clearFaults();
        outcome.slotsLeftOver = values::objectPool().liveCount() - liveBefore;
        movie = std::make_unique<game::GameMovie>();
        return outcome;
    }

    // Fails `site` at the first calls, calls spread over a match and the
    // first call of the rally, once and from then on: every match reaches its
    // end with nothing left over.
    void failEachCallInTurn(FaultSite site) {
        const Outcome clean = playMatch(site, 0, FaultMode::Once);
        ASSERT_EQ(clean.endFrame, 57) << nameOf(site);
        ASSERT_GT(clean.calls, clean.callsBeforeRally) << nameOf(site) << ": the rally makes calls of its own";
        EXPECT_EQ(clean.slotsLeftOver, 0) << nameOf(site);
        EXPECT_TRUE(clean.stageDrawn);
        RecordProperty("callsInAMatch", std::to_string(clean.calls));
        RecordProperty("callsBeforeTheRally", std::to_string(clean.callsBeforeRally));
        for (const FaultMode mode : {FaultMode::Once, FaultMode::FromThenOn}) {
            for (const int64_t n : callsToFail(clean.calls, clean.callsBeforeRally)) {
                SCOPED_TRACE(std::string(nameOf(site)) + (mode == FaultMode::Once ? " once" : " from then on") +
                             " at call " + std::to_string(n) + " of " + std::to_string(clean.calls));
                const Outcome o = playMatch(site, n, mode);
                EXPECT_GE(o.failures, 1);
                EXPECT_TRUE(o.reachedRally);
                EXPECT_EQ(o.endFrame, 57);
                EXPECT_EQ(o.slotsLeftOver, 0);
            }
        }
        // Past the last call nothing fails and the match is the clean one.
        const Outcome past = playMatch(site, clean.calls + 1, FaultMode::FromThenOn);
        EXPECT_EQ(past.failures, 0) << nameOf(site);
        EXPECT_EQ(past.calls, clean.calls) << nameOf(site);
        EXPECT_EQ(past.loadedWithMedia, clean.loadedWithMedia) << nameOf(site);
    }
};

TEST_F(AllocationFailureTest, ImagesThatFailLeaveTheMatchRunning) { failEachCallInTurn(FaultSite::ImageCreation); }

TEST_F(AllocationFailureTest, MediaBlocksThatFailLeaveTheMatchRunning) { failEachCallInTurn(FaultSite::MediaData); }

TEST_F(AllocationFailureTest, WithoutAnyMediaBlockNoMemberLoadsAndTheStageStaysBlank) {
    const Outcome clean = playMatch(FaultSite::MediaData, 0, FaultMode::Once);
    ASSERT_GT(clean.loadedWithMedia, 0);
    ASSERT_TRUE(clean.stageDrawn);

    const Outcome none = playMatch(FaultSite::MediaData, 1, FaultMode::FromThenOn);
    EXPECT_EQ(none.failures, none.calls);
    EXPECT_EQ(none.loadedWithMedia, 0);
    EXPECT_FALSE(none.stageDrawn); // every sprite's member is unloaded: nothing is drawn
    EXPECT_TRUE(none.reachedRally);
    EXPECT_EQ(none.endFrame, 57);
    EXPECT_EQ(none.slotsLeftOver, 0);
}

TEST_F(AllocationFailureTest, WithoutAnyImageMemoryTheMatchStillRuns) {
    // The stage picture fails too: nothing is drawn or presented.
    const Outcome none = playMatch(FaultSite::ImageCreation, 1, FaultMode::FromThenOn);
    EXPECT_GE(none.failures, 1);
    EXPECT_EQ(none.failures, none.calls);
    EXPECT_FALSE(none.stageDrawn);
    EXPECT_TRUE(none.reachedRally);
    EXPECT_EQ(none.endFrame, 57);
    EXPECT_EQ(none.slotsLeftOver, 0);
}

// A member whose object cannot be made is left out and the cast is built
// without it; a match without one of the media members still plays to its end.
TEST_F(AllocationFailureTest, MembersThatCannotBeMadeAreLeftOutOfTheCast) {
    constexpr int64_t kScriptMembers = 10; // made first, before every media member
    const Outcome clean = playMatch(FaultSite::MemberCreation, 0, FaultMode::Once);
    ASSERT_EQ(clean.endFrame, 57);
    ASSERT_EQ(clean.calls, clean.members);
    for (const int64_t n : callsToFail(clean.calls, clean.calls)) {
        SCOPED_TRACE("member " + std::to_string(n) + " of " + std::to_string(clean.calls));
        const Outcome o = playMatch(FaultSite::MemberCreation, n, FaultMode::Once);
        EXPECT_EQ(o.failures, 1);
        EXPECT_EQ(o.members, clean.members - 1);
        EXPECT_EQ(o.slotsLeftOver, 0);
        if (n > kScriptMembers) {
            EXPECT_TRUE(o.reachedRally);
            EXPECT_EQ(o.endFrame, 57);
        }
    }
    const Outcome none = playMatch(FaultSite::MemberCreation, 1, FaultMode::FromThenOn);
    EXPECT_EQ(none.members, 0);
    EXPECT_EQ(none.failures, clean.calls);
    EXPECT_EQ(none.slotsLeftOver, 0);
}

// A forked child's exit code and what it wrote to stderr.
struct ChildResult {
    int exitCode = -1; // -1: ended by a signal
    std::string err;
};

ChildResult runInChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        const int code = body();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    ::close(pipeEnds[1]);
    ChildResult result;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

constexpr char kHandlerMark[] = "test handler: out of memory\n";

void recordOutOfMemory() {
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kHandlerMark, sizeof kHandlerMark - 1);
}

// Takes the pool's free slots until it makes a new chunk, so that whatever
// ran before leaves 99 free slots and the chunks that follow are counted the
// same way in every child. The slots stay out: the child ends without them.
void drainPool() {
    values::ObjectPool& pool = values::objectPool();
    const int32_t chunks = pool.chunkCount();
    while (pool.chunkCount() == chunks)
        static_cast<void>(pool.allocate());
}

TEST_F(AllocationFailureTest, APoolChunkThatFailsRunsTheHandlerAndEndsWithCode1) {
    constexpr int kMatchPlayed = 0;
    constexpr int kMatchWrong = 3;
    const auto child = [this](int64_t n) {
        return runInChild([this, n] {
            drainPool();
            values::setOutOfMemoryHandler(&recordOutOfMemory);
            const Outcome o = playMatch(FaultSite::PoolChunk, n, FaultMode::Once);
            std::fprintf(stderr, "chunk calls %lld\n", static_cast<long long>(o.calls));
            return o.endFrame == 57 && o.reachedRally && o.slotsLeftOver == 0 ? kMatchPlayed : kMatchWrong;
        });
    };
    const ChildResult clean = child(0);
    ASSERT_EQ(clean.exitCode, kMatchPlayed) << clean.err;
    long long calls = 0;
    ASSERT_EQ(std::sscanf(clean.err.c_str(), "chunk calls %lld", &calls), 1) << clean.err;
    ASSERT_GT(calls, 0);
    RecordProperty("chunkCallsInAMatch", std::to_string(calls));

    std::vector<int64_t> tried = callsToFail(calls, calls);
    for (const int64_t n : tried) {
        const ChildResult r = child(n);
        EXPECT_EQ(r.exitCode, 1) << "chunk " << n << " of " << calls << ":\n" << r.err;
        // The handler first, then the default ending's line; the match never finished.
        EXPECT_NE(r.err.find(std::string(kHandlerMark) + "out of memory\n"), std::string::npos)
            << "chunk " << n << ":\n"
            << r.err;
        EXPECT_EQ(r.err.find("chunk calls"), std::string::npos) << "chunk " << n;
    }
    const ChildResult past = child(calls + 1);
    EXPECT_EQ(past.exitCode, kMatchPlayed) << past.err;
    EXPECT_EQ(past.err.find(kHandlerMark), std::string::npos);
}

// The whole program, headless with the built-in player: a pool chunk that
// fails during the run shows the "out of memory" box and ends with code 1.
TEST(AllocationFailureShellTest, APoolChunkThatFailsShowsOutOfMemoryAndEndsTheProgram) {
    const apptest::RunFolder folder("allocation-failure");
    for (const int64_t n : {1, 4}) {
        const ChildResult r = runInChild([&] {
            app::Options options;
            options.headless = true;
            options.autoplay = true;
            options.frames = 300;
            options.dataDir = folder.path() / "data";
            platform::setDataFolder(options.dataDir);
            platform::setEmbeddedMedia(media::embeddedMedia());
            drainPool();
            platform::failNthCall(FaultSite::PoolChunk, n, FaultMode::FromThenOn);
            return app::runShell(options, app::makeGameMovie);
        });
        EXPECT_EQ(r.exitCode, 1) << "chunk " << n << ":\n" << r.err;
        EXPECT_NE(r.err.find("kestrel: message box : out of memory [answered ok]\nout of memory\n"), std::string::npos)
            << "chunk " << n << ":\n"
            << r.err;
    }
}

} // namespace
} // namespace kestrel::gametest
