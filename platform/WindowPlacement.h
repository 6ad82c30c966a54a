#pragma once
// The desktop window's size and whether it was fullscreen, kept in a file of
// the program's own in the data folder so that the next start opens it alike.
#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrel::platform {

struct WindowPlacement {
    int32_t width = 0; // the size in windowed mode, also while fullscreen
    int32_t height = 0;
    bool fullscreen = false;

    bool operator==(const WindowPlacement&) const = default;
};

// The file in the data folder; empty when there is no data folder.
std::filesystem::path windowPlacementFile();

// The placement in `file`: one line "WIDTH HEIGHT FULLSCREEN" (FULLSCREEN 0 or
// 1). Nothing when the file is missing or does not hold a sensible placement.
std::optional<WindowPlacement> readWindowPlacement(const std::filesystem::path& file);

// Writes the placement, replacing the file whole; false when it cannot be written.
bool writeWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement);

// The placement with a size that fits the room the desktop has for a
// window's inside (`roomWidth` x `roomHeight`): each side larger than the
// room is cut to it, so that the whole window, its frame and close button
// included, can be seen.
WindowPlacement fittedToDesktop(WindowPlacement placement, int32_t roomWidth, int32_t roomHeight);

} // namespace kestrel::platform
