#pragma once
// Small text files the game keeps between runs (its settings), in the
// program's data folder. A name becomes a path by lowering its letters and
// appending ".txt" unless the lowered name already contains ".txt"; names
// holding "/", ".." or a zero byte are refused, so that only files directly in
// the data folder are touched.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "values/Datum.h"

namespace kestrel::cast {

// The file a name stands for, or nothing for a refused name or a data folder
// that cannot be had.
std::optional<std::filesystem::path> textFilePath(std::string_view name);

// The whole file as a string value, byte for byte; void when the name is not a
// string, is refused, or the file cannot be read (or is longer than a string
// may be).
values::Datum readTextFile(const values::Datum& name);

// The bytes of the data folder's file for `name`: nothing for a refused
// name, a file that cannot be read or one longer than a string may be.
std::optional<std::string> readDataFolderTextFile(std::string_view name);

// Where readTextFile takes a file's bytes from: readDataFolderTextFile,
// unless a reader is set (a replay serves what a recording read; a
// recording notes each answer). An empty reader restores the data folder.
// Main thread only.
using TextFileReader = std::function<std::optional<std::string>(std::string_view name)>;
void setTextFileReader(TextFileReader reader);

// Replaces the file with the text's bytes, whole or not at all (the file
// keeps what it held when the disk is full). Nothing happens unless both
// values are strings. A file that cannot be written is said on stderr
// (platform::warn); false then.
bool writeTextFile(const values::Datum& name, const values::Datum& text);

} // namespace kestrel::cast
