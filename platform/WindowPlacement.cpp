/*
 * Stores a window's size and fullscreen flag as one line of three integers and reads it back.
 * Reading takes the line whole or not at all, so a caller never gets half a placement. Fitting the
 * size to the desktop is a separate step that reading does not do.
 */
#include "platform/WindowPlacement.h"

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/FileReplace.h"
#include "platform/Paths.h"

namespace kestrel::platform {

namespace {

// A window larger than this on a side is taken as a damaged file.
constexpr int32_t kLargestSide = 32768;

} // namespace

std::filesystem::path windowPlacementFile() {
    const std::filesystem::path folder = dataFolder();
    return folder.empty() ? folder : folder / "window.txt";
}

std::optional<WindowPlacement> readWindowPlacement(const std::filesystem::path& file) {
    std::ifstream in(file);
    WindowPlacement p;
    int32_t fullscreen = -1;
    if (!(in >> p.width >> p.height >> fullscreen)) return std::nullopt;
    in >> std::ws;
    // Anything but white space after the third number refuses the file, so "800 600 0 7" gives
    // nothing.
    if (!in.eof()) return std::nullopt;
    if (p.width < 1 || p.height < 1 || p.width > kLargestSide || p.height > kLargestSide) return std::nullopt;
    if (fullscreen != 0 && fullscreen != 1) return std::nullopt;
    p.fullscreen = fullscreen == 1;
    return p;
}

bool writeWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement) {
    const std::string line = std::to_string(placement.width) + ' ' + std::to_string(placement.height) + ' ' +
                             (placement.fullscreen ? '1' : '0') + '\n';
    std::string error;
    return replaceFile(file, line, error);
}

WindowPlacement fittedToDesktop(WindowPlacement placement, int32_t roomWidth, int32_t roomHeight) {
    // std::clamp needs its upper bound to be no less than its lower, hence the inner max: a room
    // of 0 gives a side of 1.
    placement.width = std::clamp(placement.width, 1, std::max(roomWidth, 1));
    placement.height = std::clamp(placement.height, 1, std::max(roomHeight, 1));
    return placement;
}

} // namespace kestrel::platform
