// qeltool pack: a package from a manifest.
//
// Layout written: the header, the chunks in manifest order, the file-name
// table "FNAM" when there are named files, then the table of contents in
// the same order.

#include "tools/qeltool/qeltool.h"

#include "data/cdi.h"
#include "data/module.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

const uint32_t MODI = cdi_id('M', 'O', 'D', 'I');
const uint32_t FNAM = cdi_id('F', 'N', 'A', 'M');

using Item = PackItem;

// Keeps the trailing slash so that parseLine can simply join the strings: "mods/a.txt" gives
// "mods/". A bare "a.txt" gives an empty string, which leaves paths relative to the current
// directory.
std::string directoryOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    // A blank text must return here, because substr throws when it starts at npos. Stripping the
    // carriage return as well lets manifests with CRLF line ends work.
    if (a == std::string::npos)
        return std::string();
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// One manifest line into an entry; a message on failure.
std::string parseLine(const std::string& line, const std::string& base, ManifestEntry* item)
{
    std::istringstream in(line);
    std::string kind, key;
    in >> kind >> key;
    // The path is all that follows the second word, so it may contain blanks: "file a.png my
    // pics/a.png" gives the key a.png and the path "my pics/a.png". The key itself cannot.
    std::string rest;
    std::getline(in, rest);
    rest = trim(rest);
    if (kind != "chunk" && kind != "file")
        return "expected 'chunk' or 'file', found '" + kind + "'";
    if (key.empty() || rest.empty())
        return "expected '" + kind + (kind == "chunk" ? " ID PATH'" : " NAME PATH'");
    // A named file leaves here with the id 0; nameFiles gives it the real one once the kind of
    // module is known.
    item->named = kind == "file";
    if (item->named)
        item->name = key;
    else if (!parseChunkId(key, &item->id))
        return "bad chunk id '" + key + "'";
    item->path = rest[0] == '/' ? rest : base + rest;
    return std::string();
}

} // namespace

// Appends to items and returns 0, or prints the message and returns 1. When other is null, line
// kinds besides chunk and file are errors; otherwise they are handed back for the caller to judge.
int packReadManifest(const std::string& manifest, std::vector<PackItem>* items,
                     std::vector<ManifestLine>* other)
{
    Bytes text;
    if (!readWhole(manifest, &text))
        return refuse("cannot read manifest %s", manifest.c_str());
    std::vector<ManifestEntry> entries;
    int n = 0;
    std::string err = parseManifest(std::string(text.begin(), text.end()),
                                    directoryOf(manifest), &entries, &n, other);
    if (!err.empty())
        return refuse("%s:%d: %s", manifest.c_str(), n, err.c_str());
    // The files are read only after the whole manifest has parsed, so a mistake in its last line
    // is reported before any of them is opened.
    for (const ManifestEntry& entry : entries) {
        Item item{entry, {}};
        if (!readWhole(item.path, &item.data))
            return refuse("%s:%d: cannot read %s", manifest.c_str(), item.line,
                          item.path.c_str());
        // The table of contents stores a chunk's size in 32 bits.
        if (item.data.size() > 0xFFFFFFFFu)
            return refuse("%s:%d: %s is too big for a chunk", manifest.c_str(),
                          item.line, item.path.c_str());
        items->push_back(std::move(item));
    }
    return 0;
}

namespace {

// The module layer refuses module information that is not a form-1 string
// table of at least four strings.
int checkModi(const std::string& manifest, const Item& item)
{
    CDIStringTable view;
    if (!cdi_initStringTable(&view, item.data.data(), uint32_t(item.data.size())) ||
        view.form != 1 || view.count < 4)
        return refuse("%s:%d: MODI must be a form-1 string table of at least 4 strings",
                      manifest.c_str(), item.line);
    return 0;
}

// Gives the named files their ids and builds the file-name table.
int nameFiles(const std::string& manifest, std::vector<Item>* items, bool extension,
              Bytes* fnam)
{
    // Byte 2 of an id holds the index's high byte, with 0x20 set in an
    // extension; larger indexes would share ids.
    const uint32_t limit = extension ? 0x2000 : 0x10000;
    // Its size doubles as the index of the next named file. The pointers hold because the items
    // vector does not grow or shrink in this function.
    std::vector<const Item*> named;
    std::set<std::string> seen;
    for (Item& it : *items) {
        if (!it.named)
            continue;
        if (named.size() >= limit)
            return refuse("%s:%d: more than %u named files", manifest.c_str(), it.line,
                          limit);
        if (!seen.insert(it.name).second)
            return refuse("%s:%d: file name %s given twice", manifest.c_str(), it.line,
                          it.name.c_str());
        // The index counts named files only, in manifest order, and must equal the name's place in
        // the FNAM table, because readers such as Package::names work out the id again from that
        // place.
        it.id = mod_fileId(it.name.c_str(), uint32_t(named.size()), extension);
        named.push_back(&it);
    }
    // Leaves the table empty, which packWrite and writePackage take to mean that no FNAM chunk is
    // made.
    if (named.empty())
        return 0;

    size_t n = named.size();
    *fnam = {1, uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    // Offsets count from the start of this area. The check below looks at where a name starts, so
    // the last name may begin at 65535 and run past it.
    Bytes area;
    for (const Item* it : named) {
        // Offsets are 16-bit.
        if (area.size() > 0xFFFF)
            return refuse("%s:%d: the file-name table passes 64 KiB", manifest.c_str(),
                          it->line);
        // Low byte first, so the offset 0x0123 is stored as 23 01, while the count above is stored
        // high byte first.
        fnam->push_back(uint8_t(area.size()));
        fnam->push_back(uint8_t(area.size() >> 8));
        area.insert(area.end(), it->name.begin(), it->name.end());
        area.push_back(0);
    }
    fnam->insert(fnam->end(), area.begin(), area.end());
    return 0;
}

// Must run after nameFiles, since named files all have the id 0 until then. It also finds a chunk
// line whose id equals the one made for a named file. FNAM is entered beforehand because its chunk
// is not among the items.
int checkUniqueIds(const std::string& manifest, const std::vector<Item>& items,
                   bool withFnam)
{
    std::set<uint32_t> ids;
    if (withFnam)
        ids.insert(FNAM);
    for (const Item& it : items)
        if (!ids.insert(it.id).second)
            return refuse("%s:%d: chunk id %s given twice%s", manifest.c_str(), it.line,
                          formatChunkId(it.id).c_str(),
                          withFnam && it.id == FNAM ? " (named files make FNAM)" : "");
    return 0;
}

// Little-endian: 0x0102 becomes 02 01 00 00.
void put32(Bytes& b, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        b.push_back(uint8_t(v >> (8 * k)));
}

int writePackage(const std::string& out, const std::vector<Item>& items,
                 const Bytes& fnam)
{
    // The 16 bytes are held free for the header, so that the size of pak is always the file offset
    // of the next chunk. A first chunk of 10 bytes lies at 16 and the next one at 26.
    Bytes pak(16);
    Bytes toc;
    // Adds one 16-byte entry and the chunk's data. The offset has to be taken before the data is
    // appended. It returns false, with nothing added, when the end would not fit in 32 bits.
    auto add = [&](uint32_t id, const Bytes& data) {
        if (pak.size() + data.size() > 0xFFFFFFFFu)
            return false;
        put32(toc, 0);
        put32(toc, id);
        put32(toc, uint32_t(pak.size()));
        put32(toc, uint32_t(data.size()));
        pak.insert(pak.end(), data.begin(), data.end());
        return true;
    };
    bool ok = true;
    for (const Item& it : items)
        ok = ok && add(it.id, it.data);
    if (!fnam.empty())
        ok = ok && add(FNAM, fnam);
    // The table of contents follows the chunks, so its end has to fit as well.
    if (!ok || pak.size() + toc.size() > 0xFFFFFFFFu)
        return refuse("%s: the package would pass 4 GiB", out.c_str());

    Bytes header = {0xDA, 0x7A, 0x70, 0x00, 'q', 'e', 'l', 2};
    // The table is not appended yet, so the size of pak is the offset at which it will start. With
    // the eight bytes above, the two words fill exactly the 16 reserved bytes.
    put32(header, uint32_t(pak.size()));
    put32(header, uint32_t(toc.size()));
    std::copy(header.begin(), header.end(), pak.begin());
    pak.insert(pak.end(), toc.begin(), toc.end());
    if (!writeWhole(out, pak.data(), pak.size()))
        return refuse("cannot write %s", out.c_str());
    return 0;
}

} // namespace

// Works on text alone and opens no files. Returns an empty string on success, and sets *line only
// together with a message.
std::string parseManifest(const std::string& text, const std::string& base,
                          std::vector<ManifestEntry>* entries, int* line,
                          std::vector<ManifestLine>* other)
{
    std::istringstream in(text);
    std::string s;
    // Skipped lines are counted too, so that the number in a message matches the line in an
    // editor.
    for (int n = 1; std::getline(in, s); ++n) {
        s = trim(s);
        if (s.empty() || s[0] == '#')
            continue;
        std::string kind = s.substr(0, s.find_first_of(" \t"));
        if (other && kind != "chunk" && kind != "file") {
            // The line "version 1.2" is handed back as the kind "version" and the rest "1.2". A
            // kind that stands alone gets an empty rest, and the caller decides whether that is
            // allowed.
            size_t rest = s.find_first_not_of(" \t", kind.size());
            other->push_back({n, kind, rest == std::string::npos ? "" : s.substr(rest)});
            continue;
        }
        ManifestEntry entry{n, false, {}, 0, {}};
        std::string err = parseLine(s, base, &entry);
        if (!err.empty()) {
            *line = n;
            return err;
        }
        entries->push_back(std::move(entry));
    }
    return std::string();
}

// Shared by both tools, and changes the items: named files get their ids here. The MODI chunk is
// looked at first because the extension flag it gives is part of those ids, and uniqueness is
// tested last because it needs them.
int packWrite(const std::string& out, const std::string& manifest,
              std::vector<PackItem>* packItems)
{
    std::vector<Item>& items = *packItems;
    bool extension = false;
    for (const Item& it : items)
        if (!it.named && it.id == MODI) {
            if (checkModi(manifest, it))
                return 1;
            extension = modiMarksExtension(it.data.data(), uint32_t(it.data.size()));
        }
    Bytes fnam;
    if (nameFiles(manifest, &items, extension, &fnam) ||
        checkUniqueIds(manifest, items, !fnam.empty()))
        return 1;
    return writePackage(out, items, fnam);
}

int cmdPack(const std::string& out, const std::string& manifest)
{
    std::vector<PackItem> items;
    if (packReadManifest(manifest, &items, nullptr))
        return 1;
    return packWrite(out, manifest, &items);
}
