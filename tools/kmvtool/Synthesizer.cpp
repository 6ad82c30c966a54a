/*
 * Renders a recipe to interleaved float samples. Each voice runs through oscillator, filters,
 * saturation and envelope, and is added to a left and a right buffer shared by all voices. The
 * finished mix is folded to mono if asked, then given its echo, scaled to the wanted peak and
 * faded at both ends. That order matters: the peak is measured with the echo included, and the
 * fades come last.
 */
#include "tools/kmvtool/Synthesizer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrel::kmvtool {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Band-limited step correction for the square and saw waves.
double polyBlep(double t, double dt) {
    // The sample just after a jump. At t = 0 the result is -1, which pulls a square wave's 1 down
    // to 0, halfway through its rise. The branch below treats the sample just before the jump in
    // the same way.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

struct Oscillator {
    double phase = 0;    // 0 .. 1
    double modPhase = 0; // fm modulator
    unsigned noise = 1;
    double triangle = 0;

    double next(const Voice& v, double freq, double index, double rate) {
        // Limits the step to half a cycle per sample, the highest frequency the rate can carry.
        const double dt = std::min(0.5, freq / rate);
        double out = 0;
        switch (v.wave) {
        case Wave::Sine:
            out = std::sin(kTwoPi * phase);
            break;
        case Wave::Square: {
            out = phase < v.duty ? 1.0 : -1.0;
            out += polyBlep(phase, dt);
            // Shifts the phase so the falling edge at duty lies at 0, where polyBlep expects its
            // jump.
            out -= polyBlep(std::fmod(phase + 1.0 - v.duty, 1.0), dt);
            break;
        }
        case Wave::Saw:
            out = 2.0 * phase - 1.0 - polyBlep(phase, dt);
            break;
        case Wave::Triangle:
            out = 1.0 - 4.0 * std::abs(phase - 0.5);
            break;
        case Wave::Noise: {
            // A xorshift generator, which would stay at zero forever if it started there;
            // renderVoice therefore sets the lowest bit of each seed. Pitch has no influence on
            // this wave.
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            out = static_cast<double>(noise) / 2147483647.5 - 1.0;
            break;
        }
        case Wave::Fm: {
            out = std::sin(kTwoPi * phase + index * std::sin(kTwoPi * modPhase));
            modPhase += dt * v.ratio;
            modPhase -= std::floor(modPhase);
            break;
        }
        }
        phase += dt;
        phase -= std::floor(phase);
        return out;
    }
};

// The attack returns early, so decay and release act only after it.
double envelope(const Voice& v, double t, double duration) {
    double level = 1.0;
    if (v.attack > 0 && t < v.attack) return t / v.attack;
    // exp(-6.9) is about 0.001, or -60 dB: with sustain 0 and decay 0.2, the level is a thousandth
    // 0.2 s after the attack.
    if (v.decay > 0)
        level = v.sustain + (1.0 - v.sustain) * std::exp(-6.9 * (t - v.attack) / v.decay);
    else
        level = v.sustain < 1 && v.attack <= t ? v.sustain : 1.0;
    // Falls to zero exactly at the end: halfway through the release the level is halved.
    if (v.release > 0 && t > duration - v.release) level *= std::max(0.0, (duration - t) / v.release);
    return level;
}

// Exponential sweep from a to b over the fraction 0 .. 1.
double sweep(double a, double b, double fraction) {
    // A ratio needs two positive ends; otherwise the value stays at a. Halfway from 440 to 880 the
    // sweep gives about 622, an equal musical distance from both.
    if (b <= 0 || a <= 0) return a;
    return a * std::pow(b / a, std::clamp(fraction, 0.0, 1.0));
}

void renderVoice(const Voice& v, double rate, double length, std::vector<double>& left, std::vector<double>& right) {
    const double duration = v.duration > 0 ? v.duration : length - v.start;
    if (duration <= 0) return;
    const auto first = static_cast<std::size_t>(std::lround(v.start * rate));
    const auto count = static_cast<std::size_t>(std::lround(duration * rate));
    // Maps -1 .. 1 to a quarter circle, so the summed power is the same at every position. The
    // centre gives both sides a gain of 1, and hard left gives 1.41 and 0.
    const double panAngle = (std::clamp(v.pan, -1.0, 1.0) + 1.0) * std::numbers::pi / 4.0;
    const double gainLeft = std::cos(panAngle) * std::numbers::sqrt2,
                 gainRight = std::sin(panAngle) * std::numbers::sqrt2;
    Oscillator main, detuned;
    main.noise = v.seed * 2654435761u | 1u;
    detuned.noise = (v.seed + 7919u) * 2654435761u | 1u;
    // Starts the second oscillator a quarter cycle away, so the two don't begin in step.
    detuned.phase = 0.25;
    const double glide = v.glide > 0 ? v.glide : duration;
    const double detuneFactor = std::pow(2.0, v.detuneCents / 1200.0);
    double low1 = 0, low2 = 0, highIn = 0, highOut = 0;
    // A voice that runs past the end of the sound is cut off there.
    for (std::size_t i = 0; i < count && first + i < left.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double freq = v.freqTo > 0 ? sweep(v.freq, v.freqTo, t / glide) : v.freq;
        if (v.vibratoHz > 0) freq *= std::pow(2.0, v.vibratoSemitones / 12.0 * std::sin(kTwoPi * v.vibratoHz * t));
        const double env = envelope(v, t, duration);
        const double index = v.indexTo >= 0 ? v.index + (v.indexTo - v.index) * (t / duration) : v.index * env;
        double s = main.next(v, freq, index, rate);
        if (v.detuneCents != 0) s = 0.5 * (s + detuned.next(v, freq * detuneFactor, index, rate));
        if (v.lowpass > 0) {
            // Keeps the cutoff below half the sample rate, even during a sweep.
            const double cutoff =
                std::min(rate * 0.45, v.lowpassTo > 0 ? sweep(v.lowpass, v.lowpassTo, t / duration) : v.lowpass);
            const double a = 1.0 - std::exp(-kTwoPi * cutoff / rate);
            low1 += a * (s - low1);
            low2 += a * (low1 - low2);
            s = low2;
        }
        if (v.highpass > 0) {
            // Passes on changes in the signal: with steady input the difference is zero and the
            // output shrinks by the factor a at each sample.
            const double a = 1.0 / (1.0 + kTwoPi * v.highpass / rate);
            highOut = a * (highOut + s - highIn);
            highIn = s;
            s = highOut;
        }
        // The division keeps an input of 1 at 1, whatever the drive.
        if (v.drive > 0) s = std::tanh(s * (1.0 + v.drive)) / std::tanh(1.0 + v.drive);
        // Applied after filters and drive, so saturation doesn't vary with the note's level and
        // the release also silences the filter's tail.
        s *= env * v.gain;
        left[first + i] += s * gainLeft;
        right[first + i] += s * gainRight;
    }
}

} // namespace

// channels must be 1 or 2, since anything but 1 is written as left and right pairs.
std::vector<float> synthesize(const SoundRecipe& recipe, long sampleRate, int channels) {
    const double rate = static_cast<double>(sampleRate);
    const std::size_t frames = recipe.frameCount(sampleRate);
    std::vector<double> left(frames, 0.0), right(frames, 0.0);
    for (const Voice& v : recipe.voices)
        renderVoice(v, rate, recipe.lengthSeconds, left, right);
    if (channels == 1)
        for (std::size_t i = 0; i < frames; ++i)
            left[i] = right[i] = 0.5 * (left[i] + right[i]);

    if (recipe.echo.delay > 0) {
        // A feedback delay; in stereo the repeats alternate between the sides.
        const auto d = static_cast<std::size_t>(std::lround(recipe.echo.delay * rate));
        std::vector<double> bufferLeft(frames, 0.0), bufferRight(frames, 0.0);
        // Each repeat is fed by the sound and the earlier repeats d frames back. A sound on the
        // left only is heard next on the right, then on the left again.
        for (std::size_t i = d; i < frames; ++i) {
            const double inLeft = left[i - d] + bufferLeft[i - d] * recipe.echo.feedback;
            const double inRight = right[i - d] + bufferRight[i - d] * recipe.echo.feedback;
            bufferLeft[i] = channels == 2 ? inRight : inLeft;
            bufferRight[i] = channels == 2 ? inLeft : inRight;
        }
        for (std::size_t i = 0; i < frames; ++i) {
            left[i] += bufferLeft[i] * recipe.echo.mix;
            right[i] += bufferRight[i] * recipe.echo.mix;
        }
    }

    double peak = 0;
    for (std::size_t i = 0; i < frames; ++i)
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    // A silent mix keeps scale at 0 instead of dividing by zero.
    const double scale = peak > 0 ? recipe.peak / peak : 0.0;
    const auto fadeIn = static_cast<std::size_t>(rate * 0.002);
    const auto fadeOut = static_cast<std::size_t>(std::lround(recipe.fadeOut * rate));
    std::vector<float> out(frames * static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < frames; ++i) {
        double g = scale;
        if (i < fadeIn) g *= static_cast<double>(i) / static_cast<double>(fadeIn);
        // The sum avoids an unsigned subtraction that would wrap if the fade were longer than the
        // sound. With 1000 frames and a fade of 100, frame 950 is halved.
        if (fadeOut > 0 && i + fadeOut > frames) g *= static_cast<double>(frames - i) / static_cast<double>(fadeOut);
        if (channels == 1) {
            out[i] = static_cast<float>(left[i] * g);
        } else {
            out[2 * i] = static_cast<float>(left[i] * g);
            out[2 * i + 1] = static_cast<float>(right[i] * g);
        }
    }
    return out;
}

} // namespace kestrel::kmvtool
