// Sound output: the choice of back end, the silent sink, the WAVE capture
// sink and the fall-back from a device to the silent sink.  The ALSA back
// end is in audio_out_alsa.cpp.

#include "platform/audio_out.h"
#include "platform/osfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace plat {

// Two writes stay queued while the third is made, so a writer that wakes
// up late by up to one write's length does not leave the device empty.
static uint32_t bufferForWrites(uint32_t writeFrames)
{
    return 3 * writeFrames;
}

//----------------------------------------------------------------------------
// Silent sink: a queue that drains at 44100 frames a second of the
// monotonic clock.  A writer that waits for room, as it does for a device,
// is paced in real time.

namespace {

class SilentOut : public AudioOut {
public:
    int open() override { return 0; }
    int initialize(uint32_t writeFrames) override
    {
        size_ = bufferForWrites(writeFrames);
        return 0;
    }
    int bufferSize(uint32_t* frames) override
    {
        *frames = size_;
        return 0;
    }
    int prefill() override
    {
        queued_ = size_;
        return 0;
    }
    int start() override
    {
        running_ = true;
        last_ = Clock::now();
        return 0;
    }
    int stop() override
    {
        drain();
        running_ = false;
        return 0;
    }
    int queued(uint32_t* frames) override
    {
        drain();
        *frames = uint32_t(queued_);
        return 0;
    }
    int write(const float*, uint32_t frames) override
    {
        drain();
        queued_ += frames;
        return 0;
    }

private:
    using Clock = std::chrono::steady_clock;

    // Takes off the frames played since the last look.
    void drain()
    {
        if (!running_)
            return;
        Clock::time_point now = Clock::now();
        double played = std::chrono::duration<double>(now - last_).count() * kRate;
        last_ = now;
        queued_ = played >= queued_ ? 0.0 : queued_ - played;
    }

    uint32_t size_ = 0;
    double queued_ = 0;         // frames, with the fraction of one being played
    bool running_ = false;
    Clock::time_point last_;
};

} // namespace

AudioOut* AudioOut::silent()
{
    return new SilentOut;
}

//----------------------------------------------------------------------------
// WAVE capture sink: every frame written goes to the file at once, so a
// writer is never made to wait; the file holds IEEE float samples
// (32-bit, 2 channels, 44100 Hz) and its sizes are written when it is
// closed.  Only mixed frames are kept: the silence of the prefill is not.

namespace {

void put16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v)
{
    put16(p, v & 0xffff);
    put16(p + 2, v >> 16);
}

// RIFF header, "fmt " chunk of 18 bytes (format 3 has an extension size,
// here 0), "fact" chunk with the frame count, "data" chunk header.
constexpr size_t kWavHeader = 12 + 8 + 18 + 8 + 4 + 8;

void wavHeader(uint8_t* h, uint32_t frames)
{
    const uint32_t dataBytes = frames * 8;
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, uint32_t(kWavHeader - 8 + dataBytes));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 18);
    put16(h + 20, 3);                   // IEEE float
    put16(h + 22, AudioOut::kChannels);
    put32(h + 24, AudioOut::kRate);
    put32(h + 28, AudioOut::kRate * 8); // bytes a second
    put16(h + 32, 8);                   // bytes a frame
    put16(h + 34, 32);                  // bits a sample
    put16(h + 36, 0);
    std::memcpy(h + 38, "fact", 4);
    put32(h + 42, 4);
    put32(h + 46, frames);
    std::memcpy(h + 50, "data", 4);
    put32(h + 54, dataBytes);
}

class WavOut : public AudioOut {
public:
    explicit WavOut(const char* path) : path_(path) {}
    ~WavOut() override
    {
        if (!file_)
            return;
        uint8_t h[kWavHeader];
        wavHeader(h, frames_);
        if (std::fseek(file_, 0, SEEK_SET) == 0)
            std::fwrite(h, 1, sizeof h, file_);
        std::fclose(file_);
    }

    int open() override
    {
        file_ = std::fopen(path_.c_str(), "wb");
        if (!file_)
            return -errno;
        uint8_t h[kWavHeader];
        wavHeader(h, 0);
        return std::fwrite(h, 1, sizeof h, file_) == sizeof h ? 0 : -EIO;
    }
    int initialize(uint32_t writeFrames) override
    {
        size_ = bufferForWrites(writeFrames);
        return 0;
    }
    int bufferSize(uint32_t* frames) override
    {
        *frames = size_;
        return 0;
    }
    int prefill() override { return 0; }
    int start() override { return 0; }
    int stop() override { return 0; }
    int queued(uint32_t* frames) override
    {
        *frames = 0;
        return 0;
    }
    int write(const float* samples, uint32_t frames) override
    {
        // Little-endian bytes whatever the host's order.
        uint8_t block[1024];
        size_t n = size_t(frames) * kChannels;
        for (size_t i = 0; i < n;) {
            size_t k = 0;
            for (; k < sizeof block && i < n; k += 4, ++i) {
                uint32_t bits;
                std::memcpy(&bits, &samples[i], 4);
                put32(block + k, bits);
            }
            if (std::fwrite(block, 1, k, file_) != k)
                return -EIO;
        }
        frames_ += frames;
        return 0;
    }

private:
    std::string path_;
    FILE* file_ = nullptr;
    uint32_t size_ = 0;
    uint32_t frames_ = 0;
};

} // namespace

AudioOut* AudioOut::wav(const char* path)
{
    return new WavOut(path);
}

//----------------------------------------------------------------------------
// Fall-back: the steps up to the first start run on the primary back end;
// when one fails, the primary is dropped and a silent sink is brought up
// to the same step.  After the start every call goes to whichever runs.

namespace {

class FallbackOut : public AudioOut {
public:
    FallbackOut(AudioOut* primary, FILE* diag) : active_(primary), diag_(diag) {}
    ~FallbackOut() override { delete active_; }

    int open() override { return bringUp(kOpen); }
    int initialize(uint32_t writeFrames) override
    {
        writeFrames_ = writeFrames;
        return bringUp(kInitialize);
    }
    int bufferSize(uint32_t* frames) override
    {
        int r = bringUp(kBufferSize);
        *frames = bufferFrames_;
        return r;
    }
    int prefill() override { return bringUp(kPrefill); }
    int start() override
    {
        if (up_)
            return active_->start();
        int r = bringUp(kStart);
        up_ = r >= 0;
        return r;
    }
    int stop() override { return active_->stop(); }
    int queued(uint32_t* frames) override { return active_->queued(frames); }
    int write(const float* samples, uint32_t frames) override
    {
        return active_->write(samples, frames);
    }

private:
    enum Step { kOpen, kInitialize, kBufferSize, kPrefill, kStart };

    int run(int step)
    {
        switch (step) {
        case kOpen: return active_->open();
        case kInitialize: return active_->initialize(writeFrames_);
        case kBufferSize: return active_->bufferSize(&bufferFrames_);
        case kPrefill: return active_->prefill();
        default: return active_->start();
        }
    }

    int bringUp(int step)
    {
        int r = run(step);
        if (r >= 0 || !primary_)
            return r;
        if (diag_)
            std::fprintf(diag_, "Sound output: the sound device cannot be used (%s); "
                         "the output is silent\n", errorText(-r));
        delete active_;
        active_ = AudioOut::silent();
        primary_ = false;
        for (int k = kOpen; k <= step; ++k)
            if ((r = run(k)) < 0)
                break;
        return r;
    }

    AudioOut* active_;
    FILE* diag_;
    bool primary_ = true;
    bool up_ = false;
    uint32_t writeFrames_ = 0;
    uint32_t bufferFrames_ = 0;
};

} // namespace

AudioOut* AudioOut::fallback(AudioOut* primary, FILE* diag)
{
    return new FallbackOut(primary, diag);
}

//----------------------------------------------------------------------------
// The choice

AudioOut* AudioOut::create(const char* choice, FILE* diag)
{
    std::string c = choice ? choice : "";
    if (c == "alsa")
        return alsa("default");
    if (c == "silent")
        return silent();
    if (c.compare(0, 4, "wav:") == 0 && c.size() > 4)
        return wav(c.c_str() + 4);
    if (!c.empty() && diag)
        std::fprintf(diag, "QEL_AUDIO=%s is not alsa, silent or wav:FILE; "
                     "the default output is used\n", c.c_str());
    return fallback(alsa("default"), diag);
}

AudioOut* AudioOut::create(FILE* diag)
{
    std::string choice;
    getEnv("QEL_AUDIO", &choice);
    return create(choice.c_str(), diag);
}

} // namespace plat
