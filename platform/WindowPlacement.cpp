#include "platform/WindowPlacement.h"

#include <fstream>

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
    if (!in.eof()) return std::nullopt;
    if (p.width < 1 || p.height < 1 || p.width > kLargestSide || p.height > kLargestSide) return std::nullopt;
    if (fullscreen != 0 && fullscreen != 1) return std::nullopt;
    p.fullscreen = fullscreen == 1;
    return p;
}

bool writeWindowPlacement(const std::filesystem::path& file, const WindowPlacement& placement) {
    std::ofstream out(file, std::ios::trunc);
    out << placement.width << ' ' << placement.height << ' ' << (placement.fullscreen ? 1 : 0) << '\n';
    out.close();
    return static_cast<bool>(out);
}

} // namespace kestrel::platform
