/*
 * Formats a message into a bounded buffer and writes it to standard error; the fatal path then
 * ends the process.
 */
#include "platform/error.h"

#include <cstdarg>
#include <cstdlib>

namespace plat {

void messageBox(const char* title, const char* text)
{
    // Earlier buffered output goes out first, so it precedes the message when both streams share a
    // terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
}

} // namespace plat

// Formats into the 1000-byte buffer (999 characters at most) and shows it.
static void showFormatted(const char* title, const char* fmt, va_list args)
{
    char buf[1000];
    std::vsnprintf(buf, sizeof buf, fmt, args);
    plat::messageBox(title, buf);
}

void errorFatal(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    showFormatted("QEL Error", fmt, args);
    va_end(args);
    // _Exit need not flush C streams, so pending output is pushed out here.
    std::fflush(nullptr);
    std::_Exit(1);
}

void errorWarning(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    showFormatted("QEL Warning", fmt, args);
    va_end(args);
}

void print_trace(FILE* stream)
{
    std::fputs("Stack trace not available\n", stream);
}
