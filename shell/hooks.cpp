#include "shell/hooks.h"

#include <cstdio>
#include <set>
#include <string>

ShellHooks shellHooks;

void shellMissing(const char* what)
{
    static std::set<std::string> told;
    if (told.insert(what).second) {
        std::fflush(stdout);
        std::fprintf(stderr, "qel: %s is not built yet\n", what);
    }
}
