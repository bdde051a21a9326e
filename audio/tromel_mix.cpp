// The audio thread's side of the engine: it owns every buffer, source,
// stream and program executor, carries out the commands, and about 48
// times a second runs one mix cycle: programs, fades, stream decoding and
// kCycleFrames stereo frames of everything playing, written to the output.
//
//   Records and signals
//   Commands
//   Programs
//   Sources: playing, fades
//   Streams: chunk callbacks, the Ogg read step, feeding
//   Mixing and the mix cycle
//   The thread loop and the output
//
// Records stop in one of two ways: "stop" (no current buffer, idle) and
// "end", which also sends the ended signal when the play mode asks for it.

#include "audio/tromel_voice.h"
#include "platform/audio_out.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tromel {

//============================================================================
// Records and signals

static constexpr uint32_t kRate = plat::AudioOut::kRate;

// The source or stream an id names; null when it names none.
static AudioSource* record(uint32_t id)
{
    if (id < uint32_t(_sourceLimit))
        return &_asource[id];
    if (id < uint32_t(_sourceLimit + _streamLimit))
        return &_stream[id - _sourceLimit];
    return nullptr;
}

static AudioStream* streamRecord(uint32_t id)
{
    return id >= uint32_t(_sourceLimit) ? static_cast<AudioStream*>(record(id)) : nullptr;
}

static AudioSource* sourceRecord(uint32_t id)
{
    return id < uint32_t(_sourceLimit) ? &_asource[id] : nullptr;
}

static bool isStream(const AudioSource* s)
{
    return s->id >= uint32_t(_sourceLimit);
}

// Signals go back without waiting: the game never reads them, and a full
// port must not stop the audio thread.  A signal that finds the port full
// is dropped.
static void sendSignal(uint32_t id, uint16_t kind)
{
    TromelSignal s = {uint16_t(id), kind};
    if (_voice.signals)
        tmsg_tryPush(_voice.signals, &s);
}

static void stopRecord(AudioSource* s)
{
    s->current = kNoCurrent;
    s->state = SOURCE_IDLE;
}

static void endRecord(AudioSource* s)
{
    stopRecord(s);
    if (s->mode & TROMEL_SIGNAL)
        sendSignal(s->id, TROMEL_SIGNAL_ENDED);
}

// Seconds as whole frames, within 0 .. kNever.
static uint32_t framesOf(double seconds)
{
    double f = seconds * kRate;
    if (!(f > 0))
        return 0;
    return f >= double(kNever) ? kNever : uint32_t(f);
}

// The gain change a cycle that makes a fade from silence to the volume
// last the fade period.
static float fadeStep(const AudioSource* s)
{
    return s->volume / float(kUpdateRate) / s->fadePeriod;
}

static void appendBuffer(AudioSource* s, AudioBuffer* b)
{
    if (s->queued >= 4) {
        std::fprintf(_errStream.load(), "Tromel source queue full (%x)\n", unsigned(s->id));
        return;
    }
    if (s->current == kNoCurrent)
        s->current = s->tail;
    s->queue[s->tail] = b;
    s->tail = (s->tail + 1) & 3;
    ++s->queued;
}

// Stops every source whose current buffer lost its samples.
static void stopSourcesOfFreedBuffers()
{
    for (int i = 0; i < _sourceLimit; ++i) {
        AudioSource* s = &_asource[i];
        if (s->current != kNoCurrent && !s->queue[s->current]->samples)
            stopRecord(s);
    }
}

static void clearReader(AudioStream* s)
{
    if (s->readerOpen) {
        ov_clear(&s->reader);               // closes the file through chunk_fclose
        s->readerOpen = false;
    } else if (s->file) {
        std::fclose(s->file);
    }
    s->file = nullptr;
}

//============================================================================
// Sources: playing, fades

static void startGain(AudioSource* s)
{
    if (s->mode & TROMEL_FADE_IN) {
        s->gain = 0;
        s->fadeDelta = fadeStep(s);
    } else {
        s->gain = s->volume;
        s->fadeDelta = 0;
    }
}

// The end fade-out begins one fade period before the end of a sound that
// lasts longer than two of them.
static void setFadeOutAt(AudioSource* s, uint64_t total)
{
    s->fadeOutAt = kNever;
    if (!(s->mode & TROMEL_FADE_OUT))
        return;
    uint64_t f = framesOf(s->fadePeriod);
    if (total > 2 * f)
        s->fadeOutAt = uint32_t(std::min<uint64_t>(total - f, kNever));
}

static void cmd_playSource(uint32_t sourceId, uint32_t packed, uint16_t mode)
{
    AudioSource* s = sourceRecord(sourceId);
    uint32_t first = packed & 0x3ff;
    if (!s || first >= uint32_t(_bufferLimit))
        return;
    s->queue[0] = &_abuffer[first];
    s->queued = 1;
    s->tail = 1;
    s->head = 0;
    s->current = 0;
    uint64_t total = _abuffer[first].frames;
    const uint32_t more[3] = {(packed >> 10) & 0x3ff, (packed >> 20) & 0x3ff, packed >> 30};
    for (uint32_t field : more) {
        if (field == 0 || field - 1 >= uint32_t(_bufferLimit))
            break;
        appendBuffer(s, &_abuffer[field - 1]);
        total += _abuffer[field - 1].frames;
    }
    s->mode = mode;
    s->position = 0;
    s->framesPlayed = 0;
    startGain(s);
    setFadeOutAt(s, total);
    s->state = mode & (TROMEL_ONCE | TROMEL_LOOP) ? SOURCE_PLAYING : SOURCE_STOPPED;
}

// Once a cycle.  A rising fade stops at the volume; a falling one at
// silence, where a stream also stops and closes its file, while a source
// plays on silently until it ends.
static void advanceFade(AudioSource* s)
{
    if (s->fadeDelta > 0) {
        s->gain += s->fadeDelta;
        if (s->gain >= s->volume) {
            s->gain = s->volume;
            s->fadeDelta = 0;
        }
    } else if (s->fadeDelta < 0) {
        s->gain += s->fadeDelta;
        if (s->gain > kInaudible)
            return;
        s->gain = 0;
        s->fadeDelta = 0;
        if (s->mode & TROMEL_SIGNAL)
            sendSignal(s->id, TROMEL_SIGNAL_ENDED);
        if (isStream(s)) {
            AudioStream* st = static_cast<AudioStream*>(s);
            st->state = SOURCE_STOPPED;
            st->feeding = 0;
            clearReader(st);
        }
    }
}

//============================================================================
// Streams: chunk callbacks

// The Ogg reader sees the chunk as a whole file: seeks and positions are
// relative to its start, a seek from the end and reading stop at its end
// (a chunk size of 0 runs to the end of the file).

static size_t chunk_fread(void* ptr, size_t size, size_t count, void* source)
{
    AudioStream* s = static_cast<AudioStream*>(source);
    if (!s->file || size == 0)
        return 0;
    if (s->chunkSize) {
        long pos = std::ftell(s->file);
        long end = s->chunkOffset + s->chunkSize;
        if (pos < 0 || pos >= end)
            return 0;
        count = std::min(count, size_t(end - pos) / size);
    }
    return std::fread(ptr, size, count, s->file);
}

static int chunk_fseek(void* source, ogg_int64_t offset, int whence)
{
    AudioStream* s = static_cast<AudioStream*>(source);
    if (!s->file)
        return -1;
    if (whence == SEEK_SET) {
        offset += s->chunkOffset;
    } else if (whence == SEEK_END && s->chunkSize) {
        offset += s->chunkOffset + s->chunkSize;
        whence = SEEK_SET;
    }
    if (offset > LONG_MAX || offset < LONG_MIN)
        return -1;
    return std::fseek(s->file, long(offset), whence);
}

static int chunk_fclose(void* source)
{
    AudioStream* s = static_cast<AudioStream*>(source);
    if (s->file)
        std::fclose(s->file);
    s->file = nullptr;
    return 0;
}

static long chunk_ftell(void* source)
{
    AudioStream* s = static_cast<AudioStream*>(source);
    if (!s->file)
        return -1;
    long pos = std::ftell(s->file);
    return pos < s->chunkOffset ? -1 : pos - s->chunkOffset;
}

const ov_callbacks chunkMethods = {chunk_fread, chunk_fseek, chunk_fclose, chunk_ftell};

//============================================================================
// Streams: the Ogg read step

// The reader's per-channel arrays into interleaved stereo; the HR forms
// take a stream at half the output rate and write each frame twice.

static void convertMono(float* out, float** pcm, long n)
{
    for (long i = 0; i < n; ++i)
        out[2 * i] = out[2 * i + 1] = pcm[0][i];
}

static void convertStereo(float* out, float** pcm, long n)
{
    for (long i = 0; i < n; ++i) {
        out[2 * i] = pcm[0][i];
        out[2 * i + 1] = pcm[1][i];
    }
}

static void convertMonoHR(float* out, float** pcm, long n)
{
    for (long i = 0; i < n; ++i)
        out[4 * i] = out[4 * i + 1] = out[4 * i + 2] = out[4 * i + 3] = pcm[0][i];
}

static void convertStereoHR(float* out, float** pcm, long n)
{
    for (long i = 0; i < n; ++i) {
        out[4 * i] = out[4 * i + 2] = pcm[0][i];
        out[4 * i + 1] = out[4 * i + 3] = pcm[1][i];
    }
}

static bool halfRate(const vorbis_info* vi, const AudioBuffer* b)
{
    return vi && vi->rate * 2 == long(b->rate);
}

int _readOgg(AudioStream* s, AudioBuffer* b)
{
    if (b->capacity == 0) {
        b->frames = 0;
        return 2;
    }
    int result = 0;
    uint32_t written = 0;
    if (!s->readerOpen) {
        std::fprintf(_errStream.load(), "ov_read error %ld\n", long(OV_EINVAL));
        result = 1;
    }
    while (!result && written < b->capacity) {
        uint32_t missing = b->capacity - written;
        uint32_t want = halfRate(ov_info(&s->reader, -1), b) ? missing / 2 : missing;
        if (want == 0)
            break;              // one frame short of full at half rate
        float** pcm = nullptr;
        int link = 0;
        long got = ov_read_float(&s->reader, &pcm, int(std::min<uint32_t>(want, INT_MAX)), &link);
        if (got < 0) {
            std::fprintf(_errStream.load(), "ov_read error %ld\n", got);
            result |= 1;
            break;
        }
        if (got == 0) {
            result |= 2;
            break;
        }
        // The channels and rate of the link these samples came from: a
        // chained file may change them at a link boundary.
        const vorbis_info* vi = ov_info(&s->reader, link);
        bool half = halfRate(vi, b);
        got = std::min<long>(got, half ? missing / 2 : missing);
        float* out = b->samples + size_t(written) * 2;
        if (!vi || vi->channels < 2)
            (half ? convertMonoHR : convertMono)(out, pcm, got);
        else
            (half ? convertStereoHR : convertStereo)(out, pcm, got);
        written += uint32_t(half ? 2 * got : got);
    }
    b->frames = written;
    s->framesDecoded += written;
    return written ? result | 4 : result;
}

bool _oggChainConsistent(AudioStream* s)
{
    const OggVorbis_File& vf = s->reader;
    if (!vf.seekable || !vf.offsets)
        return true;
    const long saved = std::ftell(s->file);
    if (saved < 0 || chunk_fseek(s, 0, SEEK_SET) != 0)
        return false;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_int64_t at = 0;                 // where the next page begins, in the chunk
    int link = 0;
    bool begun = false;                 // a page of the link that begins no stream was seen
    bool consistent = true;
    for (;;) {
        ogg_page page;
        long r = ogg_sync_pageseek(&sync, &page);
        if (r < 0) {
            at -= r;                    // bytes skipped that make no page
            continue;
        }
        if (r == 0) {
            char* room = ogg_sync_buffer(&sync, 4096);
            size_t n = room ? chunk_fread(room, 1, 4096, s) : 0;
            if (n == 0)
                break;
            ogg_sync_wrote(&sync, long(n));
            continue;
        }
        while (link + 1 < vf.links && at >= vf.offsets[link + 1]) {
            ++link;
            begun = false;
        }
        if (!ogg_page_bos(&page)) {
            begun = true;
        } else if (begun) {
            consistent = false;
            break;
        }
        at += r;
    }
    ogg_sync_clear(&sync);
    return std::fseek(s->file, saved, SEEK_SET) == 0 && consistent;
}

//============================================================================
// Streams: feeding

static void seekPart(AudioStream* s)
{
    ov_time_seek(&s->reader, s->startTime);
    s->framesDecoded = 0;
}

// Refills the played buffers at the head of the ring while there are
// any, in play order.  The end of a looping stream or part seeks back to
// its start; one that gives no frames after that seek has nothing to loop
// and stops feeding, so a stream without frames cannot hold the thread.
static void stream_fillBuffers(AudioStream* s)
{
    const bool loop = s->mode & TROMEL_LOOP;
    bool afterLoopSeek = false;
    while (s->queued > 0 && s->head != s->current) {
        AudioBuffer* b = tromel_processedBuffer(s);
        for (;;) {
            int r = _readOgg(s, b);
            bool got = r & 4;
            if (afterLoopSeek && !got && !(r & 1)) {
                std::fprintf(_errStream.load(), "Tromel stream %u has no frames to loop\n",
                             unsigned(s->id));
                s->feeding = 0;
                return;
            }
            afterLoopSeek = afterLoopSeek && !got;
            bool partEnded = false;
            if (got && s->partFrames && s->framesDecoded >= s->partFrames) {
                uint32_t excess = s->framesDecoded - s->partFrames;
                if (b->frames <= excess) {
                    b->frames = 0;
                    if (r & 1) {
                        clearReader(s);
                        return;
                    }
                    if (!loop) {
                        s->feeding = 0;
                        return;
                    }
                    seekPart(s);
                    afterLoopSeek = true;
                    continue;
                }
                b->frames -= excess;
                partEnded = true;
            }
            if (got)
                appendBuffer(s, b);
            if (r & 1) {
                clearReader(s);
                return;
            }
            if (!(r & 2) && !partEnded)
                break;
            // The stream or the part has ended.
            if (!loop) {
                if (s->partFrames)
                    s->feeding = 0;         // the file stays open for other parts
                else
                    clearReader(s);
                return;
            }
            if (s->partFrames)
                seekPart(s);
            else
                ov_raw_seek(&s->reader, 0);
            afterLoopSeek = true;
            if (got)
                break;
        }
    }
}

static bool allocStreamBuffers(AudioStream* s)
{
    for (AudioBuffer& b : s->buffers) {
        b.samples = static_cast<float*>(std::malloc(size_t(kStreamBufferFrames) * 8));
        if (!b.samples) {
            for (AudioBuffer& c : s->buffers) {
                std::free(c.samples);
                c.samples = nullptr;
            }
            return false;
        }
        b.capacity = kStreamBufferFrames;
        b.rate = kRate;
        b.format = 3;
        b.channels = 2;
    }
    return true;
}

// Starts a stream from its reader's position: all four buffers count as
// played and empty, and are decoded at once.
static void stream_start(AudioStream* s)
{
    if (!s->buffers[0].samples && !allocStreamBuffers(s)) {
        std::fprintf(_errStream.load(), "Tromel stream %u has no memory\n", unsigned(s->id));
        return;
    }
    for (int i = 0; i < 4; ++i) {
        s->buffers[i].frames = 0;
        s->queue[i] = &s->buffers[i];
    }
    s->queued = 4;
    s->tail = 0;
    s->head = 0;
    s->current = kNoCurrent;
    s->feeding = 1;
    stream_fillBuffers(s);
    if (s->current != kNoCurrent) {
        s->position = 0;
        s->framesPlayed = 0;
        s->state = SOURCE_PLAYING;
    }
}

static void cmd_openStream(uint32_t id, uint16_t mode, FILE* file, uint32_t offset,
                           uint32_t size)
{
    AudioStream* s = streamRecord(id);
    if (!s || !file) {
        if (file)
            std::fclose(file);
        return;
    }
    s->state = SOURCE_STOPPED;
    s->feeding = 0;
    clearReader(s);
    s->current = kNoCurrent;        // nothing of an earlier file is left to play
    s->file = file;
    s->chunkOffset = long(offset);
    s->chunkSize = long(size);
    if (offset != 0)
        std::fseek(file, long(offset), SEEK_SET);
    if (ov_open_callbacks(s, &s->reader, nullptr, 0, chunkMethods) < 0) {
        std::fclose(file);          // a failed open leaves the file to us
        s->file = nullptr;
        std::fprintf(_errStream.load(), "Tromel cannot open Ogg (stream %d)\n", int(id));
        return;
    }
    s->readerOpen = true;
    if (!_oggChainConsistent(s)) {
        clearReader(s);
        std::fprintf(_errStream.load(), "Tromel cannot open Ogg (stream %d)\n", int(id));
        return;
    }
    const vorbis_info* vi = ov_info(&s->reader, -1);
    s->channels = vi ? vi->channels : 0;
    s->rate = vi ? vi->rate : 0;
    s->framesDecoded = 0;
    s->partFrames = 0;
    s->startTime = 0;
    s->mode = mode;
    startGain(s);
    // The end fade counts output frames: a stream at half the rate gives
    // two for each of its own.
    ogg_int64_t total = std::max<ogg_int64_t>(ov_pcm_total(&s->reader, -1), 0);
    if (s->rate * 2 == long(kRate))
        total *= 2;
    setFadeOutAt(s, uint64_t(total));
    if (mode & (TROMEL_ONCE | TROMEL_LOOP))
        stream_start(s);
}

static void cmd_playPart(uint32_t id, uint16_t mode, double start, double duration)
{
    AudioStream* s = streamRecord(id);
    if (!s)
        return;
    s->feeding = 0;
    s->framesDecoded = 0;
    s->mode = mode;
    s->startTime = start;
    s->partFrames = framesOf(duration);
    startGain(s);
    s->fadeOutAt = kNever;
    s->state = SOURCE_STOPPED;
    // A start the stream does not reach (at or past its end) is refused by
    // the reader; reading on from wherever it stands would play the wrong
    // sound.
    if (s->readerOpen && ov_time_seek(&s->reader, start) != 0) {
        std::fprintf(_errStream.load(), "Tromel stream %u cannot seek to %g s\n",
                     unsigned(s->id), start);
        return;
    }
    stream_start(s);
}

//============================================================================
// Programs

// Operand bytes of each opcode 0..16.
static const uint8_t kOperands[17] = {0, 1, 1, 1, 2, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0};

static void endProgram(ProgramExec* e)
{
    e->pc = 0;
    e->length = 0;
    e->running = 0;
}

static void appendProgram(ProgramExec* e, const uint8_t* bytes, int count)
{
    if (e->length + count > TROMEL_MAX_PROGRAM_BYTES) {
        e->running = 0;
        std::fprintf(_errStream.load(), "Program buffer overflow\n");
        return;
    }
    std::memcpy(e->code + e->length, bytes, size_t(count));
    e->length += count;
}

static void programCommand(const uint8_t* m)
{
    int count = m[1];
    if (m[2] >= _pexecLimit || count > kProgramChunk)
        return;
    ProgramExec* e = &_pexec[m[2]];
    switch (m[0]) {
    case CMD_PROGRAM_RUN:
    case CMD_PROGRAM_LOAD:
        // A program loaded anew starts at its first byte, not where the
        // one it replaces had got to.
        e->length = 0;
        e->pc = 0;
        e->waitUntil = 0;
        e->running = m[0] == CMD_PROGRAM_RUN;
        break;
    case CMD_PROGRAM_APPEND_RUN:
        e->running = 1;
        break;
    default:
        break;
    }
    appendProgram(e, m + 3, count);
}

// Carries out the opcode at pc; true when it ends the executor's turn.
// An opcode whose target does not apply (a source opcode with a stream
// selected, or an id that names nothing) still takes its operands.
static bool runOpcode(ProgramExec* e)
{
    const uint8_t op = e->code[e->pc];
    const int n = op <= 16 ? kOperands[op] : 0;
    if (e->pc + 1 + n > e->length) {
        endProgram(e);              // the program ends inside the operands
        return true;
    }
    const uint8_t* a = e->code + e->pc + 1;
    e->pc += 1 + n;
    AudioSource* sel = record(e->selected);
    AudioSource* src = sourceRecord(e->selected);
    AudioStream* str = streamRecord(e->selected);
    switch (op) {
    case 0:
        endProgram(e);
        return true;
    case 1:
        e->waitUntil = _voice.clock + a[0] * 4410u;
        return true;
    case 2: e->selected = a[0]; break;
    case 3:
        if (src && a[0] < _bufferLimit)
            appendBuffer(src, &_abuffer[a[0]]);
        break;
    case 4:
        if (src)
            cmd_playSource(e->selected, a[0], a[1]);
        break;
    case 5:
        if (str)
            stream_start(str);
        break;
    case 6:
        if (str) {
            str->mode |= TROMEL_LOOP;
            stream_start(str);
        }
        break;
    case 7: if (sel) sel->volume = sel->gain = a[0] / 255.0f; break;
    case 8: if (sel) sel->pan = int8_t(a[0]) / 127.0f; break;
    case 9: if (sel) sel->fadePeriod = a[0] / 10.0f; break;
    case 10: if (sel) sel->endFrames = a[0] ? a[0] * 4410u : kNever; break;
    case 11: if (sel) sel->mode = uint16_t((sel->mode & ~3) | TROMEL_LOOP); break;
    case 12: if (sel) sel->mode = uint16_t(sel->mode & ~3); break;
    case 13:
        if (sel) {
            sel->gain = 0;
            sel->fadeDelta = fadeStep(sel);
        }
        break;
    case 14: if (sel) sel->fadeDelta = -fadeStep(sel); break;
    case 15: sendSignal(e->selected, TROMEL_SIGNAL_PROGRAM); break;
    case 16: break;
    default:
        std::fprintf(_errStream.load(), "Invalid opcode %x\n", unsigned(op));
        endProgram(e);
        return true;
    }
    return false;
}

static void runProgram(ProgramExec* e)
{
    // A wait compares as a difference, so it also ends when the clock wraps.
    if (e->waitUntil != 0 && int32_t(_voice.clock - e->waitUntil) < 0)
        return;
    e->waitUntil = 0;
    while (e->running) {
        if (e->pc >= e->length) {
            endProgram(e);
            break;
        }
        bool turnEnds = runOpcode(e);
        if (e->pc >= e->length)
            endProgram(e);
        if (turnEnds)
            break;
    }
}

} // namespace tromel

//============================================================================
// Commands

using namespace tromel;

AudioBuffer* tromel_processedBuffer(AudioSource* s)
{
    if (s->queued == 0 || s->head == s->current)
        return nullptr;
    AudioBuffer* b = s->queue[s->head];
    s->head = (s->head + 1) & 3;
    --s->queued;
    return b;
}

int tromel_formatSize(int format)
{
    return format >= 0 && format <= 3 ? format + 1 : 0;
}

int tromel_reserve(AudioBuffer* b, uint32_t frames)
{
    if (frames <= b->capacity)
        return 1;
    size_t bytes = size_t(frames) * b->channels * size_t(tromel_formatSize(b->format));
    void* p = std::realloc(b->samples, bytes ? bytes : 1);
    if (!p)
        return 0;
    b->samples = static_cast<float*>(p);
    b->capacity = frames;
    return 1;
}

// A field of a command, in the host's order.
template <typename T>
static T field(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

static void* getPointer(const uint8_t* p)
{
    return reinterpret_cast<void*>(uintptr_t(field<uint64_t>(p)));
}

static void bufferLoaded(const uint8_t* m)
{
    float* samples = static_cast<float*>(getPointer(m + 2));
    if (m[1] >= _bufferLimit) {
        std::free(samples);
        return;
    }
    AudioBuffer* b = &_abuffer[m[1]];
    std::free(b->samples);
    b->samples = nullptr;
    stopSourcesOfFreedBuffers();
    b->samples = samples;
    b->capacity = field<uint32_t>(m + 10);
    b->frames = std::min(field<uint32_t>(m + 14), b->capacity);
    b->rate = kRate;
    b->format = 3;
    b->channels = 2;
}

static void freeBuffers(int first, int count)
{
    if (first >= _bufferLimit)
        return;
    count = std::min(count, _bufferLimit - first);
    for (int i = first; i < first + count; ++i) {
        std::free(_abuffer[i].samples);
        _abuffer[i] = AudioBuffer();
    }
    stopSourcesOfFreedBuffers();
}

// Commands 12..19 on the ids first .. first + count - 1 that exist.
static void rangeCommand(uint8_t code, uint32_t first, uint32_t count, float value)
{
    const uint32_t limit = uint32_t(_sourceLimit + _streamLimit);
    if (code == CMD_END_TIME)
        count = 1;
    for (uint32_t id = first; id < limit && id < first + count; ++id) {
        AudioSource* s = record(id);
        switch (code) {
        case CMD_START:
        case CMD_RESUME:
            if (s->current != kNoCurrent)
                s->state = SOURCE_PLAYING;
            break;
        case CMD_STOP:
            if (s->current != kNoCurrent)
                s->state = SOURCE_STOPPED;
            break;
        case CMD_FADE_OUT: s->fadeDelta = -fadeStep(s); break;
        case CMD_VOLUME: s->volume = s->gain = value; break;
        case CMD_PAN: s->pan = value; break;
        case CMD_FADE_PERIOD: s->fadePeriod = value; break;
        default: s->endFrames = value <= 0.01f ? kNever : framesOf(value); break;
        }
    }
}

int tromel_execute(const uint8_t* m)
{
    const uint16_t count = field<uint16_t>(m + 2);
    switch (m[0]) {
    case CMD_QUIT:
        return 0;
    case CMD_SUSPEND:
        if (_voice.device)
            _voice.device->stop();
        _voice.wait = -1;
        break;
    case CMD_RESUME_OUTPUT:
        if (_voice.device)
            _voice.device->start();
        _voice.wait = kCommandWaitMs;
        break;
    case CMD_PROGRAM_RUN:
    case CMD_PROGRAM_APPEND_RUN:
    case CMD_PROGRAM_APPEND:
    case CMD_PROGRAM_LOAD:
        programCommand(m);
        break;
    case CMD_BUFFER_LOADED: bufferLoaded(m); break;
    case CMD_FREE_BUFFERS: freeBuffers(m[1], count); break;
    case CMD_PLAY_SOURCE: cmd_playSource(m[1], field<uint32_t>(m + 4), count); break;
    case CMD_OPEN_STREAM:
        cmd_openStream(m[1], count, static_cast<FILE*>(getPointer(m + 4)), field<uint32_t>(m + 12),
                       field<uint32_t>(m + 16));
        break;
    case CMD_PLAY_PART: cmd_playPart(m[1], count, field<double>(m + 4), field<double>(m + 12)); break;
    default:
        if (m[0] >= CMD_START && m[0] <= CMD_END_TIME)
            rangeCommand(m[0], m[1], count, field<float>(m + 4));
        break;                      // codes above 19 are ignored
    }
    return 1;
}

int tromel_runCommands()
{
    uint8_t m[kCommandSize];
    int going = 1;
    while (_voice.commands && tmsg_used(_voice.commands) > 0) {
        tmsg_pop(_voice.commands, m);
        going &= tromel_execute(m);
    }
    return going;
}

//============================================================================
// Mixing and the mix cycle

namespace {

inline bool audible(float left, float right)
{
    return left > kInaudible || right > kInaudible;
}

// out = (or +=) the sum of gains times inputs over N inputs, for
// sampleCount interleaved samples.
template <int N, bool Add>
void mixN(float* out, const float* const* in, const float* l, const float* r, uint32_t sampleCount)
{
    for (uint32_t k = 0; k + 1 < sampleCount; k += 2) {
        float left = l[0] * in[0][k];
        float right = r[0] * in[0][k + 1];
        for (int i = 1; i < N; ++i) {
            left += l[i] * in[i][k];
            right += r[i] * in[i][k + 1];
        }
        out[k] = Add ? out[k] + left : left;
        out[k + 1] = Add ? out[k + 1] + right : right;
    }
}

template <int N>
void mixGroup(float* out, const float* const* in, const float* l, const float* r,
              uint32_t sampleCount, bool add)
{
    if (add)
        mixN<N, true>(out, in, l, r, sampleCount);
    else
        mixN<N, false>(out, in, l, r, sampleCount);
}

// Two inputs at a time, writing or adding.
void _mix2Buffers(float* out, const float* const* in, const float* l, const float* r,
                  uint32_t sampleCount, bool add)
{
    mixGroup<2>(out, in, l, r, sampleCount, add);
}

} // namespace

void tromel_mixBuffers(float* out, const float* const* samples, const float* leftGains,
                       const float* rightGains, int count, uint32_t sampleCount)
{
    bool add = false;
    int i = 0;
    for (;;) {
        // The next four audible inputs, or what is left of them.
        const float* in[4];
        float l[4], r[4];
        int k = 0;
        for (; k < 4 && i < count; ++i) {
            if (audible(leftGains[i], rightGains[i])) {
                in[k] = samples[i];
                l[k] = leftGains[i];
                r[k] = rightGains[i];
                ++k;
            }
        }
        if (k == 0)
            break;
        if (k == 4) {
            mixGroup<4>(out, in, l, r, sampleCount, add);
        } else {
            int j = 0;
            if (k >= 2) {
                _mix2Buffers(out, in, l, r, sampleCount, add);
                add = true;
                j = 2;
            }
            if (j < k)
                mixGroup<1>(out, in + j, l + j, r + j, sampleCount, add);
        }
        add = true;
    }
    if (!add)
        std::memset(out, 0, size_t(sampleCount) * sizeof(float));
}

// After a round of n frames: the end time, the end fade, and the move to
// the next queued buffer (a looping source plays its last buffer again).
static void advanceRecord(AudioSource* s, uint32_t n)
{
    s->framesPlayed += n;
    if (s->endFrames != kNever && s->framesPlayed >= s->endFrames) {
        endRecord(s);
        return;
    }
    if (s->fadeOutAt != kNever && s->framesPlayed >= s->fadeOutAt) {
        s->fadeDelta = -fadeStep(s);
        s->fadeOutAt = kNever;      // begun once
    }
    s->position += n;
    if (s->position < s->queue[s->current]->frames)
        return;
    s->position = 0;
    uint16_t next = (s->current + 1) & 3;
    if (next == s->tail) {
        if (!(s->mode & TROMEL_LOOP) || isStream(s))
            endRecord(s);
        return;
    }
    if (!s->queue[next]->samples)
        endRecord(s);
    else
        s->current = next;
}

// Mixes the playing records in rounds, each as long as the shortest
// stretch left in any current buffer, until the cycle is full.
static void mixRounds(int playing)
{
    AudioSource** active = _voice.active;
    float* out = _voice.mix.samples;
    const float* in[TROMEL_MAX_SOURCES + TROMEL_MAX_STREAMS];
    float l[TROMEL_MAX_SOURCES + TROMEL_MAX_STREAMS];
    float r[TROMEL_MAX_SOURCES + TROMEL_MAX_STREAMS];
    AudioSource* live[TROMEL_MAX_SOURCES + TROMEL_MAX_STREAMS];
    uint32_t made = 0;
    while (made < kCycleFrames) {
        uint32_t n = kCycleFrames - made;
        int count = 0;
        for (int i = 0; i < playing; ++i) {
            AudioSource* s = active[i];
            if (s->current == kNoCurrent)
                continue;
            const AudioBuffer* b = s->queue[s->current];
            // A buffer without frames would make a round of none: the
            // record has nothing to play.
            if (!b->samples || s->position >= b->frames) {
                endRecord(s);
                continue;
            }
            in[count] = b->samples + size_t(s->position) * 2;
            l[count] = s->gain * (s->pan <= 0 ? 1.0f : 1.0f - s->pan);
            r[count] = s->gain * (s->pan >= 0 ? 1.0f : 1.0f + s->pan);
            live[count++] = s;
            n = std::min(n, b->frames - s->position);
        }
        if (count == 0) {
            std::memset(out + size_t(made) * 2, 0, size_t(kCycleFrames - made) * 8);
            _voice.clock += kCycleFrames - made;
            return;
        }
        tromel_mixBuffers(out + size_t(made) * 2, in, l, r, count, n * 2);
        for (int i = 0; i < count; ++i)
            advanceRecord(live[i], n);
        _voice.clock += n;
        made += n;
    }
}

const float* tromel_mixCycle()
{
    for (int i = 0; i < _pexecLimit; ++i)
        if (_pexec[i].running)
            runProgram(&_pexec[i]);
    int playing = 0;
    for (int i = 0; i < _sourceLimit; ++i) {
        AudioSource* s = &_asource[i];
        if (s->state == SOURCE_PLAYING) {
            advanceFade(s);
            _voice.active[playing++] = s;
        }
    }
    for (int i = 0; i < _streamLimit; ++i) {
        AudioStream* s = &_stream[i];
        if (s->state != SOURCE_PLAYING)
            continue;
        advanceFade(s);
        if (s->state != SOURCE_PLAYING)
            continue;               // faded out
        if (s->feeding && s->file)
            stream_fillBuffers(s);
        if (s->current != kNoCurrent)
            _voice.active[playing++] = s;
    }
    mixRounds(playing);
    return _voice.mix.samples;
}

//============================================================================
// The thread loop and the output

namespace tromel {

// A device that makes no room for this long is not draining: the cycle is
// dropped and the next one mixed, so that programs and fades keep time.
static const auto kMaxDeviceWait = std::chrono::milliseconds(250);

// Carries out commands as they come until the deadline passes (while
// suspended: until one resumes).  False after the quit command or a port
// error: the thread then ends.
static bool serveUntil(Voice* v, const TMsgTimespec* deadline)
{
    uint8_t m[kCommandSize];
    for (;;) {
        int r = v->wait > 0 ? tmsg_popTimespec(v->commands, m, deadline)
                            : tmsg_pop(v->commands, m);
        if (r < 0) {
            std::fprintf(_errStream.load(), "audioThread message port error\n");
            return false;
        }
        if (r == 1)
            return true;
        if (!tromel_execute(m))
            return false;
    }
}

static void reportWrite(const char* step, int code)
{
    std::fprintf(_errStream.load(), "Tromel sysaudio_write: %s (0x%08lx)\n", step,
                 (unsigned long) uint32_t(code));
}

// Writes the mixed cycle once the device has room for it.  Until then the
// thread takes commands for about the time the missing frames take to
// play, so the caller never waits on the device.  False when a command
// ended the thread.
static bool writeCycle(Voice* v)
{
    plat::AudioOut* d = v->device;
    if (!d)
        return true;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        // The size is asked each time: a back end that fell back to another
        // during its start-up has the other's.
        uint32_t size = 0, queued = 0;
        int r = d->bufferSize(&size);
        if (r >= 0)
            r = d->queued(&queued);
        if (r < 0) {
            reportWrite("GetCurrentPadding failed", r);
            return true;
        }
        queued = std::min(queued, size);
        if (size - queued >= kCycleFrames)
            break;
        if (std::chrono::steady_clock::now() - began > kMaxDeviceWait)
            return true;
        uint32_t missing = queued + kCycleFrames - size;
        TMsgTimespec until;
        tmsg_setTimespec(&until, int((uint64_t(missing) * 1000 + kRate - 1) / kRate));
        if (!serveUntil(v, &until))
            return false;
    }
    int r = d->write(v->mix.samples, kCycleFrames);
    if (r < 0)
        reportWrite("GetBuffer failed", r);
    return true;
}

// Takes commands until the cycle's deadline, runs the cycle, writes it and
// sets the next deadline; commands never delay a cycle.
void audioThread(void* arg)
{
    Voice* v = static_cast<Voice*>(arg);
    TMsgTimespec deadline;
    tmsg_setTimespec(&deadline, kCommandWaitMs);
    for (;;) {
        if (!serveUntil(v, &deadline))
            return;
        tromel_mixCycle();
        if (!writeCycle(v))
            return;
        tmsg_setTimespec(&deadline, kCommandWaitMs);
    }
}

} // namespace tromel
