// date! text in POSIX TZ zones (no time-zone database needed).
#include "text_env.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

namespace {

// Zones written as POSIX TZ strings with invented names, so that no file of
// a time-zone database can stand in for them.
const char* const zoneUtc = "QQQ0";
// POSIX offsets count westward, so -1 is one hour east of UTC and prints as +01:00.
const char* const zoneEast1 = "QQQ-1";
const char* const zoneEast530 = "QQQ-5:30";
const char* const zoneWest5 = "QQQ5";
// Summer time runs from the last Sunday of March to the last Sunday of October, at +02:00 instead
// of +01:00.
const char* const zoneDst = "QQQ-1RRR,M3.5.0,M10.5.0/3";   // daylight saving

const double march5 = 1709596800.0;            // 2024-03-05T00:00Z

class DateText : public TextEnv {
protected:
    std::string savedTz;
    // Kept apart from savedTz because an unset TZ and an empty one mean different things to the C
    // library.
    bool hadTz = false;

    void SetUp() override
    {
        TextEnv::SetUp();
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        // The text is copied because a later setenv may invalidate the pointer from getenv.
        if (tz)
            savedTz = tz;
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library take up the restored TZ.
        tzset();
        TextEnv::TearDown();
    }

    static void zone(const char* tz)
    {
        setenv("TZ", tz, 1);
        tzset();
    }

    std::string print(double secs, int enc = UR_ENC_LATIN1)
    {
        UCell cell;
        ur_setId(&cell, UT_DATE);
        ur_double(&cell) = secs;
        LocalStr s(enc);
        date_toString(ut, &cell, s.get(), 0);
        std::string out;
        // Narrowing each unit to char loses nothing as long as the date text is ASCII, whatever
        // the encoding of the buffer.
        for (uint32_t u : units(s.get()))
            out += (char) u;
        return out;
    }

    // used receives the number of characters consumed, which is 0 when the text is no date.
    static double read(const std::string& text, int* used = nullptr)
    {
        const char* next = nullptr;
        double v = ur_stringToDate(text.data(), text.data() + text.size(), &next);
        if (used)
            *used = (int) (next - text.data());
        return v;
    }
};

} // namespace

TEST_F(DateText, ReadsAndPrintsInUtc)
{
    zone(zoneUtc);
    // Fields out of range roll over: month 13 of 2024 is January 2025, and day 0 of March is
    // February 29. A colon with no digits after it is not consumed, so "14:30:x" ends at 16.
    // Printing drops fractions, and leaves out seconds that are zero.
    struct { const char* text; double value; int used; const char* printed; } cases[] = {
        {"2024-03-05", march5, 10, "2024-03-05Z"},
        {"2024-03-05T14:30", march5 + 52200, 16, "2024-03-05T14:30Z"},
        {"2024-03-05/14:30:15.5", march5 + 52215.5, 21, "2024-03-05T14:30:15Z"},
        {"2024-03-05T14", march5 + 50400, 13, "2024-03-05T14:00Z"},
        {"2024-03-05T14Z", march5 + 50400, 13, "2024-03-05T14:00Z"},
        {"2024-13-01", 1735689600.0, 10, "2025-01-01Z"},
        {"2024-03-00", 1709164800.0, 10, "2024-02-29Z"},
        {"2024-03-05T14:30:15Z]", march5 + 52215, 20, "2024-03-05T14:30:15Z"},
        {"2024-03-05T14:30:x", march5 + 52200, 16, "2024-03-05T14:30Z"},
    };
    for (const auto& c : cases) {
        int used;
        EXPECT_EQ(read(c.text, &used), c.value) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
        EXPECT_EQ(print(c.value), c.printed) << c.text;
    }
    EXPECT_EQ(print(0.0), "1970-01-01Z");
    // The fraction is cut toward zero; rounding down would give the last second of 1969.
    EXPECT_EQ(print(-0.5), "1970-01-01Z");
    EXPECT_EQ(print(253402300799.0), "9999-12-31T23:59:59Z");
}

TEST_F(DateText, NotADate)
{
    zone(zoneUtc);
    for (const char* text : {"2024-3-5", "24-03-05", "2024-03-0", "", "2024/03/05"}) {
        int used = -1;
        // 0.0 is also the value of 1970-01-01Z, so only the consumed length tells a failure from
        // that date.
        EXPECT_EQ(read(text, &used), 0.0) << text;
        EXPECT_EQ(used, 0) << text;
    }
    // make date! passes no next.
    const char* t = "2024-03-05";
    EXPECT_EQ(ur_stringToDate(t, t + 10, nullptr), march5);
}

TEST_F(DateText, ZonesOfTheText)
{
    for (const char* tz : {zoneUtc, zoneEast530, zoneWest5, zoneDst}) {
        zone(tz);
        // A zone in the text overrides TZ, so the results are the same in every zone of the loop.
        EXPECT_EQ(read("2024-03-05T14:30+01:00"), read("2024-03-05T13:30Z")) << tz;
        EXPECT_EQ(read("2024-03-05T14:30-02:30"), read("2024-03-05T17:00Z")) << tz;
        EXPECT_EQ(read("2024-03-05T14:30+01"), march5 + 48600) << tz;
        EXPECT_EQ(read("2024-03-05T13:30Z"), march5 + 48600) << tz;
    }
    // A sign without two characters after it is taken, but gives no zone.
    zone(zoneEast1);
    int used;
    // The time is read as local: 14:30 at +01:00 is 13:30Z, or 48600 seconds. The 17 characters
    // are the 16 of date and time plus the sign.
    EXPECT_EQ(read("2024-03-05T14:30+x", &used), march5 + 48600);
    EXPECT_EQ(used, 17);
}

TEST_F(DateText, PrintsInTheLocalZone)
{
    double v = march5 + 52215;          // 2024-03-05T14:30:15Z
    zone(zoneEast530);
    EXPECT_EQ(print(v), "2024-03-05T20:00:15+05:30");
    zone(zoneWest5);
    EXPECT_EQ(print(v), "2024-03-05T09:30:15-05:00");
    zone(zoneEast1);
    EXPECT_EQ(print(0.0), "1970-01-01T01:00+01:00");
    EXPECT_EQ(print(0.0, UR_ENC_UCS2), "1970-01-01T01:00+01:00");
    EXPECT_EQ(print(0.0, UR_ENC_UTF8), "1970-01-01T01:00+01:00");
    // Daylight saving decides both the fields and the zone.
    zone(zoneDst);
    EXPECT_EQ(print(1719835200.0), "2024-07-01T14:00+02:00");   // 12:00Z
    // Text without a zone takes the offset in force on its own date: +02:00 in July, +01:00 in
    // January below.
    EXPECT_EQ(read("2024-07-01T14:00"), 1719835200.0);
    EXPECT_EQ(read("2024-01-01T13:00"), 1704110400.0);          // 12:00Z
}

// A value at local midnight prints as a date and its zone, and that text
// reads back as the same value.
TEST_F(DateText, LocalMidnightReadsBack)
{
    for (const char* tz : {zoneUtc, zoneEast1, zoneWest5, zoneEast530, zoneDst}) {
        zone(tz);
        // Twelve months of 28 days keep every date valid; day 30 gives 2024-02-03.
        for (int day = 0; day < 12 * 28; ++day) {
            char date[16];
            std::snprintf(date, sizeof date, "2024-%02d-%02d", day / 28 + 1,
                          day % 28 + 1);
            double midnight = read(date);
            std::string text = print(midnight);
            int used;
            ASSERT_EQ(read(text, &used), midnight) << tz << " " << text;
            ASSERT_EQ(used, (int) text.size()) << tz << " " << text;
            ASSERT_EQ(text.find('T'), std::string::npos) << text;
        }
    }
    zone(zoneEast1);
    // 23:00Z on March 4 is midnight of March 5 at +01:00.
    EXPECT_EQ(print(march5 - 3600), "2024-03-05+01:00");
    zone(zoneWest5);
    EXPECT_EQ(print(march5 + 5 * 3600), "2024-03-05-05:00");
}

// Whole seconds print and read back in every zone, over a wide span.
TEST_F(DateText, RandomValuesRoundTrip)
{
    // The fixed seed gives the same values on every run.
    std::mt19937_64 rng(5);
    for (const char* tz : {zoneUtc, zoneEast530, zoneWest5, zoneDst}) {
        zone(tz);
        for (int i = 0; i < 2000; ++i) {
            // From 1900 to 9999, in whole seconds.
            double v = std::floor(-2208988800.0 +
                (double) (rng() % 255611289599ULL));
            std::string text = print(v);
            int used;
            // Exact comparison works because whole seconds of this size fit a double without
            // rounding.
            ASSERT_EQ(read(text, &used), v) << tz << " " << text;
            ASSERT_EQ(used, (int) text.size());
        }
    }
}

TEST_F(DateText, ValuesWithoutACalendarDate)
{
    zone(zoneUtc);
    // Values that no calendar date can express print as plain numbers.
    EXPECT_EQ(print(NAN), "nan");
    EXPECT_EQ(print(INFINITY), "inf");
    EXPECT_EQ(print(1e300), "1e+300");
    // Years beyond four digits are written in full.
    EXPECT_EQ(print(253402300800.0), "10000-01-01Z");
}
