/*
 * Checks that a window's size and flag come back from the text file they were written to, that
 * malformed text gives no placement, and that a size too large for the desktop is cut down. The
 * file tests share a fixture that owns one temporary path; the fitting test works on values alone.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "platform/WindowPlacement.h"

using namespace kestrel::platform;

namespace {

class WindowPlacementFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side off each other's file.
        file_ = std::filesystem::temp_directory_path() / ("kestrel_window_" + std::to_string(getpid()) + ".txt");
    }
    void TearDown() override { std::filesystem::remove(file_); }
    void put(const char* text) { std::ofstream(file_, std::ios::trunc) << text; }
    std::filesystem::path file_;
};

} // namespace

TEST_F(WindowPlacementFile, WhatIsWrittenIsReadBack) {
    for (const WindowPlacement p : {WindowPlacement{480, 640, false}, WindowPlacement{1000, 700, true}}) {
        ASSERT_TRUE(writeWindowPlacement(file_, p));
        EXPECT_EQ(readWindowPlacement(file_), p);
    }
}

TEST_F(WindowPlacementFile, AMissingOrDamagedFileGivesNothing) {
    EXPECT_FALSE(readWindowPlacement(file_)) << "no file";
    // Too few or too many fields, a flag other than 0 or 1, a side that is zero, negative or too
    // large, and a wrong separator each give nothing.
    for (const char* text : {"", "480 640", "480 640 2", "0 640 0", "480 -1 1", "480 640 0 7", "480x640 0",
                             "40000 640 0", "480 640 1 junk"}) {
        put(text);
        EXPECT_FALSE(readWindowPlacement(file_)) << '"' << text << '"';
    }
    put("480 640 1\n");
    EXPECT_EQ(readWindowPlacement(file_), (WindowPlacement{480, 640, true}));
}

TEST_F(WindowPlacementFile, AnUnwritableFileIsReported) {
    EXPECT_FALSE(writeWindowPlacement(file_ / "inside-a-file-that-is-missing", {480, 640, false}));
}

// Each side is limited on its own, so the shape is not kept: 16385 x 300 in a room of 1024 x 704
// becomes 1024 x 300. The flag passes through unchanged.
TEST(WindowPlacement, ASizeTheDesktopCannotHoldIsMadeToFit) {
    const struct {
        WindowPlacement remembered;
        int32_t roomWidth, roomHeight;
        WindowPlacement fitted;
    } cases[] = {
        {{480, 640, false}, 1024, 704, {480, 640, false}},        {{1024, 704, false}, 1024, 704, {1024, 704, false}},
        {{16385, 300, false}, 1024, 704, {1024, 300, false}},     {{16384, 16384, true}, 1024, 704, {1024, 704, true}},
        {{10000, 10000, false}, 1920, 1016, {1920, 1016, false}}, {{300, 5000, false}, 1024, 704, {300, 704, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fittedToDesktop(c.remembered, c.roomWidth, c.roomHeight), c.fitted)
            << c.remembered.width << " x " << c.remembered.height;
    }
}
