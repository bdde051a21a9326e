// File-system queries, directory creation and 64-bit positions in C
// streams.
#ifndef PLATFORM_FS_H
#define PLATFORM_FS_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// Separator between the components of a path handed to the file system.
constexpr char kPathSeparator = '/';

enum class FileKind { Missing, File, Directory };

// What the path names; Missing when a status query fails.
FileKind fileKind(const char* path);

// True when the path names a regular file (symbolic links followed).  A
// device or a pipe is not one: opening it to read could block.
bool isRegularFile(const char* path);

// Creates one directory level; false when it could not be made.
bool makeDirectory(const char* path);

// The regular file that relative names under the directory base when
// letter case is ignored (ASCII letters only): each '/'-separated component
// is matched against the entries of its directory, all but the last being
// directories.  A component as given is tried first, then the other matches
// in byte order, so that the answer does not hang on the order of a
// directory listing.  ".." is never followed.  Returns base, '/' and the
// components as they are on disk, or an empty string when none matches.
std::string findFileNoCase(const std::string& base, const std::string& relative);

// The absolute path without symbolic links, "." or ".." of an existing
// entry; empty when it cannot be resolved.
std::string canonicalPath(const char* path);

// Positions a C stream offset bytes from the start of its file; false on
// failure.  Offsets past 2 GiB work where long is 32 bits too.
bool seekStream(FILE* file, int64_t offset);

// The length of the file under a C stream, or -1; the stream's position is
// left at the end.
int64_t streamLength(FILE* file);

} // namespace plat

#endif
