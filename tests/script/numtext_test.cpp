// Number text: double and float forms, the scanners and caret escapes.
#include "script/core/ur_numtext.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

// Checks the conversions between numbers and text in both directions. The small helpers wrap the
// writers and the double reader; tables of cases then pin the exact output, the value read and the
// number of characters used. Random numbers are written and read back to show that nothing is
// lost. The writers return a length and the longest text fills its buffer completely, so strings
// are built from that length and not from a terminator.
static std::string dtoa(double x)
{
    char buf[FPCONV_DTOA_SIZE];
    return std::string(buf, fpconv_dtoa(x, buf));
}

static std::string ftoa(float x)
{
    char buf[FPCONV_FTOA_SIZE];
    return std::string(buf, fpconv_ftoa(x, buf));
}

static double readDouble(const std::string& s, size_t* used = nullptr)
{
    const char* next;
    double v = str_toDouble(s.data(), s.data() + s.size(), &next);
    if (used)
        *used = next - s.data();
    return v;
}

// Compares what == cannot: 0.0 and -0.0 are equal as numbers but differ in their bits. memcpy
// reads them without breaking the aliasing rules.
static uint64_t bitsOf(double d)
{
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

TEST(Dtoa, OutputForms)
{
    // Large numbers stay plain while at most seven zeros have to be added after the digits: 1e7 is
    // plain and 1e8 is not, and with 17 digits the limit lies between e23 and e24. Small ones
    // change to an exponent between 1e-6 and 1e-7.
    struct { double x; const char* text; } cases[] = {
        {1.0, "1.0"}, {100.0, "100.0"}, {1e7, "10000000.0"}, {1e8, "1e+8"},
        {1e21, "1e+21"}, {1.5e300, "1.5e+300"}, {0.5, "0.5"},
        {0.001, "0.001"}, {1e-6, "0.000001"}, {1e-7, "1e-7"},
        {1234.12345678, "1234.12345678"}, {0.000123, "0.000123"},
        {1.5e-7, "1.5e-7"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {-0.0, "-0.0"},
        {0.0, "0.0"}, {123.456, "123.456"},
        {1.2345678901234568e20, "123456789012345680000.0"},
        {1.2345678901234568e23, "123456789012345690000000.0"},
        {1.2345678901234568e24, "1.2345678901234568e+24"},
        {-1.2345678901234568e-300, "-1.2345678901234568e-300"},
        {5e-324, "5e-324"}, {DBL_MAX, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {-std::numeric_limits<double>::quiet_NaN(), "-nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dtoa(c.x), c.text) << c.text;
}

// The longest plain form fills the documented room exactly.
TEST(Dtoa, LongestFormFitsItsRoom)
{
    EXPECT_EQ(dtoa(-1.2345678901234567e23), "-123456789012345670000000.0");
    // A sign, 17 digits, seven zeros and ".0" make 27 characters.
    EXPECT_EQ(dtoa(-1.2345678901234567e23).size(), (size_t) FPCONV_DTOA_SIZE);
    // 1234567948140544 cut to nine digits, rounded on the tenth.
    EXPECT_EQ(ftoa(-1.23456794e15f), "-1234567950000000.0");
    // A sign, nine digits, seven zeros and ".0" make 19 characters.
    EXPECT_EQ(ftoa(-1.23456794e15f).size(), (size_t) FPCONV_FTOA_SIZE);
}

TEST(Ftoa, NineDigitForms)
{
    // Nine digits are enough to tell any two floats apart, so 0.1f shows its inexact tail.
    // Trailing zeros are dropped, as in 0.5.
    struct { float x; const char* text; } cases[] = {
        {0.1f, "0.100000001"}, {1.1f, "1.10000002"}, {0.5f, "0.5"},
        {16777216.0f, "16777216.0"}, {123.456f, "123.456001"},
        {1e10f, "1e+10"}, {FLT_MAX, "3.40282347e+38"},
        {1.4e-45f, "1.40129846e-45"}, {-0.0f, "-0.0"}, {3.0f, "3.0"},
        {-1.5f, "-1.5"}, {100.0f, "100.0"}, {1e-7f, "1.00000001e-7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ftoa(c.x), c.text) << c.text;

    // Rounding the tenth digit carries into a new leading digit.
    char buf[FPCONV_FTOA_SIZE];
    EXPECT_EQ(std::string(buf, fpconv_ftoa(0.99999999999, buf)), "1.0");
    EXPECT_EQ(std::string(buf, fpconv_ftoa(9.9999999999, buf)), "10.0");
    // fpconv_ftoa gets the full double here: as a float this number would already be 123456792.
    // The tenth digit, 6, rounds 123456789 up to 123456790.
    EXPECT_EQ(std::string(buf, fpconv_ftoa(123456789.6, buf)), "123456790.0");
}

// Every double prints as text that reads back as the same bits and never as
// an integer.
TEST(Dtoa, RoundTripsAMillionRandomDoubles)
{
    std::mt19937_64 rng(20240305);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int failures = 0;
    // Stops after ten failures, so that a broken writer does not flood the log.
    for (int i = 0; i < 1000000 && failures < 10; ++i) {
        double x;
        switch (i % 4) {
        case 0:  // any finite bit pattern: every exponent, subnormals too
            do {
                uint64_t b = rng();
                std::memcpy(&x, &b, sizeof x);
            } while (!std::isfinite(x));
            break;
        case 1: x = unit(rng); break;
        case 2: x = (double) (int64_t) rng() / 1024.0; break;
        // The exponent runs from -20 to 19, around the limits where the output changes form.
        default: x = unit(rng) * std::pow(10.0, (int) (rng() % 40) - 20); break;
        }
        std::string s = dtoa(x);
        size_t used;
        double back = readDouble(s, &used);
        // A point or an exponent is needed, or the text would read back as an integer.
        bool formOk = s.find_first_of(".e") != std::string::npos;
        if (bitsOf(back) != bitsOf(x) || used != s.size() || !formOk) {
            ++failures;
            ADD_FAILURE() << s << " from bits " << std::hex << bitsOf(x);
        }
    }
}

TEST(Ftoa, FloatsRoundTripThroughNineDigits)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 200000; ++i) {
        uint32_t b = rng();
        float x;
        std::memcpy(&x, &b, sizeof x);
        // Random bits also give infinities and NaN; a NaN would fail the comparison even if it
        // were read correctly.
        if (!std::isfinite(x))
            continue;
        std::string s = ftoa(x);
        ASSERT_LE(s.size(), (size_t) FPCONV_FTOA_SIZE);
        ASSERT_EQ((float) readDouble(s), x) << s;
    }
}

TEST(Scan, Integers)
{
    // A sign without a digit uses up nothing, so "-" reports 0 characters. One past the largest
    // value wraps to the smallest and still uses all 19 digits.
    struct { const char* text; int64_t value; int used; } cases[] = {
        {"-12x", -12, 3}, {"", 0, 0}, {"+7", 7, 2}, {"-", 0, 0}, {"x1", 0, 0},
        {"9223372036854775807", INT64_MAX, 19},
        {"9223372036854775808", INT64_MIN, 19},     // wraps
        {"-9223372036854775808", INT64_MIN, 20},
    };
    for (const auto& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        const char* next;
        EXPECT_EQ(str_toInt64(c.text, end, &next), c.value) << c.text;
        EXPECT_EQ(next - c.text, c.used) << c.text;
    }
    const char* hex = "-fF0g";
    const char* next;
    // Both letter cases count as digits, and the scan stops at g after four characters.
    EXPECT_EQ(str_hexToInt64(hex, hex + 5, &next), -0xFF0);
    EXPECT_EQ(next, hex + 4);
    // An empty range gives 0, and next may be null.
    EXPECT_EQ(str_toInt64(hex, hex, nullptr), 0);
}

TEST(Scan, DoublesIgnoreTheLocaleAndStopAtTheNumber)
{
    // A locale with a decimal comma must not change how points read.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text that old points to.
    std::string saved = old ? old : "C";
    // Where this locale is not installed the call returns null and changes nothing; the cases then
    // run in the current one.
    bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;

    // Leading blanks count as used: "  -2.5e3x" takes 8. Overflow gives infinity and underflow
    // 0.0, and both still use the whole number. "1,5" stops at the comma even in the comma locale.
    struct { const char* text; double value; int used; } cases[] = {
        {"1.5", 1.5, 3}, {"  -2.5e3x", -2500.0, 8}, {"+.5", 0.5, 3},
        {"1e400", INFINITY, 5}, {"-1e400", -INFINITY, 6}, {"1e-400", 0.0, 6},
        {"0.0000000000000000000000000001e-400", 0.0, 35},
        {"abc", 0.0, 0}, {"", 0.0, 0}, {"-x", 0.0, 0}, {"+-1", 0.0, 0},
        {"15Z", 15.0, 2}, {"inf", INFINITY, 3}, {"1,5", 1.0, 1},
        // Long literals keep their magnitude.
        {"123456789012345678901234567890.0", 1.2345678901234568e29, 32},
    };
    for (const auto& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        const char* next;
        EXPECT_EQ(str_toDouble(c.text, end, &next), c.value) << c.text;
        EXPECT_EQ(next - c.text, c.used) << c.text;
    }
    const char* nan = "-nan";
    double v = str_toDouble(nan, nan + 4, nullptr);
    // A NaN does not equal itself, so it cannot stand in the table above.
    EXPECT_TRUE(std::isnan(v) && std::signbit(v));

    // The locale belongs to the whole process and would otherwise affect later tests.
    if (haveComma)
        std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Scan, Times)
{
    // The result is in seconds and the first field is hours, so "12" is 43200 and "1:02:05.5" is
    // 3600 + 120 + 5.5. The sign covers all fields even when the hours are 0. Minutes may pass 59,
    // and a colon without a number after it is used up.
    struct { const char* text; double value; int used; } cases[] = {
        {"1:30", 5400.0, 4}, {"-0:0:1.5", -1.5, 8}, {"12", 43200.0, 2},
        {"1:02:05.5x", 3725.5, 9}, {"2:x", 7200.0, 2}, {"x", 0.0, 0},
        {"0:90", 5400.0, 4},
    };
    for (const auto& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        const char* next;
        EXPECT_EQ(str_toTime(c.text, end, &next), c.value) << c.text;
        EXPECT_EQ(next - c.text, c.used) << c.text;
    }
}

TEST(Scan, Coords)
{
    // At least two numbers are reported, with 0 for missing ones, and at most six are read.
    // Numbers wrap to 16 bits: 70000 - 65536 is 4464. A comma before something that is no number
    // is used up too.
    struct { const char* text; int len; int16_t n[6]; int used; } cases[] = {
        {"1, 2", 2, {1, 2}, 4},
        {"1,2 3", 2, {1, 2}, 3},
        {"1,2,3,4,5,6,7", 6, {1, 2, 3, 4, 5, 6}, 11},
        {"", 2, {0, 0}, 0},
        {"5", 2, {5, 0}, 1},
        {"-1,70000,-3", 3, {-1, 4464, -3}, 11},
        {"1,2,]", 2, {1, 2}, 4},
    };
    for (const auto& c : cases) {
        UCell cell;
        const char* end = c.text + std::strlen(c.text);
        const char* stop = str_toCoord(&cell, c.text, end);
        EXPECT_EQ(stop - c.text, c.used) << c.text;
        ASSERT_EQ(cell.coord.len, c.len) << c.text;
        // Places past the length must be set to zero, not left as they were.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(cell.coord.n[i], i < c.len ? c.n[i] : 0) << c.text << i;
    }
}

TEST(Scan, Vec3)
{
    // Missing parts become 0, and a fourth number is left unread.
    struct { const char* text; float x, y, z; int used; } cases[] = {
        {"1.5", 1.5f, 0.0f, 0.0f, 3},
        {"1, -2.5,3e1,4", 1.0f, -2.5f, 30.0f, 11},
        {"0.5,x", 0.5f, 0.0f, 0.0f, 4},
    };
    for (const auto& c : cases) {
        UCell cell;
        const char* end = c.text + std::strlen(c.text);
        const char* stop = str_toVec3(&cell, c.text, end);
        EXPECT_EQ(stop - c.text, c.used) << c.text;
        EXPECT_EQ(cell.vec3.xyz[0], c.x) << c.text;
        EXPECT_EQ(cell.vec3.xyz[1], c.y) << c.text;
        EXPECT_EQ(cell.vec3.xyz[2], c.z) << c.text;
    }
}

TEST(Scan, CaretEscapes)
{
    // A single hex digit is its value, so "a" is 10, while parentheses hold a longer code. A
    // missing closing parenthesis is accepted, and a code that is too large stops at 0x7FFFFFFF.
    // With nothing after it the caret stands for itself.
    struct { const char* text; int value; int used; } cases[] = {
        {"(41)", 0x41, 4}, {"-", 9, 1}, {"/", 10, 1}, {"\"", '"', 1},
        {"0", 0, 1}, {"9", 9, 1}, {"a", 10, 1}, {"D", 13, 1}, {"^", '^', 1},
        {"}", '}', 1}, {"(20ac)x", 0x20AC, 6}, {"(", 0, 1}, {"(41", 0x41, 3},
        {"(FFFFFFFFFFFF)", 0x7FFFFFFF, 14}, {"(x)", 0, 2}, {"", '^', 0},
    };
    for (const auto& c : cases) {
        const char* end = c.text + std::strlen(c.text);
        const char* next;
        EXPECT_EQ(ur_caretChar(c.text, end, &next), c.value) << c.text;
        EXPECT_EQ(next - c.text, c.used) << c.text;
    }
}
