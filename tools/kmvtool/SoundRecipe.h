#pragma once
// A sound recipe (media/sounds/*.recipe): the length, the voices and melodies
// that make the sound, and the echo and level applied to the mix.
//
//   sound length=0.36
//   voice wave=fm freq=620 to=560 ratio=2.76 index=3 decay=0.2 gain=0.7
//   melody wave=square duty=0.25 step=0.12 notes="C5 E5 G5*2 - C6*4"
//   echo delay=0.15 feedback=0.3 mix=0.25
//   master peak=0.9 fadeout=0.03
#include "tools/kmvtool/Result.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrel::kmvtool {

enum class Wave { Sine, Square, Saw, Triangle, Noise, Fm };

// One sounding event: an oscillator with its envelope, glide and filters.
struct Voice {
    Wave wave = Wave::Sine;
    double start = 0;     // seconds from the sound's start
    double duration = -1; // seconds; -1: to the end of the sound
    double freq = 440;    // Hz at the start
    double freqTo = -1;   // Hz at the end of the glide; -1: no glide
    double glide = -1;    // glide time in seconds; -1: the whole duration
    double duty = 0.5;    // square waves
    double ratio = 2;     // fm: modulator frequency / carrier frequency
    double index = 0;     // fm: modulation index at the start
    double indexTo = -1;  // fm: index at the end; -1: follows the envelope
    double vibratoHz = 0;
    double vibratoSemitones = 0;
    double detuneCents = 0; // a second oscillator this far above, mixed in equally
    double attack = 0.002;
    double decay = 0; // time to fall 60 dB toward sustain; 0: no decay
    double sustain = 1;
    double release = 0.01; // linear fade at the end of the duration
    double gain = 0.5;
    double pan = 0;        // -1 left .. 1 right (stereo sounds)
    double lowpass = 0;    // Hz, 0: off; two poles
    double lowpassTo = -1; // Hz at the end; -1: fixed
    double highpass = 0;   // Hz, 0: off
    double drive = 0;      // soft saturation amount, 0: clean
    unsigned seed = 1;     // noise
};

struct Echo {
    double delay = 0; // seconds, 0: off
    double feedback = 0;
    double mix = 0;
};

struct SoundRecipe {
    double lengthSeconds = 0;
    std::vector<Voice> voices; // melodies are expanded into voices
    Echo echo;
    double peak = 0.9;     // the mix is scaled so its largest sample has this level
    double fadeOut = 0.01; // seconds

    // The number of sample frames the recipe makes at a rate.
    std::size_t frameCount(long sampleRate) const;

    static Result<SoundRecipe> parse(std::string_view text);
    static Result<SoundRecipe> load(const std::string& path);
};

// The frequency of a note name such as "A4", "C#5" or "Eb3"; 0 when unknown.
double noteFrequency(std::string_view note);

} // namespace kestrel::kmvtool
