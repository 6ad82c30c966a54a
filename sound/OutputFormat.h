#pragma once
// The choice of the audio device's format from the formats the wave output
// offers.
#include <cstdint>
#include <optional>

#include "platform/WaveOutput.h"

namespace kestrel::sound {

// The 8-bit PCM format to open for `requestedRate` samples per second, stereo
// when asked and offered: the highest of 44100, 22050 and 11025 Hz that does
// not exceed the requested family (rate / 1000 is 44, 22 or 11) and that
// `formats` (kFormat* bits) offers, stereo before mono. Empty when none fits.
std::optional<platform::WaveFormat> chooseOutputFormat(uint32_t formats, uint32_t requestedRate, bool stereo);

} // namespace kestrel::sound
