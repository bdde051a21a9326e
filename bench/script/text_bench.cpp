// Number text against the C library, and decoding source text into strings.
#include "script/core/ur_numtext.h"
#include "script/core/ur_string.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

static std::vector<double> sampleDoubles()
{
    // A fixed seed: the four benchmarks that call this work on the same values, and their times
    // compare.
    std::mt19937_64 rng(1);
    // A power of two, so that the loops can wrap their index with & 4095: 4096 gives 0 again.
    std::vector<double> v(4096);
    for (double& d : v) {
        // Random bits reach the whole range of exponents but also give values that are not finite.
        // A NaN fails d == d; for an infinity d - d is NaN, which differs from 0. Both are drawn
        // again.
        do {
            uint64_t b = rng();
            std::memcpy(&d, &b, sizeof d);
        } while (!(d == d) || d - d != 0.0);
    }
    return v;
}

static void BM_Dtoa(benchmark::State& state)
{
    std::vector<double> v = sampleDoubles();
    char buf[FPCONV_DTOA_SIZE];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fpconv_dtoa(v[i++ & 4095], buf));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Dtoa);

static void BM_Ftoa(benchmark::State& state)
{
    std::mt19937 rng(2);
    std::vector<double> v(4096);
    for (double& d : v) {
        float f;
        do {
            uint32_t b = rng();
            std::memcpy(&f, &b, sizeof f);
        } while (!(f == f) || f - f != 0.0f);
        // Every float fits a double exactly, so widening changes no value.
        d = f;
    }
    char buf[FPCONV_FTOA_SIZE];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(fpconv_ftoa(v[i++ & 4095], buf));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Ftoa);

// The C library's shortest exact form for comparison.
static void BM_Snprintf17g(benchmark::State& state)
{
    std::vector<double> v = sampleDoubles();
    // The longest text at 17 digits, such as -1.7976931348623157e+308, has 24 characters and a
    // NUL.
    char buf[32];
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buf, sizeof buf, "%.17g", v[i++ & 4095]));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Snprintf17g);

static void BM_StrToDouble(benchmark::State& state)
{
    std::vector<double> v = sampleDoubles();
    std::vector<std::string> texts;
    for (double d : v) {
        char buf[FPCONV_DTOA_SIZE];
        // fpconv_dtoa returns the length, and it has run before the string is constructed, so buf
        // is filled by then and needs no NUL.
        texts.emplace_back(buf, fpconv_dtoa(d, buf));
    }
    size_t i = 0;
    for (auto _ : state) {
        const std::string& t = texts[i++ & 4095];
        benchmark::DoNotOptimize(str_toDouble(t.data(), t.data() + t.size(), nullptr));
    }
}
BENCHMARK(BM_StrToDouble);

static void BM_Strtod(benchmark::State& state)
{
    std::vector<double> v = sampleDoubles();
    std::vector<std::string> texts;
    for (double d : v) {
        char buf[32];
        // The same values as in BM_StrToDouble, but always at 17 digits: 0.1 would become
        // 0.10000000000000001. The two parsers may thus read texts of different length.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        texts.emplace_back(buf);
    }
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(std::strtod(texts[i++ & 4095].c_str(), nullptr));
}
BENCHMARK(BM_Strtod);

// One megabyte of source text of each kind, decoded into a string.
static const char* const sourceKinds[] = {"ascii", "latin1", "ucs2", "astral",
                                          "escapes"};

static std::string sourceText(int kind)
{
    // In the order of sourceKinds, as one index picks both. The characters need ever more room: é
    // fits Latin-1, U+20AC and U+0416 need 16 bits, U+1F600 more than 16. The last unit is ASCII
    // with caret escapes to be decoded.
    const char* unit[] = {"plain text ", "caf\xC3\xA9 ", "\xE2\x82\xAC\xD0\x96 ",
                          "\xF0\x9F\x98\x80 ", "a^/b^(20AC) "};
    std::string s;
    // Only whole units are added, so no UTF-8 sequence is cut. The text may run a little past 1
    // MiB: 95326 units of 11 bytes make 1048586.
    while (s.size() < (1 << 20))
        s += unit[kind];
    return s;
}

static void BM_StrInitUtf8(benchmark::State& state)
{
    std::string text = sourceText((int) state.range(0));
    state.SetLabel(sourceKinds[state.range(0)]);
    const uint8_t* p = (const uint8_t*) text.data();
    for (auto _ : state) {
        // Made and freed in each pass, so the time includes the string's allocation.
        UDataBuffer buf;
        ur_strInitUtf8(&buf, p, p + text.size());
        benchmark::DoNotOptimize(buf.used);
        ur_arrFree(&buf);
    }
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK(BM_StrInitUtf8)->DenseRange(0, 4);

static void BM_StrAppendConvert(benchmark::State& state)
{
    // Kind 2 has characters above 255, so the source string can't be Latin-1.
    std::string text = sourceText(2);
    UDataBuffer src;
    ur_strInitUtf8(&src, (const uint8_t*) text.data(),
                   (const uint8_t*) text.data() + text.size());
    for (auto _ : state) {
        UDataBuffer dest;
        state.SetLabel(state.range(0) ? "ucs2 to utf8" : "ucs2 to latin1");
        // The range value is itself the encoding of the target, 0 or 1. The string starts with no
        // room, so its growth is timed too.
        ur_strInit(&dest, (int) state.range(0), 0);
        ur_strAppend(&dest, &src, 0, src.used);
        benchmark::DoNotOptimize(dest.used);
        ur_arrFree(&dest);
    }
    state.SetBytesProcessed((int64_t) state.iterations() * src.used);
    ur_arrFree(&src);
}
BENCHMARK(BM_StrAppendConvert)->DenseRange(0, 1);
