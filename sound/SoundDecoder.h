#pragma once
// Turns a sound's bytes (a RIFF WAVE file or an Ogg Vorbis stream) into a
// decoded sound in the audio device's output format, once, when the sound is
// loaded, so that the mixer only adds. Every failure gives an empty handle.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/WaveOutput.h"
#include "sound/DecodedSound.h"
#include "sound/SoundHandle.h"

namespace kestrel::sound {

// Parses `bytes` and converts the sound to `out` (8-bit PCM). RIFF WAVE
// files need a "fmt " and a "data" chunk; anything else is tried as Ogg
// Vorbis. The bytes are not kept.
SoundHandle parseSound(std::span<const uint8_t> bytes, const platform::WaveFormat& out);
// The same, converting to the output format of theAudioDevice; empty when
// there is no audio device.
SoundHandle parseSound(std::span<const uint8_t> bytes);

// Maps the named file read-only (relative to the program's folder unless the
// name is an absolute path) and parses all of it.
SoundHandle loadSoundFile(std::string_view name, const platform::WaveFormat& out);
SoundHandle loadSoundFile(std::string_view name);

// Converts `samples` in `source` format (its whole "fmt " chunk data in
// `formatChunk`, which compressed formats need; may be empty otherwise) to
// `out`. At least as long as the estimate from the two formats, padded with
// silence; samples already in the output format are copied as they are.
SoundHandle convertToOutput(const platform::WaveFormat& source, std::span<const uint8_t> formatChunk,
                            std::span<const uint8_t> samples, const platform::WaveFormat& out);

// A new decoded sound with one reference holding a copy of `samples`, 8-bit
// samples turned signed (each byte XOR 0x80). Null when out of memory.
DecodedSound* makeDecodedSound(const platform::WaveFormat& format, std::span<const uint8_t> samples);

// The cast's way to free memory held by loaded members: asked for at least
// `bytes` bytes when a decode buffer cannot be allocated. None is installed
// until the cast sets one; null removes it.
using PurgeMembersFn = void (*)(uint64_t bytes);
void setPurgeMembers(PurgeMembersFn purge);
void purgeMembers(uint64_t bytes);

} // namespace kestrel::sound
