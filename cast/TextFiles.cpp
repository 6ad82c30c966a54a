/*
 * Reads and writes small text files by name. Both directions go through textFilePath, which
 * refuses or completes the name, and both accept only string values. Reading can be diverted to a
 * reader set from outside; writing goes to the data folder regardless of it.
 */
#include "cast/TextFiles.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/Alert.h"
#include "platform/FileOpening.h"
#include "platform/FileReplace.h"
#include "platform/Paths.h"
#include "values/String.h"

namespace kestrel::cast {

namespace sym = values::sym;

namespace {

// Lets unique_ptr close the file on each return path; it does not call the deleter for a null
// pointer, so a failed open needs no extra care.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const values::String* stringOf(const values::Datum& value) {
    return value.typeCode() == sym::kString ? static_cast<const values::String*>(value.object()) : nullptr;
}

} // namespace

// "Settings" becomes "settings.txt", while "Old.TXT.bak" only turns into "old.txt.bak", because
// ".txt" may stand anywhere in the lowered name.
std::optional<std::filesystem::path> textFilePath(std::string_view name) {
    if (name.find('/') != std::string_view::npos || name.find("..") != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        return std::nullopt;
    values::String lowered(name);
    lowered.toLower();
    std::string fileName(lowered.view());
    if (fileName.find(".txt") == std::string::npos) fileName += ".txt";
    const std::filesystem::path folder = platform::dataFolder();
    if (folder.empty()) return std::nullopt;
    return folder / fileName;
}

namespace {

TextFileReader textFileReader;

} // namespace

void setTextFileReader(TextFileReader reader) { textFileReader = std::move(reader); }

std::optional<std::string> readDataFolderTextFile(std::string_view name) {
    const auto path = textFilePath(name);
    if (!path) return std::nullopt;
    File file(platform::openFile(*path, "rb"));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Checked before the chunk is added, so the buffer stays within the longest string.
        if (bytes.size() + got > static_cast<size_t>(values::String::kMaxLength)) return std::nullopt;
        bytes.append(chunk, got);
    }
    // fread returns 0 at the end and on an error alike; without this test a partly read file would
    // pass as whole.
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
}

values::Datum readTextFile(const values::Datum& name) {
    const values::String* text = stringOf(name);
    if (text == nullptr) return {};
    const std::optional<std::string> bytes =
        textFileReader ? textFileReader(text->view()) : readDataFolderTextFile(text->view());
    // The length is tested again because a reader set from outside need not keep the limit.
    if (!bytes || bytes->size() > static_cast<size_t>(values::String::kMaxLength)) return {};
    return values::Datum(values::String(*bytes));
}

bool writeTextFile(const values::Datum& name, const values::Datum& text) {
    const values::String* fileName = stringOf(name);
    const values::String* content = stringOf(text);
    if (fileName == nullptr || content == nullptr) return false;
    const auto path = textFilePath(fileName->view());
    if (!path) return false;
    std::string error;
    if (!platform::replaceFile(*path, content->view(), error)) {
        platform::warn(path->string() + ": cannot be written: " + error);
        return false;
    }
    platform::dataFolderWritten();
    return true;
}

} // namespace kestrel::cast
