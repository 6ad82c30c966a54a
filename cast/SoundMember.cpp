/*
 * Holds one decoded sound that comes either from a container block or, when a file name is set,
 * from a file. Decoding is put off until load(), which play() calls itself, so a sound can be
 * started without preparation. The mixer shares the sound through a counted handle.
 */
#include "cast/SoundMember.h"

#include "cast/MediaContainer.h"
#include "sound/AudioDevice.h"
#include "sound/SoundDecoder.h"

namespace kestrel::cast {

namespace sym = values::sym;

// An unpacked size of 0 is replaced here, so load() can pass both sizes on as they are: packed
// 5000 with unpacked 0 asks for 5000 and 5000.
SoundMember::SoundMember(int32_t number, int32_t castLib, bool loop, const String& name, const String& fileName,
                         uint32_t offset, uint32_t packedSize, int32_t unpackedSize)
    : Member(number, castLib, name), loop_(loop), fileName_(fileName), offset_(offset), packedSize_(packedSize),
      unpackedSize_(unpackedSize == 0 ? static_cast<int32_t>(packedSize) : unpackedSize) {
    type_ = sym::kSound;
}

Datum SoundMember::getProp(int32_t propId) {
    if (propId == sym::kFilename) return Datum(fileName_);
    if (propId == sym::kLoop) return Datum(loop_ ? 1 : 0);
    return Member::getProp(propId);
}

bool SoundMember::setProp(int32_t propId, const Datum& value) {
    if (propId == sym::kFilename) {
        // A value of another type changes nothing but still counts as handled, so the base class
        // does not see it.
        if (value.typeCode() != sym::kString) return true;
        unload(false);
        fileName_ = *static_cast<String*>(value.object());
        return true;
    }
    if (propId == sym::kLoop) {
        loop_ = value.toInteger() != 0;
        return true;
    }
    return Member::setProp(propId, value);
}

Datum SoundMember::createSprite(const Datum& spanHolder) { return spriteOfKind(SpriteKind::Sound, spanHolder); }

bool SoundMember::load() {
    if (loaded_) return true;
    if (fileName_.isEmpty()) {
        CastHost* host = castHost();
        if (host == nullptr) return false;
        const MediaData data = host->mediaContainer().getMediaData(offset_, packedSize_, unpackedSize_);
        if (!data) return false;
        sound_ = sound::parseSound(data.bytes());
    } else {
        sound_ = sound::loadSoundFile(fileName_.view());
    }
    // An empty handle leaves the member unloaded, and the next call tries again.
    loaded_ = static_cast<bool>(sound_);
    return loaded_;
}

bool SoundMember::unload(bool force) {
    // Modified members stay loaded unless forced; that too is answered with true.
    if (!loaded_ || (modified_ && !force)) return true;
    // A channel that still plays the sound keeps its own reference.
    sound_.reset();
    loaded_ = false;
    return true;
}

int64_t SoundMember::memorySize() {
    if (!sound_) return sizeof(SoundMember);
    return static_cast<int64_t>(sound_->sizeBytes()) + int64_t{sizeof(SoundMember)} +
           int64_t{sizeof(sound::DecodedSound)};
}

bool SoundMember::play(int32_t channel) {
    // The use is recorded before loading, so it counts even when load() fails.
    touchMember(*this);
    if (!load()) return false;
    if (sound::theAudioDevice == nullptr) return false;
    sound::theAudioDevice->playSound(sound_.get(), channel, loop_);
    return channel >= 1 && channel <= 8;
}

} // namespace kestrel::cast
