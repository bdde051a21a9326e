// The names of the screen's filters and line-of-sight styles, indexed by
// the settings' `filter` and `lineOfSight` values.  Header-only constant
// tables, so that the settings reader below the display library can use
// them without linking it.
#ifndef DISPLAY_SCREEN_NAMES_H
#define DISPLAY_SCREEN_NAMES_H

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
