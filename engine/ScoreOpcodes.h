#pragma once
// The opcodes of a span's stream and what a restart of the stream sets back.
// A stream is (opcode, operand) word pairs; a keyframe is a run of property
// pairs ended by (kAdvance, n): the next keyframe is n frames later.
#include <array>
#include <cstdint>

#include "values/SymbolIds.h"

namespace kestrel::engine {

enum ScoreOpcode : int32_t {
    kOpLocH = 0,
    kOpLocV = 1,
    kOpStretch = 2, // true when the operand is exactly 1
    kOpInk = 3,
    kOpWidth = 4,
    kOpHeight = 5,
    kOpBlendLevel = 6,
    kOpColor = 7,   // 0xRRGGBB
    kOpBgColor = 8, // 0xRRGGBB
    kOpCastLibNum = 9,
    kOpMemberNum = 10,
    kOpAdvance = 11,  // the data frame moves on by the operand
    kOpRotation = 12, // 16.16 fixed-point degrees
    kOpSkew = 13,     // 16.16 fixed-point degrees
    kOpFlipH = 14,    // true when the operand is not 0
    kOpFlipV = 15,    // true when the operand is not 0
    kOpLineSize = 16,
};

inline constexpr int32_t kScoreOpcodeCount = 17;

struct ScoreDefault {
    bool reset;      // whether a restart sets the property back
    int32_t operand; // the operand that gives the default
};

// Indexed by opcode. Position, size and member are not reset: they keep their
// values until the replay sets them again.
inline constexpr std::array<ScoreDefault, kScoreOpcodeCount> kScoreDefaults = {{
    {false, 0},       // locH
    {false, 0},       // locV
    {true, 0},        // stretch: false
    {true, 0},        // ink
    {false, 0},       // width
    {false, 0},       // height
    {true, 255},      // blendLevel
    {true, 0x000000}, // color
    {true, 0xFFFFFF}, // bgColor
    {false, 0},       // castLibNum
    {false, 0},       // memberNum
    {false, 0},       // advance: no property
    {true, 0},        // rotation: 0.0
    {true, 0},        // skew: 0.0
    {true, 0},        // flipH: false
    {true, 0},        // flipV: false
    {true, 0},        // lineSize
}};

// The opcode that sets a sprite property, or -1 for a property the score never sets.
constexpr int32_t opcodeOfProperty(int32_t propId) {
    namespace sym = values::sym;
    switch (propId) {
    case sym::kLocH:
        return kOpLocH;
    case sym::kLocV:
        return kOpLocV;
    case sym::kStretch:
        return kOpStretch;
    case sym::kInk:
        return kOpInk;
    case sym::kWidth:
        return kOpWidth;
    case sym::kHeight:
        return kOpHeight;
    case sym::kBlendLevel:
        return kOpBlendLevel;
    case sym::kColor:
        return kOpColor;
    case sym::kBgColor:
        return kOpBgColor;
    case sym::kCastLibNum:
        return kOpCastLibNum;
    case sym::kMemberNum:
        return kOpMemberNum;
    case sym::kRotation:
        return kOpRotation;
    case sym::kSkew:
        return kOpSkew;
    case sym::kFlipH:
        return kOpFlipH;
    case sym::kFlipV:
        return kOpFlipV;
    case sym::kLineSize:
        return kOpLineSize;
    default:
        return -1;
    }
}

} // namespace kestrel::engine
