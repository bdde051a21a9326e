// The game's sound interface: sound effects, spoken dialogue and music,
// played through the Tromel engine.  The game never calls the engine
// itself.
//
// The engine is started with 61 buffers (buffer n holds sound effect n), 8
// sources and 2 streams:
//   sources 0-6   sound effects, used in turn
//   source 7      a sound effect cut at a given time
//   stream 8      spoken dialogue
//   stream 9      music
// Sound effect n is the loaded module's chunk "SO" n, loaded on its first
// use and kept until its resource group is freed; music track n (1 to 9)
// and dialogue stream n are chunk "MU" n - 1, the timing of a dialogue's
// lines comes from the configuration's voice parts.  Volumes are the
// settings' musicVol and soundVol (0 to 10) over 10.
//
// Everything runs on the main thread.  While the engine is down (the
// --quiet option, or a start-up that failed) both volumes are 0 and music
// is off, so every call is silent.
#ifndef AUDIO_SOUND_H
#define AUDIO_SOUND_H

#include <cstdint>

// The sound effects, by the moment the game plays them.
enum Sound {
    SOUND_TITLE = 0,            // the title sequence (its length is a title step)
    SOUND_WALK = 1,             // a step on foot or horseback
    SOUND_WALK_SLOWED = 2,      // "Slow progress!"
    SOUND_WALK_COMBAT = 3,      // a party member's step in combat
    SOUND_BLOCKED = 4,          // a blocked move, a refused key
    SOUND_BAD_COMMAND = 5,
    SOUND_PC_ATTACK = 6,
    SOUND_PC_STRUCK = 7,
    SOUND_NPC_ATTACK = 8,       // a creature attacks or breathes
    SOUND_NPC_STRUCK = 9,       // a creature or the party is hit
    SOUND_FOUNTAIN = 10,
    SOUND_SLEEP = 11,
    SOUND_POISON_EFFECT = 12,   // poison or burning
    SOUND_POISON_DAMAGE = 13,
    SOUND_EVADE = 14,           // resisted, evaded, failed
    SOUND_FLEE = 15,            // also the volume tick
    SOUND_ITEM_STOLEN = 16,
    SOUND_KING_HEALS = 17,      // played for the spell-effect time
    SOUND_UNUSED = 18,
    SOUND_ELEVATION = 19,       // played for the spell-effect time
    SOUND_MOONGATE = 20,        // played for the spell-effect time
    SOUND_CANNON = 21,
    SOUND_DAMAGE = 22,          // to the party or the ship
    SOUND_RUMBLE = 23,
    SOUND_SPELL_CAST = 24,
    SOUND_SPELL_EFFECT = 25,    // played for the spell-effect time
    SOUND_WHIRLPOOL = 26,
    SOUND_TWISTER = 27,
    SOUND_TREE = 28,            // the intro's tree animation
    SOUND_PARTY_DAMAGE = 29,
    SOUND_WINDS = 30,           // the winds trap
    SOUND_MENU_CHOOSE = 31,
    SOUND_MENU_CURSOR = 32,
    SOUND_FIZZLE = 33,
    SOUND_TORCH = 34,
    SOUND_SPELL_A = 35,         // the spells a to z: SOUND_SPELL_A + letter - 'a'
    SOUND_SPELL_Z = 60,
    SOUND_MAX = 61
};

//----------------------------------------------------------------------------
// Start and stop

// Starts the engine and applies the volumes; 1 on success.  On failure it
// warns "Tromel: <why>", sets both volumes to 0 and returns 0.
int soundInit();
// Shuts the engine down (also when it never started).
void soundDelete();
// 1 suspends all output (the pause screen), 0 resumes it.
void soundSuspend(int flag);
// Frees the sound effects loaded while group was the resource group.
void soundFreeResourceGroup(uint16_t group);

//----------------------------------------------------------------------------
// Sound effects

// Plays an effect (sound below SOUND_MAX), loading it first.  With
// durationMs above 0 it plays on source 7 and stops after at most that
// time; otherwise on the next of sources 0 to 6.  Silent at sound volume 0.
void soundPlay(int sound, int durationMs = 0);
// An effect's length in ms, loading it first (also at volume 0); 0 when
// the module gives nothing usable.
int soundDuration(int sound);
// Stops sources 0 to 7.
void soundStop();
// Sets the effects' and the dialogue's volume to v / 10.
void soundSetVolume(int v);
// soundVol one lower or higher (within 0 to 10), applied; the setting x 10.
int soundVolumeDec();
int soundVolumeInc();

//----------------------------------------------------------------------------
// Dialogue

// Speaks line (from 0) of dialogue stream dialog (from 1), opening the
// stream when another one is open; with wait, returns after the line's
// length while the event loop runs on.  Nothing for a dialog not above 0,
// at sound volume 0, without voice parts or for a line shorter than 0.3 s.
// A missing stream chunk, or a line the voice parts do not have, is a
// warning.
void soundSpeakLine(int dialog, int line, bool wait);

//----------------------------------------------------------------------------
// Music (stream 9)

// Plays track (0 to 9) looping unless it is the current track.  Nothing
// while music is off or its volume is 0.
void musicPlay(int track);
// musicPlay with the music of the current location's map.
void musicPlayLocale();
// Stops the music; the next musicPlay of any track starts it afresh.
void musicStop();
// Fades the music out over ms (with the volumeFades setting; else stops).
void musicFadeOut(int ms);
// Starts the current location's music, fading in over ms with the
// volumeFades setting; without force only when no track is playing.
void musicFadeIn(int ms, bool force);
// Switches music off or on; true when it is now on.
bool musicToggle();
// Sets the music volume to v / 10.
void musicSetVolume(int v);
// musicVol one lower or higher (within 0 to 10), applied; the setting x 10.
int musicVolumeDec();
int musicVolumeInc();
// Once per presented frame; nothing to do.
void musicUpdate();

//----------------------------------------------------------------------------
// Seams

// What the interface calls of the engine: the Tromel functions, or in
// tests a recorder.
struct SoundEngine {
    const char* (*startup)(int bufferLimit, int sourceLimit, int streamLimit, int programLimit,
                           const char* appName);
    void (*shutdown)();
    int (*suspend)(int flag);
    void (*control)(int firstId, int count, int op);
    void (*setParameter)(int firstId, int count, int param, float value);
    double (*loadBuffer)(int bufferId, const char* path, uint32_t offset, uint32_t size);
    void (*freeBuffers)(int firstId, int count);
    void (*playSource)(int sourceId, uint32_t bufferIds, int mode);
    int (*playStream)(int streamId, const char* path, uint32_t offset, uint32_t size, int mode);
    void (*playStreamPart)(int streamId, double start, double duration, int mode);
};
extern SoundEngine soundEngine;
// The Tromel engine's functions.
extern const SoundEngine soundTromel;

// What the interface needs of the layers above it, filled by the program.
struct SoundHooks {
    // Waits ms while the event loop runs (EventHandler::wait_msecs); null
    // returns at once.
    bool (*wait)(unsigned ms) = nullptr;
    // The music track of the current location's map; null gives 0, no
    // music.
    int (*localeMusic)() = nullptr;
};
extern SoundHooks soundHooks;

#endif
