// Sound output through ALSA: a playback device opened non-blocking, 32-bit
// float interleaved stereo at 44100 Hz, its period the size of one write
// and its buffer three of them.  Nothing here waits on the device: the
// writer asks how much is queued and writes what fits, so a stalled device
// cannot hold up the caller.  An underrun or a system suspend is recovered
// from where it is noticed.

#include "platform/audio_out.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <string>

namespace plat {

namespace {

// ALSA prints its own complaints to standard error (about ten lines when
// there is no sound card); the failures reach the caller as codes instead.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaOut : public AudioOut {
public:
    explicit AlsaOut(const char* device) : device_(device) {}
    ~AlsaOut() override
    {
        if (pcm_)
            snd_pcm_close(pcm_);
    }

    int open() override
    {
        snd_lib_error_set_handler(quietAlsa);
        int r = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (r < 0)
            pcm_ = nullptr;
        return r;
    }

    int initialize(uint32_t writeFrames) override
    {
        int r = setHardware(writeFrames);
        if (r >= 0)
            r = setSoftware(writeFrames);
        return r;
    }

    int bufferSize(uint32_t* frames) override
    {
        *frames = uint32_t(buffer_);
        return 0;
    }

    int prefill() override
    {
        static const float zeros[2 * 512] = {};
        for (snd_pcm_uframes_t done = 0; done < buffer_;) {
            snd_pcm_uframes_t n = buffer_ - done < 512 ? buffer_ - done : 512;
            snd_pcm_sframes_t w = snd_pcm_writei(pcm_, zeros, n);
            if (w == -EAGAIN)
                break;          // the device took less than it said it holds
            if (w < 0)
                return int(w);
            done += snd_pcm_uframes_t(w);
        }
        return 0;
    }

    int start() override
    {
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_SETUP) {
            int r = snd_pcm_prepare(pcm_);
            if (r < 0)
                return r;
        }
        // Prepared with frames queued: start now.  Prepared and empty (after
        // a stop) it starts by itself at the first write.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) {
            snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
            if (avail >= 0 && snd_pcm_uframes_t(avail) < buffer_)
                return snd_pcm_start(pcm_);
        }
        return 0;
    }

    int stop() override { return snd_pcm_drop(pcm_); }

    int queued(uint32_t* frames) override
    {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            int r = snd_pcm_recover(pcm_, int(avail), 1);
            if (r < 0)
                return r;
            avail = snd_pcm_avail_update(pcm_);
            if (avail < 0)
                return int(avail);
        }
        snd_pcm_uframes_t a = snd_pcm_uframes_t(avail);
        *frames = a >= buffer_ ? 0 : uint32_t(buffer_ - a);
        return 0;
    }

    int write(const float* samples, uint32_t frames) override
    {
        snd_pcm_sframes_t w = snd_pcm_writei(pcm_, samples, frames);
        if (w == -EPIPE || w == -ESTRPIPE) {
            int r = snd_pcm_recover(pcm_, int(w), 1);
            if (r < 0)
                return r;
            w = snd_pcm_writei(pcm_, samples, frames);
        }
        // -EAGAIN: the buffer filled between the query and the write; the
        // frames that did not fit are dropped.
        return w < 0 && w != -EAGAIN ? int(w) : 0;
    }

private:
    int setHardware(uint32_t writeFrames)
    {
        snd_pcm_hw_params_t* hw;
        snd_pcm_hw_params_alloca(&hw);
        int r = snd_pcm_hw_params_any(pcm_, hw);
        if (r >= 0) r = snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
        if (r >= 0) r = snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
        if (r >= 0) r = snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_FLOAT_LE);
        if (r >= 0) r = snd_pcm_hw_params_set_channels(pcm_, hw, kChannels);
        if (r >= 0) r = snd_pcm_hw_params_set_rate(pcm_, hw, kRate, 0);
        snd_pcm_uframes_t period = writeFrames;
        snd_pcm_uframes_t buffer = 3 * snd_pcm_uframes_t(writeFrames);
        if (r >= 0) r = snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr);
        if (r >= 0) r = snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
        if (r >= 0) r = snd_pcm_hw_params(pcm_, hw);
        if (r >= 0) r = snd_pcm_hw_params_get_buffer_size(hw, &buffer_);
        // A buffer that cannot take one write would never have room for it.
        if (r >= 0 && buffer_ < writeFrames)
            r = -EINVAL;
        return r;
    }

    int setSoftware(uint32_t writeFrames)
    {
        snd_pcm_sw_params_t* sw;
        snd_pcm_sw_params_alloca(&sw);
        int r = snd_pcm_sw_params_current(pcm_, sw);
        // Output begins once one write is queued, also after an underrun.
        if (r >= 0) r = snd_pcm_sw_params_set_start_threshold(pcm_, sw, writeFrames);
        if (r >= 0) r = snd_pcm_sw_params_set_avail_min(pcm_, sw, writeFrames);
        if (r >= 0) r = snd_pcm_sw_params(pcm_, sw);
        return r;
    }

    std::string device_;
    snd_pcm_t* pcm_ = nullptr;
    snd_pcm_uframes_t buffer_ = 0;
};

} // namespace

AudioOut* AudioOut::alsa(const char* device)
{
    return new AlsaOut(device);
}

} // namespace plat
