/*
 * Loads, compares and saves the settings through one table of keys, whose rows tie a key of the
 * file to the member it names. Reading passes each line from readFrom to applyLine, which finds
 * the row, and on to applyValue, which converts the text by the row's kind. Writing walks the same
 * table through writeValue, and equality through sameValue. init has to come before write, because
 * it builds the filename that read and write both use.
 */
#include "data/settings.h"

#include "data/notify.h"
#include "data/path.h"
#include "data/screen_names.h"
#include "data/services.h"
#include "platform/appdirs.h"
#include "platform/atomicfile.h"
#include "platform/error.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// ---- The keys ---------------------------------------------------------------

namespace {

// Selects which member pointer of a Key is in use and how its value is parsed, compared and
// written. A new kind needs a case in sameValue, applyValue and writeValue.
enum class Kind { Integer, Flag, Choice, ModuleName, Text };

using NameList = const char* const* (*)();
using ModuleName = char[SETTINGS_MODULE_NAME_MAX + 1];

// One key of the file and the value it names.
struct Key {
    const char* name;
    Kind kind;
    // Of the member pointers in a row, only the one that matches kind is set; the others are null
    // and must not be followed.
    int32_t SettingsData::*integer;
    bool SettingsData::*flag;
    uint8_t SettingsData::*choice;
    NameList names;                 // of a choice
    ModuleName SettingsData::*module;
    std::string SettingsData::*text;
    bool divisor;                   // later divided by: 0 is refused
};

// The five builders initialise Key by position, so a change to the order of its fields has to be
// repeated in each of them.
Key intKey(const char* name, int32_t SettingsData::*m, bool divisor = false)
{
    return {name, Kind::Integer, m, nullptr, nullptr, nullptr, nullptr, nullptr, divisor};
}

Key flagKey(const char* name, bool SettingsData::*m)
{
    return {name, Kind::Flag, nullptr, m, nullptr, nullptr, nullptr, nullptr, false};
}

Key choiceKey(const char* name, uint8_t SettingsData::*m, NameList names)
{
    return {name, Kind::Choice, nullptr, nullptr, m, names, nullptr, nullptr, false};
}

Key moduleKey(const char* name, ModuleName SettingsData::*m)
{
    return {name, Kind::ModuleName, nullptr, nullptr, nullptr, nullptr, m, nullptr, false};
}

Key textKey(const char* name, std::string SettingsData::*m)
{
    return {name, Kind::Text, nullptr, nullptr, nullptr, nullptr, nullptr, m, false};
}

using S = SettingsData;

// Every key, in the order the file is written.  gameCyclesPerSecond,
// spellEffectSpeed and scale are divisors of timer intervals, effect
// durations and screen coordinates.
const Key keys[] = {
    intKey("scale", &S::scale, true),
    flagKey("fullscreen", &S::fullscreen),
    choiceKey("filter", &S::filter, screenGetFilterNames),
    textKey("gemLayout", &S::gemLayout),
    choiceKey("lineOfSight", &S::lineOfSight, screenGetLineOfSightStyles),
    flagKey("screenShakes", &S::screenShakes),
    intKey("gamma", &S::gamma),
    intKey("musicVol", &S::musicVol),
    intKey("soundVol", &S::soundVol),
    flagKey("volumeFades", &S::volumeFades),
    flagKey("shortcutCommands", &S::shortcutCommands),
    intKey("keydelay", &S::keydelay),
    intKey("keyinterval", &S::keyinterval),
    flagKey("filterMoveMessages", &S::filterMoveMessages),
    intKey("battlespeed", &S::battlespeed),
    flagKey("enhancements", &S::enhancements),
    intKey("gameCyclesPerSecond", &S::gameCyclesPerSecond, true),
    flagKey("debug", &S::debug),
    choiceKey("battleDiff", &S::battleDiff, Settings::battleDiffStrings),
    intKey("spellEffectSpeed", &S::spellEffectSpeed, true),
    intKey("campTime", &S::campTime),
    intKey("innTime", &S::innTime),
    intKey("shrineTime", &S::shrineTime),
    intKey("shakeInterval", &S::shakeInterval),
    intKey("titleSpeedRandom", &S::titleSpeedRandom),
    intKey("titleSpeedOther", &S::titleSpeedOther),
    flagKey("activePlayer", &S::activePlayer),
    flagKey("vqspellMixing", &S::vqspellMixing),
    flagKey("vqshrines", &S::vqshrines),
    flagKey("slimeDivides", &S::slimeDivides),
    flagKey("gazerSpawnsInsects", &S::gazerSpawnsInsects),
    flagKey("textColorization", &S::textColorization),
    flagKey("c64chestTraps", &S::c64chestTraps),
    flagKey("smartEnterKey", &S::smartEnterKey),
    flagKey("peerShowsObjects", &S::peerShowsObjects),
    flagKey("vqcombat", &S::vqcombat),
    flagKey("innAlwaysCombat", &S::innAlwaysCombat),
    flagKey("campingAlwaysCombat", &S::campingAlwaysCombat),
    flagKey("mouseEnabled", &S::mouseEnabled),
    textKey("logging", &S::logging),
    moduleKey("game", &S::game),
    moduleKey("soundtrack", &S::soundtrack),
    flagKey("renderTileTransparency", &S::renderTileTransparency),
    intKey("transparentTilePixelShadowOpacity", &S::transparentTilePixelShadowOpacity),
    intKey("transparentTileShadowSize", &S::transparentTileShadowSize),
};

// A value without a row in the table is neither read, written nor compared by the loops over it,
// so a new setting needs a row and a new count here.
static_assert(sizeof keys / sizeof keys[0] == 45, "the settings file holds 45 keys");

bool sameValue(const Key& k, const SettingsData& a, const SettingsData& b)
{
    switch (k.kind) {
    case Kind::Integer: return a.*k.integer == b.*k.integer;
    case Kind::Flag: return a.*k.flag == b.*k.flag;
    case Kind::Choice: return a.*k.choice == b.*k.choice;
    // Compares the whole field, including the bytes after the terminator. Two equal names match
    // only because those who store a name clear the rest of the field first.
    case Kind::ModuleName: return std::memcmp(a.*k.module, b.*k.module, sizeof(ModuleName)) == 0;
    case Kind::Text: return a.*k.text == b.*k.text;
    }
    return false;
}

} // namespace

bool SettingsData::operator==(const SettingsData& other) const
{
    // Has no row in keys, so the loop below would miss it.
    if (framesPerSecond != other.framesPerSecond)
        return false;
    for (const Key& k : keys)
        if (!sameValue(k, *this, other))
            return false;
    return true;
}

// ---- Reading -----------------------------------------------------------------

namespace {

// The number as a 32-bit C unsigned long reads it: leading white space
// skipped, an optional sign, "0x" hexadecimal, a leading 0 octal, digits up
// to the first other character, 0 when there are none.  A magnitude past 32
// bits gives the largest value, and a minus sign negates modulo 2^32 (the
// same results on every platform, whatever the width of its long).
uint32_t parseNumber(const char* s)
{
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // make a good number look too large.
    errno = 0;
    char* end;
    unsigned long long v = std::strtoull(s, &end, 0);
    if (end == s)
        return 0;
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    // strtoull has already negated a signed number in 64 bits, so the sign is taken from the text
    // and the negation undone to test the size. For "-5", v is 2^64 - 5, magnitude is 5 and the
    // result is 2^32 - 5, which applyValue casts back to -5.
    bool negative = *s == '-';
    unsigned long long magnitude = negative ? 0ull - v : v;
    if (errno == ERANGE || magnitude > UINT32_MAX)
        return UINT32_MAX;
    return negative ? 0u - uint32_t(magnitude) : uint32_t(magnitude);
}

void invalidLine(const char* line)
{
    errorWarning("invalid line in settings file %s", line);
}

// Stores the value of key k; a value the key cannot hold is reported as an
// invalid line.
void applyValue(SettingsData& d, const Key& k, const char* value, const char* line)
{
    switch (k.kind) {
    case Kind::Integer: {
        int32_t n = static_cast<int32_t>(parseNumber(value));
        // Text without digits also parses to 0, so "scale=0" and "scale=abc" both end here and get
        // the default of 2.
        if (n == 0 && k.divisor) {
            invalidLine(line);
            n = SettingsData().*k.integer;
        }
        d.*k.integer = n;
        break;
    }
    case Kind::Flag:
        d.*k.flag = parseNumber(value) != 0;
        break;
    case Kind::Choice:
        d.*k.choice = uint8_t(Settings::settingEnum(k.names(), value));
        break;
    case Kind::ModuleName:
        // Tested before the field is touched, so a name that is too long leaves the previous value
        // in place. A name of 39 characters still leaves room for the terminator.
        if (std::strlen(value) > SETTINGS_MODULE_NAME_MAX) {
            invalidLine(line);
            break;
        }
        std::memset(d.*k.module, 0, sizeof(ModuleName));
        std::memcpy(d.*k.module, value, std::strlen(value));
        break;
    case Kind::Text:
        d.*k.text = value;
        break;
    }
}

// Drops leading spaces and tabs and trailing white space of every kind.
char* trimmed(char* line)
{
    // Works inside the caller's buffer: the result points into it and is valid only as long as it
    // is. The trailing pass also removes the newline that fgets keeps.
    while (*line == ' ' || *line == '\t')
        ++line;
    size_t n = std::strlen(line);
    while (n > 0 && std::isspace(static_cast<unsigned char>(line[n - 1])))
        line[--n] = '\0';
    return line;
}

// The value after "key=" when line begins with it, else null.
const char* valueOf(const char* line, const char* key)
{
    size_t n = std::strlen(key);
    // The '=' must follow the key at once, which keeps "game" from matching
    // "gameCyclesPerSecond=4". White space after the '=' stays part of the value.
    return std::strncmp(line, key, n) == 0 && line[n] == '=' ? line + n + 1 : nullptr;
}

void applyLine(SettingsData& d, char* raw)
{
    const char* line = trimmed(raw);
    // Blank lines and comments are skipped without a warning. They are not stored, so the next
    // write drops them from the file.
    if (!*line || *line == '#' || *line == ';')
        return;
    for (const Key& k : keys) {
        if (const char* value = valueOf(line, k.name)) {
            applyValue(d, k, value, line);
            // A key given twice is applied twice, so the later line wins.
            return;
        }
    }
    if (!valueOf(line, "video"))    // an old key, accepted and ignored
        invalidLine(line);
}

} // namespace

void Settings::readFrom(FILE* file)
{
    // Lines of up to 255 characters; a longer one is read as several.
    char buf[256];
    while (std::fgets(buf, sizeof buf, file))
        applyLine(*this, buf);
}

int Settings::read()
{
    // Resetting first gives keys absent from the file their defaults, and leaves all defaults when
    // the file cannot be opened. Only the SettingsData part is assigned, so filename survives for
    // the fopen below.
    SettingsData::operator=(SettingsData());
    if (qel.verbose)
        std::printf("Reading settings %s\n", filename.c_str());
    FILE* f = std::fopen(filename.c_str(), "r");
    if (!f)
        return 0;
    readFrom(f);
    std::fclose(f);
    return 1;
}

// ---- Writing -----------------------------------------------------------------

namespace {

// The name of a choice; an index past its list (which the reader never
// gives) writes the first name, which reads back as index 0.
const char* choiceName(const char* const* names, uint8_t index)
{
    for (int i = 0; names[i]; ++i)
        if (i == index)
            return names[i];
    return names[0];
}

bool writeValue(FILE* f, const Key& k, const SettingsData& d)
{
    switch (k.kind) {
    case Kind::Integer: return std::fprintf(f, "%s=%d\n", k.name, int(d.*k.integer)) > 0;
    case Kind::Flag: return std::fprintf(f, "%s=%d\n", k.name, d.*k.flag ? 1 : 0) > 0;
    case Kind::Choice:
        return std::fprintf(f, "%s=%s\n", k.name, choiceName(k.names(), d.*k.choice)) > 0;
    case Kind::ModuleName:
        // The precision stops the output after 39 characters even if the field held no terminator.
        return std::fprintf(f, "%s=%.*s\n", k.name, int(SETTINGS_MODULE_NAME_MAX),
                            d.*k.module) > 0;
    case Kind::Text: return std::fprintf(f, "%s=%s\n", k.name, (d.*k.text).c_str()) > 0;
    }
    return false;
}

} // namespace

bool Settings::writeTo(FILE* file) const
{
    for (const Key& k : keys)
        if (!writeValue(file, k, *this))
            return false;
    // The error flag of a stream stays set, so this also reports a failure from before the loop.
    return !std::ferror(file);
}

int Settings::write()
{
    assert(!filename.empty());
    plat::AtomicFile out(filename);
    // The order matters: commit is reached only when the stream opened and every key was written,
    // so a partial text is not committed.
    if (!out.stream() || !writeTo(out.stream()) || !out.commit()) {
        errorWarning("can't write settings file");
        return 0;
    }
    // Announced only after the commit succeeded, and skipped while no bus exists.
    if (qel.notifyBus)
        notify_emit(qel.notifyBus, SENDER_SETTINGS, this);
    return 1;
}

// ---- Profiles and the rest -----------------------------------------------------

// A profile names one folder inside "./profiles/": no separator of either
// kind, and neither "." nor "..".
static bool plainFolderName(const char* name)
{
    return !std::strpbrk(name, "/\\") && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

int Settings::init(const char* name)
{
    if (name && *name) {
        if (std::strlen(name) > SETTINGS_PROFILE_MAX)
            errorFatal("Profile name must be no more than 20 characters.");
        if (!plainFolderName(name))
            errorFatal("Invalid profile name \"%s\": a profile name may not contain "
                       "'/' or '\\' and may not be \".\" or \"..\".", name);
        profile = name;
        userPath = "./profiles/" + profile + "/";
    } else {
        profile.clear();
        // Without a roaming folder the settings go to the current directory. Each branch ends
        // userPath with '/', which lets the filename be appended directly below.
        std::string base = plat::roamingAppDataDir();
        userPath = base.empty() ? "./" : base + "/qel/";
    }
    FileSystem::createDirectory(userPath);
    filename = userPath + "qel.cfg";
    return read();
}

// Taking the array by reference keeps sizeof field at the full 40 bytes; as a pointer parameter it
// would clear only the size of a pointer.
static bool storeName(char (&field)[SETTINGS_MODULE_NAME_MAX + 1], const char* name)
{
    size_t n = std::strlen(name);
    if (n > SETTINGS_MODULE_NAME_MAX)
        return false;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, name, n);
    return true;
}

bool Settings::setGame(const char* name)
{
    return storeName(game, name);
}

bool Settings::setSoundtrack(const char* name)
{
    return storeName(soundtrack, name);
}

int Settings::settingEnum(const char* const* names, const char* value)
{
    for (int i = 0; names[i]; ++i) {
        const char* a = names[i];
        const char* b = value;
        // If value ends first, its terminator differs from the next letter and stops the loop, so
        // b never runs past the end. Both strings must be used up to match: "hqx" finds "HQX", but
        // "HQ" and "HQX2" do not.
        while (*a && std::tolower(static_cast<unsigned char>(*a)) ==
                         std::tolower(static_cast<unsigned char>(*b))) {
            ++a;
            ++b;
        }
        if (!*a && !*b)
            return i;
    }
    return 0;
}

const char* const* Settings::battleDiffStrings()
{
    // The first entry doubles as the fallback: settingEnum returns 0 for an unknown name, and
    // choiceName writes entry 0 for an index past the list.
    static const char* const names[] = {"Normal", "Hard", "Expert", nullptr};
    return names;
}
