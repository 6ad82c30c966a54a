// Files the program keeps are replaced whole or not at all.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FaultInjection.h"
#include "platform/FileReplace.h"

using namespace kestrel::platform;

namespace {

// Gives each test an empty folder of its own. The process id in the name keeps test processes
// running side by side apart, and the removal in SetUp clears what an earlier process with the
// same id may have left.
class FileReplace : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() / ("kestrel_replace_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // A fault still armed when a test stops early at an ASSERT must not reach the next test.
        clearFaults();
        std::filesystem::remove_all(folder_);
    }
    std::string read(const std::filesystem::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Counts folders as well as files, so a temporary file left beside the target shows up as one
    // entry too many.
    size_t filesInFolder() const {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
    }
    std::filesystem::path folder_;
};

} // namespace

TEST_F(FileReplace, ANewFileOrAWholeReplacementWithTheUsualPermissions) {
    const std::filesystem::path file = folder_ / "settings.txt";
    std::string error;
    ASSERT_TRUE(replaceFile(file, "a longer first text", error)) << error;
    // The second text is shorter on purpose: writing over the old bytes without truncating would
    // leave the tail of the first.
    ASSERT_TRUE(replaceFile(file, "short", error)) << error;
    EXPECT_EQ(read(file), "short");
    EXPECT_EQ(filesInFolder(), 1u);
    // umask can only be read by setting it, so the second call puts the old value back at once.
    const mode_t mask = umask(0);
    umask(mask);
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // With a mask of 022 this expects 0644. A temporary file created with private permissions,
    // such as 0600, and then renamed would fail here.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileReplace, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
    const std::filesystem::path file = folder_ / "settings.txt";
    std::string error;
    ASSERT_TRUE(replaceFile(file, "1 1 1 3 5 7", error));
    failNthCall(FaultSite::FileWrite, 1);
    EXPECT_FALSE(replaceFile(file, "1 1 1 3 6 7", error));
    // Proves that the refusal came from the injected fault and not from some other error.
    EXPECT_EQ(injectedFailures(FaultSite::FileWrite), 1);
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(read(file), "1 1 1 3 5 7");
    EXPECT_EQ(filesInFolder(), 1u);
    // And no file at all where there was none.
    failNthCall(FaultSite::FileWrite, 1);
    EXPECT_FALSE(replaceFile(folder_ / "new.txt", "text", error));
    // The one entry is still settings.txt: neither new.txt nor a partial file was left.
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(FileReplace, PlacesThatCannotTakeTheFileAreReported) {
    std::string error;
    std::filesystem::create_directory(folder_ / "a-folder");
    EXPECT_FALSE(replaceFile(folder_ / "a-folder", "text", error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder_ / "a-folder"));
    // Emptied so that the message checked next can only come from the second call.
    error.clear();
    EXPECT_FALSE(replaceFile(folder_ / "missing" / "file.txt", "text", error));
    EXPECT_EQ(error, "No such file or directory");
    // Only a-folder remains, so the missing parent was not created along the way.
    EXPECT_EQ(filesInFolder(), 1u);
}
