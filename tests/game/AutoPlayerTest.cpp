// The built-in player asked only when it says it is due gives the same input
// at the same times as one asked every millisecond: a loop that sleeps until
// then loses none of its moves and presses.
#include <string>
#include <vector>

#include "game/AutoPlayer.h"
#include "tests/game/GameFixture.h"

namespace kestrel::gametest {
namespace {

class AutoPlayerTest : public GameFixture {
  protected:
    // Plays `ms` milliseconds from the title on a new movie and clock, one
    // tick a millisecond, each message handled as the shell's loop does
    // before the player is asked again. The messages as "ms kind x,y".
    std::vector<std::string> play(bool onlyWhenDue, int64_t ms, int64_t& asked) {
        movie.reset();
        clock = platform::VirtualClock{};
        movie = std::make_unique<game::GameMovie>();
        openAt(31);
        game::AutoPlayer player;
        std::vector<std::string> given;
        asked = 0;
        for (int64_t now = 0; now < ms; ++now) {
            const auto due = player.nextDueMs(*movie, now);
            if (!onlyWhenDue || (due && *due <= now)) {
                ++asked;
                while (const auto m = player.next(*movie, now)) {
                    given.push_back(std::to_string(now) + " " + std::to_string(static_cast<int>(m->kind)) + " " +
                                    std::to_string(m->x) + "," + std::to_string(m->y));
                    pen(m->x, m->y);
                    movie->handleInput(m->kind == platform::MessageKind::PenDown ? 32
                                       : m->kind == platform::MessageKind::PenUp ? 64
                                                                                 : 1000);
                }
            }
            reachedRally = reachedRally || movie->currentFrame == 56;
            tickAfter(1);
        }
        return given;
    }
    bool reachedRally = false;
};

TEST_F(AutoPlayerTest, AskedOnlyWhenDueItGivesTheSameInputAtTheSameTimes) {
    constexpr int64_t kRunMs = 20000;
    int64_t askedEveryMs = 0;
    const std::vector<std::string> given = play(false, kRunMs, askedEveryMs);
    ASSERT_TRUE(reachedRally) << "the player never reached a rally";
    ASSERT_GT(given.size(), 100u);
    int64_t askedWhenDue = 0;
    EXPECT_EQ(play(true, kRunMs, askedWhenDue), given);
    // Most of the time nothing is due: the loop may sleep.
    EXPECT_LT(askedWhenDue, kRunMs / 4);
}

} // namespace
} // namespace kestrel::gametest
