/*
 * Turns a requested sample rate into one 8-bit PCM format that the device's capability bits allow,
 * trying the rates from high to low in stereo first and then in mono.
 */
#include "sound/OutputFormat.h"

namespace kestrel::sound {

namespace {

// The best rate of one channel count: 44100 only for the 44 family, 22050 for
// the 22 and 44 families, 11025 for all three.
std::optional<uint32_t> bestRate(uint32_t formats, uint32_t family, uint32_t bit44, uint32_t bit22, uint32_t bit11) {
    const bool in44 = family == 44;
    const bool in22 = family == 22 || in44;
    const bool in11 = family == 11 || in22;
    if (in44 && (formats & bit44) != 0) return 44100;
    if (in22 && (formats & bit22) != 0) return 22050;
    if (in11 && (formats & bit11) != 0) return 11025;
    return std::nullopt;
}

} // namespace

std::optional<platform::WaveFormat> chooseOutputFormat(uint32_t formats, uint32_t requestedRate, bool stereo) {
    // Integer division: 22050 gives 22, while 48000 gives 48, which belongs to no family and ends
    // in an empty result.
    const uint32_t family = requestedRate / 1000;
    if (stereo) {
        if (auto rate = bestRate(formats, family, platform::kFormat4S08, platform::kFormat2S08, platform::kFormat1S08))
            return platform::WaveFormat::pcm8(2, *rate);
    }
    // Also reached when stereo was asked but has no fitting rate, so stereo at 11025 wins over
    // mono at 44100.
    if (auto rate = bestRate(formats, family, platform::kFormat4M08, platform::kFormat2M08, platform::kFormat1M08))
        return platform::WaveFormat::pcm8(1, *rate);
    return std::nullopt;
}

} // namespace kestrel::sound
