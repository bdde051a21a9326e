/*
 * Holds the hook table and routes messages and sounds through it; a call whose entry is not
 * installed ends in a fatal error.
 */
#include "game/worldhooks.h"

#include "platform/error.h"
#include "shell/event.h"

#include <cstdarg>
#include <cstdio>

WorldHooks worldHooks;

void worldhooks_missing(const char* entry)
{
    errorFatal("The game's %s is not available yet", entry);
}

void worldhooks_message(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    worldhooks_need(worldHooks.message, "message area")(text);
}

void worldhooks_sound(int sound)
{
    worldhooks_need(worldHooks.playSound, "sound")(sound);
}

void worldhooks_soundAndWait(int sound)
{
    // Started before its length is asked for, so the wait runs from about the start of the sound.
    worldhooks_sound(sound);
    int ms = worldhooks_need(worldHooks.soundDuration, "sound length")(sound);
    if (ms > 0)
        EventHandler::wait_msecs(unsigned(ms));
}
