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
