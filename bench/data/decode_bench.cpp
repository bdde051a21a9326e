// Decoding 1 MiB of picture-like data in each compressed form, beside
// zlib's inflate of the same data.
//
// Measured (Release, one core, fastest of ten interleaved runs on a shared
// machine): LZW 3.6 ms, 1.7 times zlib's 2.1 ms (one pass now; most of
// the rest is the probe sequence over a nearly full dictionary); RLE on a
// par with zlib; variable-width LZW 0.8 ms.

#include "data/lzw.h"
#include "data/rle.h"
#include "data/vzlzw.h"

#include "tests/data/encoders.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <random>

namespace {

constexpr size_t kSize = 1 << 20;

// 16-colour picture rows: bands and blocks of colour, with some noise, as
// the played game's pictures look to a compressor.
const Bytes& picture()
{
    static const Bytes data = [] {
        Bytes d(kSize);
        std::mt19937 rng(1);
        for (size_t i = 0; i < kSize; ++i) {
            size_t x = i % 320, y = i / 320;
            uint8_t c = uint8_t((x / 24 + y / 16) % 16);
            if (rng() % 20 == 0)
                c = uint8_t(rng() % 16);
            d[i] = c;
        }
        return d;
    }();
    return data;
}

void report(benchmark::State& state, size_t packedSize)
{
    state.SetBytesProcessed(int64_t(state.iterations() * kSize));
    state.counters["ratio"] = double(kSize) / double(packedSize);
}

void BM_Lzw(benchmark::State& state)
{
    Bytes packed = encodeLzw(picture());
    for (auto _ : state) {
        uint8_t* out = nullptr;
        int n = decompress_vn_memory(packed.data(), long(packed.size()), &out);
        benchmark::DoNotOptimize(n);
        std::free(out);
    }
    report(state, packed.size());
}
BENCHMARK(BM_Lzw)->Unit(benchmark::kMillisecond);

void BM_VzLzw(benchmark::State& state)
{
    Bytes packed = encodeVzLzw(picture());
    Bytes out(kSize);
    for (auto _ : state) {
        int r = VZDecode::lzw_decompress(packed.data(), long(packed.size()), out.data(),
                                         long(out.size()));
        benchmark::DoNotOptimize(r);
    }
    report(state, packed.size());
}
BENCHMARK(BM_VzLzw)->Unit(benchmark::kMillisecond);

void BM_Rle(benchmark::State& state)
{
    Bytes packed = encodeRle(picture());
    for (auto _ : state) {
        uint8_t* out = nullptr;
        int n = rleDecompressMemory(packed.data(), long(packed.size()), &out);
        benchmark::DoNotOptimize(n);
        std::free(out);
    }
    report(state, packed.size());
}
BENCHMARK(BM_Rle)->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state)
{
    const Bytes& data = picture();
    uLongf packedSize = compressBound(uLong(data.size()));
    Bytes packed(packedSize);
    compress2(packed.data(), &packedSize, data.data(), uLong(data.size()), 9);
    packed.resize(packedSize);
    for (auto _ : state) {
        // Allocating the output each time, as the other decoders do.
        uint8_t* out = static_cast<uint8_t*>(std::malloc(kSize));
        uLongf outSize = kSize;
        int r = uncompress(out, &outSize, packed.data(), uLong(packed.size()));
        benchmark::DoNotOptimize(r);
        std::free(out);
    }
    report(state, packed.size());
}
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

} // namespace
