// The played game's own files, and the search of the module search roots.
//
// The played game's files (its programs with their text tables, pictures,
// maps, conversations, palettes) lie as loose files in a directory or as
// members of a zip archive under one of the search roots (qel.searchPaths);
// an optional upgrade archive holds other versions of some of them.  Both
// kinds are read through one handle type, VNFILE.  The same search finds
// module packages by name, and a plain-file VNFILE reads a chunk of a
// package at its offset.
//
// Names handed in by modules and settings must stay inside the game's
// folder or archive: an absolute name or one with a ".." component is
// refused (vnf_checkName).  '\' counts as a separator in such names, since
// data made on other systems uses it; it is turned into '/' before a name
// reaches the file system.
//
// Loose files are looked for as the name is given, with its first letter
// upper-cased and all upper-cased; on a file system that tells letter case
// apart, a name is then matched against the directory's entries without
// regard to case.  Zip members are located without regard to case, and a
// member read to its end must match the CRC of its directory entry.
#ifndef DATA_VNFILE_H
#define DATA_VNFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// A read handle on a loose file or a zip member.
class VNFILE {
public:
    virtual ~VNFILE() {}
    // Closes the underlying file or archive; 0 on success.
    virtual int close() = 0;
    // whence: 0 start, 1 current position, 2 end.  0 on success, -1 when
    // the target cannot be reached (the position is then unspecified).
    virtual int seek(int32_t offset, int whence) = 0;
    virtual int32_t tell() = 0;
    // Reads up to count items of size bytes; the number of whole items.
    virtual size_t read(void* buffer, size_t size, size_t count) = 0;
    // The next byte (0..255), or -1 at the end or on an error.
    virtual int getc() = 0;
    // Writes one byte where the kind allows it.
    virtual int putc(int c) = 0;
    // Total size in bytes.
    virtual int32_t length() = 0;

    // Two bytes, first byte low.
    int getshort();
};

// One C stdio stream opened with mode "rb".
class VNFILE_stdio : public VNFILE {
public:
    // Null when the path does not open.
    static VNFILE_stdio* open(const char* path);

    int close() override;
    int seek(int32_t offset, int whence) override;
    int32_t tell() override;
    size_t read(void* buffer, size_t size, size_t count) override;
    int getc() override;
    int putc(int c) override;
    int32_t length() override;

private:
    explicit VNFILE_stdio(FILE* f) : file_(f) {}
    FILE* file_;
};

// One zip archive of played-game files.
class VNZipPackage {
public:
    VNZipPackage(const std::string& name, const std::string& path)
        : name_(name), path_(path) {}

    const std::string& name() const { return name_; }    // archive file
    const std::string& path() const { return path_; }    // member prefix
    // The member name for a requested name: its translation, else itself.
    const std::string& translate(const std::string& name) const;
    void addTranslation(const std::string& name, const std::string& member);

private:
    std::string name_;
    std::string path_;   // empty, or a folder name ending in "/"
    std::map<std::string, std::string> translations_;
};

// One member of a zip archive, with its own archive handle.  Read-only.
class VNFILE_zip : public VNFILE {
public:
    // Opens the member for name (the package's prefix and translation
    // applied, located without regard to case); null when the archive does
    // not open, holds no such member or refuses to open it.
    static VNFILE_zip* open(const char* name, const VNZipPackage* package);
    ~VNFILE_zip() override;

    int close() override;
    int seek(int32_t offset, int whence) override;
    int32_t tell() override;
    size_t read(void* buffer, size_t size, size_t count) override;
    int getc() override;
    int putc(int c) override;
    int32_t length() override;

private:
    VNFILE_zip(void* archive, uint32_t length, uint32_t crc)
        : archive_(archive), length_(length), crc_(crc) {}
    bool restart();
    bool skip(uint32_t bytes);
    size_t readBytes(uint8_t* buffer, size_t bytes);

    void* archive_;          // unzFile, positioned on the open member
    uint32_t length_;        // uncompressed size from the directory
    uint32_t crc_;           // CRC-32 from the directory
    uint32_t pos_ = 0;       // bytes delivered since the member opened
    uint32_t running_ = 0;   // CRC-32 of those bytes
    bool failed_ = false;    // a read error or a CRC mismatch was met
};

// The subdirectories searched under each root.
class VNPATH {
public:
    // The instance made by vnfsetup, or null.
    static VNPATH* getInstance();

    void initDefaultPaths();

    std::vector<std::string> gameDirectories;   // ".", "vn", "varnel4"
    std::vector<std::string> zipDirectories;    // ".", "vn"
};

extern VNPATH* vnpath_instance;
extern VNZipPackage* vnzip_orig;     // the main archive, or null
extern VNZipPackage* vnzip_upgrad;   // the upgrade archive, or null
extern int upgradeFlags;             // bit 0 available, bit 1 installed

// Archive names tried for the main zip, in order, ending with null.
extern const char* const vnZipFilenames[];

//----------------------------------------------------------------------------
// Set-up

// Sets up the search and the zip packages and checks for the played game:
// 1 when its files are usable (or set-up had already run), 0 when they are
// missing.
int vnfsetup();

// Frees the path lists and both packages; upgradeFlags keeps its value.
void vnfcleanup();

int vnisUpgradeAvailable();
int vnisUpgradeInstalled();

//----------------------------------------------------------------------------
// Opening and reading

// Null when the name is acceptable for a played-game file or a module, else
// the reason: "Absolute file name refused" or "File name with .. refused".
const char* vnf_checkName(const char* name);

// Opens a played-game file: the main archive first, then the directories.
// Null when it is not found, or the name is refused (the reason then goes
// to standard error).
VNFILE* vnfopen(const char* name);
// The same with the upgrade archive in place of the main one.
VNFILE* vnfopen_upgrade(const char* name);
// Opens exactly that path in mode "rb"; no search.
VNFILE* vnfopen_stdio(const char* path);

void vnfclose(VNFILE* file);
int vnfseek(VNFILE* file, int32_t offset, int whence);
int32_t vnftell(VNFILE* file);
size_t vnfread(void* buffer, size_t size, size_t count, VNFILE* file);
int vnfgetc(VNFILE* file);
int vnfgetshort(VNFILE* file);
int vnfputc(int c, VNFILE* file);
int32_t vnflength(VNFILE* file);

// n NUL-terminated strings that lie one after the other, from offset (from
// the start) or, with offset -1, from the current position.  The end of the
// file ends the current string; the result always holds n strings.
std::vector<std::string> vnread_stringtable(VNFILE* file, int32_t offset, int n);

//----------------------------------------------------------------------------
// Searching

// The path of a regular file for name: the name itself, else root/dir/name
// for each search root and each directory of the list (root/name with a null
// list).  Empty when none exists.  Letter case is taken as given.
std::string vnfind_path(const char* name, const std::vector<std::string>* directories);

// The same search ignoring letter case within each directory; the name
// itself is not tried.
std::string vnfind_pathNoCase(const char* name,
                              const std::vector<std::string>* directories);

// Looks for name followed by extension directly in each search root, as
// given and then ignoring letter case; 1 with the path in buffer when found.
// 0 when not found, when the path does not fit the buffer, or when the name
// is refused (the reason then goes to standard error).
int vnfind_pathc(const char* name, const char* extension, char* buffer, size_t size);

// True when the path names a regular file.
bool vnfexists(const char* path);

// Where a played-game file would be opened from, for the tools.
struct VNLocation {
    enum Kind { None, Zip, File } kind = None;
    std::string archive;    // Zip: the archive
    std::string member;     // Zip: the member as the archive names it
    std::string path;       // File: the loose file
};

// Runs the search of vnfopen (vnfopen_upgrade with upgrade set) without
// opening anything for reading; false when nothing is found.
bool vnflocate(const char* name, bool upgrade, VNLocation* where);

#endif
