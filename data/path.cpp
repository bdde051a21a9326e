/*
 * Splits a path into directory components, base name and extension, asking plat::fileKind what the
 * path names to tell whether its last component is a directory or a file. Those parts are fixed at
 * construction, while exists, isFile and isDir ask again on each call. FileSystem walks the
 * components to create missing directories level by level, and openFile does so before it opens
 * the file.
 */
#include "data/path.h"

#include "platform/fs.h"

#include <algorithm>

const char Path::delim = plat::kPathSeparator;

static std::string converted(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', Path::delim);
    return path;
}

Path::Path(const std::string& path) : path_(converted(path))
{
    plat::FileKind kind = plat::fileKind(path_.c_str());
    size_t last = path_.rfind(delim);

    // When nothing is there yet, "saves/new" gives the single component "saves", and "new" lands
    // in neither dirs_ nor file_; "saves/new/" gives both components.
    std::string dir;
    if (kind == plat::FileKind::Directory)
        dir = path_;
    else if (last != std::string::npos)
        dir = path_.substr(0, last);
    else if (kind == plat::FileKind::Missing)
        dir = path_;   // a bare name not yet there is taken as a directory
    // An existing file without a separator has no directory components.

    if (kind == plat::FileKind::Directory || !dir.empty() ||
        last != std::string::npos) {
        // The loop below ends a component only at a separator, so the last one needs one too. The
        // empty test must come first, as back() on an empty string is undefined: a file "/x"
        // arrives with dir empty and yields one empty component, the root.
        if (dir.empty() || dir.back() != delim)
            dir += delim;
        size_t start = 0;
        for (size_t end; (end = dir.find(delim, start)) != std::string::npos;
             start = end + 1)
            dirs_.push_back(dir.substr(start, end - start));
    }

    if (kind == plat::FileKind::File) {
        file_ = last == std::string::npos ? path_ : path_.substr(last + 1);
        // Only the last dot splits: "a.tar.gz" becomes file_ "a.tar" and ext_ "gz".
        size_t dot = file_.rfind('.');
        if (dot != std::string::npos) {
            ext_ = file_.substr(dot + 1);
            file_.erase(dot);
        }
    }
}

bool Path::exists(const std::string& path)
{
    return plat::fileKind(converted(path).c_str()) != plat::FileKind::Missing;
}

bool Path::isFile() const
{
    return plat::fileKind(path_.c_str()) == plat::FileKind::File;
}

bool Path::isDir() const
{
    return plat::fileKind(path_.c_str()) == plat::FileKind::Directory;
}

std::string Path::getDir() const
{
    std::string dir;
    for (const std::string& d : dirs_)
        dir += d + delim;
    return dir;
}

std::string Path::getFilename() const
{
    return ext_.empty() ? file_ : file_ + "." + ext_;
}

void FileSystem::createDirectory(const Path& path)
{
    std::string level;
    for (const std::string& d : path.dirs()) {
        level += d;
        // The empty first component of an absolute path is the root.
        if (!level.empty() &&
            plat::fileKind(level.c_str()) == plat::FileKind::Missing)
            plat::makeDirectory(level.c_str());
        level += Path::delim;
    }
}

void FileSystem::createDirectory(const std::string& path)
{
    createDirectory(Path(path));
}

FILE* FileSystem::openFile(const std::string& path, const char* mode)
{
    // Only the levels before the last separator are directories: the file's
    // own name must not become one.
    std::string p = converted(path);
    size_t last = p.rfind(Path::delim);
    // The separator is kept at the end so that Path counts the name before it as a directory even
    // when it is still missing.
    if (last != std::string::npos)
        createDirectory(Path(p.substr(0, last + 1)));
    return std::fopen(p.c_str(), mode);
}
