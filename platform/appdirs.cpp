/*
 * Derives the user's data and settings folders from environment variables, read anew on each call;
 * an empty variable counts as unset, so the next source is tried.
 */
#include "platform/appdirs.h"

#include <cstdlib>

namespace plat {

static std::string envValue(const char* name)
{
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string();
}

// The XDG folder named by var, else home followed by fallback.
static std::string xdgDir(const char* var, const char* fallback)
{
    std::string dir = envValue(var);
    if (!dir.empty())
        return dir;
    std::string home = envValue("HOME");
    // Without a home the fallback alone would name "/.local/share" at the file system's root.
    return home.empty() ? std::string() : home + fallback;
}

std::string localAppDataDir()
{
    std::string dir = envValue("LOCALAPPDATA");
    return dir.empty() ? xdgDir("XDG_DATA_HOME", "/.local/share") : dir;
}

std::string roamingAppDataDir()
{
    std::string dir = envValue("APPDATA");
    return dir.empty() ? xdgDir("XDG_CONFIG_HOME", "/.config") : dir;
}

std::vector<std::string> searchRoots()
{
    std::vector<std::string> roots = {"."};
    std::string local = localAppDataDir();
    // An empty folder would otherwise add the root "/qel".
    if (!local.empty())
        roots.push_back(local + "/qel");
    return roots;
}

} // namespace plat
