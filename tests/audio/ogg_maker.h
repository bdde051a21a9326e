// Ogg Vorbis streams for the audio tests and benchmarks, encoded here with
// libvorbisenc, and the frames that libvorbisfile decodes from them: what
// the engine should play.
#ifndef TESTS_AUDIO_OGG_MAKER_H
#define TESTS_AUDIO_OGG_MAKER_H

#include "tests/data/bytes.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

using Frames = std::vector<float>;     // interleaved stereo

// Encodes frames frames of sample(channel, frame) at rate; 0 frames gives a
// stream of headers only.
inline Bytes makeOgg(int channels, long rate, long frames,
                     const std::function<float(int, long)>& sample, int serial = 1)
{
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.3f) != 0)
        return Bytes();
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    Bytes out;
    ogg_page og;
    auto emit = [&](bool flush) {
        while (flush ? ogg_stream_flush(&os, &og) : ogg_stream_pageout(&os, &og)) {
            out.insert(out.end(), og.header, og.header + og.header_len);
            out.insert(out.end(), og.body, og.body + og.body_len);
        }
    };
    ogg_packet h, hc, hcode;
    vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
    ogg_stream_packetin(&os, &h);
    ogg_stream_packetin(&os, &hc);
    ogg_stream_packetin(&os, &hcode);
    emit(true);

    auto drain = [&] {
        ogg_packet op;
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                emit(false);
            }
        }
    };
    for (long done = 0; done < frames;) {
        long n = std::min(1024L, frames - done);
        float** buf = vorbis_analysis_buffer(&vd, int(n));
        for (int c = 0; c < channels; ++c)
            for (long i = 0; i < n; ++i)
                buf[c][i] = sample(c, done + i);
        vorbis_analysis_wrote(&vd, int(n));
        done += n;
        drain();
    }
    vorbis_analysis_wrote(&vd, 0);
    drain();
    emit(true);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A tone of frequency hz (and 1.5 hz on a second channel) at amplitude 0.5.
inline Bytes toneOgg(int channels, long rate, double seconds, double hz = 440, int serial = 1)
{
    return makeOgg(channels, rate, long(seconds * rate), [=](int c, long i) {
        return float(0.5 * std::sin(2 * M_PI * hz * (c ? 1.5 : 1.0) * double(i) / rate));
    }, serial);
}

namespace ogg_memory {
struct Reader {
    const Bytes* data;
    size_t pos;
};
inline size_t read(void* p, size_t size, size_t n, void* src)
{
    Reader* r = static_cast<Reader*>(src);
    size_t want = size * n, left = r->data->size() - r->pos;
    size_t k = std::min(want, left);
    std::memcpy(p, r->data->data() + r->pos, k);
    r->pos += k;
    return size ? k / size : 0;
}
inline int seek(void* src, ogg_int64_t off, int whence)
{
    Reader* r = static_cast<Reader*>(src);
    ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(r->pos)
                                                                    : ogg_int64_t(r->data->size());
    if (base + off < 0 || base + off > ogg_int64_t(r->data->size()))
        return -1;
    r->pos = size_t(base + off);
    return 0;
}
inline long tell(void* src)
{
    return long(static_cast<Reader*>(src)->pos);
}
} // namespace ogg_memory

// The whole stream as the engine should play it: stereo at 44100 frames a
// second (a mono stream on both sides, a 22050 Hz one with each frame twice).
inline Frames decodeOgg(const Bytes& data)
{
    ogg_memory::Reader src = {&data, 0};
    ov_callbacks cb = {ogg_memory::read, ogg_memory::seek, nullptr, ogg_memory::tell};
    OggVorbis_File vf;
    Frames out;
    if (ov_open_callbacks(&src, &vf, nullptr, 0, cb) < 0)
        return out;
    const vorbis_info* vi = ov_info(&vf, -1);
    const int twice = vi->rate == 22050 ? 2 : 1;
    for (;;) {
        float** pcm;
        int link;
        long n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i)
            for (int k = 0; k < twice; ++k) {
                out.push_back(pcm[0][i]);
                out.push_back(pcm[vi->channels > 1 ? 1 : 0][i]);
            }
    }
    ov_clear(&vf);
    return out;
}

#endif
