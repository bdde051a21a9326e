// The effect synthesizer: sound effects made from a parameter record (the
// "rFX " files of module packages) rather than stored as samples.
//
// One oscillator (square, sawtooth, sine, noise, triangle or pink noise)
// with a frequency slide, vibrato, a one-step pitch change and a repeat;
// an attack / sustain / decay envelope; a resonant low-pass and a
// high-pass filter; and a phaser.  Each output sample is the sum of eight
// oscillator steps.  The result is mono float, at most the synth's length.
// Noise comes from the WELL512 generator `_rng`, which the caller seeds,
// so the same parameters and seed always give the same samples.
#ifndef AUDIO_SFX_H
#define AUDIO_SFX_H

#include <cstdint>

struct Well512State;

// The parameter record, 96 bytes in an "rFX " file (little-endian there).
// Times and levels are fractions: each is nominally within 0 to 1, or -1
// to 1 for the slides and sweeps.
struct SfxParams {
    int32_t randSeed;
    int32_t waveType;           // SfxWave; others give silence
    float attackTime;
    float sustainTime;
    float sustainPunch;
    float decayTime;
    float startFrequency;
    float minFrequency;
    float slide;
    float deltaSlide;
    float vibratoDepth;
    float vibratoSpeed;
    float changeAmount;
    float changeSpeed;
    float squareDuty;
    float dutySweep;
    float repeatSpeed;
    float phaserOffset;
    float phaserSweep;
    float lpfCutoff;
    float lpfCutoffSweep;
    float lpfResonance;
    float hpfCutoff;
    float hpfCutoffSweep;
};

static_assert(sizeof(SfxParams) == 96, "the record of an rFX file");

enum SfxWave {
    SFX_SQUARE = 0,
    SFX_SAWTOOTH = 1,
    SFX_SINE = 2,
    SFX_NOISE = 3,
    SFX_TRIANGLE = 4,
    SFX_PINK_NOISE = 5
};

// The float fields of SfxParams in their order, each with a short name
// (for messages, and the keys of our preset tool).
struct SfxParamField {
    const char* name;
    float SfxParams::*field;
};
constexpr int SFX_FLOAT_PARAMS = 22;
extern const SfxParamField sfxParamFields[SFX_FLOAT_PARAMS];

// The synthesizer's output record; samples and record are one allocation.
struct SfxSynth {
    int32_t format;             // 0 8-bit, 1 16-bit, 2 float; only float is made
    int32_t rate;               // frames a second
    int32_t seconds;            // the longest sound
    void* samples;              // rate x seconds samples of the format
    float noise[32];            // one noise cycle
    float pink[5];              // the pink generator's running values
    uint32_t pinkCounter;
    float phaser[1024];
};

namespace tromel {
// The synthesizer's random state.
extern Well512State _rng;
}

// A synth with room for rate x seconds samples (2 bytes each for format 1,
// 4 for format 2, 1 otherwise), free()d by the caller; null without memory
// or for a size that is not positive.
SfxSynth* sfx_allocSynth(int format, int rate, int seconds);

// Writes the sound of params into the synth's float samples (format 2);
// returns how many were written.  Draws its noise from _rng.
uint32_t sfx_generateWave(SfxSynth* synth, const SfxParams* params);

// The next value of _rng modulo n (0 for n of 0).
uint32_t sfx_random(uint32_t n);

#endif
