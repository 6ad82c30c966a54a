/*
 * Reads the text form of a sound into a SoundRecipe. The text is taken line by line; each line
 * becomes a command with key=value pairs that sets the length, echo or level, or adds voices. A
 * melody leaves no trace of its own: its settings are read as an instrument and copied into one
 * voice per note. The first bad line ends the parse with its number in the message, and the rules
 * for the whole recipe are checked after the last line.
 */
#include "tools/kmvtool/SoundRecipe.h"

#include "tools/kmvtool/KeyValueLine.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace kestrel::kmvtool {
namespace {

struct WaveName {
    Wave wave;
    std::string_view name;
};
constexpr WaveName kWaves[] = {{Wave::Sine, "sine"},         {Wave::Square, "square"}, {Wave::Saw, "saw"},
                               {Wave::Triangle, "triangle"}, {Wave::Noise, "noise"},   {Wave::Fm, "fm"}};

Error lineError(int line, const std::string& what) {
    return Error{"recipe line " + std::to_string(line) + ": " + what};
}

// Reads the voice parameters a voice and a melody share; unknown keys fail.
Status readVoice(const KeyValueLine& line, Voice& v, const std::vector<std::string_view>& extraKeys) {
    struct Field {
        std::string_view key;
        double* target;
    };
    // Maps each key to the member it fills, so values are parsed straight into v and settings not
    // given keep their defaults. A new numeric setting needs only a row here.
    const Field fields[] = {
        {"start", &v.start},
        {"dur", &v.duration},
        {"freq", &v.freq},
        {"to", &v.freqTo},
        {"glide", &v.glide},
        {"duty", &v.duty},
        {"ratio", &v.ratio},
        {"index", &v.index},
        {"index_to", &v.indexTo},
        {"vibrato", &v.vibratoHz},
        {"vibdepth", &v.vibratoSemitones},
        {"detune", &v.detuneCents},
        {"attack", &v.attack},
        {"decay", &v.decay},
        {"sustain", &v.sustain},
        {"release", &v.release},
        {"gain", &v.gain},
        {"pan", &v.pan},
        {"lowpass", &v.lowpass},
        {"lowpass_to", &v.lowpassTo},
        {"highpass", &v.highpass},
        {"drive", &v.drive},
    };
    for (const auto& [key, value] : line.pairs()) {
        bool known = false;
        for (const auto& f : fields)
            if (f.key == key) {
                if (!parseDouble(value, *f.target)) return Error{"\"" + key + "\" needs a number"};
                known = true;
            }
        if (key == "wave") {
            // Here known means that the value names a wave, and it must be set for the line to
            // pass.
            known = false;
            for (const auto& w : kWaves)
                if (w.name == value) v.wave = w.wave, known = true;
            if (!known) return Error{"unknown wave \"" + value + "\""};
        } else if (key == "seed") {
            long seed = 0;
            if (!parseInt(value, seed) || seed < 1) return Error{"seed must be a positive integer"};
            v.seed = static_cast<unsigned>(seed);
            known = true;
        }
        // These keys are only let through here; expandMelody reads their values itself.
        for (auto extra : extraKeys)
            known = known || key == extra;
        if (!known) return Error{"unknown setting \"" + key + "\""};
    }
    // Checked once all pairs are in, so the order of settings doesn't matter. expandMelody relies
    // on freq being positive when it divides by it.
    if (v.freq <= 0 || v.gain < 0 || v.attack < 0 || v.release < 0 || v.decay < 0)
        return Error{"freq must be positive; gain, attack, decay and release not negative"};
    return {};
}

// Expands "C5 E5*2 - G5" into voices, one per note, step seconds per unit.
Status expandMelody(const KeyValueLine& line, const Voice& instrument, std::vector<Voice>& out) {
    // By default a note sounds for 90% of its time, leaving a short gap before the next one.
    // Values above 1 make notes overlap.
    double step = 0, legato = 0.9;
    if (!parseDouble(line.get("step"), step) || step <= 0) return Error{"a melody needs step=SECONDS"};
    if (line.has("legato") && (!parseDouble(line.get("legato"), legato) || legato <= 0 || legato > 1.5))
        return Error{"legato must lie in 0 .. 1.5"};
    const std::string notes = line.get("notes");
    if (notes.empty()) return Error{"a melody needs notes=\"...\""};
    double t = instrument.start;
    std::istringstream in(notes);
    std::string token;
    while (in >> token) {
        long units = 1;
        const auto star = token.find('*');
        // Without a star, find gives npos and substr returns the whole token.
        std::string name = token.substr(0, star);
        if (star != std::string::npos && (!parseInt(token.substr(star + 1), units) || units < 1 || units > 64))
            return Error{"bad note length in \"" + token + "\""};
        // A rest adds no voice and only moves the time on.
        if (name != "-") {
            const double f = noteFrequency(name);
            if (f <= 0) return Error{"unknown note \"" + name + "\""};
            Voice v = instrument;
            v.start = t;
            // With step 0.12 and the default legato, G5*2 sounds for 0.216 s while the next note
            // starts 0.24 s later.
            v.duration = step * static_cast<double>(units) * legato;
            v.freq = f;
            // Keeps the instrument's glide as a ratio. An instrument going from 440 to 880 makes
            // every note rise an octave, so C5 glides from about 523 to 1047 Hz. If the line sets
            // no freq, the ratio is taken against the default 440.
            if (instrument.freqTo > 0) v.freqTo = f * instrument.freqTo / instrument.freq;
            out.push_back(v);
        }
        t += step * static_cast<double>(units);
    }
    return {};
}

} // namespace

// Counts semitones from A4 at 440 Hz in equal temperament. Eb3 is 4 - 1 = 3 semitones above C,
// giving number 4 * 12 + 3 = 51, which is 18 below 69, so about 155.6 Hz.
double noteFrequency(std::string_view note) {
    static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (note.size() < 2 || note[0] < 'A' || note[0] > 'G') return 0;
    int semitone = kSemitones[note[0] - 'A'];
    std::size_t i = 1;
    if (note[i] == '#')
        ++semitone, ++i;
    else if (note[i] == 'b')
        --semitone, ++i;
    long octave = 0;
    // A name that ends after its accidental, such as C#, has no octave and is unknown.
    if (i >= note.size() || !parseInt(note.substr(i), octave) || octave < 0 || octave > 9) return 0;
    const int midi = static_cast<int>(octave + 1) * 12 + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Rounds to the nearest frame: 0.36 s at 44100 Hz is 15876 frames.
std::size_t SoundRecipe::frameCount(long sampleRate) const {
    return static_cast<std::size_t>(std::lround(lengthSeconds * static_cast<double>(sampleRate)));
}

Result<SoundRecipe> SoundRecipe::parse(std::string_view text) {
    SoundRecipe recipe;
    std::size_t start = 0;
    int lineNumber = 0;
    bool haveSound = false;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline.
        if (end == std::string_view::npos) end = text.size();
        ++lineNumber;
        auto line = KeyValueLine::parse(text.substr(start, end - start));
        start = end + 1;
        if (!line) return lineError(lineNumber, line.error());
        const std::string& cmd = line->command();
        if (cmd.empty()) continue;
        if (cmd == "sound") {
            if (!parseDouble(line->get("length"), recipe.lengthSeconds) || recipe.lengthSeconds <= 0 ||
                recipe.lengthSeconds > 60)
                return lineError(lineNumber, "length must be seconds, up to 60");
            haveSound = true;
        } else if (cmd == "voice") {
            Voice v;
            if (auto s = readVoice(*line, v, {}); !s) return lineError(lineNumber, s.error());
            recipe.voices.push_back(v);
        } else if (cmd == "melody") {
            Voice instrument;
            if (auto s = readVoice(*line, instrument, {"step", "legato", "notes"}); !s)
                return lineError(lineNumber, s.error());
            // Notes join the same list as plain voices. A failure halfway leaves some behind, but
            // the recipe is then discarded.
            if (auto s = expandMelody(*line, instrument, recipe.voices); !s) return lineError(lineNumber, s.error());
        } else if (cmd == "echo") {
            // Feedback must stay below 1 so that each repeat is weaker than the one before: 0.3
            // gives 1, 0.3, 0.09 before the mix is applied.
            if (!parseDouble(line->get("delay"), recipe.echo.delay) ||
                !parseDouble(line->get("feedback", "0"), recipe.echo.feedback) ||
                !parseDouble(line->get("mix", "0.3"), recipe.echo.mix) || recipe.echo.delay <= 0 ||
                recipe.echo.feedback < 0 || recipe.echo.feedback >= 1)
                return lineError(lineNumber, "echo needs delay>0 and feedback in 0 .. <1");
        } else if (cmd == "master") {
            if (!parseDouble(line->get("peak", "0.9"), recipe.peak) ||
                !parseDouble(line->get("fadeout", "0.01"), recipe.fadeOut) || recipe.peak <= 0 || recipe.peak > 1)
                return lineError(lineNumber, "master needs peak in 0 .. 1");
        } else {
            return lineError(lineNumber, "unknown command \"" + cmd + "\"");
        }
    }
    // Tested after the loop, so the sound line may stand anywhere in the recipe.
    if (!haveSound) return Error{"recipe: no \"sound length=...\" line"};
    if (recipe.voices.empty()) return Error{"recipe: no voices"};
    return recipe;
}

// Puts the path in front of parse's own message, so an error names both the file and the line.
Result<SoundRecipe> SoundRecipe::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read the recipe " + path};
    std::ostringstream text;
    text << in.rdbuf();
    auto recipe = parse(text.str());
    if (!recipe) return Error{path + ": " + recipe.error()};
    return recipe;
}

} // namespace kestrel::kmvtool
