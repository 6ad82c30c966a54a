#pragma once
// Where the program reads its files and writes its own.
#include <filesystem>
#include <functional>

namespace kestrel::platform {

// The running executable, and its folder (media files and pictures beside it).
std::filesystem::path programFile();
std::filesystem::path programFolder();

// The folder for files the program writes (settings, the debug log):
// the folder set with setDataFolder, else $XDG_DATA_HOME/kestrel, else
// ~/.local/share/kestrel. Created when missing; empty when it cannot be.
std::filesystem::path dataFolder();

// Overrides the data folder (the shell's --data-dir); an empty path restores the default.
void setDataFolder(const std::filesystem::path& folder);

// Called after a file in the data folder has been written and closed; a page
// copies the folder to the browser's storage then. Null: nothing is called.
void setDataFolderWrittenHandler(std::function<void()> handler);
void dataFolderWritten();

} // namespace kestrel::platform
