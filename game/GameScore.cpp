// The score of the game, span by span, with the keyframes of its animations.
#include "game/GameScore.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "engine/ScoreOpcodes.h"

namespace kestrel::game {

namespace {

using namespace engine;

// The keyframes of one span: keyframe 0 shows castLib 1's `member`; each
// further keyframe is one frame after the previous.
class Keyframes {
  public:
    // Member and cast library go in first, so keyframe 0 always exists and even a span with no
    // other settings yields a complete stream.
    explicit Keyframes(int32_t member) {
        set(0, kOpCastLibNum, 1);
        set(0, kOpMemberNum, member);
    }

    // Grows the list up to the keyframe asked for; those skipped stay empty and come out of
    // words() as a bare advance. A repeated opcode is appended, not replaced, so both values reach
    // the stream and the order of the calls counts.
    Keyframes& set(size_t keyframe, int32_t opcode, int32_t operand) {
        if (keyframes_.size() <= keyframe) keyframes_.resize(keyframe + 1);
        keyframes_[keyframe].emplace_back(opcode, operand);
        return *this;
    }
    Keyframes& loc(int32_t h, int32_t v) { return set(0, kOpLocH, h).set(0, kOpLocV, v); }
    Keyframes& size(int32_t width, int32_t height) { return set(0, kOpWidth, width).set(0, kOpHeight, height); }
    Keyframes& stretch() { return set(0, kOpStretch, 1); }
    Keyframes& ink(int32_t ink) { return set(0, kOpInk, ink); }
    Keyframes& blend(int32_t level) { return set(0, kOpBlendLevel, level); }
    // One value a keyframe, from keyframe `from` on.
    Keyframes& track(int32_t opcode, std::initializer_list<int32_t> values, size_t from = 0) {
        // Eight values from keyframe 1 fill keyframes 1 to 8 and leave keyframe 0 alone, which
        // makes nine in all: span 22 uses this for its nine frames, 41 to 49.
        size_t keyframe = from;
        for (const int32_t value : values)
            set(keyframe++, opcode, value);
        return *this;
    }
    // Degrees in 16.16 fixed point, one a keyframe from keyframe 0.
    Keyframes& rotations(std::initializer_list<double> degrees) {
        // -720 degrees becomes -47185920. Angles must stay below 32768 degrees either way, or the
        // product no longer fits the 32-bit operand.
        size_t keyframe = 0;
        for (const double angle : degrees)
            set(keyframe++, kOpRotation, static_cast<int32_t>(std::lround(angle * 65536.0)));
        return *this;
    }

    // Flattens the keyframes into the pairs that addSpan takes. A frame script for member 5 gives
    // six integers: cast library 1, member 5, advance 1, each after its opcode.
    std::vector<int32_t> words() const {
        std::vector<int32_t> out;
        for (const auto& keyframe : keyframes_) {
            for (const auto& [opcode, operand] : keyframe) {
                out.push_back(opcode);
                out.push_back(operand);
            }
            out.push_back(kOpAdvance);
            out.push_back(1);
        }
        return out;
    }

  private:
    std::vector<std::vector<std::pair<int32_t, int32_t>>> keyframes_;
};

// The growing, fading copies of the logo behind the title (spans 16 and 20).
Keyframes logoPulse(std::initializer_list<int32_t> blends) {
    // The tracks hold seven values, one for each of the seven frames of spans 16 and 20, so
    // `blends` needs seven too. Stretching starts at keyframe 1, since keyframe 0 has the 234 by
    // 149 size that span 17 shows unstretched.
    Keyframes k(73);
    k.loc(123, 113).size(234, 149).set(1, kOpStretch, 1);
    k.track(kOpWidth, {234, 240, 247, 254, 260, 267, 273});
    k.track(kOpHeight, {149, 153, 157, 162, 166, 170, 174});
    k.track(kOpBlendLevel, blends);
    k.set(6, kOpLocV, 112);
    return k;
}

// The six total-score digits (spans 37-42 and 72-77), one span a channel.
void addTotalDigits(std::vector<SpanDefinition>& spans, int32_t firstSpan, int32_t frame) {
    // Two rows of three digits, 8 pixels apart. With firstSpan 37, i = 3 gives span 40 on channel
    // 44, at the start of the second row. Both uses take channels 41 to 46, on different frames.
    constexpr std::pair<int32_t, int32_t> kPlaces[] = {{160, 50}, {168, 50}, {176, 50},
                                                       {160, 69}, {168, 69}, {176, 69}};
    for (int32_t i = 0; i < 6; ++i) {
        const auto [h, v] = kPlaces[i];
        spans.push_back(
            {firstSpan + i, frame, frame, 41 + i, Keyframes(101).loc(h, v).size(6, 10).ink(36).blend(230).words()});
    }
}

} // namespace

std::vector<SpanDefinition> gameSpans() {
    // Numbers 19 and 36 are not used, so a span's place in this list is not its number. The
    // numbers are what behaviourOfSpan() goes by, so renumbering a span means changing that switch
    // as well.
    std::vector<SpanDefinition> s;
    const auto add = [&s](int32_t number, int32_t first, int32_t last, int32_t channel, const Keyframes& k) {
        s.push_back({number, first, last, channel, k.words()});
    };
    // A frame script is a one-frame span on channel 0. Its member and the class behaviourOfSpan()
    // gives for its number must name the same script: span 21 shows member 5, and both lead to
    // TitleLoopScript.
    const auto frameScript = [&add](int32_t number, int32_t frame, int32_t member) {
        add(number, frame, frame, 0, Keyframes(member));
    };
    // Eight levels, for spans that run over the eight frames 47 to 54.
    const std::initializer_list<int32_t> fadeIn = {0, 36, 74, 110, 146, 182, 220, 255};

    // Loading.
    frameScript(1, 1, 11);
    add(2, 1, 4, 4, Keyframes(75).loc(120, 143).size(160, 32));
    add(3, 1, 4, 5, Keyframes(68).loc(45, 163).size(153, 15).stretch().ink(36));
    add(4, 1, 1, 6, Keyframes(91).loc(120, 314).size(90, 2));
    add(5, 1, 1, 7, Keyframes(92).loc(120, 314).size(90, 2));
    add(6, 1, 1, 8, Keyframes(95).loc(94, 302).size(59, 10).stretch().ink(36));
    // The title and the control bar fade in.
    add(7, 2, 4, 6, Keyframes(33).loc(119, 279).size(240, 81).track(kOpBlendLevel, {51, 115, 179}));
    add(8, 2, 4, 7, Keyframes(41).loc(120, 137).size(240, 275).track(kOpBlendLevel, {51, 115, 179}));
    // Spans 9 and 10 take over channels 6 and 7 from the fade at frame 5, with the same members
    // and places but no blend level of their own.
    add(9, 5, 57, 6, Keyframes(33).loc(119, 279).size(240, 81));
    add(10, 5, 54, 7, Keyframes(41).loc(120, 137).size(240, 275));
    add(11, 5, 54, 10, Keyframes(42).loc(54, 298).size(88, 24));
    add(12, 5, 55, 30, Keyframes(37).loc(217, 298).size(24, 22));
    add(13, 5, 55, 32, Keyframes(36).loc(118, 298).size(34, 22));
    add(14, 5, 55, 33, Keyframes(35).loc(118, 298).size(34, 22));
    // The logo spins in.
    {
        // Every track has 24 values, one for each of the frames 7 to 30. The logo grows from 33 by
        // 20 to 234 by 149 while it makes two full turns, about 31.3 degrees a frame.
        Keyframes k(73);
        k.loc(124, 113).stretch();
        k.track(kOpWidth, {33,  42,  50,  59,  68,  77,  85,  94,  103, 112, 120, 129,
                           138, 147, 155, 164, 173, 182, 190, 199, 208, 217, 225, 234});
        k.track(kOpHeight, {20, 26, 31, 37,  42,  48,  54,  59,  65,  70,  76,  82,
                            87, 93, 99, 104, 110, 115, 121, 127, 132, 138, 143, 149});
        k.track(kOpBlendLevel, {51,  59,  69,  77,  87,  97,  105, 115, 125, 133, 143, 148,
                                161, 166, 176, 184, 194, 204, 212, 222, 230, 240, 250, 255});
        k.rotations({-720,    -688.69, -657.39, -626.08, -594.78, -563.47, -532.16, -500.86,
                     -469.56, -438.26, -406.95, -375.65, -344.34, -313.04, -281.73, -250.43,
                     -219.13, -187.82, -156.52, -125.21, -93.91,  -62.60,  -31.30,  0});
        // Keyframe 23 is frame 30, the last one. It moves the logo to 123 and turns stretching
        // off, so that it matches span 17, which takes over channel 13 at frame 31.
        k.set(23, kOpLocH, 123).set(23, kOpStretch, 0);
        add(15, 7, 30, 13, k);
    }
    // The title loop.
    add(16, 31, 37, 12, logoPulse({128, 113, 97, 80, 62, 46, 26}));
    add(17, 31, 40, 13, Keyframes(73).loc(123, 113).size(234, 149));
    add(18, 31, 54, 31, Keyframes(40).loc(54, 298).size(88, 24).ink(36));
    // The second copy starts three frames after the first, so frames 34 to 37 show both, and it
    // ends with the loop at frame 40, just before the label "menu".
    add(20, 34, 40, 11, logoPulse({128, 115, 97, 82, 64, 46, 26}));
    frameScript(21, 40, 5);
    // The options.
    add(22, 41, 49, 13,
        Keyframes(73).loc(123, 113).size(234, 149).track(kOpBlendLevel, {225, 194, 161, 131, 97, 67, 34, 0}, 1));
    // Fourteen levels for frames 41 to 54, ending at 179, the level at which span 65 shows the
    // same member when the match is over.
    add(23, 41, 54, 14,
        Keyframes(74).loc(120, 135).size(240, 276).stretch().track(
            kOpBlendLevel, {0, 13, 29, 41, 57, 69, 82, 97, 110, 123, 138, 151, 166, 179}));
    add(24, 47, 54, 15, Keyframes(71).loc(119, 171).size(229, 154).track(kOpBlendLevel, fadeIn));
    add(25, 47, 54, 16,
        Keyframes(78)
            .loc(120, -32)
            .size(155, 70)
            .track(kOpLocV, {-32, -19, -6, 7, 19, 32, 45, 58})
            .track(kOpBlendLevel, {26, 59, 92, 125, 156, 189, 222, 255}));
    add(26, 47, 54, 17, Keyframes(72).loc(183, 217).size(72, 33).track(kOpBlendLevel, fadeIn));
    frameScript(27, 54, 6);
    // Spans 28 to 35 are the eight choices, in rows of three, two and three, each on the channel
    // ten below its number. behaviourOfSpan() treats them as one range, so another choice has to
    // extend that range.
    add(28, 54, 54, 18, Keyframes(81).loc(89, 143).size(32, 15).ink(36));
    add(29, 54, 54, 19, Keyframes(82).loc(124, 143).size(44, 15).ink(36));
    add(30, 54, 54, 20, Keyframes(83).loc(172, 143).size(29, 15).ink(36));
    add(31, 54, 54, 21, Keyframes(84).loc(82, 164).size(29, 15).ink(36));
    add(32, 54, 54, 22, Keyframes(85).loc(112, 164).size(27, 15).ink(36));
    add(33, 54, 54, 23, Keyframes(111).loc(110, 183).size(21, 15).ink(36));
    add(34, 54, 54, 24, Keyframes(112).loc(135, 183).size(21, 15).ink(36));
    add(35, 54, 54, 25, Keyframes(113).loc(160, 183).size(22, 15).ink(36));
    addTotalDigits(s, 37, 54);
    // The serve and the rally.
    frameScript(43, 55, 3);
    add(44, 55, 56, 7, Keyframes(38).loc(110, 122).size(195, 98));
    add(45, 55, 57, 8, Keyframes(24).loc(120, 120).size(30, 23));
    add(46, 55, 56, 9, Keyframes(31).loc(120, 119).size(240, 239).ink(36));
    // Spans 47 to 50 go on channels 11 to 14, all starting at the same spot.
    for (int32_t i = 0; i < 4; ++i)
        add(47 + i, 55, 56, 11 + i, Keyframes(29).loc(-20, -20).size(32, 31).ink(36).blend(77));
    add(51, 55, 56, 15, Keyframes(27).loc(-50, -50).size(32, 32).ink(8));
    add(52, 55, 57, 19, Keyframes(25).loc(-30, -30).size(66, 52).ink(36));
    add(53, 55, 57, 20, Keyframes(23).loc(-30, -30).size(66, 52));
    add(54, 55, 55, 21, Keyframes(39).loc(-64, 124).size(128, 76));
    add(55, 55, 57, 24, Keyframes(51).loc(73, 254).size(8, 13).ink(36));
    add(56, 55, 57, 25, Keyframes(51).loc(164, 254).size(8, 13).ink(36));
    add(57, 55, 55, 31, Keyframes(34).loc(54, 298).size(88, 22));
    frameScript(58, 56, 2);
    // The controls have separate spans on frames 55, 56 and 57, and each needs its own case in
    // behaviourOfSpan(). Member 37, for example, is span 12 up to frame 55, 59 on frame 56 and 67
    // on frame 57; leaving one out would give that frame a control without a behaviour.
    add(59, 56, 56, 30, Keyframes(37).loc(217, 298).size(24, 22));
    add(60, 56, 56, 31, Keyframes(34).loc(54, 298).size(88, 22));
    add(61, 56, 56, 32, Keyframes(36).loc(118, 298).size(34, 22));
    add(62, 56, 56, 33, Keyframes(35).loc(118, 298).size(34, 22));
    // The match is over.
    frameScript(63, 57, 9);
    add(64, 57, 57, 5, Keyframes(41).loc(120, 137).size(240, 275));
    add(65, 57, 57, 27, Keyframes(74).loc(120, 117).size(240, 239).stretch().blend(179));
    add(66, 57, 57, 28, Keyframes(76).loc(120, 155).size(132, 33));
    add(67, 57, 57, 30, Keyframes(37).loc(217, 298).size(24, 22));
    add(68, 57, 57, 31, Keyframes(34).loc(54, 298).size(88, 22));
    add(69, 57, 57, 32, Keyframes(36).loc(118, 298).size(34, 22));
    add(70, 57, 57, 33, Keyframes(35).loc(118, 298).size(34, 22));
    add(71, 57, 57, 34, Keyframes(78).loc(120, 58).size(155, 70));
    addTotalDigits(s, 72, 57);
    return s;
}

// Goes by the span number alone. The options fall through to the range test in the default: 30
// gives OptionBehaviour, while 36 gives None, and the sprite then gets no behaviour list.
ScriptClass behaviourOfSpan(int32_t spanNumber) {
    switch (spanNumber) {
    case 1:
        return ScriptClass::LoadingFrameScript;
    case 12:
    case 14:
    case 18:
    case 57:
    case 59:
    case 60:
    case 62:
    case 67:
    case 68:
    case 70:
        return ScriptClass::ButtonBehaviour;
    case 21:
        return ScriptClass::TitleLoopScript;
    case 26:
        return ScriptClass::OkButtonBehaviour;
    case 27:
        return ScriptClass::MenuFrameScript;
    case 43:
        return ScriptClass::ReadyFrameScript;
    case 58:
        return ScriptClass::GoFrameScript;
    case 63:
        return ScriptClass::OverFrameScript;
    default:
        return spanNumber >= 28 && spanNumber <= 35 ? ScriptClass::OptionBehaviour : ScriptClass::None;
    }
}

// Member numbers are not the values of the enum, so they cannot be cast: member 3 is
// ReadyFrameScript, whose value is also 3, but member 11 is LoadingFrameScript, whose value is 10.
ScriptClass classOfScriptMember(int32_t memberNumber) {
    switch (memberNumber) {
    case 1:
        return ScriptClass::GameMovieScript;
    case 2:
        return ScriptClass::GoFrameScript;
    case 3:
        return ScriptClass::ReadyFrameScript;
    case 4:
        return ScriptClass::ButtonBehaviour;
    case 5:
        return ScriptClass::TitleLoopScript;
    case 6:
        return ScriptClass::MenuFrameScript;
    case 7:
        return ScriptClass::OptionBehaviour;
    case 8:
        return ScriptClass::OkButtonBehaviour;
    case 9:
        return ScriptClass::OverFrameScript;
    case 11:
        return ScriptClass::LoadingFrameScript;
    default:
        return ScriptClass::None;
    }
}

} // namespace kestrel::game
