#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/SingleInstance.h"

using namespace kestrel::platform;

namespace {

// The first copy's loop, on a thread of its own: it looks for requests as the
// shell does, until it is told to stop.
class AnsweringCopy {
  public:
    explicit AnsweringCopy(SingleInstance& first)
        : thread_([this, &first] {
              while (!stop_) {
                  first.raiseRequested();
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~AnsweringCopy() {
        stop_ = true;
        thread_.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// What a running copy answers.
constexpr char kRaisedAnswer[] = "raised\n";

// Binds `name` as an abstract socket and listens, never accepting.
int bindSilently(const std::string& name) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (bind(s, reinterpret_cast<const sockaddr*>(&address), length) != 0 || listen(s, 4) != 0) {
        close(s);
        return -1;
    }
    return s;
}

} // namespace

TEST(SingleInstance, ALaterStartFindsTheNameTakenAndTheFirstAnswers) {
    const std::string name = "kestrel-test/" + std::to_string(getpid());
    SingleInstance first(name);
    ASSERT_TRUE(first.isFirst());
    EXPECT_FALSE(first.raiseRequested());
    {
        AnsweringCopy running(first);
        SingleInstance second(name);
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.askFirstToRaise());
        EXPECT_TRUE(second.askFirstToRaise());
    }
    // Another name is free.
    SingleInstance other(name + "-other");
    EXPECT_TRUE(other.isFirst());
}

TEST(SingleInstance, TheNameIsPerUserAndDisplay) {
    const std::string name = SingleInstance::nameFor("kestrel");
    EXPECT_NE(name.find("/" + std::to_string(getuid()) + "/kestrel/"), std::string::npos) << name;
}

TEST(SingleInstance, TheClaimEndsWithItsHolder) {
    const std::string name = "kestrel-test-release/" + std::to_string(getpid());
    { SingleInstance first(name); }
    SingleInstance again(name);
    EXPECT_TRUE(again.isFirst());
    SingleInstance nobodyAnswers(name + "-none");
    EXPECT_TRUE(nobodyAnswers.isFirst());
}

TEST(SingleInstance, AHolderThatNeverAnswersIsNotAFirstCopy) {
    // The name is bound, and connections are queued, but nothing answers:
    // a later start is not reached and plays, after a bounded wait.
    const std::string name = "kestrel-test-silent/" + std::to_string(getpid());
    const int silent = bindSilently(name);
    ASSERT_GE(silent, 0);
    SingleInstance later(name);
    EXPECT_FALSE(later.isFirst());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(later.askFirstToRaise());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    close(silent);
}

TEST(SingleInstance, ACopyOfAnotherUserIsNotAsked) {
    if (geteuid() != 0) GTEST_SKIP() << "running as another user needs the superuser";
    // Another user binds the name and answers every connection as a running
    // copy would; its answer does not count.
    const std::string name = "kestrel-test-other-user/" + std::to_string(getpid());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) _exit(1);
        const int imposter = bindSilently(name);
        if (imposter < 0) _exit(2);
        [[maybe_unused]] const auto sent = write(ready[1], "x", 1);
        for (;;) {
            const int c = accept(imposter, nullptr, nullptr);
            if (c < 0) continue;
            [[maybe_unused]] const auto answered = send(c, kRaisedAnswer, sizeof kRaisedAnswer - 1, MSG_NOSIGNAL);
            close(c);
        }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's copy did not start";
    close(ready[0]);
    {
        SingleInstance later(name);
        EXPECT_FALSE(later.isFirst());
        EXPECT_FALSE(later.askFirstToRaise());
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}
