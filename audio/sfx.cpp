// The effect synthesizer.
//
// The frequency state (period, slide) is kept in double precision, the
// rest in single precision, and every float-to-integer step saturates, so
// that no parameter value can make a conversion overflow; a sample that
// comes out as no number at all (a filter that ran away) is written as
// silence.

#include "audio/sfx.h"
#include "audio/tromel_voice.h"
#include "script/lang/zephel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace tromel {
// One state serves every synth, so generating two sounds in turn makes the second's noise depend
// on how much the first drew.
Well512State _rng;
}
using tromel::_rng;

// The size is fixed by the constant, so a row left out would still compile and leave a null name
// and member pointer at the end.
const SfxParamField sfxParamFields[SFX_FLOAT_PARAMS] = {
    {"attack", &SfxParams::attackTime},         {"sustain", &SfxParams::sustainTime},
    {"punch", &SfxParams::sustainPunch},        {"decay", &SfxParams::decayTime},
    {"freq", &SfxParams::startFrequency},       {"minfreq", &SfxParams::minFrequency},
    {"slide", &SfxParams::slide},               {"dslide", &SfxParams::deltaSlide},
    {"vibdepth", &SfxParams::vibratoDepth},     {"vibspeed", &SfxParams::vibratoSpeed},
    {"change", &SfxParams::changeAmount},       {"changespeed", &SfxParams::changeSpeed},
    {"duty", &SfxParams::squareDuty},           {"dutysweep", &SfxParams::dutySweep},
    {"repeat", &SfxParams::repeatSpeed},        {"phaser", &SfxParams::phaserOffset},
    {"phasersweep", &SfxParams::phaserSweep},   {"lpf", &SfxParams::lpfCutoff},
    {"lpfsweep", &SfxParams::lpfCutoffSweep},   {"resonance", &SfxParams::lpfResonance},
    {"hpf", &SfxParams::hpfCutoff},             {"hpfsweep", &SfxParams::hpfCutoffSweep},
};

uint32_t sfx_random(uint32_t n)
{
    // The draw comes before the test of n, so a call with 0 still uses up one value.
    uint32_t r = tromel_random(&_rng);
    return n ? r % n : 0;
}

SfxSynth* sfx_allocSynth(int format, int rate, int seconds)
{
    // Multiplied in 64 bits and bounded so that even four-byte samples stay within INT32_MAX
    // bytes: at rate 44100, 12173 seconds pass and 12174 do not.
    if (rate <= 0 || seconds <= 0 || int64_t(rate) * seconds > INT32_MAX / 4)
        return nullptr;
    const size_t bytesPerSample = format == 1 ? 2 : format == 2 ? 4 : 1;
    const size_t samples = size_t(rate) * size_t(seconds);
    SfxSynth* s = static_cast<SfxSynth*>(std::calloc(1, sizeof(SfxSynth) + samples * bytesPerSample));
    if (!s)
        return nullptr;
    s->format = format;
    s->rate = rate;
    s->seconds = seconds;
    // The samples start right behind the record, so the one free() releases both.
    s->samples = s + 1;
    return s;
}

namespace {

// x truncated towards zero, within the 32-bit range; 0 for no number.
int32_t toInt(double x)
{
    if (x != x)
        return 0;
    // Both range tests must precede the cast, since converting an out-of-range double to int32_t
    // is undefined.
    if (x <= double(INT32_MIN))
        return INT32_MIN;
    if (x >= double(INT32_MAX))
        return INT32_MAX;
    return int32_t(x);
}

// rand modulo range + 1, as a fraction from 0 to 1.
float unitRandom(uint32_t steps)
{
    return float(sfx_random(steps + 1)) / float(steps);
}

float whiteValue()
{
    return float(sfx_random(20001)) / 10000.0f - 1.0f;
}

// The pink generator: five values, each drawn anew when its bit of a
// 5-bit counter changes, averaged to -1 .. 1.
float pinkValue(SfxSynth* s)
{
    uint32_t c = s->pinkCounter;
    uint32_t next = c + 1 > 31 ? 0 : c + 1;
    // The bits that differ are the values to redraw: from 3 to 4 the mask is 7, so pink[0] to
    // pink[2] change. pink[0] changes on every call, pink[4] only twice in 32.
    uint32_t changed = next == 0 ? c : c ^ next;
    float sum = 0;
    for (int k = 0; k < 5; ++k) {
        if (changed & (1u << k))
            s->pink[k] = unitRandom(10000);
        sum += s->pink[k];
    }
    s->pinkCounter = next;
    return sum / 5.0f * 2.0f - 1.0f;
}

void fillNoise(SfxSynth* s, int wave)
{
    for (float& v : s->noise)
        v = wave == SFX_NOISE ? whiteValue() : pinkValue(s);
}

float square(float x)
{
    return x * x;
}

// The pitch: recomputed at the start and at every repeat.
struct Frequency {
    double period, slide, deltaSlide, arpMod;
    float duty, dutySlide;
    int32_t arpTime, arpLimit;

    void reset(const SfxParams& p)
    {
        // Counted in oscillator steps, eight to an output sample. A startFrequency of 1 gives
        // about 99.9 steps; the 0.001 keeps 0 from dividing by zero and gives 100000.
        period = 100.0 / (double(p.startFrequency) * p.startFrequency + 0.001);
        // The slide is the larger of slide and delta slide.
        double s = std::max(p.slide, p.deltaSlide);
        // A factor on the period for each output sample: s of 0.5 gives 0.99875, which shortens
        // the period and so raises the pitch; a negative s lowers it.
        slide = 1.0 - s * s * s * 0.01;
        deltaSlide = -double(p.deltaSlide) * p.deltaSlide * p.deltaSlide * 0.000001;
        duty = 0.5f - 0.5f * p.squareDuty;
        dutySlide = -p.dutySweep * 0.00005f;
        double c = p.changeAmount;
        // Also a factor on the period: an amount of 1 gives 0.1, ten times the pitch, and -1 gives
        // 11, an eleventh of it.
        arpMod = c >= 0 ? 1.0 - c * c * 0.9 : 1.0 + c * c * 10.0;
        // 0 means no change. Speed 1 needs its own case because the formula would give 32 samples
        // there; speed 0.5 gives 5032.
        arpLimit = p.changeSpeed == 1.0f ? 0 : toInt(double(square(1.0f - p.changeSpeed)) * 20000 + 32);
        arpTime = 0;
    }
};

float waveValue(int wave, int32_t phase, int32_t period, float duty, const float* noise)
{
    const float fp = float(phase) / float(period);
    switch (wave) {
    case SFX_SQUARE:
        return fp < duty ? 0.5f : -0.5f;
    case SFX_SAWTOOTH:
        // Rises from -1 to 1 up to duty, then falls back. A duty of 0 never reaches the first
        // division, and the caller's cap of 0.5 keeps the second divisor above zero.
        return fp < duty ? 2.0f * fp / duty - 1.0f : 1.0f - 2.0f * (fp - duty) / (1.0f - duty);
    case SFX_SINE:
        return std::sin(2.0f * float(M_PI) * fp);
    case SFX_NOISE:
    case SFX_PINK_NOISE:
        // phase is below period, so the index stays below 32; the 64-bit product keeps a long
        // period from overflowing.
        return noise[int64_t(phase) * 32 / period];
    case SFX_TRIANGLE:
        return fp < 0.5f ? 4.0f * fp - 1.0f : 1.0f - 4.0f * (fp - 0.5f);
    default:
        return 0.0f;
    }
}

} // namespace

// Each pass of the main loop makes one sample: repeat and pitch timers, slide, vibrato and
// envelope are updated once, then eight oscillator steps run through the low-pass, high-pass and
// phaser. It ends at the synth's length, after the last envelope stage or at the lowest pitch.
uint32_t sfx_generateWave(SfxSynth* synth, const SfxParams* params)
{
    const SfxParams& p = *params;
    const int wave = p.waveType;
    float* out = static_cast<float*>(synth->samples);

    Frequency f;
    f.reset(p);
    // Taking the smaller of the two keeps a start below the minimum from counting as already past
    // the limit.
    const double m = std::min(p.startFrequency, p.minFrequency);
    const double maxPeriod = 100.0 / (m * m + 0.001);

    // Stage lengths in output samples, growing with the square: 0.5 gives 25000. Their sum may
    // exceed the synth's length, which then cuts the sound.
    int32_t envLength[3] = {toInt(double(square(p.attackTime)) * 100000),
                            toInt(double(square(p.sustainTime)) * 100000),
                            toInt(double(square(p.decayTime)) * 100000)};
    int envStage = 0;
    int32_t envTime = 0;

    // Squaring loses the sign, so it is put back for the offset and the sweep alike.
    float phaserPhase = square(p.phaserOffset) * 1020.0f;
    if (p.phaserOffset < 0)
        phaserPhase = -phaserPhase;
    float phaserDelta = square(p.phaserSweep);
    if (p.phaserSweep < 0)
        phaserDelta = -phaserDelta;
    std::fill(std::begin(synth->phaser), std::end(synth->phaser), 0.0f);
    uint32_t phaserAt = 0;

    float lpw = p.lpfCutoff * p.lpfCutoff * p.lpfCutoff * 0.1f;
    const float lpwDelta = 1.0f + p.lpfCutoffSweep * 0.0001f;
    // Fixed from the starting cutoff; the sweep does not alter it. More resonance means less
    // damping: at full cutoff, 0 gives 0.55 and 1 about 0.026.
    const float lpDamp = std::min(5.0f / (1.0f + square(p.lpfResonance) * 20.0f) * (0.01f + lpw), 0.8f);
    float lp = 0, lpDelta = 0;
    float hp = square(p.hpfCutoff) * 0.1f;
    const float hpDelta = 1.0f + p.hpfCutoffSweep * 0.0003f;
    float hpOut = 0;

    float vibPhase = 0;
    const float vibSpeed = square(p.vibratoSpeed) * 0.01f;
    const float vibAmp = p.vibratoDepth * 0.5f;

    const int32_t repLimit = p.repeatSpeed == 0 ? 0
        : toInt(double(square(1.0f - p.repeatSpeed)) * 20000 + 32);
    int32_t repTime = 0;

    if (wave == SFX_NOISE) {
        fillNoise(synth, wave);
    } else if (wave == SFX_PINK_NOISE) {
        for (float& v : synth->pink)
            v = unitRandom(10000);
        synth->pinkCounter = 0;
        fillNoise(synth, wave);
    }

    const uint32_t limit = uint32_t(synth->rate) * uint32_t(synth->seconds);
    int32_t phase = 0;
    uint32_t i = 0;
    while (i < limit) {
        // Repeat, or the one pitch change.
        ++repTime;
        if (repLimit != 0 && repTime >= repLimit) {
            repTime = 0;
            // Only the pitch and duty start over; envelope, filters and phaser run on. The reset
            // also restores arpLimit, so the pitch change happens again in each repeat.
            f.reset(p);
            // The current sample counts, just as the other branch would have raised 0 to 1.
            f.arpTime = 1;
        } else {
            ++f.arpTime;
            if (f.arpLimit != 0 && f.arpTime >= f.arpLimit) {
                // Zero switches the test off, so the change is made once until a repeat.
                f.arpLimit = 0;
                f.period *= f.arpMod;
            }
        }

        // Slide; at the lowest frequency a sound with one ends.
        f.slide += f.deltaSlide;
        f.period *= f.slide;
        bool last = false;
        if (f.period > maxPeriod) {
            f.period = maxPeriod;
            // The current sample is still written before the loop ends. With m at 0 the sound
            // holds its longest period instead.
            last = m > 0;
        }
        double rperiod = f.period;
        if (vibAmp > 0) {
            vibPhase += vibSpeed;
            // Kept apart from f.period, so the vibrato swings around the slide and does not build
            // up in it.
            rperiod = f.period * (1.0 + std::sin(vibPhase) * vibAmp);
        }
        // At least one output sample long, which also keeps the divisions by period away from
        // zero.
        const int32_t period = std::max(toInt(rperiod), int32_t(8));
        f.duty = std::clamp(f.duty + f.dutySlide, 0.0f, 0.5f);

        // Envelope: into the next stage that has a length, or the end.
        if (++envTime > envLength[envStage]) {
            int next = envStage + 1;
            while (next < 3 && envLength[next] == 0)
                ++next;
            if (next == 3)
                break;
            envStage = next;
            envTime = 0;
        }
        const float t = float(envTime) / float(envLength[envStage]);
        const float envVolume = envStage == 0 ? t
            : envStage == 1 ? 1.0f + (1.0f - t) * 2.0f * p.sustainPunch
            : 1.0f - t;

        phaserPhase += phaserDelta;
        const uint32_t phaserOffset = uint32_t(std::min(std::fabs(std::trunc(double(phaserPhase))), 1023.0));
        if (hpDelta != 0)
            hp = std::clamp(hp * hpDelta, 0.00001f, 0.1f);

        float s = 0;
        for (int k = 0; k < 8; ++k) {
            if (++phase >= period) {
                // The period may have shrunk below the phase, so the remainder is taken: phase 150
                // in a period of 100 continues at 50.
                phase %= period;
                if (wave == SFX_NOISE || wave == SFX_PINK_NOISE)
                    fillNoise(synth, wave);
            }
            const float value = waveValue(wave, phase, period, f.duty, synth->noise);

            lpw = std::clamp(lpw * lpwDelta, 0.0f, 0.1f);
            const float previous = lp;
            // A cutoff of exactly 1 bypasses the low-pass, whatever its sweep and resonance.
            if (p.lpfCutoff != 1.0f) {
                lpDelta += (value - lp) * lpw;
                lpDelta -= lpDelta * lpDamp;
                lp += lpDelta;
            } else {
                lpDelta = 0;
                lp = value;
            }
            // The high-pass adds up the changes of its input and leaks a share hp each step, so a
            // constant level dies away.
            hpOut += lp - previous;
            hpOut -= hpOut * hp;

            synth->phaser[phaserAt] = hpOut;
            // Unsigned wrap and the mask make a ring: at 5 with offset 10 it reads slot 1019.
            // Offset 0 reads the value just stored, so the store must come first.
            const float phased = hpOut + synth->phaser[(phaserAt - phaserOffset) & 1023];
            phaserAt = (phaserAt + 1) & 1023;
            s += phased * envVolume;
        }
        float sample = s * 0.125f * 0.2f;
        // Not-a-number fails both comparisons and passes through unchanged, for the
        // self-comparison below to catch.
        sample = sample > 1.0f ? 1.0f : sample < -1.0f ? -1.0f : sample;
        out[i++] = sample == sample ? sample : 0.0f;
        if (last)
            break;
    }
    return i;
}
