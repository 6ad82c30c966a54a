// The text files the game keeps in the data folder.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "CastTestSupport.h"
#include "cast/TextFiles.h"
#include "platform/Paths.h"
#include "values/String.h"

namespace kestrel::cast {
namespace {

using namespace testing;
using values::Datum;
using values::String;

// Writes and reads text files by name and checks the result on disk as well as through
// readTextFile. The data folder is a process-wide setting that the fixture points into a temporary
// folder and clears afterwards. It lies one level below that folder, so a name such as "../x"
// would reach a file the test itself made.
class TextFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { platform::setDataFolder(folder_.path() / "data"); }
    void TearDown() override { platform::setDataFolder({}); }

    std::filesystem::path data() const { return folder_.path() / "data"; }
    // Casts without a check, so the value must be a string; a void result would not do.
    static std::string textOf(const Datum& value) { return std::string(static_cast<String*>(value.object())->view()); }

    TempFolder folder_;
};

TEST_F(TextFilesTest, NamesBecomeLowerCaseTxtFilesInTheDataFolder) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Names are made lower case, and .txt is added unless the name already contains it:
    // "a.TXT.bak" becomes "a.txt.bak" without a second ending.
    const Case cases[] = {
        {"Scores", "scores.txt"},
        {"a.TXT.bak", "a.txt.bak"},
        {"torvikset", "torvikset.txt"},
        {"Notes.txt", "notes.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTextFile(Datum(c.name), Datum("1 2 3"));
        // Looks at the file itself, since a matching error in writing and reading would cancel out
        // in the round trip.
        EXPECT_EQ(readAll(data() / c.file), (Bytes{'1', ' ', '2', ' ', '3'}));
        const Datum back = readTextFile(Datum(c.name));
        ASSERT_EQ(back.typeCode(), values::sym::kString);
        EXPECT_EQ(textOf(back), "1 2 3");
    }
}

TEST_F(TextFilesTest, BytesAreKeptExactlyAndAFileIsReplacedWhole) {
    // Line ends of both kinds, a zero byte and a byte above 127 would show text-mode conversion or
    // a cut at the zero.
    const char raw[] = "line one\r\nline\0two\n\xE9";
    // The length is given because the text contains a zero; minus 1 leaves out the terminator.
    const String text(raw, static_cast<int32_t>(sizeof raw - 1));
    writeTextFile(Datum("first line of a long text, longer than what replaces it"), Datum(text));
    writeTextFile(Datum("keep"), Datum(text));
    const Datum back = readTextFile(Datum("KEEP"));
    ASSERT_EQ(back.typeCode(), values::sym::kString);
    EXPECT_EQ(static_cast<String*>(back.object())->view(), text.view());

    writeTextFile(Datum("keep"), Datum("short"));
    EXPECT_EQ(textOf(readTextFile(Datum("keep"))), "short");
    // Exactly the 5 bytes of "short": no tail of the longer text remains.
    EXPECT_EQ(std::filesystem::file_size(data() / "keep.txt"), 5u);
}

TEST_F(TextFilesTest, RefusedNamesAndValuesTouchNothing) {
    // The files behind "../x" and "sub/y" exist, so void means the name was refused and not that
    // the file was absent.
    std::filesystem::create_directories(data() / "sub");
    std::ofstream(folder_.path() / "x.txt") << "outside";
    std::ofstream(data() / "sub" / "y.txt") << "below";
    // "a..b" has no separator and is refused for its two dots.
    for (const char* name : {"../x", "sub/y", "..", "a..b", "/etc/passwd"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(readTextFile(Datum(name)).isVoid());
        writeTextFile(Datum(name), Datum("changed"));
    }
    EXPECT_EQ(readAll(folder_.path() / "x.txt"), (Bytes{'o', 'u', 't', 's', 'i', 'd', 'e'}));
    EXPECT_EQ(readAll(data() / "sub" / "y.txt"), (Bytes{'b', 'e', 'l', 'o', 'w'}));
    EXPECT_FALSE(std::filesystem::exists(data() / "a..b.txt"));

    // A zero byte would cut the name short.
    EXPECT_TRUE(readTextFile(Datum(String("x\0y", 3))).isVoid());
    // Not strings: nothing read, nothing written.
    EXPECT_TRUE(readTextFile(Datum(5)).isVoid());
    // A number is not turned into a name or a text, so neither 5.txt nor number.txt may appear.
    writeTextFile(Datum(5), Datum("text"));
    writeTextFile(Datum("number"), Datum(7));
    EXPECT_FALSE(std::filesystem::exists(data() / "number.txt"));
    EXPECT_FALSE(std::filesystem::exists(data() / "5.txt"));
    // A file that is not there.
    EXPECT_TRUE(readTextFile(Datum("absent")).isVoid());
}

} // namespace
} // namespace kestrel::cast
