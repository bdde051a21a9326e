#include "platform/error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace plat {

void messageBox(const char* title, const char* text)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
}

} // namespace plat

void errorFatal(const char* fmt, ...)
{
    char buf[1000];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    plat::messageBox("QEL Error", buf);
    std::exit(1);
}

void errorWarning(const char* fmt, ...)
{
    char buf[1000];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    plat::messageBox("QEL Warning", buf);
}
