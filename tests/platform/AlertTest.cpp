/*
 * Follows alert lines into the log file and into AlertCapture objects, where each must arrive as
 * "-- ", the text and CR LF. The log is written between openLog and closeLog, and the file is read
 * back only after closing.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/Alert.h"

using namespace kestrel::platform;

namespace {

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps CR LF intact on platforms whose text mode would turn it into a bare LF.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(Alert, LineIsDashesTextAndCrLfInLogAndCapture) {
    const auto path = std::filesystem::temp_directory_path() / "kestrel_alert_test.txt";
    openLog(path);
    ASSERT_TRUE(logIsOpen());
    {
        AlertCapture capture;
        alert("x");
        EXPECT_EQ(capture.text(), "-- x\r\n");
    }
    closeLog();
    EXPECT_FALSE(logIsOpen());
    EXPECT_EQ(readFile(path), "-- x\r\n");
    std::filesystem::remove(path);
}

TEST(Alert, OpeningTheLogReplacesAnEarlierOne) {
    const auto path = std::filesystem::temp_directory_path() / "kestrel_alert_replace.txt";
    openLog(path);
    alert("first");
    closeLog();
    openLog(path);
    alert("second");
    closeLog();
    EXPECT_EQ(readFile(path), "-- second\r\n");
    std::filesystem::remove(path);
}

TEST(Alert, ALogThatCannotBeCreatedLeavesTheOtherOutputsWorking) {
    // The parent folder does not exist, so openLog has to leave the log closed without throwing.
    openLog("/nonexistent-folder/debuglog.txt");
    EXPECT_FALSE(logIsOpen());
    AlertCapture capture;
    alert("still here");
    EXPECT_EQ(capture.text(), "-- still here\r\n");
}

TEST(Alert, NestedCapturesLoseNoLines) {
    AlertCapture outer;
    {
        AlertCapture inner;
        alert("a");
        EXPECT_EQ(inner.text(), "-- a\r\n");
    }
    alert("b");
    // The outer capture also holds "a", alerted while the inner one was active, and goes on
    // collecting after the inner one is gone.
    EXPECT_EQ(outer.text(), "-- a\r\n-- b\r\n");
}
