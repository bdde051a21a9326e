// Sound files for the loader tests, made here: RIFF WAVE written byte by
// byte as the format lays it out, FLAC through libFLAC's encoder, and
// effect-synthesizer parameter files.
#ifndef TESTS_AUDIO_SOUND_FILES_H
#define TESTS_AUDIO_SOUND_FILES_H

#include "audio/sfx.h"
#include "tests/data/bytes.h"

#include <FLAC/stream_encoder.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

inline void putLE(Bytes& b, uint64_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
}

inline void putTag(Bytes& b, const char* tag)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(tag[k]));
}

// A sample of frame i, channel c, in -1 .. 1.
using SampleFn = std::function<double(uint32_t frame, int channel)>;

// A tone whose channels differ, so that a swapped or repeated channel shows.
inline double testTone(uint32_t i, int c)
{
    return 0.5 * std::sin(double(i) * (0.05 + 0.02 * c));
}

// Integer sample values of a given width.
inline int32_t quantize(double v, int bits)
{
    const double top = double((int64_t(1) << (bits - 1)) - 1);
    return int32_t(std::lround(v * top));
}

struct WaveSpec {
    uint16_t tag = 1;           // PCM; 0xFFFE writes the extensible form
    uint16_t channels = 2;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    uint32_t frames = 1000;
    SampleFn sample = testTone;
    // Chunks before "fmt " and between "fmt " and "data" (id, bytes); an
    // odd-sized one gets its pad byte.
    std::vector<std::pair<std::string, Bytes>> before, between;
    int64_t dataSizeDelta = 0;  // added to the data size the file states
};

inline void putChunk(Bytes& b, const std::string& id, const Bytes& body)
{
    putTag(b, id.c_str());
    putLE(b, body.size(), 4);
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
}

inline Bytes makeWave(const WaveSpec& w)
{
    Bytes fmt;
    putLE(fmt, w.tag, 2);
    putLE(fmt, w.channels, 2);
    putLE(fmt, w.rate, 4);
    putLE(fmt, uint64_t(w.rate) * w.channels * (w.bits / 8), 4);
    putLE(fmt, w.channels * (w.bits / 8), 2);
    putLE(fmt, w.bits, 2);
    if (w.tag == 0xFFFE) {
        putLE(fmt, 22, 2);
        putLE(fmt, w.bits, 2);
        putLE(fmt, 3, 4);                       // front left and right
        static const uint8_t pcmGuid[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), pcmGuid, pcmGuid + 16);
    }
    Bytes data;
    for (uint32_t i = 0; i < w.frames; ++i)
        for (int c = 0; c < w.channels; ++c)
            putLE(data, uint32_t(quantize(w.sample(i, c), w.bits)), w.bits / 8);

    Bytes body;
    putTag(body, "WAVE");
    for (const auto& c : w.before)
        putChunk(body, c.first, c.second);
    putChunk(body, "fmt ", fmt);
    for (const auto& c : w.between)
        putChunk(body, c.first, c.second);
    putTag(body, "data");
    putLE(body, uint64_t(int64_t(data.size()) + w.dataSizeDelta), 4);
    body.insert(body.end(), data.begin(), data.end());

    Bytes file;
    putTag(file, "RIFF");
    putLE(file, body.size(), 4);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

struct FlacSpec {
    unsigned channels = 2;
    unsigned rate = 44100;
    unsigned bits = 16;
    uint32_t frames = 10000;
    SampleFn sample = testTone;
    bool lengthKnown = true;    // false: the stream information says 0 samples
};

inline Bytes makeFlac(const FlacSpec& f)
{
    struct Out {
        Bytes bytes;
        size_t pos = 0;
    } out;
    auto write = [](const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes, uint32_t,
                    uint32_t, void* user) {
        Out* o = static_cast<Out*>(user);
        if (o->pos + bytes > o->bytes.size())
            o->bytes.resize(o->pos + bytes);
        std::memcpy(o->bytes.data() + o->pos, buffer, bytes);
        o->pos += bytes;
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    };
    auto seek = [](const FLAC__StreamEncoder*, FLAC__uint64 at, void* user) {
        static_cast<Out*>(user)->pos = size_t(at);
        return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    };
    auto tell = [](const FLAC__StreamEncoder*, FLAC__uint64* at, void* user) {
        *at = static_cast<Out*>(user)->pos;
        return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
    };
    FLAC__StreamEncoder* e = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels(e, f.channels);
    FLAC__stream_encoder_set_bits_per_sample(e, f.bits);
    FLAC__stream_encoder_set_sample_rate(e, f.rate);
    FLAC__stream_encoder_set_blocksize(e, 1152);
    // Without a seek the encoder cannot go back to write the length.
    FLAC__stream_encoder_init_stream(e, write, f.lengthKnown ? +seek : nullptr,
                                     f.lengthKnown ? +tell : nullptr, nullptr, &out);
    std::vector<FLAC__int32> samples;
    for (uint32_t i = 0; i < f.frames; ++i)
        for (unsigned c = 0; c < f.channels; ++c)
            samples.push_back(quantize(f.sample(i, int(c)), int(f.bits)));
    FLAC__stream_encoder_process_interleaved(e, samples.data(), f.frames);
    FLAC__stream_encoder_finish(e);
    FLAC__stream_encoder_delete(e);
    return out.bytes;
}

// Parameters of a plain effect: a square wave, sustained 0.3 (9000
// samples), no filter, sweep or repeat.
inline SfxParams plainEffect()
{
    SfxParams p;
    std::memset(&p, 0, sizeof p);
    p.randSeed = 1;
    p.waveType = SFX_SQUARE;
    p.sustainTime = 0.3f;
    p.startFrequency = 0.3f;
    p.lpfCutoff = 1.0f;
    return p;
}

inline Bytes makeRfx(const SfxParams& p, uint16_t version = 200)
{
    Bytes b;
    putTag(b, "rFX ");
    putLE(b, version, 2);
    putLE(b, 0, 2);
    putLE(b, uint32_t(p.randSeed), 4);
    putLE(b, uint32_t(p.waveType), 4);
    for (const SfxParamField& f : sfxParamFields) {
        uint32_t u;
        std::memcpy(&u, &(p.*f.field), 4);
        putLE(b, u, 4);
    }
    return b;
}

#endif
