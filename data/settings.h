// The user's settings and profiles.
//
// The settings are 45 values kept in the text file "qel.cfg", one
// "key=value" a line, in the folder of the chosen profile: "./profiles/"
// followed by the profile name, or without a profile the "qel" folder of
// the user's roaming application-data folder.  That folder also holds the
// save files.  The file is read once at start-up and written back whole, in
// a fixed key order, when the values change; each write is announced on the
// notification bus (SENDER_SETTINGS).
#ifndef DATA_SETTINGS_H
#define DATA_SETTINGS_H

#include <cstdint>
#include <cstdio>
#include <string>

// Longest module name the `game` and `soundtrack` fields hold.
constexpr size_t SETTINGS_MODULE_NAME_MAX = 39;
// Longest profile name.
constexpr size_t SETTINGS_PROFILE_MAX = 20;

// The values, each under its settings-file key, with its default.
struct SettingsData {
    int32_t battlespeed = 5;            // combat pace, 1 to 10
    bool campingAlwaysCombat = false;
    int32_t campTime = 10;              // seconds
    bool debug = false;
    bool enhancements = true;
    bool activePlayer = true;
    bool vqspellMixing = true;
    bool vqshrines = true;
    bool vqcombat = false;
    bool slimeDivides = true;
    bool gazerSpawnsInsects = true;
    bool textColorization = false;
    bool c64chestTraps = true;
    bool smartEnterKey = true;
    bool peerShowsObjects = false;
    bool renderTileTransparency = true;
    int32_t transparentTilePixelShadowOpacity = 64;
    int32_t transparentTileShadowSize = 2;
    bool filterMoveMessages = false;
    bool fullscreen = false;
    int32_t gameCyclesPerSecond = 4;    // timer ticks a second; never 0
    int32_t framesPerSecond = 24;       // not in the file
    bool innAlwaysCombat = false;
    int32_t innTime = 8;                // seconds
    int32_t keydelay = 500;             // ms
    int32_t keyinterval = 30;           // ms
    bool mouseEnabled = true;
    int32_t musicVol = 10;              // 0 to 10
    int32_t scale = 2;                  // window scale; never 0
    bool screenShakes = true;
    int32_t gamma = 100;
    int32_t shakeInterval = 100;        // ms between shake steps
    bool shortcutCommands = false;
    int32_t shrineTime = 16;            // seconds
    int32_t soundVol = 10;              // 0 to 10
    int32_t spellEffectSpeed = 10;      // never 0
    bool volumeFades = true;
    int32_t titleSpeedRandom = 150;     // ms per title tick
    int32_t titleSpeedOther = 30;       // ms per title tick
    uint8_t battleDiff = 0;             // index of Settings::battleDiffStrings: "Normal"
    uint8_t filter = 1;                 // index of screenGetFilterNames: "HQX"
    uint8_t lineOfSight = 0;            // index of screenGetLineOfSightStyles: "DOS"
    char game[SETTINGS_MODULE_NAME_MAX + 1] = "Varnel-IV";   // zero-filled
    char soundtrack[SETTINGS_MODULE_NAME_MAX + 1] = {};      // zero-filled
    std::string gemLayout = "Standard";
    std::string logging;

    // Every value equal, framesPerSecond and the strings included.
    bool operator==(const SettingsData& other) const;
    bool operator!=(const SettingsData& other) const { return !(*this == other); }
};

class Settings : public SettingsData {
public:
    std::string profile;    // empty without a profile
    std::string userPath;   // folder of the settings and save files, ending in '/'
    std::string filename;   // userPath followed by "qel.cfg"

    // Chooses the folder of the profile (null or empty: none), creates it,
    // and reads the file; returns what read() returns.  A profile name of
    // more than 20 characters, or one that is not a plain folder name, is a
    // fatal error.
    int init(const char* profile);

    // Sets every value to its default, then applies the file: 0 when the
    // file cannot be opened, else 1.  Lines without a known key, and values
    // that cannot be used, are reported as warnings.
    int read();

    // Writes all 45 keys in their fixed order, replacing the file whole or
    // not at all, and announces it on the bus: 1 on success; 0 after the
    // warning "can't write settings file", with nothing announced.
    int write();

    // Applies the lines of a settings text read from the stream (the body
    // of read(), without resetting the values).
    void readFrom(FILE* file);
    // Writes the settings text; false when a write fails.
    bool writeTo(FILE* file) const;

    // Copies every value; profile, userPath and filename stay.
    void setData(const SettingsData& values) { SettingsData::operator=(values); }

    // Store a module name, zero-filling the rest of its field.  A name of
    // more than 39 characters does not fit: false, the field unchanged.
    bool setGame(const char* name);
    bool setSoundtrack(const char* name);

    // Index of the first entry of a null-terminated name list equal to
    // value without regard to case; 0 when none is.
    static int settingEnum(const char* const* names, const char* value);

    // "Normal", "Hard", "Expert", then null.
    static const char* const* battleDiffStrings();
};

#endif
