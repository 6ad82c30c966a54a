#pragma once
// Ogg Vorbis sounds: decoded whole to 16-bit PCM with Tremor, then converted
// to the output format.
#include <cstdint>
#include <span>

#include "platform/WaveOutput.h"
#include "sound/SoundHandle.h"

namespace kestrel::sound {

// Decodes the Ogg Vorbis stream `bytes` and converts it to `out`. Empty when
// the decoder refuses the stream, the stream holds no frames, its format
// cannot be converted, or the memory is not available.
SoundHandle decodeOggVorbis(std::span<const uint8_t> bytes, const platform::WaveFormat& out);

} // namespace kestrel::sound
