// The caller's side of the audio engine: start-up and shut-down, and the
// operations, each of which encodes one or more 20-byte commands for the
// audio thread.  The thread's side is in tromel_mix.cpp.
//
// Command layout (multi-byte fields in the host's order, little-endian on
// the machines we build for):
//   byte 0      command code
//   byte 1      a buffer, source or stream id, or a program's byte count
//   bytes 2-3   a count or a play mode (program commands: byte 2 the
//               executor, bytes 3-19 the program bytes)
//   bytes 4-19  by command: packed buffer ids, a float value, a file and
//               its chunk, the start and duration of a part; command 7
//               (buffer loaded) uses bytes 2-17 for the sample pointer,
//               capacity and frame count.
//
// Ids and counts are checked here against the limits, so that a command
// never names an object that does not exist: an id outside its range
// sends nothing, and a range that runs past the last id is cut there.

#include "audio/tromel_voice.h"
#include "platform/audio_out.h"
#include "platform/thread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace tromel;

namespace tromel {
int _audioUp = 0;
int _bufferLimit = 0;
int _sourceLimit = 0;
int _streamLimit = 0;
int _pexecLimit = 0;
std::atomic<FILE*> _errStream{stderr};
Voice _voice;
AudioBuffer* _abuffer = nullptr;
AudioSource* _asource = nullptr;
AudioStream* _stream = nullptr;
ProgramExec* _pexec = nullptr;
}

// Decoders, and the Ogg reader with its library state, use more stack than
// the mixing does; sanitizer builds use more again.
static const size_t kThreadStack = 2u << 20;

static void* _recordBlock = nullptr;
static int _injectedFailure = 0;
static char _errorText[80];

//----------------------------------------------------------------------------
// Records

static size_t roundUp(size_t n)
{
    const size_t a = alignof(std::max_align_t);
    return (n + a - 1) / a * a;
}

static void initSource(AudioSource* s, uint32_t id)
{
    s->current = kNoCurrent;
    s->gain = 1.0f;
    s->volume = 1.0f;
    s->fadePeriod = 1.5f;
    s->id = id;
    s->endFrames = kNever;
    s->fadeOutAt = kNever;
}

// One block for the buffers, sources, streams and executors, in that
// order, then the mix buffer and the list of playing records.
static bool allocRecords()
{
    const size_t nb = size_t(_bufferLimit), ns = size_t(_sourceLimit);
    const size_t nst = size_t(_streamLimit), np = size_t(_pexecLimit);
    const size_t ob = 0;
    const size_t os = ob + roundUp(nb * sizeof(AudioBuffer));
    const size_t ost = os + roundUp(ns * sizeof(AudioSource));
    const size_t op = ost + roundUp(nst * sizeof(AudioStream));
    const size_t total = op + np * sizeof(ProgramExec);
    uint8_t* block = static_cast<uint8_t*>(std::calloc(1, total ? total : 1));
    _voice.mix.samples = static_cast<float*>(std::calloc(kCycleFrames * 2, sizeof(float)));
    _voice.active = static_cast<AudioSource**>(std::calloc(ns + nst + 1, sizeof(AudioSource*)));
    _recordBlock = block;
    if (!block || !_voice.mix.samples || !_voice.active)
        return false;

    _abuffer = reinterpret_cast<AudioBuffer*>(block + ob);
    _asource = reinterpret_cast<AudioSource*>(block + os);
    _stream = reinterpret_cast<AudioStream*>(block + ost);
    _pexec = np ? reinterpret_cast<ProgramExec*>(block + op) : nullptr;
    for (size_t i = 0; i < nb; ++i)
        new (&_abuffer[i]) AudioBuffer();
    for (size_t i = 0; i < ns; ++i)
        initSource(new (&_asource[i]) AudioSource(), uint32_t(i));
    for (size_t i = 0; i < nst; ++i)
        initSource(new (&_stream[i]) AudioStream(), uint32_t(ns + i));
    for (size_t i = 0; i < np; ++i)
        new (&_pexec[i]) ProgramExec();

    AudioBuffer& mix = _voice.mix;
    mix.capacity = mix.frames = kCycleFrames;
    mix.rate = plat::AudioOut::kRate;
    mix.format = 3;
    mix.channels = 2;
    return true;
}

// Frees whatever start-up made, also after a start-up that failed part-way.
static void freeAll()
{
    if (_stream) {
        for (int i = 0; i < _streamLimit; ++i) {
            AudioStream* s = &_stream[i];
            if (s->readerOpen)
                ov_clear(&s->reader);       // closes the file through chunkMethods
            else if (s->file)
                std::fclose(s->file);
            for (AudioBuffer& b : s->buffers)
                std::free(b.samples);
        }
    }
    if (_abuffer)
        for (int i = 0; i < _bufferLimit; ++i)
            std::free(_abuffer[i].samples);
    std::free(_voice.mix.samples);
    std::free(_voice.active);
    std::free(_recordBlock);
    delete _voice.device;
    _recordBlock = nullptr;
    _abuffer = nullptr;
    _asource = nullptr;
    _stream = nullptr;
    _pexec = nullptr;
    _voice = Voice();
    _audioUp = 0;
}

//----------------------------------------------------------------------------
// Start and stop

void tromel_injectStartupFailure(int step)
{
    _injectedFailure = step;
}

static bool injected(int step)
{
    return _injectedFailure == step;
}

static const char* deviceFailure(const char* step, int code)
{
    std::snprintf(_errorText, sizeof _errorText, "%s (0x%08lx)", step,
                  (unsigned long) uint32_t(code));
    freeAll();
    return _errorText;
}

const char* tromel_startupWith(int bufferLimit, int sourceLimit, int streamLimit,
                               int programLimit, plat::AudioOut* device, bool thread)
{
    _errStream = stderr;
    _bufferLimit = std::clamp(bufferLimit, 0, int(TROMEL_MAX_BUFFERS));
    _sourceLimit = std::clamp(sourceLimit, 0, int(TROMEL_MAX_SOURCES));
    _streamLimit = std::clamp(streamLimit, 0, int(TROMEL_MAX_STREAMS));
    _pexecLimit = std::clamp(programLimit, 0, int(TROMEL_MAX_PROGRAMS));

    _voice = Voice();
    if (device && device->open() < 0) {
        delete device;
        return "GetDefaultAudioEndpoint failed";
    }
    _voice.device = device;
    _voice.updateRate = kUpdateRate;
    _voice.wait = kCommandWaitMs;
    if (injected(1) || !allocRecords()) {
        freeAll();
        return "No memory for arrays";
    }
    if (device) {
        int r;
        uint32_t frames = 0;
        if ((r = device->initialize(kCycleFrames)) < 0)
            return deviceFailure("AudioClient Initialize failed", r);
        if ((r = device->bufferSize(&frames)) < 0)
            return deviceFailure("GetBufferSize failed", r);
        if ((r = device->prefill()) < 0)
            return deviceFailure("GetBuffer failed", r);
        if ((r = device->start()) < 0)
            return deviceFailure("AudioClient start failed", r);
    }
    _audioUp = 1;

    _voice.commands = injected(2) ? nullptr : tmsg_create(kCommandSize, kPortSlots);
    if (!_voice.commands) {
        tromel_shutdown();
        return "Command port create failed";
    }
    _voice.signals = injected(3) ? nullptr : tmsg_create(kSignalSize, kPortSlots);
    if (!_voice.signals) {
        tromel_shutdown();
        return "Signal port create failed";
    }
    if (thread) {
        _voice.thread = new plat::Thread;
        if (injected(4) || !_voice.thread->start(audioThread, &_voice, kThreadStack)) {
            delete _voice.thread;
            _voice.thread = nullptr;
            tromel_shutdown();
            return "Voice thread create failed";
        }
    }
    _audioUp = 2;
    return nullptr;
}

const char* tromel_startup(int bufferLimit, int sourceLimit, int streamLimit,
                           int programLimit, const char*)
{
    // The diagnostic stream is standard error from the start-up on.
    return tromel_startupWith(bufferLimit, sourceLimit, streamLimit, programLimit,
                              plat::AudioOut::create(stderr), true);
}

void tromel_shutdown()
{
    if (_voice.thread) {
        uint8_t quit[kCommandSize] = {CMD_QUIT};
        tmsg_push(_voice.commands, quit);
        _voice.thread->join();
        delete _voice.thread;
        _voice.thread = nullptr;
    } else if (_voice.commands) {
        // Without the thread nobody took the commands: carry them out, so
        // that sample memory and files handed over are owned and freed.
        tromel_runCommands();
    }
    tmsg_destroy(_voice.commands);
    tmsg_destroy(_voice.signals);
    _voice.commands = nullptr;
    _voice.signals = nullptr;
    if (_audioUp)
        freeAll();
}

void tromel_setErrorStream(FILE* stream)
{
    _errStream = stream ? stream : stderr;
}

//----------------------------------------------------------------------------
// Commands

namespace {

struct Message {
    uint8_t b[kCommandSize] = {};

    Message(uint8_t code, int id) { b[0] = code; b[1] = uint8_t(id); }
    void put16(int at, uint32_t v) { uint16_t x = uint16_t(v); std::memcpy(b + at, &x, 2); }
    void put32(int at, uint32_t v) { std::memcpy(b + at, &v, 4); }
    void putFloat(int at, float v) { std::memcpy(b + at, &v, 4); }
    void putDouble(int at, double v) { std::memcpy(b + at, &v, 8); }
    void putPointer(int at, const void* p) { uint64_t v = uint64_t(uintptr_t(p)); std::memcpy(b + at, &v, 8); }
};

} // namespace

static bool send(const Message& m)
{
    if (!_audioUp || !_voice.commands)
        return false;
    tmsg_push(_voice.commands, m.b);
    return true;
}

// The part of [first, first + count) inside [0, limit): its length, 0 when
// first lies outside or count is not positive.
static int clampRange(int first, int count, int limit)
{
    if (first < 0 || first >= limit || count <= 0)
        return 0;
    return std::min(count, limit - first);
}

static int idLimit()
{
    return _sourceLimit + _streamLimit;
}

static bool isStream(int id)
{
    return id >= _sourceLimit && id < idLimit();
}

int tromel_suspend(int flag)
{
    send(Message(flag ? CMD_SUSPEND : CMD_RESUME_OUTPUT, 0));
    return 0;
}

void tromel_control(int firstId, int count, int op)
{
    if (op < TROMEL_START || op > TROMEL_FADE)
        return;
    int n = clampRange(firstId, count, idLimit());
    if (n == 0)
        return;
    Message m(uint8_t(CMD_START + op), firstId);
    m.put16(2, uint32_t(n));
    send(m);
}

void tromel_setParameter(int firstId, int count, int param, float value)
{
    if (param < TROMEL_VOLUME || param > TROMEL_END_TIME)
        return;
    int n = clampRange(firstId, count, idLimit());
    // The end time acts on the first id whatever the count says.
    bool valid = param == TROMEL_END_TIME ? firstId >= 0 && firstId < idLimit() : n > 0;
    if (!valid)
        return;
    Message m(uint8_t(CMD_VOLUME + param), firstId);
    m.put16(2, uint32_t(n));
    m.putFloat(4, value);
    send(m);
}

void tromel_sendBuffer(int bufferId, float* samples, uint32_t capacity, uint32_t frames)
{
    Message m(CMD_BUFFER_LOADED, bufferId);
    m.putPointer(2, samples);
    m.put32(10, capacity);
    m.put32(14, frames);
    if (bufferId < 0 || bufferId >= _bufferLimit || !send(m))
        std::free(samples);
}

double tromel_loadBuffer(int bufferId, const char* path, uint32_t offset, uint32_t size)
{
    if (!_audioUp || bufferId < 0 || bufferId >= _bufferLimit)
        return 0;
    AudioBuffer b = {};
    if (cmd_bufferFile(&b, path, offset, size) == 0) {
        std::free(b.samples);
        return 0;
    }
    tromel_sendBuffer(bufferId, b.samples, b.capacity, b.frames);
    return b.frames / double(plat::AudioOut::kRate);
}

void tromel_freeBuffers(int firstId, int count)
{
    int n = clampRange(firstId, count, _bufferLimit);
    if (n == 0)
        return;
    Message m(CMD_FREE_BUFFERS, firstId);
    m.put16(2, uint32_t(n));
    send(m);
}

void tromel_playSource(int sourceId, uint32_t bufferIds, int mode)
{
    if (sourceId < 0 || sourceId >= _sourceLimit)
        return;
    Message m(CMD_PLAY_SOURCE, sourceId);
    m.put16(2, uint32_t(mode));
    m.put32(4, bufferIds);
    send(m);
}

int tromel_playStream(int streamId, const char* path, uint32_t offset, uint32_t size, int mode)
{
    if (!_audioUp || !isStream(streamId))
        return 0;
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(_errStream.load(), "Tromel playStream cannot open \"%s\"\n", path);
        return 0;
    }
    Message m(CMD_OPEN_STREAM, streamId);
    m.put16(2, uint32_t(mode));
    m.putPointer(4, file);
    m.put32(12, offset);
    m.put32(16, size);
    send(m);
    return 1;
}

void tromel_playStreamPart(int streamId, double start, double duration, int mode)
{
    if (!isStream(streamId))
        return;
    Message m(CMD_PLAY_PART, streamId);
    m.put16(2, uint32_t(mode));
    m.putDouble(4, start);
    m.putDouble(12, duration);
    send(m);
}

static void sendProgram(uint8_t code, int execId, const uint8_t* bytes, int n)
{
    Message m(code, n);
    m.b[2] = uint8_t(execId);
    std::memcpy(m.b + 3, bytes, size_t(n));
    send(m);
}

void tromel_program(int execId, const uint8_t* bytes, int length)
{
    if (!_audioUp || execId < 0 || execId >= _pexecLimit || length < 1 ||
        length > TROMEL_MAX_PROGRAM_BYTES || bytes[length - 1] != 0)
        return;
    if (length <= kProgramChunk) {
        sendProgram(CMD_PROGRAM_RUN, execId, bytes, length);
        return;
    }
    sendProgram(CMD_PROGRAM_LOAD, execId, bytes, kProgramChunk);
    int at = kProgramChunk;
    for (; length - at > kProgramChunk; at += kProgramChunk)
        sendProgram(CMD_PROGRAM_APPEND, execId, bytes + at, kProgramChunk);
    sendProgram(CMD_PROGRAM_APPEND_RUN, execId, bytes + at, length - at);
}

//----------------------------------------------------------------------------
// Signals

static_assert(sizeof(TromelSignal) == kSignalSize, "a signal is two 16-bit fields");

int tromel_pollSignals(TromelSignal* signals, int max)
{
    if (!_audioUp || !_voice.signals)
        return 0;
    int n = std::min(max, tmsg_used(_voice.signals));
    for (int i = 0; i < n; ++i)
        tmsg_pop(_voice.signals, &signals[i]);
    return std::max(n, 0);
}

int tromel_waitSignal(TromelSignal* signal)
{
    if (_audioUp && _voice.signals)
        tmsg_pop(_voice.signals, signal);
    return 0;
}

void tromel_closeOnSignal() {}
