// The build is reproducible: the same sources give the same container and
// table, byte for byte, in the test and in the CMake build.
#include "tests/tools/TestFiles.h"
#include "tools/kmvtool/Commands.h"
#include "tools/kmvtool/MediaBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrel::kmvtool {
namespace {

TEST(KmvtoolBuild, TwoBuildsGiveIdenticalBytes) {
    auto first = buildMedia(test::mediaDir(), nullptr);
    ASSERT_TRUE(first.ok()) << first.error();
    auto second = buildMedia(test::mediaDir(), nullptr);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(first->container.bytes, second->container.bytes);
    EXPECT_EQ(first->tableHeader, second->tableHeader);
    // And the same as the container the build system made with the tool.
    EXPECT_EQ(first->container.bytes, test::readBytes(KMV_CONTAINER));
}

TEST(KmvtoolBuild, BuildCommandWritesContainerAndTable) {
    const auto folder = test::freshFolder("build");
    const std::string container = (folder / "MyMovie.kmv").string();
    const std::string header = (folder / "GameMediaTable.h").string();
    std::ostringstream out, err;
    ASSERT_EQ(runCommand({"build", "--quiet", "--media", test::mediaDir(), "--out", container, "--header", header}, out,
                         err, ""),
              0)
        << err.str();
    EXPECT_EQ(test::readBytes(container), test::readBytes(KMV_CONTAINER));
    const auto table = test::readBytes(header);
    const std::string text(table.begin(), table.end());
    EXPECT_NE(text.find("expectedMediaSize = " + std::to_string(test::readBytes(KMV_CONTAINER).size()) + ";"),
              std::string::npos);
    // A Big5 name is written byte for byte: "場景1" is B3 F5 B4 BA 31.
    EXPECT_NE(text.find("std::string_view(\"\\263\\365\\264\\2721\", 5)"), std::string::npos);

    std::ostringstream out2, err2;
    EXPECT_EQ(runCommand({"check", container, "--cast", test::castPath()}, out2, err2, ""), 0) << err2.str();
    std::filesystem::remove_all(folder);
}

TEST(KmvtoolBuild, MissingSourceFailsWithItsName) {
    const auto folder = test::freshFolder("broken-media");
    std::filesystem::copy(test::mediaDir(), folder, std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "pictures" / "ball.svg");
    auto built = buildMedia(folder.string(), nullptr);
    ASSERT_FALSE(built.ok());
    EXPECT_NE(built.error().find("member 27"), std::string::npos) << built.error();
    EXPECT_NE(built.error().find("ball.svg"), std::string::npos) << built.error();
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kestrel::kmvtool
