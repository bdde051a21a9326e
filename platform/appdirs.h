// The user's application-data folders.
#ifndef PLATFORM_APPDIRS_H
#define PLATFORM_APPDIRS_H

#include <string>
#include <vector>

namespace plat {

// The local application-data folder: LOCALAPPDATA when it is set and not
// empty, else the XDG data home ($XDG_DATA_HOME, else ~/.local/share).
// Empty when none can be told.
std::string localAppDataDir();

// The roaming application-data folder for settings: APPDATA when it is set
// and not empty, else the XDG config home ($XDG_CONFIG_HOME, else
// ~/.config).  Empty when none can be told.
std::string roamingAppDataDir();

// The roots searched, in this order, for modules and the played game's
// files: the current directory "." and the local application-data folder's
// "qel" folder when that folder can be told.
std::vector<std::string> searchRoots();

} // namespace plat

#endif
