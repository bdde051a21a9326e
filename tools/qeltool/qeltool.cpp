// qeltool: entry, usage and the helpers that the commands share.

#include "tools/qeltool/qeltool.h"

#include "data/cdi.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

static const char kUsage[] =
    "usage: qeltool COMMAND ARGS\n"
    "\n"
    "  pack OUT MANIFEST        write a package from a manifest\n"
    "  list PKG                 one line per table-of-contents entry:\n"
    "                           id, offset, size and file name\n"
    "  extract PKG ID-OR-NAME OUT\n"
    "                           write the bytes of one chunk\n"
    "  decode lzw|vzlzw|rle IN OUT\n"
    "                           decompress a file\n"
    "  info PKG                 the module information that the module\n"
    "                           browser reads, and the package's kind\n"
    "  find NAME                which of the played game's files NAME\n"
    "                           opens, under the search roots\n"
    "  --help                   show this text\n"
    "\n"
    "Manifest lines (blank lines and lines starting with # are skipped):\n"
    "  chunk ID PATH            a chunk with this id\n"
    "  file NAME PATH           a named file, listed in the file-name table\n"
    "PATH is the rest of the line, relative to the manifest's folder.\n"
    "\n"
    "Search roots: the current directory, then the qel folder of the\n"
    "local application-data folder (LOCALAPPDATA, else the XDG data home).\n"
    "\n"
    "Chunk ids: four characters (MODI), two letters and a number (MA:1,\n"
    "the number stored big-endian in bytes 2 and 3), or 0x and eight hex\n"
    "digits of the 32-bit word.\n";

int refuse(const char* format, ...)
{
    std::fputs("qeltool: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

bool readWhole(const std::string& path, Bytes* bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes->insert(bytes->end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool writeWhole(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(data, 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

//----------------------------------------------------------------------------
// Chunk ids as text

static bool parseNumber(const std::string& text, uint32_t max, uint32_t* value)
{
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t v = 0;
    for (char c : text) {
        if (!std::isdigit(uint8_t(c)))
            return false;
        v = v * 10 + uint32_t(c - '0');
    }
    *value = v;
    return v <= max;
}

bool parseChunkId(const std::string& text, uint32_t* id)
{
    uint32_t n;
    if (text.size() > 3 && text[2] == ':' && std::isalpha(uint8_t(text[0])) &&
        std::isalpha(uint8_t(text[1])) && parseNumber(text.substr(3), 0xFFFF, &n)) {
        *id = cdi_numberedId(text[0], text[1], uint16_t(n));
        return true;
    }
    if (text.size() == 4) {
        *id = cdi_id(text[0], text[1], text[2], text[3]);
        return true;
    }
    if (text.size() == 10 && text.compare(0, 2, "0x") == 0 &&
        text.find_first_not_of("0123456789abcdefABCDEF", 2) == std::string::npos) {
        *id = uint32_t(std::strtoul(text.c_str() + 2, nullptr, 16));
        return true;
    }
    return false;
}

// The kinds of numbered ids: named files, maps, music and sounds.
static bool numberedKind(const uint8_t* b)
{
    static const char kinds[][3] = {"IM", "SL", "TF", "MA", "MU", "SO"};
    for (const char* k : kinds)
        if (b[0] == k[0] && b[1] == k[1])
            return true;
    return false;
}

std::string formatChunkId(uint32_t id)
{
    uint8_t b[4];
    for (int k = 0; k < 4; ++k)
        b[k] = uint8_t(id >> (8 * k));
    auto graphic = [](uint8_t c) { return c > 0x20 && c < 0x7F; };
    auto numbered = [&] {
        return std::string(b, b + 2) + ":" + std::to_string(b[2] << 8 | b[3]);
    };
    if (numberedKind(b))
        return numbered();
    // A ':' in byte 2 would read back as a numbered id.
    if (graphic(b[0]) && graphic(b[1]) && graphic(b[2]) && graphic(b[3]) &&
        b[2] != ':')
        return std::string(b, b + 4);
    if (std::isalpha(b[0]) && std::isalpha(b[1]))
        return numbered();
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", id);
    return hex;
}

bool modiMarksExtension(const uint8_t* modi, uint32_t size)
{
    CDIStringTable view;
    if (!cdi_initStringTable(&view, modi, size) || view.form != 1 || view.count < 3)
        return false;
    return std::strchr(cdi_string(&view, 2), '/') != nullptr;
}

//----------------------------------------------------------------------------
// Entry

int main(int argc, char** argv)
{
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (a.size() == 3 && a[0] == "pack")
        return cmdPack(a[1], a[2]);
    if (a.size() == 2 && a[0] == "list")
        return cmdList(a[1]);
    if (a.size() == 4 && a[0] == "extract")
        return cmdExtract(a[1], a[2], a[3]);
    if (a.size() == 4 && a[0] == "decode")
        return cmdDecode(a[1], a[2], a[3]);
    if (a.size() == 2 && a[0] == "info")
        return cmdInfo(a[1]);
    if (a.size() == 2 && a[0] == "find")
        return cmdFind(a[1]);
    if (a.empty())
        refuse("no command given");
    else
        refuse("unknown command or wrong arguments: %s", a[0].c_str());
    std::fputs(kUsage, stderr);
    return 1;
}
