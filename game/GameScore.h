#pragma once
// The game's score: its spans with their keyframe streams, and which span
// carries which behaviour.
#include <cstdint>
#include <vector>

namespace kestrel::game {

// The script classes, each the class of one script member.
enum class ScriptClass : int32_t {
    None = 0,
    GameMovieScript,
    GoFrameScript,
    ReadyFrameScript,
    ButtonBehaviour,
    TitleLoopScript,
    MenuFrameScript,
    OptionBehaviour,
    OkButtonBehaviour,
    OverFrameScript,
    LoadingFrameScript,
};

struct SpanDefinition {
    int32_t number = 0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    int32_t channel = 0;
    std::vector<int32_t> stream; // (opcode, operand) pairs, keyframes ended by an advance of 1
};

inline constexpr int32_t kLastFrame = 57;

// Every span in number order.
std::vector<SpanDefinition> gameSpans();

// The behaviour a span's sprites get, or None.
ScriptClass behaviourOfSpan(int32_t spanNumber);

// The class of a script member of castLib 1, or None.
ScriptClass classOfScriptMember(int32_t memberNumber);

} // namespace kestrel::game
