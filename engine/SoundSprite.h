#pragma once
// The sprite of a sound member: the score's sound channels are the sprite
// channels above the movie's channelCount, channel channelCount + k playing
// on audio channel k. It draws nothing, is never hit, and restarts its sound
// at every commit.
#include "engine/SpriteObject.h"

namespace kestrel::cast {
class SoundMember;
}

namespace kestrel::engine {

class SoundSprite final : public SpriteObject {
  public:
    using SpriteObject::SpriteObject;

    bool hitTest(int32_t h, int32_t v) override;
    // The base commit, then the member's sound starts on the sprite's audio channel.
    bool commit(bool force) override;
    // Detaches the behaviours, then stops the audio channel.
    void detachBehaviours() override;

    cast::SoundMember* soundMember() const { return soundMember_; }
    // The audio channel: the sprite number less the movie's channelCount.
    int32_t audioChannel() const;

  private:
    cast::SoundMember* soundMember_ = nullptr;
};

} // namespace kestrel::engine
