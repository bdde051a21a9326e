// File-system queries and directory creation.
#ifndef PLATFORM_FS_H
#define PLATFORM_FS_H

namespace plat {

// Separator between the components of a path handed to the file system.
constexpr char kPathSeparator = '/';

enum class FileKind { Missing, File, Directory };

// What the path names; Missing when a status query fails.
FileKind fileKind(const char* path);

// Creates one directory level; false when it could not be made.
bool makeDirectory(const char* path);

} // namespace plat

#endif
