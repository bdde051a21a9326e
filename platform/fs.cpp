#include "platform/fs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>
#include <sys/types.h>
#include <vector>

namespace plat {

FileKind fileKind(const char* path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return FileKind::Missing;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::File;
}

bool isRegularFile(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool makeDirectory(const char* path)
{
    // The umask narrows the mode as the user wants it.
    return mkdir(path, 0777) == 0;
}

static bool hasKind(const std::string& path, bool wantDir)
{
    return wantDir ? fileKind(path.c_str()) == FileKind::Directory
                   : isRegularFile(path.c_str());
}

// The entries of dir equal to name but for letter case, of the wanted
// kind: name itself first when it is one, then the others in byte order.
static std::vector<std::string> matchEntries(const std::string& dir,
                                             const std::string& name, bool wantDir)
{
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    if (d) {
        while (const dirent* e = readdir(d)) {
            std::string entry = e->d_name;
            if (entry != name && strcasecmp(entry.c_str(), name.c_str()) == 0 &&
                hasKind(dir + kPathSeparator + entry, wantDir))
                found.push_back(entry);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    if (hasKind(dir + kPathSeparator + name, wantDir))
        found.insert(found.begin(), name);
    return found;
}

// Resolves the components of relative from start on, under path.
static std::string resolveFrom(const std::string& path, const std::string& relative,
                               size_t start)
{
    size_t end = relative.find(kPathSeparator, start);
    bool last = end == std::string::npos;
    std::string name = relative.substr(start, last ? std::string::npos : end - start);
    // Empty and "." components stay where they are.
    if (!last && (name.empty() || name == "."))
        return resolveFrom(path, relative, end + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    // Two directories may differ only in case: each is tried in turn.
    for (const std::string& entry : matchEntries(path, name, !last)) {
        std::string next = path + kPathSeparator + entry;
        std::string found = last ? next : resolveFrom(next, relative, end + 1);
        if (!found.empty())
            return found;
    }
    return std::string();
}

std::string findFileNoCase(const std::string& base, const std::string& relative)
{
    return resolveFrom(base, relative, 0);
}

std::string canonicalPath(const char* path)
{
    char* resolved = realpath(path, nullptr);
    if (!resolved)
        return std::string();
    std::string out = resolved;
    std::free(resolved);
    return out;
}

bool seekStream(FILE* file, int64_t offset)
{
    return fseeko(file, off_t(offset), SEEK_SET) == 0;
}

int64_t streamLength(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    return int64_t(ftello(file));
}

} // namespace plat
