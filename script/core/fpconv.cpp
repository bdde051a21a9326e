// Doubles and floats to short decimal text.
//
// The digits come from Grisu2 (Loitsch, "Printing floating-point numbers
// quickly and accurately with integers", 2010): 64-bit integer arithmetic
// over a table of cached powers of ten.  The text always reads back as the
// same double, and always holds a point or an exponent so that it never
// reads back as an integer.

#include "script/core/ur_numtext.h"

#include <cstring>

namespace {

// A value f * 2^e.
struct DiyFp {
    uint64_t f;
    int      e;
};

// 10^k for k = -348, -340, ..., 340: f in [2^63, 2^64) is 10^k / 2^e rounded
// to nearest.  Computed exactly with rational arithmetic, e.g. in Python:
//   s = Fraction(10)**k / Fraction(2)**e;  f = floor(s + 1/2)
// with e chosen so that 2^63 <= s < 2^64.
const DiyFp cachedPowers[87] = {
    { 0xFA8FD5A0081C0288, -1220 },  // 1e-348
    { 0xBAAEE17FA23EBF76, -1193 },  // 1e-340
    { 0x8B16FB203055AC76, -1166 },  // 1e-332
    { 0xCF42894A5DCE35EA, -1140 },  // 1e-324
    { 0x9A6BB0AA55653B2D, -1113 },  // 1e-316
    { 0xE61ACF033D1A45DF, -1087 },  // 1e-308
    { 0xAB70FE17C79AC6CA, -1060 },  // 1e-300
    { 0xFF77B1FCBEBCDC4F, -1034 },  // 1e-292
    { 0xBE5691EF416BD60C, -1007 },  // 1e-284
    { 0x8DD01FAD907FFC3C,  -980 },  // 1e-276
    { 0xD3515C2831559A83,  -954 },  // 1e-268
    { 0x9D71AC8FADA6C9B5,  -927 },  // 1e-260
    { 0xEA9C227723EE8BCB,  -901 },  // 1e-252
    { 0xAECC49914078536D,  -874 },  // 1e-244
    { 0x823C12795DB6CE57,  -847 },  // 1e-236
    { 0xC21094364DFB5637,  -821 },  // 1e-228
    { 0x9096EA6F3848984F,  -794 },  // 1e-220
    { 0xD77485CB25823AC7,  -768 },  // 1e-212
    { 0xA086CFCD97BF97F4,  -741 },  // 1e-204
    { 0xEF340A98172AACE5,  -715 },  // 1e-196
    { 0xB23867FB2A35B28E,  -688 },  // 1e-188
    { 0x84C8D4DFD2C63F3B,  -661 },  // 1e-180
    { 0xC5DD44271AD3CDBA,  -635 },  // 1e-172
    { 0x936B9FCEBB25C996,  -608 },  // 1e-164
    { 0xDBAC6C247D62A584,  -582 },  // 1e-156
    { 0xA3AB66580D5FDAF6,  -555 },  // 1e-148
    { 0xF3E2F893DEC3F126,  -529 },  // 1e-140
    { 0xB5B5ADA8AAFF80B8,  -502 },  // 1e-132
    { 0x87625F056C7C4A8B,  -475 },  // 1e-124
    { 0xC9BCFF6034C13053,  -449 },  // 1e-116
    { 0x964E858C91BA2655,  -422 },  // 1e-108
    { 0xDFF9772470297EBD,  -396 },  // 1e-100
    { 0xA6DFBD9FB8E5B88F,  -369 },  // 1e-92
    { 0xF8A95FCF88747D94,  -343 },  // 1e-84
    { 0xB94470938FA89BCF,  -316 },  // 1e-76
    { 0x8A08F0F8BF0F156B,  -289 },  // 1e-68
    { 0xCDB02555653131B6,  -263 },  // 1e-60
    { 0x993FE2C6D07B7FAC,  -236 },  // 1e-52
    { 0xE45C10C42A2B3B06,  -210 },  // 1e-44
    { 0xAA242499697392D3,  -183 },  // 1e-36
    { 0xFD87B5F28300CA0E,  -157 },  // 1e-28
    { 0xBCE5086492111AEB,  -130 },  // 1e-20
    { 0x8CBCCC096F5088CC,  -103 },  // 1e-12
    { 0xD1B71758E219652C,   -77 },  // 1e-4
    { 0x9C40000000000000,   -50 },  // 1e4
    { 0xE8D4A51000000000,   -24 },  // 1e12
    { 0xAD78EBC5AC620000,     3 },  // 1e20
    { 0x813F3978F8940984,    30 },  // 1e28
    { 0xC097CE7BC90715B3,    56 },  // 1e36
    { 0x8F7E32CE7BEA5C70,    83 },  // 1e44
    { 0xD5D238A4ABE98068,   109 },  // 1e52
    { 0x9F4F2726179A2245,   136 },  // 1e60
    { 0xED63A231D4C4FB27,   162 },  // 1e68
    { 0xB0DE65388CC8ADA8,   189 },  // 1e76
    { 0x83C7088E1AAB65DB,   216 },  // 1e84
    { 0xC45D1DF942711D9A,   242 },  // 1e92
    { 0x924D692CA61BE758,   269 },  // 1e100
    { 0xDA01EE641A708DEA,   295 },  // 1e108
    { 0xA26DA3999AEF774A,   322 },  // 1e116
    { 0xF209787BB47D6B85,   348 },  // 1e124
    { 0xB454E4A179DD1877,   375 },  // 1e132
    { 0x865B86925B9BC5C2,   402 },  // 1e140
    { 0xC83553C5C8965D3D,   428 },  // 1e148
    { 0x952AB45CFA97A0B3,   455 },  // 1e156
    { 0xDE469FBD99A05FE3,   481 },  // 1e164
    { 0xA59BC234DB398C25,   508 },  // 1e172
    { 0xF6C69A72A3989F5C,   534 },  // 1e180
    { 0xB7DCBF5354E9BECE,   561 },  // 1e188
    { 0x88FCF317F22241E2,   588 },  // 1e196
    { 0xCC20CE9BD35C78A5,   614 },  // 1e204
    { 0x98165AF37B2153DF,   641 },  // 1e212
    { 0xE2A0B5DC971F303A,   667 },  // 1e220
    { 0xA8D9D1535CE3B396,   694 },  // 1e228
    { 0xFB9B7CD9A4A7443C,   720 },  // 1e236
    { 0xBB764C4CA7A44410,   747 },  // 1e244
    { 0x8BAB8EEFB6409C1A,   774 },  // 1e252
    { 0xD01FEF10A657842C,   800 },  // 1e260
    { 0x9B10A4E5E9913129,   827 },  // 1e268
    { 0xE7109BFBA19C0C9D,   853 },  // 1e276
    { 0xAC2820D9623BF429,   880 },  // 1e284
    { 0x80444B5E7AA7CF85,   907 },  // 1e292
    { 0xBF21E44003ACDD2D,   933 },  // 1e300
    { 0x8E679C2F5E44FF8F,   960 },  // 1e308
    { 0xD433179D9C8CB841,   986 },  // 1e316
    { 0x9E19DB92B4E31BA9,  1013 },  // 1e324
    { 0xEB96BF6EBADF77D9,  1039 },  // 1e332
    { 0xAF87023B9BF0EE6B,  1066 },  // 1e340
};

const int firstPowerExp = -348;     // decimal exponent of cachedPowers[0]
const int powerStep = 8;            // decimal exponents between entries

// Wanted range of the scaled upper bound's binary exponent (plus 64), so
// that the integer part of the scaled value fits in 32 bits.
const int minScaledExp = -60;
const int maxScaledExp = -32;

const uint64_t tens[20] = {
    10000000000000000000ULL, 1000000000000000000ULL, 100000000000000000ULL,
    10000000000000000ULL, 1000000000000000ULL, 100000000000000ULL,
    10000000000000ULL, 1000000000000ULL, 100000000000ULL, 10000000000ULL,
    1000000000ULL, 100000000ULL, 10000000ULL, 1000000ULL, 100000ULL,
    10000ULL, 1000ULL, 100ULL, 10ULL, 1ULL
};

const uint64_t fracMask   = 0x000FFFFFFFFFFFFFULL;
const uint64_t expMask    = 0x7FF0000000000000ULL;
const uint64_t hiddenBit  = 0x0010000000000000ULL;
const uint64_t signMask   = 0x8000000000000000ULL;
const int      expBias    = 1023 + 52;

inline uint64_t doubleBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

DiyFp splitDouble(double d)
{
    uint64_t bits = doubleBits(d);
    DiyFp fp;
    fp.f = bits & fracMask;
    int be = (int) ((bits & expMask) >> 52);
    if (be) {
        fp.f += hiddenBit;
        fp.e = be - expBias;
    } else {
        fp.e = 1 - expBias;     // subnormal
    }
    return fp;
}

// Shift so that bit 63 is the top bit (f must not be 0).
DiyFp normalize(DiyFp fp)
{
    while (!(fp.f & signMask)) {
        fp.f <<= 1;
        --fp.e;
    }
    return fp;
}

// The bounds of the interval of values that round to fp, both with the
// normalized upper bound's exponent.
void boundaries(DiyFp fp, DiyFp* lower, DiyFp* upper)
{
    *upper = normalize(DiyFp{(fp.f << 1) + 1, fp.e - 1});
    // The lower gap is half as wide when f is the smallest significand of
    // its binade.
    int shift = (fp.f == hiddenBit) ? 2 : 1;
    DiyFp lo{(fp.f << shift) - 1, fp.e - shift};
    lo.f <<= lo.e - upper->e;
    lo.e = upper->e;
    *lower = lo;
}

// The high 64 bits of the 128-bit product, rounded.
DiyFp multiply(DiyFp a, DiyFp b)
{
    const uint64_t lo32 = 0xFFFFFFFFULL;
    uint64_t ah = a.f >> 32, al = a.f & lo32;
    uint64_t bh = b.f >> 32, bl = b.f & lo32;
    uint64_t ahbl = ah * bl;
    uint64_t albh = al * bh;
    uint64_t albl = al * bl;
    uint64_t ahbh = ah * bh;
    uint64_t mid = (ahbl & lo32) + (albh & lo32) + (albl >> 32);
    mid += 1ULL << 31;
    return DiyFp{ahbh + (ahbl >> 32) + (albh >> 32) + (mid >> 32),
                 a.e + b.e + 64};
}

// The cached power that brings a value of binary exponent e into the wanted
// range; *k receives its decimal exponent.
DiyFp cachedPower(int e, int* k)
{
    const double log10of2 = 0.30102999566398114;
    int approx = (int) ((-e - 87) * log10of2);
    int idx = (approx - firstPowerExp) / powerStep;
    for (;;) {
        int scaled = e + cachedPowers[idx].e + 64;
        if (scaled < minScaledExp)
            ++idx;
        else if (scaled > maxScaledExp)
            --idx;
        else
            break;
    }
    *k = firstPowerExp + idx * powerStep;
    return cachedPowers[idx];
}

// Moves the last digit towards the value while that stays inside the
// interval and comes closer to it.
void roundDigit(char* digits, int n, uint64_t delta, uint64_t rem,
                uint64_t step, uint64_t w)
{
    while (rem < w && delta - rem >= step &&
           (rem + step < w || w - rem > rem + step - w)) {
        --digits[n - 1];
        rem += step;
    }
}

int generateDigits(DiyFp value, DiyFp upper, DiyFp lower, char* digits,
                   int* K)
{
    uint64_t w = upper.f - value.f;
    uint64_t delta = upper.f - lower.f;
    int s = -upper.e;
    uint64_t one = 1ULL << s;
    uint64_t part1 = upper.f >> s;
    uint64_t part2 = upper.f & (one - 1);
    int n = 0;
    int kappa = 10;

    // Integer part, from 10^9 down.
    for (const uint64_t* div = tens + 10; kappa > 0; ++div) {
        unsigned digit = (unsigned) (part1 / *div);
        if (digit || n)
            digits[n++] = (char) ('0' + digit);
        part1 -= digit * *div;
        --kappa;
        uint64_t rest = (part1 << s) + part2;
        if (rest <= delta) {
            *K += kappa;
            roundDigit(digits, n, delta, rest, *div << s, w);
            return n;
        }
    }

    // Fraction part.
    const uint64_t* unit = tens + 18;
    for (;;) {
        part2 *= 10;
        delta *= 10;
        --kappa;
        unsigned digit = (unsigned) (part2 >> s);
        if (digit || n)
            digits[n++] = (char) ('0' + digit);
        part2 &= one - 1;
        if (part2 < delta) {
            *K += kappa;
            roundDigit(digits, n, delta, part2, one, w * *unit);
            return n;
        }
        --unit;
    }
}

// The shortest digits of a finite, non-zero |d|: the value is digits * 10^K.
int grisu2(double d, char* digits, int* K)
{
    DiyFp value = splitDouble(d);
    DiyFp lower, upper;
    boundaries(value, &lower, &upper);
    value = normalize(value);

    int k;
    DiyFp cp = cachedPower(upper.e, &k);
    value = multiply(value, cp);
    upper = multiply(upper, cp);
    lower = multiply(lower, cp);
    // Stay strictly inside the interval despite the rounding of the products.
    ++lower.f;
    --upper.f;
    *K = -k;
    return generateDigits(value, upper, lower, digits, K);
}

inline int absInt(int n) { return n < 0 ? -n : n; }

// Writes digits * 10^K in the shortest of the plain and scientific forms.
int emitDigits(const char* digits, int n, int K, char* dest)
{
    int point = n + K;          // digits before the decimal point
    int exp = point - 1;        // scientific exponent
    char* out = dest;

    if (K >= 0 && absInt(exp) <= n + 6) {
        std::memcpy(out, digits, n);
        std::memset(out + n, '0', K);
        out += n + K;
        *out++ = '.';
        *out++ = '0';
        return (int) (out - dest);
    }

    if (K < 0 && (K >= -6 || absInt(exp) <= 3)) {
        if (point <= 0) {
            *out++ = '0';
            *out++ = '.';
            std::memset(out, '0', -point);
            out += -point;
            std::memcpy(out, digits, n);
            out += n;
        } else {
            std::memcpy(out, digits, point);
            out += point;
            *out++ = '.';
            std::memcpy(out, digits + point, n - point);
            out += n - point;
        }
        return (int) (out - dest);
    }

    *out++ = digits[0];
    if (n > 1) {
        *out++ = '.';
        std::memcpy(out, digits + 1, n - 1);
        out += n - 1;
    }
    *out++ = 'e';
    *out++ = (exp < 0) ? '-' : '+';
    int mag = absInt(exp);
    if (mag >= 100)
        *out++ = (char) ('0' + mag / 100);
    if (mag >= 10)
        *out++ = (char) ('0' + mag / 10 % 10);
    *out++ = (char) ('0' + mag % 10);
    return (int) (out - dest);
}

// Sign, zero, infinities and not-a-number; the length written, or -1 when x
// is a finite non-zero value (its sign, if any, already written).
int emitSpecial(double x, char*& dest)
{
    uint64_t bits = doubleBits(x);
    char* start = dest;
    if (bits & signMask)
        *dest++ = '-';
    if ((bits & expMask) == expMask) {
        std::memcpy(dest, (bits & fracMask) ? "nan" : "inf", 3);
        return (int) (dest + 3 - start);
    }
    if (!(bits & ~signMask)) {
        std::memcpy(dest, "0.0", 3);
        return (int) (dest + 3 - start);
    }
    return -1;
}

// Cuts digits to nine significant ones, rounding half up on the tenth, and
// drops trailing zeros while more than two digits remain.
int cutToFloatDigits(char* digits, int n, int* K)
{
    const int keep = 9;
    if (n <= keep)
        return n;
    *K += n - keep;
    bool roundUp = digits[keep] >= '5';
    n = keep;
    if (roundUp) {
        int i = n - 1;
        while (i >= 0 && digits[i] == '9')
            digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            // 999999999 + 1: one more decimal place.
            digits[0] = '1';
            ++*K;
        }
    }
    while (n > 2 && digits[n - 1] == '0') {
        --n;
        ++*K;
    }
    return n;
}

} // namespace

int fpconv_dtoa(double x, char* dest)
{
    char* out = dest;
    int special = emitSpecial(x, out);
    if (special >= 0)
        return special;
    char digits[18];
    int K = 0;
    int n = grisu2(x, digits, &K);
    return (int) (out - dest) + emitDigits(digits, n, K, out);
}

int fpconv_ftoa(double x, char* dest)
{
    char* out = dest;
    int special = emitSpecial(x, out);
    if (special >= 0)
        return special;
    char digits[18];
    int K = 0;
    int n = grisu2(x, digits, &K);
    n = cutToFloatDigits(digits, n, &K);
    return (int) (out - dest) + emitDigits(digits, n, K, out);
}
