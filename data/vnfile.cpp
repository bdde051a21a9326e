/*
 * Turns a requested name into a readable VNFILE: the name is checked, looked up in a zip package
 * if there is one, and otherwise searched for as a loose file. vnfsetup should run once
 * qel.searchPaths is filled; it finds the archives and leaves the packages in globals that the
 * open calls consult until vnfcleanup drops them. A package holds just names and translations,
 * while each VNFILE_zip opens the archive for itself, so handles do not disturb each other's
 * position. Zip members are read forwards, with a running CRC, and seeking is built on top of
 * that.
 */
#include "data/vnfile.h"

#include "data/services.h"
#include "platform/fs.h"

#include <unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

VNPATH* vnpath_instance = nullptr;
VNZipPackage* vnzip_orig = nullptr;
VNZipPackage* vnzip_upgrad = nullptr;
int upgradeFlags = 0;

const char* const vnZipFilenames[] = {
    "varnel4-1.01.zip", "varnel4.zip", "vn.zip", "VN.zip", "VarnelIV.zip", nullptr,
};

// Files of which the upgrade archive holds the old version as a ".old"
// member.
static const char* const kUpgradeTranslated[] = {
    "compassn.ega", "courage.ega", "cove.tlk",     "ega.drv",      "honesty.ega",
    "honor.ega",    "humility.ega", "key7.ega",    "lcb.tlk",      "love.ega",
    "minoc.tlk",    "rune_0.ega",  "rune_1.ega",   "rune_2.ega",   "rune_3.ega",
    "rune_4.ega",   "rune_5.ega",  "sacrific.ega", "skara.tlk",    "spirit.ega",
    "start.ega",    "stoncrcl.ega", "truth.ega",   "varnel.com",   "valor.ega",
    "yew.tlk",
};

// Inner folders tried for the main archive's members; member look-up
// ignores case, so the later spellings only matter to the order.
static const char* const kZipPrefixes[] = {
    "", "varnel4/", "Varnel4/", "VARNEL4/", "vn/", "VN/",
};

// These stand in for the lists of VNPATH while no instance exists, that is before vnfsetup and
// after vnfcleanup.
static const std::vector<std::string> kDefaultGameDirs = {".", "vn", "varnel4"};
static const std::vector<std::string> kDefaultZipDirs = {".", "vn"};

// Zip members are skipped through a buffer of this size, so that a seek
// far ahead costs no more memory than a near one.
static const uint32_t kSkipChunk = 4096;

// The do/while makes the macro a single statement, so it can be the unbraced body of an if that
// has an else, as in vnfind_path.
#define VERBOSE(...) \
    do { if (qel.verbose) std::printf(__VA_ARGS__); } while (0)

//----------------------------------------------------------------------------
// VNFILE

int VNFILE::getshort()
{
    // Separate statements fix the order of the two reads. Bytes 34 12 (hex) give 0x1234. At the
    // end of the file getc's -1 is masked to 0xFF, so two missing bytes give 0xFFFF and no
    // negative value ever comes back.
    int lo = getc();
    int hi = getc();
    return (lo & 0xFF) | (hi & 0xFF) << 8;
}

//----------------------------------------------------------------------------
// VNFILE_stdio

VNFILE_stdio* VNFILE_stdio::open(const char* path)
{
    FILE* f = std::fopen(path, "rb");
    return f ? new VNFILE_stdio(f) : nullptr;
}

int VNFILE_stdio::close()
{
    // file_ is cleared so that a second close does nothing and returns 0.
    int r = file_ ? std::fclose(file_) : 0;
    file_ = nullptr;
    return r;
}

static int stdioWhence(int whence)
{
    return whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
}

int VNFILE_stdio::seek(int32_t offset, int whence)
{
    return std::fseek(file_, offset, stdioWhence(whence));
}

int32_t VNFILE_stdio::tell()
{
    return int32_t(std::ftell(file_));
}

size_t VNFILE_stdio::read(void* buffer, size_t size, size_t count)
{
    return std::fread(buffer, size, count, file_);
}

int VNFILE_stdio::getc()
{
    return std::fgetc(file_);
}

int VNFILE_stdio::putc(int c)
{
    return std::fputc(c, file_);
}

int32_t VNFILE_stdio::length()
{
    // The position is saved and restored, so asking for the length does not disturb reading.
    long pos = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long end = std::ftell(file_);
    std::fseek(file_, pos, SEEK_SET);
    return int32_t(end);
}

//----------------------------------------------------------------------------
// Zip packages and members

const std::string& VNZipPackage::translate(const std::string& name) const
{
    // Keys must match exactly, letter case included. The result refers either to the map's entry
    // or to name itself, so it lives no longer than the caller's argument.
    auto it = translations_.find(name);
    return it == translations_.end() ? name : it->second;
}

void VNZipPackage::addTranslation(const std::string& name, const std::string& member)
{
    translations_[name] = member;
}

// Opens the archive and makes member its current file, located without
// regard to case; null when either fails.
static unzFile locateMember(const std::string& archive, const std::string& member)
{
    // On success the caller owns the open archive handle and must close it with unzClose.
    unzFile uf = unzOpen64(archive.c_str());
    if (!uf)
        return nullptr;
    // 2: compare names without regard to case on every system.
    if (unzLocateFile(uf, member.c_str(), 2) != UNZ_OK) {
        unzClose(uf);
        return nullptr;
    }
    return uf;
}

static std::string memberName(const char* name, const VNZipPackage* package)
{
    // translate may hand back the temporary string built from name here; it lasts until the end of
    // this expression, so the result must be joined at once and not kept as a reference.
    return package->path() + package->translate(name);
}

VNFILE_zip* VNFILE_zip::open(const char* name, const VNZipPackage* package)
{
    unzFile uf = locateMember(package->name(), memberName(name, package));
    if (!uf)
        return nullptr;
    unz_file_info64 info;
    // Positions and lengths are signed 32-bit.
    if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        info.uncompressed_size > uint64_t(INT32_MAX) ||
        unzOpenCurrentFile(uf) != UNZ_OK) {
        // The handle is not yet owned by an object, so it has to be closed here.
        unzClose(uf);
        return nullptr;
    }
    return new VNFILE_zip(uf, uint32_t(info.uncompressed_size), uint32_t(info.crc));
}

VNFILE_zip::~VNFILE_zip()
{
    // close clears archive_, so deleting a handle that vnfclose has already closed does not close
    // the archive twice.
    close();
}

int VNFILE_zip::close()
{
    int r = archive_ ? unzClose(archive_) : UNZ_OK;
    archive_ = nullptr;
    return r == UNZ_OK ? 0 : -1;
}

// Reads up to bytes bytes.  The CRC is checked when the member's last byte
// has been read; a mismatch, a read error or a member that ends early
// delivers nothing from then on.
size_t VNFILE_zip::readBytes(uint8_t* buffer, size_t bytes)
{
    if (failed_ || !archive_)
        return 0;
    size_t got = 0;
    while (got < bytes) {
        // unzReadCurrentFile takes its length as an unsigned int, so larger requests are cut into
        // pieces.
        size_t want = std::min<size_t>(bytes - got, UINT_MAX);
        int r = unzReadCurrentFile(archive_, buffer + got, unsigned(want));
        if (r < 0) {
            failed_ = true;
            return 0;
        }
        if (r == 0)
            break;
        // The CRC runs on from one call to the next, so the final value does not depend on how the
        // reads were divided. It covers the member from its first byte, which is why skipped bytes
        // must pass through here too.
        running_ = uint32_t(crc32(running_, buffer + got, uInt(r)));
        got += size_t(r);
        pos_ += uint32_t(r);
    }
    // Two cases fail: all bytes are in but the CRC differs, or the data stopped early. With a
    // length of 10, a last read of 4 from position 6 triggers the comparison; if the data stops at
    // 7, the request falls short. The buffer may have been written even though 0 is returned.
    bool atEnd = pos_ >= length_;
    if ((atEnd && running_ != crc_) || (!atEnd && got < bytes)) {
        failed_ = true;
        return 0;
    }
    return got;
}

size_t VNFILE_zip::read(void* buffer, size_t size, size_t count)
{
    if (size == 0 || count == 0)
        return 0;
    // The product is capped at SIZE_MAX where it would overflow; the next step cuts it down to
    // what is left of the member.
    size_t bytes = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    // Nothing lies past the member's end.
    bytes = std::min<size_t>(bytes, length_ - std::min(pos_, length_));
    // A trailing partial item is consumed but not counted. With 10 bytes left, size 4 and count 3,
    // all 10 bytes are read, 2 is returned and the position is at the end.
    return readBytes(static_cast<uint8_t*>(buffer), bytes) / size;
}

int VNFILE_zip::getc()
{
    uint8_t b;
    if (pos_ >= length_)
        return -1;
    return readBytes(&b, 1) == 1 ? b : -1;
}

int VNFILE_zip::putc(int c)
{
    // Members are read-only: nothing is stored, and c is simply handed back.
    return c;
}

int32_t VNFILE_zip::tell()
{
    return int32_t(pos_);
}

int32_t VNFILE_zip::length()
{
    return int32_t(length_);
}

// Reopens the member so that reading starts again at its beginning.
bool VNFILE_zip::restart()
{
    // Position and CRC must go back to 0 together, since the CRC is compared when pos_ reaches
    // length_. Clearing failed_ gives a member that failed before a fresh pass.
    pos_ = 0;
    running_ = 0;
    failed_ = false;
    if (!archive_)
        return false;
    // The CRC result of the abandoned pass does not matter.
    unzCloseCurrentFile(archive_);
    // The archive is still positioned on this member's entry, so it need not be located again.
    if (unzOpenCurrentFile(archive_) != UNZ_OK) {
        failed_ = true;
        return false;
    }
    return true;
}

bool VNFILE_zip::skip(uint32_t bytes)
{
    // Bytes are read and thrown away through readBytes, which keeps pos_ and the CRC in step.
    // Skipping 10000 bytes takes steps of 4096, 4096 and 1808. A skip that reaches the member's
    // end also checks the CRC and can fail there.
    uint8_t buf[kSkipChunk];
    while (bytes > 0) {
        size_t n = std::min(bytes, kSkipChunk);
        if (readBytes(buf, n) != n)
            return false;
        bytes -= uint32_t(n);
    }
    return true;
}

int VNFILE_zip::seek(int32_t offset, int whence)
{
    // 64-bit arithmetic keeps base plus offset from overflowing. With a length of 100, offset -4
    // from the end gives target 96.
    int64_t base = whence == 1 ? pos_ : whence == 2 ? length_ : 0;
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(length_))
        return -1;
    if (target == pos_)
        return 0;
    // There is no way to step back within a member, so an earlier target means starting over.
    // Going from 98 to 96 reopens the member and skips 96 bytes, which makes repeated backward
    // seeks in a large member slow.
    if (target < pos_ && !restart())
        return -1;
    return skip(uint32_t(target - pos_)) ? 0 : -1;
}

//----------------------------------------------------------------------------
// Forwarders

void vnfclose(VNFILE* file)
{
    // The explicit close is needed because VNFILE_stdio has no destructor that closes its stream.
    // The handle must not be used afterwards.
    file->close();
    delete file;
}

int vnfseek(VNFILE* file, int32_t offset, int whence) { return file->seek(offset, whence); }
int32_t vnftell(VNFILE* file) { return file->tell(); }
size_t vnfread(void* buffer, size_t size, size_t count, VNFILE* file)
{
    return file->read(buffer, size, count);
}
int vnfgetc(VNFILE* file) { return file->getc(); }
int vnfgetshort(VNFILE* file) { return file->getshort(); }
int vnfputc(int c, VNFILE* file) { return file->putc(c); }
int32_t vnflength(VNFILE* file) { return file->length(); }

std::vector<std::string> vnread_stringtable(VNFILE* file, int32_t offset, int n)
{
    // A negative n gives an empty list. If the seek fails, the caller still gets n strings, all of
    // them empty.
    std::vector<std::string> out(size_t(std::max(n, 0)));
    if (offset != -1 && file->seek(offset, 0) != 0)
        return out;
    for (std::string& s : out) {
        int c;
        // Both the NUL (0) and the end of the file (-1) stop the loop; characters read before the
        // end are kept in the current string.
        while ((c = file->getc()) > 0)
            s += char(c);
        if (c < 0)
            break;   // the end of the file: every later string stays empty
    }
    return out;
}

//----------------------------------------------------------------------------
// Names

const char* vnf_checkName(const char* name)
{
    // The drive test refuses "C:\x" as well as "c:x". The cast matters because isalpha is
    // undefined for negative char values. An empty name passes, so callers that need one test for
    // that themselves.
    if (name[0] == '/' || name[0] == '\\' ||
        (std::isalpha(uint8_t(name[0])) && name[1] == ':'))
        return "Absolute file name refused";
    for (const char* p = name; *p;) {
        // The name is cut at either separator and each component is compared whole: "a\..\b" is
        // refused, while "a/..b" is accepted.
        size_t n = std::strcspn(p, "/\\");
        if (n == 2 && p[0] == '.' && p[1] == '.')
            return "File name with .. refused";
        p += n;
        if (*p)
            ++p;
    }
    return nullptr;
}

// The name with '\' turned into '/'; false, with the reason on standard
// error, when the name is refused.
static bool acceptName(const char* name, std::string* out)
{
    if (const char* why = vnf_checkName(name)) {
        std::fprintf(stderr, "%s (%s)\n", why, name);
        return false;
    }
    *out = name;
    std::replace(out->begin(), out->end(), '\\', '/');
    return true;
}

//----------------------------------------------------------------------------
// Searching

bool vnfexists(const char* path)
{
    return plat::isRegularFile(path);
}

// Calls test for each root in order and, within a root, for each directory, and returns the first
// non-empty result. An earlier root therefore wins over a later one whatever the directory. With a
// null list, test runs once per root with an empty directory.
template <class F>
static std::string eachCandidate(const std::vector<std::string>* directories, F&& test)
{
    const StringTable& roots = qel.searchPaths;
    for (uint32_t r = 0; r < roots.count; ++r) {
        std::string root = sst_stringL(&roots, r, nullptr);
        if (!directories) {
            std::string found = test(root, std::string());
            if (!found.empty())
                return found;
            continue;
        }
        for (const std::string& dir : *directories) {
            std::string found = test(root, dir);
            if (!found.empty())
                return found;
        }
    }
    return std::string();
}

std::string vnfind_path(const char* name, const std::vector<std::string>* directories)
{
    // The bare name is tried first, relative to the working directory, so a file there hides those
    // under the search roots.
    if (vnfexists(name)) {
        VERBOSE("%s successfully found\n", name);
        return name;
    }
    std::string found = eachCandidate(directories, [&](const std::string& root,
                                                       const std::string& dir) {
        std::string c = root + '/' + (directories ? dir + '/' : std::string()) + name;
        VERBOSE("trying to open %s\n", c.c_str());
        return vnfexists(c.c_str()) ? c : std::string();
    });
    if (found.empty())
        VERBOSE("%s not found\n", name);
    else
        VERBOSE("%s successfully found\n", found.c_str());
    return found;
}

std::string vnfind_pathNoCase(const char* name, const std::vector<std::string>* directories)
{
    std::string found = eachCandidate(directories, [&](const std::string& root,
                                                       const std::string& dir) {
        return plat::findFileNoCase(root, (directories ? dir + '/' : std::string()) + name);
    });
    if (!found.empty())
        VERBOSE("%s successfully found\n", found.c_str());
    return found;
}

static bool copyPath(const std::string& path, char* buffer, size_t size)
{
    // The NUL needs a place too: a path of 15 characters requires a size of at least 16.
    if (path.empty() || path.size() >= size)
        return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

int vnfind_pathc(const char* name, const char* extension, char* buffer, size_t size)
{
    std::string file;
    if (!acceptName(name, &file))
        return 0;
    file += extension;
    // A path that does not fit the buffer is not taken: cut, it could name
    // another file.
    std::string found = eachCandidate(nullptr, [&](const std::string& root,
                                                   const std::string&) {
        std::string c = root + '/' + file;
        VERBOSE("trying to open %s\n", c.c_str());
        // A path that is too long counts as a miss, so the search goes on and a later root with a
        // shorter path can still be taken.
        return c.size() < size && vnfexists(c.c_str()) ? c : std::string();
    });
    if (found.empty())
        found = eachCandidate(nullptr, [&](const std::string& root, const std::string&) {
            std::string c = plat::findFileNoCase(root, file);
            return c.size() < size ? c : std::string();
        });
    return copyPath(found, buffer, size) ? 1 : 0;
}

//----------------------------------------------------------------------------
// Opening

static const std::vector<std::string>& gameDirectories()
{
    return vnpath_instance ? vnpath_instance->gameDirectories : kDefaultGameDirs;
}

static const std::vector<std::string>& zipDirectories()
{
    return vnpath_instance ? vnpath_instance->zipDirectories : kDefaultZipDirs;
}

// The loose file for a name: as given, with its first letter upper-cased,
// all upper-cased, then ignoring case.
static std::string findLoose(const std::string& name)
{
    // For "avatar.exe" the order is "avatar.exe", "Avatar.exe", "AVATAR.EXE", then any letter
    // case. Folders inside the name are upper-cased with it, but the search directories are not.
    const std::vector<std::string>& dirs = gameDirectories();
    std::string path = vnfind_path(name.c_str(), &dirs);
    if (path.empty() && std::islower(uint8_t(name[0]))) {
        std::string first = name;
        first[0] = char(std::toupper(uint8_t(first[0])));
        path = vnfind_path(first.c_str(), &dirs);
    }
    if (path.empty()) {
        std::string upper = name;
        for (char& c : upper)
            c = char(std::toupper(uint8_t(c)));
        path = vnfind_path(upper.c_str(), &dirs);
    }
    if (path.empty())
        path = vnfind_pathNoCase(name.c_str(), &dirs);
    return path;
}

static VNFILE* vnfopen_zip(const char* name, const VNZipPackage* package)
{
    std::string n;
    if (!acceptName(name, &n) || n.empty())
        return nullptr;
    VERBOSE("looking for %s\n", n.c_str());
    if (package) {
        // If the member cannot be opened, the search falls through to loose files. A CRC mismatch
        // does not do so, because it shows up only when the opened member is read to its end.
        if (VNFILE* f = VNFILE_zip::open(n.c_str(), package)) {
            VERBOSE("%s found in %s\n", n.c_str(), package->name().c_str());
            return f;
        }
    }
    std::string path = findLoose(n);
    if (path.empty())
        return nullptr;
    VNFILE* f = VNFILE_stdio::open(path.c_str());
    if (f)
        VERBOSE("%s successfully opened\n", path.c_str());
    return f;
}

VNFILE* vnfopen(const char* name)
{
    return vnfopen_zip(name, vnzip_orig);
}

VNFILE* vnfopen_upgrade(const char* name)
{
    // Without an upgrade archive, or when it lacks the member, this still returns the loose file
    // of that name. Success alone does not prove that the file came from the archive.
    return vnfopen_zip(name, vnzip_upgrad);
}

VNFILE* vnfopen_stdio(const char* path)
{
    return VNFILE_stdio::open(path);
}

// where is reset before the name is checked, so a refused or missing name leaves its kind at None.
bool vnflocate(const char* name, bool upgrade, VNLocation* where)
{
    *where = VNLocation();
    std::string n;
    if (!acceptName(name, &n) || n.empty())
        return false;
    const VNZipPackage* package = upgrade ? vnzip_upgrad : vnzip_orig;
    if (package) {
        if (unzFile uf = locateMember(package->name(), memberName(n.c_str(), package))) {
            // Receives the name as stored in the archive, which may differ in letter case from the
            // one asked for.
            char member[1024];
            unz_file_info64 info;
            if (unzGetCurrentFileInfo64(uf, &info, member, sizeof member, nullptr, 0,
                                        nullptr, 0) == UNZ_OK) {
                unzClose(uf);
                where->kind = VNLocation::Zip;
                where->archive = package->name();
                where->member = member;
                return true;
            }
            unzClose(uf);
        }
    }
    where->path = findLoose(n);
    if (where->path.empty())
        return false;
    where->kind = VNLocation::File;
    return true;
}

//----------------------------------------------------------------------------
// Set-up

VNPATH* VNPATH::getInstance()
{
    return vnpath_instance;
}

void VNPATH::initDefaultPaths()
{
    gameDirectories = kDefaultGameDirs;
    zipDirectories = kDefaultZipDirs;
}

// An archive searched as given, then ignoring case.
static std::string findArchive(const char* name)
{
    std::string path = vnfind_path(name, &zipDirectories());
    return path.empty() ? vnfind_pathNoCase(name, &zipDirectories()) : path;
}

static void setupUpgrade()
{
    std::string path = findArchive("vnupgrad.zip");
    if (path.empty())
        return;
    vnzip_upgrad = new VNZipPackage(path, "");
    for (const char* name : kUpgradeTranslated) {
        std::string n = name;
        // The extension is replaced, so "cove.tlk" is looked up as "cove.old". Names outside the
        // list are looked up unchanged.
        vnzip_upgrad->addTranslation(n, n.substr(0, n.rfind('.')) + ".old");
    }
}

// The first archive name found ends the search, whether or not it turns
// out to hold the game.
static std::string findMainArchive()
{
    // All names are tried with exact case before any is tried without regard to case. An exact
    // "vn.zip" is thus taken ahead of a "VARNEL4.ZIP", although "varnel4.zip" stands earlier in
    // the list.
    for (int i = 0; vnZipFilenames[i]; ++i) {
        std::string path = vnfind_path(vnZipFilenames[i], &zipDirectories());
        if (!path.empty())
            return path;
    }
    for (int i = 0; vnZipFilenames[i]; ++i) {
        std::string path = vnfind_pathNoCase(vnZipFilenames[i], &zipDirectories());
        if (!path.empty())
            return path;
    }
    return std::string();
}

static void setupMain()
{
    std::string path = findMainArchive();
    if (path.empty())
        return;
    unzFile uf = unzOpen64(path.c_str());
    if (!uf)
        return;
    // charset.ega serves as the marker for the game's folder. The first prefix under which it is
    // found is stored in the package and put before each later member name. If none fits,
    // vnzip_orig stays null and vnfopen uses loose files alone.
    for (const char* prefix : kZipPrefixes) {
        std::string member = std::string(prefix) + "charset.ega";
        if (unzLocateFile(uf, member.c_str(), 2) == UNZ_OK) {
            vnzip_orig = new VNZipPackage(path, prefix);
            break;
        }
    }
    unzClose(uf);
}

static void vnzip_setup()
{
    // The old pointers are overwritten, not freed, so both packages must be gone by now. vnfsetup
    // sees to that by returning early while vnpath_instance is set, and vnfcleanup clears all
    // three together.
    vnzip_orig = nullptr;
    vnzip_upgrad = nullptr;
    setupUpgrade();
    setupMain();
}

// True when the file opens; it is closed again.
static bool probe(VNFILE* f, int32_t* length)
{
    if (!f)
        return false;
    // length is left alone when the file does not open, so the caller has to give it a starting
    // value if it wants one.
    if (length)
        *length = vnflength(f);
    vnfclose(f);
    return true;
}

int vnfsetup()
{
    if (vnpath_instance)
        return 1;
    vnpath_instance = new VNPATH;
    vnpath_instance->initDefaultPaths();
    vnzip_setup();
    // This file may come from the archive or lie loose; either will do. When it is missing, the
    // clean-up resets the instance, so a later call searches again instead of returning 1 at the
    // top.
    if (!probe(vnfopen("AVATAR.EXE"), nullptr)) {
        vnfcleanup();
        return 0;
    }
    upgradeFlags = 0;
    if (probe(vnfopen_upgrade("vnvga.pal"), nullptr))
        upgradeFlags |= 1;
    // The upgraded driver is larger than the original one.
    int32_t length = 0;
    // The name is translated, so with an upgrade archive the member "ega.old" is measured if
    // present, and otherwise the loose ega.drv. A file of exactly 5120 bytes does not set the bit.
    if (probe(vnfopen_upgrade("ega.drv"), &length) && length > 5120)
        upgradeFlags |= 2;
    return 1;
}

void vnfcleanup()
{
    // Open VNFILE handles are not affected, because they keep no pointer to a package. Clearing
    // the pointers makes a second call harmless and lets vnfsetup run anew.
    delete vnpath_instance;
    delete vnzip_orig;
    delete vnzip_upgrad;
    vnpath_instance = nullptr;
    vnzip_orig = nullptr;
    vnzip_upgrad = nullptr;
}

int vnisUpgradeAvailable()
{
    return upgradeFlags & 1;
}

int vnisUpgradeInstalled()
{
    // Moves bit 1 down so that the result is 0 or 1: flags of 3 or 2 give 1, flags of 1 give 0.
    int installed = (upgradeFlags >> 1) & 1;
    VERBOSE("vnisUpgradeInstalled %d\n", installed);
    return installed;
}
