#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/SingleInstance.h"

using namespace kestrel::platform;

TEST(SingleInstance, ALaterStartFindsTheNameTakenAndAsksTheFirstToComeForward) {
    const std::string name = "kestrel-test/" + std::to_string(getpid());
    SingleInstance first(name);
    ASSERT_TRUE(first.isFirst());
    EXPECT_FALSE(first.raiseRequested());
    {
        SingleInstance second(name);
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(second.askFirstToRaise());
        EXPECT_TRUE(second.askFirstToRaise());
    }
    EXPECT_TRUE(first.raiseRequested());
    EXPECT_FALSE(first.raiseRequested()) << "two requests answered at once, then none";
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

TEST(SingleInstance, ACopyThatTakesNoRequestsIsNotWaitedFor) {
    // The first copy never looks at its requests: once its queue is full, a
    // later start gives up at once instead of waiting for it.
    const std::string name = "kestrel-test-busy/" + std::to_string(getpid());
    SingleInstance busy(name);
    ASSERT_TRUE(busy.isFirst());
    int reached = 0;
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        SingleInstance later(name);
        ASSERT_FALSE(later.isFirst());
        (later.askFirstToRaise() ? reached : refused)++;
    }
    EXPECT_GT(reached, 0);
    EXPECT_GT(refused, 0);
    EXPECT_TRUE(busy.raiseRequested());
}
