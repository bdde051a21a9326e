// The names of the screen's filters and line-of-sight styles, indexed by
// the settings' `filter` and `lineOfSight` values.  The settings reader
// reads and writes them, and the display above shows them, so they live
// here, below both.
#ifndef DATA_SCREEN_NAMES_H
#define DATA_SCREEN_NAMES_H

// Null-terminated: "point", "HQX", "xBR-lv2", "xBRZ".
inline const char* const* screenGetFilterNames()
{
    static const char* const names[] = {"point", "HQX", "xBR-lv2", "xBRZ", nullptr};
    return names;
}

// Null-terminated: "DOS", "Enhanced".
inline const char* const* screenGetLineOfSightStyles()
{
    static const char* const names[] = {"DOS", "Enhanced", nullptr};
    return names;
}

#endif
