// date! text: ISO 8601 dates with an optional time of day and the zone,
// written in local time (2024-03-05T14:30+01:00) and read back.
//
// Local time comes from the system's calendar (platform/osfile.h), so the
// process's TZ decides the zone and its daylight saving.

#include "script/core/ur_string.h"
#include "script/core/ur_numtext.h"
#include "platform/osfile.h"

#include <cmath>
#include <cstdio>

//----------------------------------------------------------------------------
// Writing

// Beyond this many seconds (about three billion years) the calendar's year
// no longer fits an int.
static const double maxCalendarSeconds = 9.0e16;

static char* putTwoDigits(char* out, int n)
{
    *out++ = (char) ('0' + n / 10 % 10);
    *out++ = (char) ('0' + n % 10);
    return out;
}

// 'Z' for UTC, else +hh:mm east of UTC or -hh:mm west of it.
static char* putZone(char* out, long offset)
{
    if (!offset) {
        *out++ = 'Z';
        return out;
    }
    *out++ = (offset < 0) ? '-' : '+';
    long mag = (offset < 0) ? -offset : offset;
    out = putTwoDigits(out, (int) (mag / 3600));
    *out++ = ':';
    return putTwoDigits(out, (int) (mag / 60 % 60));
}

void date_toString(UThread*, const UCell* cell, UDataBuffer* str, int)
{
    double secs = ur_double(cell);
    plat::CalendarTime tm;
    bool ok = std::isfinite(secs) && std::fabs(secs) < maxCalendarSeconds &&
              plat::localCalendar((int64_t) std::trunc(secs), &tm);
    if (!ok) {
        // No calendar date: the seconds themselves.
        ur_strAppendDouble(str, secs);
        return;
    }

    char text[64];
    char* out = text;
    long year = tm.year;
    if (year >= 0 && year <= 9999) {
        out = putTwoDigits(out, (int) (year / 100));
        out = putTwoDigits(out, (int) (year % 100));
    } else {
        // Years that the four-digit form cannot hold are written in full.
        out += std::snprintf(out, 24, "%ld", year);
    }
    *out++ = '-';
    out = putTwoDigits(out, tm.month);
    *out++ = '-';
    out = putTwoDigits(out, tm.day);
    if (tm.hour || tm.minute || tm.second) {
        *out++ = 'T';
        out = putTwoDigits(out, tm.hour);
        *out++ = ':';
        out = putTwoDigits(out, tm.minute);
        if (tm.second) {
            *out++ = ':';
            out = putTwoDigits(out, tm.second);
        }
    }
    out = putZone(out, tm.utcOffset);
    *out = '\0';
    ur_strAppendCStr(str, text);
}

//----------------------------------------------------------------------------
// Reading

namespace {

struct DateText {
    const char* s;
    ptrdiff_t len;

    // Two decimal digits at i, or -1.
    int pair(ptrdiff_t i) const
    {
        if (i + 1 >= len)
            return -1;
        char a = s[i], b = s[i + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9')
            return -1;
        return (a - '0') * 10 + (b - '0');
    }
    bool at(ptrdiff_t i, char c) const { return i < len && s[i] == c; }
};

enum ZoneKind { ZONE_NONE, ZONE_UTC, ZONE_OFFSET };

struct Zone {
    ZoneKind kind = ZONE_NONE;
    long offset = 0;        // seconds east of UTC
};

// A zone after the time of day: 'Z', or a sign with two characters of hours
// and, after a ':', two of minutes.  Malformed pairs count as -1.
Zone readZoneAfterTime(const DateText& d, ptrdiff_t& pos)
{
    Zone z;
    if (d.at(pos, 'Z')) {
        ++pos;
        z.kind = ZONE_UTC;
    } else if (d.at(pos, '+') || d.at(pos, '-')) {
        long sign = (d.s[pos] == '-') ? -1 : 1;
        ptrdiff_t after = d.len - (pos + 1);
        ++pos;
        if (after >= 2) {
            long mins = d.pair(pos) * 60L;
            pos += 2;
            if (after >= 5 && d.s[pos] == ':') {
                mins += d.pair(pos + 1);
                pos += 3;
            }
            z.kind = ZONE_OFFSET;
            z.offset = sign * mins * 60;
        }
    }
    return z;
}

// A zone directly after a date without time of day, as the writer puts it
// for a value at local midnight (2024-03-05Z, 2024-03-05+01:00).  Only the
// well-formed designator is taken, so other text after a date is left alone.
Zone readZoneAfterDate(const DateText& d, ptrdiff_t& pos)
{
    Zone z;
    if (d.at(pos, 'Z')) {
        ++pos;
        z.kind = ZONE_UTC;
    } else if ((d.at(pos, '+') || d.at(pos, '-')) && d.pair(pos + 1) >= 0) {
        long sign = (d.s[pos] == '-') ? -1 : 1;
        long mins = d.pair(pos + 1) * 60L;
        pos += 3;
        if (d.at(pos, ':') && d.pair(pos + 1) >= 0) {
            mins += d.pair(pos + 1);
            pos += 3;
        }
        z.kind = ZONE_OFFSET;
        z.offset = sign * mins * 60;
    }
    return z;
}

} // namespace

double ur_stringToDate(const char* start, const char* end, const char** next)
{
    DateText d{start, end - start};
    if (d.len < 10 || start[4] != '-' || start[7] != '-') {
        if (next)
            *next = start;
        return 0.0;
    }

    plat::CalendarTime tm = {};
    tm.year = d.pair(0) * 100 + d.pair(2);
    tm.month = d.pair(5);
    tm.day = d.pair(8);
    double secs = 0.0;
    ptrdiff_t pos = 10;
    Zone zone;

    if (d.len >= 13 && (start[10] == 'T' || start[10] == '/')) {
        tm.hour = d.pair(11);
        pos = 13;
        if (d.len >= 16 && start[13] == ':') {
            tm.minute = d.pair(14);
            pos = 16;
            if (d.at(pos, ':')) {
                const char* after;
                double s = str_toDouble(start + 17, end, &after);
                if (after != start + 17) {
                    secs = s;
                    pos = after - start;
                }
            }
            zone = readZoneAfterTime(d, pos);
        }
    } else {
        zone = readZoneAfterDate(d, pos);
    }

    double t = (zone.kind == ZONE_NONE)
        ? plat::calendarSeconds(tm, false)
        : plat::calendarSeconds(tm, true) - (double) zone.offset;
    if (next)
        *next = start + pos;
    return t + secs;
}
