/*
 * Ties a sound member to a sprite: commit loads it and starts it on the channel audioChannel
 * computes, and detachBehaviours stops that same channel.
 */
#include "engine/SoundSprite.h"

#include "cast/SoundMember.h"
#include "engine/Movie.h"
#include "sound/AudioDevice.h"

namespace kestrel::engine {

bool SoundSprite::hitTest(int32_t, int32_t) { return false; }

int32_t SoundSprite::audioChannel() const {
    // Sprite 50 with a channelCount of 48 gives channel 2; unsigned arithmetic wraps where a
    // signed subtraction could overflow.
    return static_cast<int32_t>(static_cast<uint32_t>(spriteNum()) - static_cast<uint32_t>(movie().channelCount));
}

bool SoundSprite::commit(bool force) {
    if (!SpriteObject::commit(force)) return false;
    // Cleared first, so a change to a member of another type leaves no old sound behind.
    soundMember_ = nullptr;
    if (memberObject != nullptr && memberObject->memberType() == values::sym::kSound) {
        soundMember_ = static_cast<cast::SoundMember*>(memberObject);
        soundMember_->load();
        soundMember_->play(audioChannel());
        rect = IntRect{};
    }
    return true;
}

void SoundSprite::detachBehaviours() {
    SpriteObject::detachBehaviours();
    if (sound::theAudioDevice != nullptr) sound::theAudioDevice->stopChannel(audioChannel());
}

} // namespace kestrel::engine
