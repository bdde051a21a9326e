// Decoding a 320x200 picture of depth 4 in each of the played game's file
// types, and a 320x200 RGBA PNG.

#include "display/imageloader.h"

#include "tests/data/encoders.h"
#include "tests/display/picture_files.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// 16-colour rows: blocks of colour with some noise.
const pictures::Bytes& raw()
{
    // Built on the first call and kept. The fixed seed gives the same noise on each run, so
    // timings from two runs compare. Without noise the pixel at x 48, y 32 has colour 2 + 2 = 4.
    static const pictures::Bytes data = [] {
        std::vector<uint32_t> v;
        std::mt19937 rng(3);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                v.push_back(rng() % 20 == 0 ? rng() % 16 : uint32_t((x / 24 + y / 16) % 16));
        return pictures::pack(v, 4);
    }();
    return data;
}

const RGBA* ega()
{
    // Static, so the pointer held by the palettes stays valid after the call.
    static RGBA p[16];
    for (int i = 0; i < 16; ++i)
        p[i] = RGBA{uint8_t(16 * i), uint8_t(i), uint8_t(255 - i), 255};
    return p;
}

void decode(benchmark::State& state, const pictures::Bytes& file, int type, int depth)
{
    const ImagePalettes palettes = {ega(), nullptr};
    for (auto _ : state) {
        // A new reader each pass, so that decoding starts at the first byte again.
        pictures::MemFile f(file);
        std::unique_ptr<Image> img(loadImage(&f, type, 320, 200, depth, &palettes));
        if (!img)
            state.SkipWithError("not decoded");
        benchmark::DoNotOptimize(img.get());
    }
    // Counts the bytes of the encoded file, not of the picture: compare the file types by time per
    // pass, not by byte rate.
    state.SetBytesProcessed(state.iterations() * int64_t(file.size()));
}

void rawPicture(benchmark::State& s) { decode(s, raw(), 2, 4); }
// The encoder runs once, while the arguments are evaluated, and so before the timed loop.
void rlePicture(benchmark::State& s) { decode(s, encodeRle(raw()), 3, 4); }
void lzwPicture(benchmark::State& s) { decode(s, encodeLzw(raw()), 4, 4); }
void vzPicture(benchmark::State& s) { decode(s, encodeVzLzwFile(raw()), 5, 4); }

void pngPicture(benchmark::State& s)
{
    std::vector<uint32_t> v;
    std::mt19937 rng(5);
    // Bands of 20 rows with noise in the low three bits: row 40 is band 2, 0x2a2a2a, which the
    // noise turns into 0x2a2a2a to 0x2a2a2f.
    for (int i = 0; i < 320 * 200; ++i)
        v.push_back(0xff000000u | (i / 320 / 20 * 0x151515u) | (rng() % 8));
    pictures::PngSpec spec;
    spec.width = 320, spec.height = 200;
    pictures::setRows(spec, v, 4);
    decode(s, pictures::writePng(spec), 1, -1);
}

} // namespace

BENCHMARK(rawPicture);
BENCHMARK(rlePicture);
BENCHMARK(lzwPicture);
BENCHMARK(vzPicture);
BENCHMARK(pngPicture);
