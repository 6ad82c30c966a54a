// The services that differ on Windows: names with any letters through the
// wide-character functions, the data folder, the single-instance claim.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/FileOpening.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"
#include "platform/ResidentMemory.h"
#include "platform/SingleInstance.h"

namespace kestrel::platform {
namespace {

// A fresh folder whose name holds letters outside every single-byte code page.
class NamedFolder : public ::testing::Test {
  protected:
    // The name is spelled as UTF-8 bytes, so it does not depend on how the compiler reads the
    // source. It mixes Latin, Greek and Japanese letters, and the process id keeps test programs
    // running at the same time apart.
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  pathFromUtf8("kestrel-\xC3\xBC\xC3\xA9-\xCE\xB1\xCE\xB2-\xE6\x97\xA5-" +
                               std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        // Undoes a data folder chosen by a test before that folder is deleted. Removal reports
        // through an error code, so a file still in use cannot make the cleanup throw.
        setDataFolder({});
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    std::filesystem::path folder_;
};

TEST_F(NamedFolder, FilesOpenAndMapUnderAnyName) {
    const std::filesystem::path file = folder_ / pathFromUtf8("J\xC3\xBCrgen.txt");
    std::FILE* out = openFile(file, "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("1 2 3\n", out);
    ASSERT_EQ(std::fclose(out), 0);
    // Written byte for byte: no CR before the LF.
    EXPECT_EQ(std::filesystem::file_size(file), 6u);

    const MappedFile mapped(file);
    ASSERT_TRUE(mapped.isOpen());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped.bytes().data()), mapped.bytes().size()), "1 2 3\n");
    EXPECT_EQ(utf8Path(file.filename()), "J\xC3\xBCrgen.txt");
}

TEST_F(NamedFolder, MissingEmptyAndFolderNamesDoNotMap) {
    std::FILE* empty = openFile(folder_ / "empty", "wb");
    ASSERT_NE(empty, nullptr);
    std::fclose(empty);
    // Windows cannot map a file of length zero, so an empty file counts as not open, the same as a
    // missing one.
    EXPECT_FALSE(MappedFile(folder_ / "empty").isOpen());
    EXPECT_FALSE(MappedFile(folder_ / "missing").isOpen());
    EXPECT_FALSE(MappedFile(folder_).isOpen());
    EXPECT_EQ(openFile(folder_ / "missing", "rb"), nullptr);
}

// The data folder is %APPDATA%\Kestrel, made when missing, wherever the
// user's profile lies (a user name with any letters).
TEST_F(NamedFolder, DataFolderIsKestrelInApplicationData) {
    // None of these folders exists below folder_ yet, so dataFolder has to create the whole chain
    // and not just the last part.
    const std::filesystem::path appData = folder_ / pathFromUtf8("\xC3\x85sa") / "AppData" / "Roaming";
    wchar_t previous[32768] = {};
    const DWORD previousLength = GetEnvironmentVariableW(L"APPDATA", previous, 32768);
    ASSERT_TRUE(SetEnvironmentVariableW(L"APPDATA", appData.c_str()));
    const std::filesystem::path folder = dataFolder();
    // The variable is put back before the expectations run. A null value deletes it, which
    // restores the state in which it was not set.
    SetEnvironmentVariableW(L"APPDATA", previousLength > 0 ? previous : nullptr);
    EXPECT_EQ(folder, appData / "Kestrel");
    EXPECT_TRUE(std::filesystem::is_directory(appData / "Kestrel"));

    // A folder set explicitly takes precedence over APPDATA.
    setDataFolder(folder_ / "chosen");
    EXPECT_EQ(dataFolder(), folder_ / "chosen");
}

TEST(WindowsProgram, KnowsItsFileAndMemory) {
    EXPECT_EQ(programFile().extension(), ".exe");
    EXPECT_EQ(programFolder(), programFile().parent_path());
    EXPECT_GT(residentKilobytes(), 0);
}

TEST(WindowsSingleInstance, OneClaimPerNameWhileItLives) {
    // The process id in the name keeps another run of this test from holding the same claim.
    const std::string name = SingleInstance::nameFor("kestrel-test-" + std::to_string(GetCurrentProcessId()));
    {
        SingleInstance first(name);
        EXPECT_TRUE(first.isFirst());
        SingleInstance second(name);
        EXPECT_FALSE(second.isFirst());
        EXPECT_TRUE(SingleInstance(SingleInstance::nameFor("another-title")).isFirst());
        // A second claim on the name does not by itself ask the first instance to come forward.
        EXPECT_FALSE(first.raiseRequested());
    }
    // Both claims ended with the block above, so the name is free again and a new claim is the
    // first.
    EXPECT_TRUE(SingleInstance(name).isFirst());
}

} // namespace
} // namespace kestrel::platform
