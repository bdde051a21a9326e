/*
 * Lets environment variables replace the clock, input, presenter and seed of a run and record its
 * text and pictures. seams_init reads them once into one shared record, creates the devices and
 * points eventDevices at them; later calls work from that record. Order matters: seams_init before
 * the services start, seams_atExit while the screen image still exists, and seams_free last, since
 * it deletes the devices.
 */
#include "shell/seams.h"

#include "display/image.h"
#include "display/screen.h"
#include "platform/clock.h"
#include "platform/error.h"
#include "platform/osfile.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/hooks.h"
#include "shell/keyscript.h"
#include "shell/presenter.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Owns the three devices and the transcript file until seams_free. A null clock means QEL_CLOCK
// was not set; null keys leave the input to the window.
struct Seams {
    bool haveSeed = false;
    uint32_t seed = 0;
    bool nullVideo = false;
    TickClock* clock = nullptr;
    ScriptedInput* keys = nullptr;
    Presenter* presenter = nullptr;
    FILE* transcript = nullptr;
    std::string screenshot;     // empty: none
};

Seams seams;

std::string env(const char* name)
{
    // An unset variable and an empty one read alike, so callers test for empty only.
    std::string value;
    return plat::getEnv(name, &value) ? value : std::string();
}

uint32_t seedValue(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    // Base 0 also takes prefixes, so 0x10 is 16 and 010 is 8. The minus needs its own test because
    // strtoull negates modulo 2^64: -18446744073709551615 would pass as 1.
    if (text.empty() || *end || errno == ERANGE || v > UINT32_MAX || text[0] == '-')
        errorFatal("QEL_SEED must be a number from 0 to 4294967295, not \"%s\"", text.c_str());
    return uint32_t(v);
}

ScriptedInput* readKeys(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        errorFatal("Cannot read the key script %s", path.c_str());
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ScriptedInput* keys = new ScriptedInput();
    std::string error;
    if (!keys->addScript(text, &error))
        errorFatal("%s: %s", path.c_str(), error.c_str());
    return keys;
}

// One line of the transcript.
void transcribe(const char* line, size_t length, void* file)
{
    FILE* f = static_cast<FILE*>(file);
    std::fwrite(line, 1, length, f);
    std::fputc('\n', f);
}

// Writes the screen image (when there is one) to the numbered path.
void takeShot(int number)
{
    if (seams.screenshot.empty() || !shellHooks.screen.pixels)
        return;
    const uint8_t* pixels = shellHooks.screen.pixels();
    if (!pixels)
        return;
    // The window shows the screen image opaque: cells left transparent
    // (hidden ones, the unlit dungeon) are black there, and so in the shot.
    std::vector<RGBA> opaque(reinterpret_cast<const RGBA*>(pixels),
                             reinterpret_cast<const RGBA*>(pixels) + 320 * 200);
    // Only the copy changes, so the live screen image keeps its transparent cells when a script
    // takes a shot mid-run.
    for (RGBA& p : opaque)
        p.a = 255;
    Image32 image = {opaque.data(), 320, 200};
    image32_savePNG(&image, seams_shotPath(seams.screenshot, number).c_str());
}

} // namespace

std::string seams_shotPath(const std::string& path, int number)
{
    if (number == 0)
        return path;
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must lie inside the file name and not begin it. For number 2, out/shot.png gives
    // out/shot-2.png, while a.b/shot gives a.b/shot-2 and out/.shot gives out/.shot-2.
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
    const std::string n = "-" + std::to_string(number);
    return hasExtension ? path.substr(0, dot) + n + path.substr(dot) : path + n;
}

void seams_atExit()
{
    takeShot(0);
}

void seams_init()
{
    std::string seed = env("QEL_SEED");
    if (!seed.empty()) {
        seams.haveSeed = true;
        seams.seed = seedValue(seed);
    }
    std::string clock = env("QEL_CLOCK");
    if (clock == "virtual")
        seams.clock = new VirtualClock();
    else if (!clock.empty())
        errorFatal("QEL_CLOCK may only be \"virtual\", not \"%s\"", clock.c_str());
    std::string video = env("QEL_VIDEO");
    if (video == "null")
        seams.nullVideo = true;
    else if (!video.empty())
        errorFatal("QEL_VIDEO may only be \"null\", not \"%s\"", video.c_str());
    std::string keys = env("QEL_KEYS");
    if (!keys.empty())
        seams.keys = readKeys(keys);
    else if (seams.nullVideo)
        seams.keys = new ScriptedInput();   // no window, no keyboard: no input
    seams.screenshot = env("QEL_SCREENSHOT");
    if (seams.keys)
        seams.keys->onShot = takeShot;
    std::string transcript = env("QEL_TRANSCRIPT");
    if (!transcript.empty()) {
        seams.transcript = std::fopen(transcript.c_str(), "ab");
        if (!seams.transcript)
            errorFatal("Cannot write the transcript %s", transcript.c_str());
        screenSetTextSink(transcribe, seams.transcript);
    }

    if (seams.nullVideo)
        seams.presenter = new NullPresenter();
    else
        seams.presenter = new ScreenPresenter();
    eventDevices.clock = seams.clock;
    eventDevices.input = seams.keys;
    eventDevices.presenter = seams.presenter;
}

void seams_free()
{
    // Flushing comes first so that pending text still reaches the file; the sink is then removed
    // before closing, so no later text is written to a closed file.
    if (seams.transcript) {
        screenFlushText();
        screenSetTextSink(nullptr, nullptr);
        std::fclose(seams.transcript);
    }
    eventDevices = EventDevices();
    delete seams.clock;
    delete seams.keys;
    delete seams.presenter;
    seams = Seams();
}

uint32_t seams_seed()
{
    // Each module load asks again: a fixed seed restarts the same sequence after a reload, the
    // calendar gives a new one.
    return seams.haveSeed ? seams.seed : plat::calendarSeconds();
}

bool seams_nullVideo()
{
    return seams.nullVideo;
}

void seams_setWindowInput(InputSource* input)
{
    // Module unloading passes null here, which would otherwise cut off a key script still in use.
    if (!seams.keys)
        eventDevices.input = input;
}
