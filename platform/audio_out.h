// Sound output: interleaved 32-bit float stereo frames at 44100 a second.
//
// Three back ends: the ALSA "default" device; a silent sink that drains its
// queue in real time, so that a mixer writing to it is paced as by a
// sound card (used on machines without one, and in CI); and a capture sink
// that writes every frame into a RIFF WAVE file, for tests.  The
// environment variable QEL_AUDIO chooses: "alsa", "silent" or "wav:FILE";
// unset or empty, ALSA is tried and the silent sink takes over, with one
// warning line, when no device opens.
//
// A back end is brought up in steps, each of which can fail with a
// negative error code: open the device, initialise it for a write size,
// query the device buffer, fill that buffer with silence, start.  The
// writer then asks how many frames are still queued and writes only what
// fits, so a write never waits; stop and start suspend and resume output.
#ifndef PLATFORM_AUDIO_OUT_H
#define PLATFORM_AUDIO_OUT_H

#include <cstdint>
#include <cstdio>

namespace plat {

class AudioOut {
public:
    static constexpr uint32_t kRate = 44100;
    static constexpr uint32_t kChannels = 2;

    virtual ~AudioOut() = default;

    // Finds and opens the device.
    virtual int open() = 0;
    // Sets the sample format and sizes the device so that writes of
    // writeFrames frames keep it fed.
    virtual int initialize(uint32_t writeFrames) = 0;
    // The device buffer, in frames; at least the write size.
    virtual int bufferSize(uint32_t* frames) = 0;
    // Fills the whole device buffer with silence, so that output begins
    // from a full buffer.
    virtual int prefill() = 0;
    virtual int start() = 0;
    // Stops output; start() resumes it.
    virtual int stop() = 0;
    // Frames written but not yet played.
    virtual int queued(uint32_t* frames) = 0;
    // Writes frames (interleaved stereo) that fit in the buffer.
    virtual int write(const float* samples, uint32_t frames) = 0;

    // The back end that QEL_AUDIO names (see above).  Warnings (an unknown
    // value, the fall-back to the silent sink) are written to diag as one
    // line each.
    static AudioOut* create(FILE* diag);
    // The same for a given choice; null or "" is the default.
    static AudioOut* create(const char* choice, FILE* diag);

    // The single back ends.  alsa() opens the named device ("default" for
    // the default one); fallback() tries primary and, when any step up to
    // the start fails, goes on with a silent sink from the first step,
    // after one warning line on diag.
    static AudioOut* alsa(const char* device);
    static AudioOut* silent();
    static AudioOut* wav(const char* path);
    static AudioOut* fallback(AudioOut* primary, FILE* diag);
};

} // namespace plat

#endif
