#include "sound/DecodedSound.h"

#include <new>

namespace kestrel::sound {

DecodedSound* DecodedSound::create(const platform::WaveFormat& format, size_t sizeBytes) {
    auto* sound = new (std::nothrow) DecodedSound(format);
    if (sound == nullptr) return nullptr;
    if (!sound->samples_.allocate(sizeBytes)) {
        sound->release();
        return nullptr;
    }
    return sound;
}

void DecodedSound::release() {
    // acq_rel: the thread that frees the sound must see every write made by
    // the threads that held it before.
    if (referenceCount_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

} // namespace kestrel::sound
