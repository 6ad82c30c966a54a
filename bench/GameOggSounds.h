#pragma once
// The game's own Ogg Vorbis sounds, taken from the media container carried
// in the program and inflated where their block is zlib-packed. Shared by
// sound_bench (our decoder) and vorbis_peer_bench (the floating-point
// decoder), so that both decode exactly the same bytes. Uses only zlib and
// the generated member table: no decoder is linked by this header.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "GameMediaTable.h"
#include "media/EmbeddedMedia.h"

namespace kestrel::bench {

struct GameOggSound {
    int number = 0;
    std::string caseName; // "61 t mono": member number, name, channel layout
    std::vector<uint8_t> bytes;
};

// The block of `m` as the player reads it: stored blocks as they are, packed
// ones inflated to exactly their unpacked size. Empty when the block lies
// outside the container or does not inflate to that size.
inline std::vector<uint8_t> gameMemberBytes(const media::MediaMember& m) {
    const std::span<const uint8_t> container = media::embeddedMedia();
    if (m.unpackedSize < 1 || uint64_t{m.offset} + m.packedSize > container.size()) return {};
    const std::span<const uint8_t> packed = container.subspan(m.offset, m.packedSize);
    const auto unpacked = static_cast<uint32_t>(m.unpackedSize);
    if (m.packedSize == unpacked) return {packed.begin(), packed.end()};
    std::vector<uint8_t> out(unpacked);
    uLongf produced = unpacked;
    if (::uncompress(out.data(), &produced, packed.data(), m.packedSize) != Z_OK || produced != unpacked) return {};
    return out;
}

// Every sound member whose bytes are an Ogg stream, in member order.
inline std::vector<GameOggSound> gameOggSounds() {
    std::vector<GameOggSound> sounds;
    for (const media::MediaMember& m : media::kMediaMembers) {
        if (m.kind != media::MediaKind::Sound) continue;
        std::vector<uint8_t> bytes = gameMemberBytes(m);
        if (bytes.size() < 4 || bytes[0] != 'O' || bytes[1] != 'g' || bytes[2] != 'g' || bytes[3] != 'S') continue;
        // Names may hold Big5 bytes; anything but letters and digits is written
        // in hex. (Built in a char buffer: GCC 12 warns falsely about
        // std::string concatenation at -O3.)
        char caseName[96];
        int length = std::snprintf(caseName, sizeof caseName, "%d ", m.number);
        for (const char c : m.name) {
            const auto u = static_cast<unsigned char>(c);
            const bool plain = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
            if (length > 80) break;
            length += std::snprintf(caseName + length, sizeof caseName - static_cast<size_t>(length),
                                    plain ? "%c" : "x%02X", u);
        }
        std::snprintf(caseName + length, sizeof caseName - static_cast<size_t>(length), " %s",
                      m.channels == 1   ? "mono"
                      : m.channels == 2 ? "stereo"
                                        : "multichannel");
        sounds.push_back({m.number, std::move(caseName), std::move(bytes)});
    }
    return sounds;
}

} // namespace kestrel::bench
