#pragma once
// A sound member: a WAV or Ogg Vorbis sound from a container block or a file,
// decoded on load into the audio device's format and shared with the mixer
// channels that play it.
#include "cast/Member.h"
#include "sound/SoundHandle.h"

namespace kestrel::cast {

class SoundMember final : public Member {
  public:
    // An unpacked size of 0 means a stored block (the packed size).
    SoundMember(int32_t number, int32_t castLib, bool loop, const String& name, const String& fileName, uint32_t offset,
                uint32_t packedSize, int32_t unpackedSize);

    // filename, loop, then the common properties.
    Datum getProp(int32_t propId) override;
    // filename (a string: unloads, the next load reads it) and loop.
    bool setProp(int32_t propId, const Datum& value) override;

    Datum createSprite(const Datum& spanHolder) override;
    // Decodes the container block (or the file) for the audio device; false
    // without a device or when the bytes are not a sound.
    bool load() override;
    bool unload(bool force) override;
    // The member alone, or with the decoded sound's bytes and its record.
    int64_t memorySize() override;
    // 5. Records the use, loads, and starts the sound on channel 1..8 of the
    // audio device with the member's loop flag. False when nothing started.
    virtual bool play(int32_t channel);

    bool loop() const { return loop_; }
    const String& fileName() const { return fileName_; }
    sound::DecodedSound* decodedSound() const { return sound_.get(); }

  private:
    bool loop_;
    String fileName_;
    uint32_t offset_;
    uint32_t packedSize_;
    int32_t unpackedSize_;
    sound::SoundHandle sound_;
};

} // namespace kestrel::cast
