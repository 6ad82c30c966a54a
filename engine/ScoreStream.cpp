// Reading a span's stream into its sprite: forward only, one keyframe at a
// time, from the start again when the movie goes back.
#include <algorithm>

#include "engine/Movie.h"
#include "engine/ScoreOpcodes.h"
#include "engine/SpriteObject.h"

namespace kestrel::engine {

namespace {

// Stores the operand of one property opcode when it differs from the sprite's
// value; the change bits that makes.
uint32_t store(SpriteObject& sprite, int32_t opcode, int32_t operand) {
    const auto setInt = [&](int32_t& field, uint32_t bit) {
        if (field == operand) return 0u;
        field = operand;
        return bit;
    };
    const auto setBool = [&](bool& field, bool value) {
        if (field == value) return 0u;
        field = value;
        return static_cast<uint32_t>(kVisualChange);
    };
    const auto setAngle = [&](float& field) {
        // 16.16 fixed point.
        const float value = static_cast<float>(operand) * (1.0f / 65536.0f);
        if (field == value) return 0u;
        field = value;
        return static_cast<uint32_t>(kVisualChange);
    };
    switch (opcode) {
    case kOpLocH:
        return setInt(sprite.locH, kVisualChange);
    case kOpLocV:
        return setInt(sprite.locV, kVisualChange);
    case kOpStretch:
        return setBool(sprite.stretch, operand == 1);
    case kOpInk:
        return setInt(sprite.ink, kVisualChange);
    case kOpWidth:
        return setInt(sprite.width, kVisualChange);
    case kOpHeight:
        return setInt(sprite.height, kVisualChange);
    case kOpBlendLevel:
        return setInt(sprite.blendLevel, kVisualChange);
    case kOpColor:
        return setInt(sprite.color, kVisualChange);
    case kOpBgColor:
        return setInt(sprite.bgColor, kVisualChange);
    case kOpCastLibNum:
        return setInt(sprite.castLibNum, kMemberChange);
    case kOpMemberNum:
        return setInt(sprite.memberNum, kMemberChange);
    case kOpRotation:
        return setAngle(sprite.rotation);
    case kOpSkew:
        return setAngle(sprite.skew);
    case kOpFlipH:
        return setBool(sprite.flipH, operand != 0);
    case kOpFlipV:
        return setBool(sprite.flipV, operand != 0);
    case kOpLineSize:
        return setInt(sprite.lineSize, kVisualChange);
    default:
        return 0;
    }
}

} // namespace

uint32_t Movie::applyScore(SpriteObject& sprite, int32_t frame) {
    const Span& span = sprite.span();
    uint32_t changes = 0;

    // Going back (or a sprite handed back to the score) reads the stream from its start.
    if (frame < sprite.appliedFrame || sprite.restart) {
        sprite.restart = false;
        sprite.streamPos = 0;
        sprite.dataFrame = span.firstFrame - 1;
        if (!sprite.puppet) {
            for (int32_t opcode = 0; opcode < kScoreOpcodeCount; ++opcode) {
                const ScoreDefault& reset = kScoreDefaults[static_cast<size_t>(opcode)];
                if (reset.reset && !sprite.isTakenOver(opcode)) changes |= store(sprite, opcode, reset.operand);
            }
        }
    }

    while (sprite.dataFrame < frame) {
        if (sprite.streamPos >= span.streamLength) {
            // A stream that ends early holds its last values to the span's end.
            sprite.dataFrame = span.lastFrame;
            break;
        }
        const int32_t opcode = span.stream[sprite.streamPos++];
        if (opcode < 0 || opcode >= kScoreOpcodeCount) continue; // unknown: skip the one word
        if (sprite.streamPos >= span.streamLength) {
            sprite.dataFrame = span.lastFrame; // an opcode without its operand ends the stream
            break;
        }
        const int32_t operand = span.stream[sprite.streamPos++];
        if (opcode == kOpAdvance) {
            sprite.dataFrame =
                static_cast<int32_t>(std::clamp<int64_t>(int64_t{sprite.dataFrame} + operand, INT32_MIN, INT32_MAX));
            continue;
        }
        if (!sprite.puppet && !sprite.isTakenOver(opcode)) changes |= store(sprite, opcode, operand);
    }

    sprite.appliedFrame = frame;
    sprite.pendingChanges |= changes;
    return sprite.pendingChanges;
}

bool Movie::isSpanLive(const SpriteObject& sprite, int32_t frame) const {
    return sprite.puppet || (sprite.span().firstFrame <= frame && frame <= sprite.span().lastFrame);
}

} // namespace kestrel::engine
