// list, check and extract read any file: damaged or foreign input gives a
// message and exit code 1, never a crash or a read outside the file.
#include "cast/MediaFormat.h"
#include "tests/tools/TestFiles.h"
#include "tools/kmvtool/Commands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <regex>
#include <sstream>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace kestrel::kmvtool {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes withTrailer(Bytes bytes, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    return bytes;
}

// The container cut after `length` bytes and closed with a passing trailer word.
Bytes cutWithTrailer(const Bytes& container, std::size_t length) {
    return withTrailer(Bytes(container.begin(), container.begin() + static_cast<std::ptrdiff_t>(length)),
                       cast::trailerWordFor(0));
}

Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

struct CommandRun {
    int code;
    std::string out, err;
};

CommandRun run(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int code = runCommand(args, out, err, "");
    return {code, out.str(), err.str()};
}

class KmvtoolBadFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = test::freshFolder("bad");
        container_ = test::readBytes(KMV_CONTAINER);
        ASSERT_GT(container_.size(), 1000u);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string put(const std::string& name, const Bytes& bytes) {
        const auto path = folder_ / name;
        test::writeBytes(path, bytes);
        return path.string();
    }

    std::filesystem::path folder_;
    Bytes container_;
};

TEST_F(KmvtoolBadFiles, EveryCommandRefusesWithAMessage) {
    Bytes flipped = container_;
    flipped[flipped.size() / 2] ^= 0x5A; // inside a block: the trailer no longer matches the bytes
    Bytes badBlock = cutWithTrailer(container_, 4);
    badBlock.insert(badBlock.begin() + 4, {'x', 0x9C, 1, 2, 3, 4, 5}); // a zlib header then garbage
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message; // part of the message every command prints
    };
    const Case cases[] = {
        {"empty", {}, "has 0 bytes"},
        {"short", {'K', 'M', 'V'}, "has 3 bytes"},
        {"wrong-magic", withTrailer({'K', 'M', 'X', '!'}, cast::trailerWordFor(0)), "no \"KMV!\" magic"},
        {"bad-trailer", withTrailer({'K', 'M', 'V', '!'}, 0x12345678), "integrity test"},
        {"random", randomBytes(5000, 7), "magic"},
        {"random-inside", withTrailer(Bytes{'K', 'M', 'V', '!'}, 0), "integrity test"},
        {"cut-in-block", cutWithTrailer(container_, container_.size() / 3), "block"},
        {"garbage-block", badBlock, "zlib stream"},
        {"foreign-block", cutWithTrailer(Bytes{'K', 'M', 'V', '!', 'G', 'I', 'F', '8'}, 8), "neither a zlib"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = put(c.name, c.bytes);
        for (const char* command : {"list", "check", "extract"}) {
            SCOPED_TRACE(command);
            std::vector<std::string> args = {command, path};
            if (std::string(command) == "extract") args.push_back((folder_ / "out").string());
            const CommandRun r = run(args);
            EXPECT_EQ(r.code, 1);
            EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        }
    }
    // A flipped byte inside a block: check notices even where the walk still succeeds.
    const CommandRun r = run({"check", put("flipped", flipped)});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
}

TEST_F(KmvtoolBadFiles, MissingFileAndBadUsage) {
    const CommandRun missing = run({"check", (folder_ / "nothing.kmv").string()});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("no such file"), std::string::npos);
    EXPECT_EQ(run({"list"}).code, 2);
    EXPECT_EQ(run({"frobnicate"}).code, 2);
    EXPECT_EQ(run({"check", "a", "--bogus"}).code, 2);
    const CommandRun help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("extract FILE DIR"), std::string::npos);
#ifdef _WIN32
    // The Windows tool has no drawing libraries: no command that draws, and a plain refusal.
    EXPECT_EQ(help.out.find("sheet FILE OUT.png"), std::string::npos);
    const CommandRun sheet = run({"sheet", (folder_ / "a.kmv").string(), (folder_ / "a.png").string()});
    EXPECT_EQ(sheet.code, 2);
    EXPECT_TRUE(sheet.out.empty());
    EXPECT_NE(sheet.err.find("does not have the sheet command"), std::string::npos) << sheet.err;
    EXPECT_FALSE(std::filesystem::exists(folder_ / "a.png"));
#else
    EXPECT_NE(help.out.find("sheet FILE OUT.png"), std::string::npos);
#endif
    const CommandRun version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("kmvtool [0-9]+\\.[0-9]+\n"))) << version.out;
}

TEST_F(KmvtoolBadFiles, CheckRefusesEveryCutContainer) {
    // Cut at many places (block boundaries included) and close with a trailer
    // word that passes the shape test: the walk must stop inside the bytes, and
    // check must fail since blocks are missing or damaged.
    const std::string path = (folder_ / "cut.kmv").string();
    for (std::size_t length = 4; length < container_.size() - 4; length += 1733) {
        SCOPED_TRACE(length);
        test::writeBytes(path, cutWithTrailer(container_, length));
        EXPECT_EQ(run({"check", path, "--cast", test::castPath()}).code, 1);
        const int listed = run({"list", path}).code;
        EXPECT_TRUE(listed == 0 || listed == 1);
    }
}

#ifndef _WIN32 // the Windows program's exit status is checked under wine by tests/windows/kmvtool_test.sh
TEST_F(KmvtoolBadFiles, TheProgramExitsWithOneOnAnEmptyFile) {
    const std::string path = put("empty.kmv", {});
    const std::string errors = (folder_ / "stderr.txt").string();
    const std::string command = std::string("'") + KMV_BINARY + "' check '" + path + "' 2>'" + errors + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const auto message = test::readBytes(errors);
    EXPECT_NE(std::string(message.begin(), message.end()).find("kmvtool check: "), std::string::npos);
}
#endif

TEST_F(KmvtoolBadFiles, ExtractWritesEveryBlockWithItsExtension) {
    const auto out = folder_ / "blocks";
    const CommandRun r = run({"extract", KMV_CONTAINER, out.string(), "--cast", test::castPath()});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"031.bmp", "043.jpg", "043-mask.bmp", "062.wav", "069.ogg", "116.bmp"})
        EXPECT_TRUE(std::filesystem::exists(out / name)) << name;
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(out))
        ++files;
    EXPECT_EQ(files, 94u);
}

} // namespace
} // namespace kestrel::kmvtool
