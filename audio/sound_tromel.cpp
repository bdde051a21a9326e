// The game's sound interface over the Tromel engine.
//
// Values from outside (the settings' volumes, the module's chunks and voice
// parts) are checked where they are used: a volume setting counts within
// 0 to 10, an effect's length is kept within its 16 bits, a dialogue line
// the voice parts do not have is a warning, and a dialogue stream that
// could not be opened is not taken for the open one.

#include "audio/sound.h"
#include "audio/tromel.h"
#include "data/config.h"
#include "data/services.h"
#include "data/settings.h"
#include "platform/error.h"

#include <algorithm>
#include <cstring>

const SoundEngine soundTromel = {
    tromel_startup, tromel_shutdown, tromel_suspend, tromel_control, tromel_setParameter,
    tromel_loadBuffer, tromel_freeBuffers, tromel_playSource, tromel_playStream,
    tromel_playStreamPart,
};
SoundEngine soundEngine = soundTromel;
SoundHooks soundHooks;

namespace {

// The engine's layout.
constexpr int kBuffers = SOUND_MAX;
constexpr int kSources = 8;
constexpr int kStreams = 2;
constexpr int kEffectSources = 7;       // 0 to 6, in turn
constexpr int kTimedSource = 7;
constexpr int kDialogStream = 8;
constexpr int kMusicStream = 9;
constexpr int kVolumeIds = 9;           // the effect sources and the dialogue stream

constexpr float kShortestLine = 0.3f;   // seconds; shorter dialogue lines are skipped

// The length in ms of each effect's buffer: 0 not loaded yet, 1 tried but
// nothing usable (never tried again), else the length.
uint16_t bufferMs[SOUND_MAX];
uint16_t bufferResGroup[SOUND_MAX];     // resource group at load time
float musicVolume = 0, soundVolume = 0;
int musicFadeMs = 0;                    // fade period last given to the music; 0 the engine's
int nextSource = 0;
bool musicEnabled = false;
int currentDialog = 0;                  // open on the dialogue stream; 0 none
int currentTrack = 0;                   // playing on the music stream; 0 none

SettingsData& settings()
{
    static SettingsData defaults;
    return qel.settings ? *qel.settings : defaults;
}

// A volume setting as a gain.
float gainOf(int setting)
{
    return float(std::clamp(setting, 0, 10)) / 10.0f;
}

// Steps a volume setting by one within 0 to 10; the setting x 10.
int stepVolume(int32_t* setting, int step, void (*apply)(int))
{
    int v = std::clamp(*setting, 0, 10);
    if (v + step >= 0 && v + step <= 10) {
        v += step;
        apply(v);
    }
    *setting = v;
    return v * 10;
}

void loadEffect(int sound)
{
    if (bufferMs[sound])
        return;
    const CDIEntry* e = qel.config ? qel.config->soundFile(uint16_t(sound)) : nullptr;
    uint16_t ms = 1;
    if (e) {
        double length = soundEngine.loadBuffer(sound, qel.config->modulePath(e), e->offset, e->size);
        ms = uint16_t(std::clamp(length * 1000.0, 1.0, 65535.0));
    }
    bufferMs[sound] = ms;
    bufferResGroup[sound] = qel.resGroup;
}

int localeTrack()
{
    return soundHooks.localeMusic ? soundHooks.localeMusic() : 0;
}

void setMusicFadePeriod(int ms)
{
    if (ms == musicFadeMs)
        return;
    soundEngine.setParameter(kMusicStream, 1, TROMEL_FADE_PERIOD, float(ms) / 1000.0f);
    musicFadeMs = ms;
}

// Opens a track's chunk on the music stream with a mode; the track counts
// as current whether or not the module has it.
void startTrack(int track, int mode)
{
    const CDIEntry* e = track > 0 && qel.config ? qel.config->musicFile(uint16_t(track)) : nullptr;
    if (e)
        soundEngine.playStream(kMusicStream, qel.config->modulePath(e), e->offset, e->size, mode);
    currentTrack = track;
}

// Starts a track looping, fading in over ms with the volumeFades setting.
// The fade period goes first: the stream takes its fade when it opens.
void fadeInTrack(int track, int ms)
{
    int mode = TROMEL_LOOP;
    if (settings().volumeFades && ms > 0) {
        mode |= TROMEL_FADE_IN;
        setMusicFadePeriod(ms);
    }
    startTrack(track, mode);
}

// Ends the current track, fading over ms with the volumeFades setting.
void endTrack(int ms)
{
    currentTrack = 0;
    if (settings().volumeFades) {
        setMusicFadePeriod(ms);
        soundEngine.control(kMusicStream, 1, TROMEL_FADE);
    } else {
        soundEngine.control(kMusicStream, 1, TROMEL_STOP);
    }
}

} // namespace

//----------------------------------------------------------------------------
// Start and stop

int soundInit()
{
    std::memset(bufferMs, 0, sizeof bufferMs);
    std::memset(bufferResGroup, 0, sizeof bufferResGroup);
    currentTrack = currentDialog = nextSource = musicFadeMs = 0;
    if (const char* why = soundEngine.startup(kBuffers, kSources, kStreams, 0, "qel")) {
        errorWarning("Tromel: %s", why);
        musicVolume = soundVolume = 0;
        return 0;
    }
    musicEnabled = true;
    musicSetVolume(settings().musicVol);
    soundSetVolume(settings().soundVol);
    return 1;
}

void soundDelete()
{
    soundEngine.shutdown();
}

void soundSuspend(int flag)
{
    soundEngine.suspend(flag);
}

void soundFreeResourceGroup(uint16_t group)
{
    for (int i = 0; i < SOUND_MAX; ++i) {
        if (bufferMs[i] > 1 && bufferResGroup[i] == group) {
            soundEngine.freeBuffers(i, 1);
            bufferMs[i] = bufferResGroup[i] = 0;
        }
    }
}

//----------------------------------------------------------------------------
// Sound effects

void soundPlay(int sound, int durationMs)
{
    if (sound < 0 || sound >= SOUND_MAX || soundVolume <= 0)
        return;
    loadEffect(sound);
    if (durationMs > 0) {
        soundEngine.playSource(kTimedSource, uint32_t(sound), TROMEL_ONCE);
        soundEngine.setParameter(kTimedSource, 1, TROMEL_END_TIME, float(durationMs) / 1000.0f);
    } else {
        soundEngine.playSource(nextSource, uint32_t(sound), TROMEL_ONCE);
        nextSource = (nextSource + 1) % kEffectSources;
    }
}

int soundDuration(int sound)
{
    if (sound < 0 || sound >= SOUND_MAX)
        return 0;
    loadEffect(sound);
    return bufferMs[sound] > 1 ? bufferMs[sound] : 0;
}

void soundStop()
{
    soundEngine.control(0, kSources, TROMEL_STOP);
}

void soundSetVolume(int v)
{
    soundVolume = gainOf(v);
    soundEngine.setParameter(0, kVolumeIds, TROMEL_VOLUME, soundVolume);
}

int soundVolumeDec()
{
    return stepVolume(&settings().soundVol, -1, soundSetVolume);
}

int soundVolumeInc()
{
    return stepVolume(&settings().soundVol, 1, soundSetVolume);
}

//----------------------------------------------------------------------------
// Dialogue

void soundSpeakLine(int dialog, int line, bool wait)
{
    if (soundVolume <= 0 || dialog <= 0 || !qel.config)
        return;
    uint32_t pairs = 0;
    const float* parts = qel.config->voiceParts(dialog, &pairs);
    if (!parts)
        return;
    if (line < 0 || uint32_t(line) >= pairs) {
        errorWarning("Dialogue audio stream %d has no line %d", dialog, line);
        return;
    }
    const float duration = parts[2 * line], start = parts[2 * line + 1];
    if (!(duration >= kShortestLine))
        return;
    if (dialog != currentDialog) {
        currentDialog = 0;
        const CDIEntry* e = qel.config->musicFile(uint16_t(dialog));
        if (!e) {
            errorWarning("Dialogue audio stream %d not found", dialog);
            return;
        }
        // The stream that stays open when this one cannot be must not be
        // taken for it: its lines would be the wrong speech.
        if (!soundEngine.playStream(kDialogStream, qel.config->modulePath(e), e->offset, e->size, 0))
            return;
        currentDialog = dialog;
    }
    soundEngine.playStreamPart(kDialogStream, start, duration, TROMEL_ONCE);
    if (wait && soundHooks.wait)
        soundHooks.wait(unsigned(std::min(double(duration) * 1000.0, 4294967295.0)));
}

//----------------------------------------------------------------------------
// Music

void musicPlay(int track)
{
    if (!musicEnabled || musicVolume <= 0 || track == currentTrack)
        return;
    startTrack(track, TROMEL_LOOP);
}

void musicPlayLocale()
{
    musicPlay(localeTrack());
}

void musicStop()
{
    currentTrack = 0;
    soundEngine.control(kMusicStream, 1, TROMEL_STOP);
}

void musicFadeOut(int ms)
{
    if (currentTrack)
        endTrack(ms);
}

void musicFadeIn(int ms, bool force)
{
    if (!musicEnabled || musicVolume <= 0 || (!force && currentTrack))
        return;
    int track = localeTrack();
    if (track != currentTrack)
        fadeInTrack(track, ms);
}

bool musicToggle()
{
    musicEnabled = !musicEnabled;
    if (!musicEnabled) {
        if (currentTrack)
            endTrack(1000);
        return false;
    }
    int track = localeTrack();
    if (track != currentTrack)
        fadeInTrack(track, 1000);
    return true;
}

void musicSetVolume(int v)
{
    musicVolume = gainOf(v);
    soundEngine.setParameter(kMusicStream, 1, TROMEL_VOLUME, musicVolume);
}

int musicVolumeDec()
{
    return stepVolume(&settings().musicVol, -1, musicSetVolume);
}

int musicVolumeInc()
{
    return stepVolume(&settings().musicVol, 1, musicSetVolume);
}

void musicUpdate() {}
