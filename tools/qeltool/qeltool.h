// qeltool: packages and compressed files for module authors and tests.
#ifndef TOOLS_QELTOOL_H
#define TOOLS_QELTOOL_H

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Prints the program's name (refuseName, "qeltool" unless a tool sets its
// own), ": " and the message to standard error; returns 1, the exit code of
// every refusal.
int refuse(const char* format, ...) __attribute__((format(printf, 1, 2)));
extern const char* refuseName;

// Whole-file reads and writes; false on any failure (a file that could not
// be written completely is removed).
bool readWhole(const std::string& path, Bytes* bytes);
bool writeWhole(const std::string& path, const uint8_t* data, size_t size);

// Chunk ids as text: four characters ("MODI"), two letters, ':' and the
// 16-bit number of a numbered id ("MA:1"), or 0x and eight hex digits of
// the raw word for ids that are neither.
bool parseChunkId(const std::string& text, uint32_t* id);
std::string formatChunkId(uint32_t id);

// An extension's module information names its base as "base/version" in
// string 2.
bool modiMarksExtension(const uint8_t* modi, uint32_t size);

// One line of a package manifest: a chunk with its id, or a named file.
struct ManifestEntry {
    int line;
    bool named;
    std::string name;   // named files
    uint32_t id;        // chunks; named files get theirs later
    std::string path;   // relative ones joined to the manifest's folder
};

// A manifest line of another kind than chunk and file, for tools whose
// manifests say more.
struct ManifestLine {
    int line;
    std::string kind;
    std::string rest;
};

// The entries of a manifest's text, paths relative to base; on failure the
// message about the first bad line, whose number goes to *line.  Lines of
// other kinds go to other, or are refused when other is null.
std::string parseManifest(const std::string& text, const std::string& base,
                          std::vector<ManifestEntry>* entries, int* line,
                          std::vector<ManifestLine>* other = nullptr);

// One chunk or named file of a package being written, with its bytes.
struct PackItem : ManifestEntry {
    Bytes data;
};

// Reads a manifest's chunk and file lines with their data, as parseManifest
// does.  0, or 1 after a refusal.
int packReadManifest(const std::string& manifest, std::vector<PackItem>* items,
                     std::vector<ManifestLine>* other);
// Writes a package of the items in their order: the module information
// checked, the named files given their ids and the file-name table.
// Refusals name the manifest.  0, or 1 after a refusal.
int packWrite(const std::string& out, const std::string& manifest,
              std::vector<PackItem>* items);

int cmdPack(const std::string& out, const std::string& manifest);
int cmdList(const std::string& pkg);
int cmdExtract(const std::string& pkg, const std::string& what, const std::string& out);
int cmdDecode(const std::string& form, const std::string& in, const std::string& out);
int cmdInfo(const std::string& pkg);
int cmdFind(const std::string& name);

#endif
