#include "shell/seams.h"

#include "platform/clock.h"
#include "platform/error.h"
#include "platform/osfile.h"
#include "shell/clock.h"
#include "shell/event.h"
#include "shell/keyscript.h"
#include "shell/presenter.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Seams {
    bool haveSeed = false;
    uint32_t seed = 0;
    bool nullVideo = false;
    TickClock* clock = nullptr;
    ScriptedInput* keys = nullptr;
    Presenter* presenter = nullptr;
};

Seams seams;

std::string env(const char* name)
{
    std::string value;
    return plat::getEnv(name, &value) ? value : std::string();
}

uint32_t seedValue(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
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

} // namespace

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
    eventDevices = EventDevices();
    delete seams.clock;
    delete seams.keys;
    delete seams.presenter;
    seams = Seams();
}

uint32_t seams_seed()
{
    return seams.haveSeed ? seams.seed : plat::calendarSeconds();
}

bool seams_nullVideo()
{
    return seams.nullVideo;
}

void seams_setWindowInput(InputSource* input)
{
    if (!seams.keys)
        eventDevices.input = input;
}
