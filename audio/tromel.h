// Tromel, the program's audio engine: sample buffers and Ogg Vorbis
// streams mixed on a thread of its own and written to the sound output.
//
// This is the caller's side.  Every operation but the start-up and the
// diagnostic stream only builds a 20-byte command and pushes it into the
// command port, so it returns before the audio thread has acted; commands
// are carried out in the order they were pushed.  All operations are made
// from one thread.  While the engine is down (before tromel_startup, after
// a failed one, after tromel_shutdown) each of them does nothing and
// returns 0.
//
// Objects are small integer ids:
//   buffers   0 .. buffer limit - 1: one decoded sound each, interleaved
//             stereo 32-bit float at 44100 frames a second;
//   sources   0 .. source limit - 1: each plays a queue of up to 4 buffers;
//   streams   source limit .. source limit + stream limit - 1: an Ogg
//             Vorbis file (or a chunk of one) decoded while it plays;
//   programs  0 .. program limit - 1: executors of short byte programs.
// An operation on "sources or streams" takes ids of both kinds.
#ifndef AUDIO_TROMEL_H
#define AUDIO_TROMEL_H

#include <cstdint>
#include <cstdio>

// Play modes of tromel_playSource and tromel_playStream(Part).  A mode
// without TROMEL_ONCE or TROMEL_LOOP prepares the sound without starting it.
enum TromelMode {
    TROMEL_ONCE = 0x01,
    TROMEL_LOOP = 0x02,
    TROMEL_FADE_IN = 0x10,      // rise from silence to the volume over the fade period
    TROMEL_FADE_OUT = 0x20,     // fade out one fade period before the end
    TROMEL_SIGNAL = 0x40        // signal when playing ends or a fade-out is silent
};

// tromel_control operations.
enum TromelControl {
    TROMEL_START = 0,           // every one with a current buffer plays
    TROMEL_STOP = 1,            // stopped, keeping its buffers and position
    TROMEL_RESUME = 2,          // as start
    TROMEL_FADE = 3             // fades from the current gain to silence
};

// tromel_setParameter parameters.
enum TromelParam {
    TROMEL_VOLUME = 0,          // gain factor, 1.0 unchanged; also sets the current gain
    TROMEL_PAN = 1,             // -1.0 full left .. 1.0 full right
    TROMEL_FADE_PERIOD = 2,     // seconds, 1.5 at first
    TROMEL_END_TIME = 3         // seconds of play before it stops; 0.01 or less: none
};

// Signal kinds.
enum TromelSignalKind {
    TROMEL_SIGNAL_ENDED = 64,   // playing ended or a fade-out reached silence
    TROMEL_SIGNAL_PROGRAM = 128 // a program ran its signal opcode
};

// A signal from the audio thread: the id of a source, stream or the id a
// program selected, and its kind.
struct TromelSignal {
    uint16_t id;
    uint16_t kind;
};

// The most of each kind of object.
enum {
    TROMEL_MAX_BUFFERS = 256,
    TROMEL_MAX_SOURCES = 32,
    TROMEL_MAX_STREAMS = 6,
    TROMEL_MAX_PROGRAMS = 16,
    TROMEL_MAX_PROGRAM_BYTES = 64
};

//----------------------------------------------------------------------------
// Start and stop

// Opens the sound output (see platform/audio_out.h for the choice of back
// end), allocates the objects and starts the audio thread.  Each limit is
// clamped to 0 and to its maximum.  appName is not used here.  Returns null
// on success, else a text that says what failed; the engine then stays down.
const char* tromel_startup(int bufferLimit, int sourceLimit, int streamLimit,
                           int programLimit, const char* appName);

// Ends the audio thread and frees everything: buffers, open streams and
// their files.  A new tromel_startup may follow.
void tromel_shutdown();

// 1 suspends all output, 0 resumes it; commands are still carried out.
int tromel_suspend(int flag);

// Where diagnostics go (never shown to the user); null is standard error.
// Also while the engine is down.
void tromel_setErrorStream(FILE* stream);

//----------------------------------------------------------------------------
// Signals

// Takes up to max waiting signals without waiting; returns how many.
int tromel_pollSignals(TromelSignal* signals, int max);

// Waits for one signal; 0.
int tromel_waitSignal(TromelSignal* signal);

// Does nothing.
void tromel_closeOnSignal();

//----------------------------------------------------------------------------
// Sources, streams and buffers

// op (TromelControl) on the sources or streams firstId .. firstId + count - 1.
void tromel_control(int firstId, int count, int op);

// param (TromelParam) = value on the sources or streams firstId ..
// firstId + count - 1; TROMEL_END_TIME acts on firstId only.
void tromel_setParameter(int firstId, int count, int param, float value);

// Decodes a sound file, or the chunk of size bytes at offset (size 0: to
// the end of the file), on the calling thread and hands the samples to
// buffer bufferId.  Returns the sound's length in seconds, 0 when nothing
// could be decoded (the buffer is then left as it was).
double tromel_loadBuffer(int bufferId, const char* path, uint32_t offset, uint32_t size);

// Frees count buffers from firstId (clamped to the buffer limit); a source
// playing one of them stops.
void tromel_freeBuffers(int firstId, int count);

// Plays buffers on a source.  bufferIds packs up to four ids: bits 0-9
// the first; bits 10-19 and 20-29 the second and third plus 1; bits 30-31
// a fourth plus 1 (so only ids 0 to 2); a field of 0 ends the list.  A
// sound of one buffer is simply its id.
void tromel_playSource(int sourceId, uint32_t bufferIds, int mode);

// Opens an Ogg Vorbis file, or its chunk of size bytes at offset (size 0:
// to the end), for a stream; mode 0 opens it without playing.  The file
// is opened on the calling thread and handed to the audio thread, which
// closes it.  Returns 1 when the stream command was sent, 0 when the file
// cannot be opened (a diagnostic says so) or the engine is down.
int tromel_playStream(int streamId, const char* path, uint32_t offset, uint32_t size,
                      int mode);

// Plays duration seconds of an opened stream from start seconds.
void tromel_playStreamPart(int streamId, double start, double duration, int mode);

//----------------------------------------------------------------------------
// Programs

// Sends a program of at most 64 bytes, ending with the end opcode 0, to
// executor execId and runs it.  Nothing is sent when execId is not an
// executor, the length is not 1 to 64 or the last byte is not 0.
void tromel_program(int execId, const uint8_t* bytes, int length);

#endif
