// Paths split into directory components, file name and extension, and
// creation of the missing directories of a path.
//
// '/' separates components (Path::delim); a '\' in a given path is taken
// as a separator too, since paths built on other systems use it.
#ifndef DATA_PATH_H
#define DATA_PATH_H

#include <cstdio>
#include <string>
#include <vector>

class Path {
public:
    static const char delim;

    explicit Path(const std::string& path);

    bool exists() const { return exists(path_); }
    bool isFile() const;
    bool isDir() const;
    static bool exists(const std::string& path);

    // Each component followed by the separator, joined.
    std::string getDir() const;
    // File name with its extension, when it has one.
    std::string getFilename() const;
    std::string getBaseFilename() const { return file_; }
    std::string getExt() const { return ext_; }

    const std::string& path() const { return path_; }
    const std::vector<std::string>& dirs() const { return dirs_; }

private:
    std::string path_;              // separators converted to delim
    std::vector<std::string> dirs_; // directory components, in order
    std::string file_;              // set only when the path is a file
    std::string ext_;               // its extension without the dot
};

class FileSystem {
public:
    // Creates each missing directory level of the path's components; a
    // level that cannot be created is left missing.
    static void createDirectory(const Path& path);
    static void createDirectory(const std::string& path);

    // Creates the directories that lead to the file, then opens it.
    static FILE* openFile(const std::string& path, const char* mode);
};

#endif
