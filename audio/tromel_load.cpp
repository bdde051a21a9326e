// Decoding whole sound files into buffers on the caller's thread.
//
// A sound is a file, or a chunk of one (a module package) given by its
// offset and size.  Its first bytes say what it is: RIFF WAVE with 16-bit
// samples, Ogg Vorbis, FLAC, or an "rFX " parameter file that the effect
// synthesizer (sfx.cpp) turns into a sound.  Every result is interleaved
// stereo float at 44100 frames a second: mono goes to both sides, of more
// channels the first two are kept, and WAVE and Ogg Vorbis sounds at 22050
// frames a second have each frame written twice.
//
// Outside data decides every length here, so each is checked before it
// is used: nothing is read past the sound's own bytes (the chunk, or the
// file's end), the memory asked for never exceeds kMaxFrames, and a sound
// that would give no frames gives no buffer.

#include "audio/sfx.h"
#include "audio/tromel_voice.h"
#include "audio/wav.h"
#include "platform/fs.h"
#include "script/lang/zephel.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace tromel;

namespace {

constexpr uint32_t kRate = 44100;

// The longest sound decoded whole: ten minutes, 211 MB of samples.  Whole
// sounds are effects (the game keeps their lengths in 16-bit milliseconds);
// the bound keeps a broken length field from asking for more memory than
// a machine has.
constexpr uint64_t kMaxFrames = uint64_t(kRate) * 600;

// A parameter that is no number, or lies beyond this (they are nominally
// within -1 and 1), cannot be meant and is refused.
constexpr float kMaxParam = 100.0f;

FILE* diag()
{
    return _errStream.load();
}

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A decoded sound on its way to the buffer record.
struct Decoded {
    float* samples = nullptr;   // malloc'd, capacity frames of stereo
    uint32_t capacity = 0;
    uint32_t frames = 0;

    ~Decoded() { std::free(samples); }

    // Room for frames frames; false (with a message) beyond the longest
    // whole sound, or without memory.
    bool reserve(uint64_t frames, const char* path)
    {
        if (frames > kMaxFrames) {
            std::fprintf(diag(), "Tromel sound \"%s\" is longer than %u s\n", path,
                         unsigned(kMaxFrames / kRate));
            return false;
        }
        samples = static_cast<float*>(std::malloc(size_t(frames) * 2 * sizeof(float)));
        if (!samples) {
            std::fprintf(diag(), "Tromel has no memory for \"%s\"\n", path);
            return false;
        }
        capacity = uint32_t(frames);
        return true;
    }

    // A frame, and its copy at half rate; nothing past the capacity.
    void put(float left, float right, int times)
    {
        for (int k = 0; k < times && frames < capacity; ++k) {
            samples[2 * size_t(frames)] = left;
            samples[2 * size_t(frames) + 1] = right;
            ++frames;
        }
    }
};

// The sound being read: its file, where it starts, and how many bytes it
// has (its chunk, cut at the file's end).
struct Source {
    FILE* file;
    const char* path;
    uint32_t offset;
    uint32_t size;              // as given: 0 is to the end of the file
    uint64_t limit;             // bytes of the sound
    WavHeader header;           // its first 20 bytes, and for WAVE the rest
};

//----------------------------------------------------------------------------
// WAVE

bool loadWave(Source& src, Decoded* out)
{
    const WavHeader& h = src.header;
    if (h.rate != 44100 && h.rate != 22050) {
        std::fprintf(diag(), "WAVE sample rate %d is unsupported\n", int(h.rate));
        return false;
    }
    if (h.bits != 16) {
        std::fprintf(diag(), "WAVE bits per sample is not 16\n");
        return false;
    }
    const int times = h.rate == 22050 ? 2 : 1;
    const uint32_t channels = h.channels;
    const uint64_t frames = channels ? h.dataSize / channels / 2 : 0;
    if (frames == 0)
        return false;
    // The data must lie within the sound's bytes.
    if (frames * channels * 2 > src.limit - h.dataAt) {
        std::fprintf(diag(), "Tromel cannot read WAVE \"%s\"\n", src.path);
        return false;
    }
    if (!out->reserve(frames * times, src.path))
        return false;
    // Blocks of whole frames; a frame of very many channels is one block.
    const size_t frameBytes = size_t(channels) * 2;
    std::vector<uint8_t> block(std::max<size_t>(frameBytes, 16384));
    const size_t perBlock = block.size() / frameBytes;
    for (uint64_t done = 0; done < frames;) {
        size_t n = size_t(std::min<uint64_t>(perBlock, frames - done));
        if (std::fread(block.data(), frameBytes, n, src.file) != n) {
            std::fprintf(diag(), "Tromel cannot read WAVE \"%s\"\n", src.path);
            return false;
        }
        for (size_t k = 0; k < n; ++k) {
            const uint8_t* p = block.data() + k * frameBytes;
            float left = int16_t(le16(p)) / 32767.0f;
            float right = channels > 1 ? int16_t(le16(p + 2)) / 32767.0f : left;
            out->put(left, right, times);
        }
        done += n;
    }
    return true;
}

//----------------------------------------------------------------------------
// Ogg Vorbis, through the stream reader's chunk callbacks and read step

// The file belongs to the reader once it has opened; *fileTaken says so.
bool loadOgg(Source& src, Decoded* out, bool* fileTaken)
{
    AudioStream s = AudioStream();
    s.file = src.file;
    s.chunkOffset = long(src.offset);
    s.chunkSize = long(src.size);
    if (ov_open_callbacks(&s, &s.reader, reinterpret_cast<const char*>(src.header.head),
                          sizeof src.header.head, chunkMethods) < 0) {
        std::fprintf(diag(), "Tromel cannot open Ogg \"%s\"\n", src.path);
        return false;
    }
    *fileTaken = true;
    s.readerOpen = true;
    if (!_oggChainConsistent(&s)) {
        std::fprintf(diag(), "Tromel cannot open Ogg \"%s\"\n", src.path);
        ov_clear(&s.reader);
        return false;
    }
    const vorbis_info* vi = ov_info(&s.reader, -1);
    const ogg_int64_t total = ov_pcm_total(&s.reader, -1);
    const uint64_t times = vi && vi->rate * 2 == long(kRate) ? 2 : 1;
    bool ok = false;
    if (total <= 0) {
        std::fprintf(diag(), "Tromel cannot read Ogg \"%s\"\n", src.path);
    } else if (out->reserve(std::min(uint64_t(total), kMaxFrames + 1) * times, src.path)) {
        AudioBuffer b = {out->samples, out->capacity, 0, kRate, 3, 2};
        if (_readOgg(&s, &b) != 4)
            std::fprintf(diag(), "Tromel cannot read Ogg \"%s\"\n", src.path);
        out->frames = b.frames;
        ok = b.frames > 0;
    }
    ov_clear(&s.reader);        // closes the file
    return ok;
}

//----------------------------------------------------------------------------
// FLAC, through libFLAC's stream decoder
//
// The decoder pulls the sound's bytes (the 20 already read first) and
// hands over whole blocks of right-aligned integer samples, which become
// 16-bit values (the top 16 bits of wider ones) / 32767.  As with a
// decoder built for two channels, a stream of more is a decoding error.

struct FlacLoad {
    Source* src;
    size_t initialUsed = 0;
    uint64_t left;              // bytes of the sound after the first 20
    Decoded* out;
    bool info = false;          // the stream information was read
    bool unknownLength = false;
    bool failed = false;        // a decoding error
    bool full = false;          // the buffer holds the whole stream
    bool refused = false;       // too long, or no memory (said so already)
};

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                       size_t* bytes, void* user)
{
    FlacLoad* l = static_cast<FlacLoad*>(user);
    const size_t initial = sizeof l->src->header.head;
    size_t n = 0;
    if (l->initialUsed < initial) {
        n = std::min(*bytes, initial - l->initialUsed);
        std::memcpy(buffer, l->src->header.head + l->initialUsed, n);
        l->initialUsed += n;
    } else {
        size_t want = size_t(std::min<uint64_t>(*bytes, l->left));
        n = want ? std::fread(buffer, 1, want, l->src->file) : 0;
        l->left -= n;
    }
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE
             : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

void flacMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* user)
{
    FlacLoad* l = static_cast<FlacLoad*>(user);
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO || l->info)
        return;
    l->info = true;
    const FLAC__uint64 total = m->data.stream_info.total_samples;
    if (total == 0)
        l->unknownLength = true;
    else if (!l->out->reserve(total, l->src->path))
        l->refused = true;
}

float flacSample(FLAC__int32 v, unsigned bits)
{
    int32_t s = bits >= 16 ? v >> (bits - 16) : v * (1 << (16 - bits));
    return float(s) / 32767.0f;
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const block[], void* user)
{
    FlacLoad* l = static_cast<FlacLoad*>(user);
    Decoded* out = l->out;
    const unsigned channels = frame->header.channels;
    if (channels > 2)
        l->failed = true;
    if (!out->samples || l->failed)
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    const unsigned bits = frame->header.bits_per_sample;
    for (unsigned i = 0; i < frame->header.blocksize && out->frames < out->capacity; ++i) {
        float left = flacSample(block[0][i], bits);
        out->put(left, channels > 1 ? flacSample(block[1][i], bits) : left, 1);
    }
    if (out->frames < out->capacity)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    l->full = true;
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void flacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* user)
{
    static_cast<FlacLoad*>(user)->failed = true;
}

bool loadFlac(Source& src, Decoded* out)
{
    FlacLoad l;
    l.src = &src;
    l.left = src.limit - sizeof src.header.head;
    l.out = out;
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    if (!d || FLAC__stream_decoder_init_stream(d, flacRead, nullptr, nullptr, nullptr, nullptr,
                                               flacWrite, flacMetadata, flacError, &l) !=
                  FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        if (d)
            FLAC__stream_decoder_delete(d);
        std::fprintf(diag(), "Tromel cannot decode FLAC \"%s\"\n", src.path);
        return false;
    }
    for (;;) {
        bool stepped = FLAC__stream_decoder_process_single(d);
        if (l.full || l.unknownLength || l.refused)
            break;
        FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(d);
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            break;
        if (!stepped || l.failed || state == FLAC__STREAM_DECODER_ABORTED) {
            l.failed = true;
            break;
        }
    }
    FLAC__stream_decoder_delete(d);
    // A stream that ends before saying how long it is cannot be decoded.
    if (!l.info)
        l.failed = true;
    if (l.unknownLength) {
        std::fprintf(diag(), "FLAC total samples is unknown!\n");
        return false;
    }
    if (l.failed)
        std::fprintf(diag(), "Tromel cannot decode FLAC \"%s\"\n", src.path);
    return out->frames > 0;
}

//----------------------------------------------------------------------------
// rFX: the effect synthesizer's parameter files

float leFloat(const uint8_t* p)
{
    uint32_t u = le32(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

bool loadRfx(Source& src, Decoded* out)
{
    if (le16(src.header.head + 4) != 200) {
        std::fprintf(diag(), "rFX file version not supported\n");
        return false;
    }
    uint8_t raw[96];
    if (src.limit < 8 + sizeof raw || !plat::seekStream(src.file, int64_t(src.offset) + 8) ||
        std::fread(raw, 1, sizeof raw, src.file) != sizeof raw) {
        std::fprintf(diag(), "Tromel cannot read rFX \"%s\"\n", src.path);
        return false;
    }
    SfxParams p;
    p.randSeed = int32_t(le32(raw));
    p.waveType = int32_t(le32(raw + 4));
    for (int i = 0; i < SFX_FLOAT_PARAMS; ++i) {
        float v = leFloat(raw + 8 + 4 * i);
        if (!(std::fabs(v) <= kMaxParam)) {
            std::fprintf(diag(), "Tromel rFX \"%s\": parameter %s is out of range\n", src.path,
                         sfxParamFields[i].name);
            return false;
        }
        p.*sfxParamFields[i].field = v;
    }
    SfxSynth* synth = sfx_allocSynth(2, int(kRate), 6);
    if (!synth) {
        std::fprintf(diag(), "Tromel has no memory for \"%s\"\n", src.path);
        return false;
    }
    tromel_randomSeed(&_rng, uint32_t(p.randSeed));
    uint32_t n = sfx_generateWave(synth, &p);
    bool ok = n > 0 && out->reserve(n, src.path);
    const float* mono = static_cast<const float*>(synth->samples);
    for (uint32_t i = 0; ok && i < n; ++i)
        out->put(mono[i], mono[i], 1);
    std::free(synth);
    return ok;
}

} // namespace

//----------------------------------------------------------------------------
// Loading

void tromel_randomSeed(Well512State* state, uint32_t seed)
{
    well512_init(state, seed);
}

uint32_t tromel_random(Well512State* state)
{
    return well512_genU32(state);
}

uint32_t cmd_bufferFile(AudioBuffer* buffer, const char* path, uint32_t offset, uint32_t size)
{
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(diag(), "Tromel loadBuffer cannot open \"%s\"\n", path);
        return 0;
    }
    Source src = {file, path, offset, size, 0, {}};
    const int64_t end = plat::streamLength(file);
    uint64_t available = end > int64_t(offset) ? uint64_t(end) - offset : 0;
    src.limit = size ? std::min<uint64_t>(size, available) : available;

    Decoded out;
    bool ok = false, fileTaken = false;
    int r = plat::seekStream(file, offset) ? wav_readHeader(file, &src.header, offset, src.limit)
                                           : int(WAV_SHORT);
    const uint8_t* head = src.header.head;
    if (r == WAV_OK)
        ok = loadWave(src, &out);
    else if (r == WAV_BROKEN)
        std::fprintf(diag(), "Tromel cannot read WAVE \"%s\"\n", path);
    else if (r == WAV_NOT_WAVE && std::memcmp(head, "OggS", 4) == 0)
        ok = loadOgg(src, &out, &fileTaken);
    else if (r == WAV_NOT_WAVE && std::memcmp(head, "fLaC", 4) == 0)
        ok = loadFlac(src, &out);
    else if (r == WAV_NOT_WAVE && std::memcmp(head, "rFX ", 4) == 0)
        ok = loadRfx(src, &out);
    if (!fileTaken)
        std::fclose(file);
    if (!ok)
        return 0;

    std::free(buffer->samples);
    buffer->samples = out.samples;
    buffer->capacity = out.capacity;
    buffer->frames = out.frames;
    buffer->rate = kRate;
    buffer->format = 3;
    buffer->channels = 2;
    out.samples = nullptr;
    return buffer->capacity;
}
