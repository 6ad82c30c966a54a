#pragma once
// Where the program reads its files and writes its own.
#include <filesystem>

namespace kestrel::platform {

// The folder of the running executable (media files and pictures beside it).
std::filesystem::path programFolder();

// The folder for files the program writes (settings, the debug log):
// the folder set with setDataFolder, else $XDG_DATA_HOME/kestrel, else
// ~/.local/share/kestrel. Created when missing; empty when it cannot be.
std::filesystem::path dataFolder();

// Overrides the data folder (the shell's --data-dir); an empty path restores the default.
void setDataFolder(const std::filesystem::path& folder);

} // namespace kestrel::platform
