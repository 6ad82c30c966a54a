#pragma once
// The owner of one reference to a decoded sound: what a parse returns and a
// sound member keeps. Empty when the parse failed.
#include <utility>

#include "sound/DecodedSound.h"

namespace kestrel::sound {

class SoundHandle {
  public:
    SoundHandle() = default;
    // Takes over the caller's reference to `sound` (may be null).
    explicit SoundHandle(DecodedSound* sound) : sound_(sound) {}
    ~SoundHandle() { reset(); }
    SoundHandle(SoundHandle&& other) noexcept : sound_(std::exchange(other.sound_, nullptr)) {}
    SoundHandle& operator=(SoundHandle&& other) noexcept {
        std::swap(sound_, other.sound_);
        return *this;
    }
    SoundHandle(const SoundHandle&) = delete;
    SoundHandle& operator=(const SoundHandle&) = delete;

    DecodedSound* get() const { return sound_; }
    DecodedSound* operator->() const { return sound_; }
    DecodedSound& operator*() const { return *sound_; }
    explicit operator bool() const { return sound_ != nullptr; }

    // Releases the reference; the handle is empty afterwards.
    void reset() {
        if (sound_ != nullptr) std::exchange(sound_, nullptr)->release();
    }

  private:
    DecodedSound* sound_ = nullptr;
};

} // namespace kestrel::sound
