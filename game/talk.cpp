// The helpers the conversations, the natives and the debug menu write,
// speak and read with.

#include "game/talk.h"

#include "data/services.h"
#include "display/screen.h"
#include "game/worldhooks.h"
#include "script/core/ur_string.h"
#include "shell/event.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

void talk_say(const char* text)
{
    // An empty text returns before the message hook is asked for.
    if (*text)
        worldhooks_need(worldHooks.message, "message")(text);
}

void talk_say(const std::string& text)
{
    talk_say(text.c_str());
}

void talk_sayf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up args, so the writing pass needs a copy of its own, made
    // beforehand.
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // The length leaves out the closing zero, hence the extra byte. An empty result or a format
    // error, which gives a negative length, writes nothing.
    if (n > 0) {
        std::vector<char> text(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        talk_say(text.data());
    }
    va_end(again);
}

void talk_speak(int stream, int line, bool wait)
{
    if (stream > 0)
        worldhooks_need(worldHooks.speakLine, "dialogue")(stream, line, wait);
}

std::string talk_input(int maxLength)
{
    screenShowCursor(true);
    return EventHandler::readString(maxLength);
}

bool talk_running()
{
    return qel.stage == QEL_STAGE_GAME;
}

std::string talk_cellText(UThread* ut, const UCell* cell)
{
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    ur_toText(ut, cell, &str);
    // Built from the byte count rather than up to a closing zero, and copied before the buffer is
    // freed.
    std::string text(str.ptr.c ? str.ptr.c : "", size_t(str.used));
    ur_arrFree(&str);
    return text;
}
