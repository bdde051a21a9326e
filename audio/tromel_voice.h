// Inside the Tromel engine: the records that the audio thread owns, the
// command codes, and the entry points that the thread loops over.  Tests
// start the engine without its thread and drive these entry points
// themselves, one mix cycle at a time; the sample loader uses the buffer
// helpers, the Ogg read step and the chunk callbacks.
#ifndef AUDIO_TROMEL_VOICE_H
#define AUDIO_TROMEL_VOICE_H

#include "audio/tmsg.h"
#include "audio/tromel.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

namespace plat {
class AudioOut;
class Thread;
}
struct Well512State;

//----------------------------------------------------------------------------
// Records

// A sample buffer; also each stream's four buffers and the mix buffer.
// The samples are allocated with malloc and freed with free by whoever
// owns the record: a buffer handed over in a command belongs to the audio
// thread from then on.
struct AudioBuffer {
    float* samples;             // interleaved stereo (channels samples a frame)
    uint32_t capacity;          // frames the memory holds
    uint32_t frames;            // frames of sound in it
    uint32_t rate;              // frames a second (44100)
    uint16_t format;            // 0..3: 8, 16, 24-bit integer, 32-bit float
    uint16_t channels;
};

enum SourceState : uint16_t {
    SOURCE_IDLE = 0,            // finished, or never played
    SOURCE_PLAYING = 1,
    SOURCE_STOPPED = 2          // keeps its queue and position
};

// A source: a ring of four queue slots.  The queued slots run from head to
// the one before tail; those from head to the one before current have been
// played.
struct AudioSource {
    uint16_t state;
    uint16_t queued;
    uint16_t tail;              // slot that receives the next buffer
    uint16_t head;              // slot of the oldest queued buffer
    uint16_t current;           // slot being played, kNoCurrent for none
    uint16_t mode;              // TromelMode bits
    float gain;                 // applied now
    float fadeDelta;            // added to gain once a mix cycle
    float volume;               // what a fade-in rises to and a fade-out starts from
    float pan;
    float fadePeriod;           // seconds
    uint32_t id;                // own id, for signals and diagnostics
    uint32_t position;          // frame in the current buffer
    uint32_t framesPlayed;      // since the play began
    uint32_t endFrames;         // stop when framesPlayed reaches it
    uint32_t fadeOutAt;         // begin the end fade-out when framesPlayed reaches it
    AudioBuffer* queue[4];
};

// A stream: a source whose queue cycles through four buffers of its own,
// refilled from an Ogg Vorbis reader while it plays.
struct AudioStream : AudioSource {
    AudioBuffer buffers[4];     // allocated at the first start
    uint16_t feeding;           // 1 while played buffers are to be refilled
    double startTime;           // start of the part being played, seconds
    uint32_t framesDecoded;     // output frames since the play or the last loop seek
    uint32_t partFrames;        // frames of the part; 0 = to the end of the stream
    FILE* file;
    long chunkOffset;           // where the Ogg data lies in the file
    long chunkSize;             // 0 = to the end of the file
    bool readerOpen;
    OggVorbis_File reader;      // reads the file through chunkMethods
    int channels;               // of the stream's first link
    long rate;
};

struct ProgramExec {
    uint8_t code[TROMEL_MAX_PROGRAM_BYTES];
    int32_t pc;                 // offset of the next opcode
    int32_t length;             // bytes of program in code
    uint16_t running;
    uint16_t selected;          // source or stream id the opcodes act on
    uint32_t waitUntil;         // clock value to wait for; 0 = not waiting
};

struct Voice {
    AudioBuffer mix;            // one cycle of output
    TMsgPort* commands;         // caller -> audio thread, 20-byte messages
    TMsgPort* signals;          // audio thread -> caller, 4-byte messages
    plat::Thread* thread;       // null when tests run the cycles
    plat::AudioOut* device;     // null when tests run the cycles
    AudioSource** active;       // the cycle's playing records; room for all
    int updateRate;             // mix cycles a second
    uint32_t clock;             // frames mixed since start-up; wraps after 27 hours
    int wait;                   // ms of command wait between cycles; -1 suspended
};

//----------------------------------------------------------------------------
// Constants and command codes

namespace tromel {

constexpr int kUpdateRate = 48;
constexpr uint32_t kCycleFrames = 918;              // 44100 / 48, about 20.8 ms
constexpr int kCommandWaitMs = 1000 / kUpdateRate - 2;
constexpr uint32_t kStreamBufferFrames = 11032;     // a quarter second, plus 7, a multiple of 8
constexpr int kCommandSize = 20;
constexpr int kSignalSize = 4;
constexpr int kPortSlots = 32;
constexpr int kProgramChunk = 17;                   // program bytes a command carries
constexpr uint16_t kNoCurrent = 0xFFFF;
constexpr uint32_t kNever = 0x7FFFFFFF;             // endFrames and fadeOutAt: no limit
constexpr float kInaudible = 0.001f;                // gains at or below it are silence

enum Command : uint8_t {
    CMD_QUIT = 0,
    CMD_SUSPEND = 1,
    CMD_RESUME_OUTPUT = 2,
    CMD_PROGRAM_RUN = 3,        // load a program and run it
    CMD_PROGRAM_APPEND_RUN = 4,
    CMD_PROGRAM_APPEND = 5,
    CMD_PROGRAM_LOAD = 6,       // load without running
    CMD_BUFFER_LOADED = 7,
    CMD_FREE_BUFFERS = 8,
    CMD_PLAY_SOURCE = 9,
    CMD_OPEN_STREAM = 10,
    CMD_PLAY_PART = 11,
    CMD_START = 12,             // 12..15: TromelControl + 12
    CMD_STOP = 13,
    CMD_RESUME = 14,
    CMD_FADE_OUT = 15,
    CMD_VOLUME = 16,            // 16..19: TromelParam + 16
    CMD_PAN = 17,
    CMD_FADE_PERIOD = 18,
    CMD_END_TIME = 19
};

//----------------------------------------------------------------------------
// Engine state (the records live in one allocation made at start-up)

extern int _audioUp;            // 0 down, 1 output open but no thread yet, 2 running
extern int _bufferLimit;
extern int _sourceLimit;
extern int _streamLimit;
extern int _pexecLimit;
extern std::atomic<FILE*> _errStream;   // the caller may change it while the thread runs
extern Voice _voice;
extern AudioBuffer* _abuffer;
extern AudioSource* _asource;
extern AudioStream* _stream;
extern ProgramExec* _pexec;     // null when the program limit is 0

// The Ogg reader's data-source callbacks over a stream's file and chunk.
extern const ov_callbacks chunkMethods;

// Fills buffer from its start up to its capacity with the stream's next
// output frames, converted to interleaved stereo; a link of the stream at
// half the buffer's rate has each frame written twice.  The stream's file
// and chunk fields are the reader's data source and readerOpen must be set
// once ov_open_callbacks has succeeded on them.  Result bits: 1 read
// error, 2 end of stream, 4 frames written.
int _readOgg(AudioStream* stream, AudioBuffer* buffer);

// Whether the pages of a stream whose reader has just opened lie as a
// chain of links should: within each link the reader found, the pages
// that begin a logical stream come before all others.  libogg 1.3.5
// overruns its memory when the reader seeks into a file where a link's
// middle holds a page that begins another stream, so such a file is
// refused.  Reads the whole chunk once (page headers and their checksums)
// and leaves the file where it was.
bool _oggChainConsistent(AudioStream* stream);

void audioThread(void* voice);

} // namespace tromel

//----------------------------------------------------------------------------
// Entry points

// tromel_startup with a given output, which the engine then owns.  Without
// the thread the engine is up but nothing takes commands: tests call
// tromel_runCommands and tromel_mixCycle, and the device (which may then be
// null) is not written.
const char* tromel_startupWith(int bufferLimit, int sourceLimit, int streamLimit,
                               int programLimit, plat::AudioOut* device, bool thread);

// Makes the n-th check of the next start-up fail as if out of resources:
// 1 the record allocation, 2 the command port, 3 the signal port, 4 the
// thread.  0 turns it off.  For tests of the failure paths.
void tromel_injectStartupFailure(int step);

// Hands sample memory (malloc'd) to a buffer with command 7; from then on
// the audio thread owns it.  Nothing is sent when bufferId is not a buffer.
void tromel_sendBuffer(int bufferId, float* samples, uint32_t capacity, uint32_t frames);

// Carries out one 20-byte command; 0 after the quit command, else 1.
int tromel_execute(const uint8_t* command);

// Carries out every command waiting in the command port without waiting;
// 0 when one of them was quit, else 1.
int tromel_runCommands();

// Runs one mix cycle into the mix buffer: programs, fades, stream feeding,
// then kCycleFrames frames of every playing source and stream.  Returns
// the mix buffer's samples.
const float* tromel_mixCycle();

// Mixes count inputs of sampleCount samples (interleaved stereo) into out:
// out[2k] is the sum of leftGains[i] * samples[i][2k] and out[2k + 1] of
// rightGains[i] * samples[i][2k + 1] over the inputs with a gain above
// 0.001; zeros when there is none.  Nothing is clipped.
void tromel_mixBuffers(float* out, const float* const* samples, const float* leftGains,
                       const float* rightGains, int count, uint32_t sampleCount);

// Takes the oldest played buffer off a source's queue; null when none has
// been played.
AudioBuffer* tromel_processedBuffer(AudioSource* source);

// Grows a buffer's memory to hold frames frames of its format and channel
// count; 0 when memory cannot be had (the buffer is then as it was), else 1.
int tromel_reserve(AudioBuffer* buffer, uint32_t frames);

// Bytes a sample of a format: 1, 2, 3, 4 for formats 0 to 3; 0 for others.
int tromel_formatSize(int format);

// Decodes a sound file (or the chunk of size bytes at offset; size 0 to
// the end of the file) into buffer, replacing its samples; returns its
// capacity in frames.  0 when the file cannot be opened or decoded, or
// would give no frames: the buffer is then as it was.  Runs on the
// caller's thread; diagnostics go to the engine's diagnostic stream.
uint32_t cmd_bufferFile(AudioBuffer* buffer, const char* path, uint32_t offset, uint32_t size);

// The WELL512a generator on a caller's state (the effect synthesizer's).
void tromel_randomSeed(Well512State* state, uint32_t seed);
uint32_t tromel_random(Well512State* state);

#endif
