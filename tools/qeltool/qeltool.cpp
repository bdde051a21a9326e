// qeltool: the helpers that the commands share.

#include "tools/qeltool/qeltool.h"

#include "data/cdi.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// A program other than qeltool sets this at its start, as qelmod does.
const char* refuseName = "qeltool";

// Returns 1 every time, so that a caller can print the reason and fail with its exit status in one
// return statement.
int refuse(const char* format, ...)
{
    std::fprintf(stderr, "%s: ", refuseName);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

// The old contents of *bytes are dropped only once the file is open. After a read error the
// function returns false and *bytes holds what was read so far.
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
    // A zero from fread means either the end or an error, and only ferror tells them apart.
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
    // The fclose stands first so that it runs even after a failed write; the other way round, the
    // && would skip it and leave the file open.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::remove(path.c_str());
    return ok;
}

//----------------------------------------------------------------------------
// Chunk ids as text

static bool parseNumber(const std::string& text, uint32_t max, uint32_t* value)
{
    // Five digits reach at most 99999, so the sum cannot overflow 32 bits. With the limit 0xFFFF,
    // "65535" passes and "65536" fails.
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

// The numbered form is tried first because "MA:1" is also four characters long. It gives M, A, 0,
// 1 and not the character codes of ':' and '1'.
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
    // Ids of these kinds print as numbers even when all four bytes are printable: the bytes of
    // "MUSI" show as MU:21321, since 0x5349 is 21321.
    static const char kinds[][3] = {"IM", "SL", "TF", "MA", "MU", "SO"};
    for (const char* k : kinds)
        if (b[0] == k[0] && b[1] == k[1])
            return true;
    return false;
}

std::string formatChunkId(uint32_t id)
{
    uint8_t b[4];
    // The first character is the lowest byte of the word, whatever the byte order of the machine.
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
    // Ten characters and the NUL. This form takes any id left over, and parseChunkId reads it
    // back.
    char hex[11];
    std::snprintf(hex, sizeof hex, "0x%08X", id);
    return hex;
}

bool modiMarksExtension(const uint8_t* modi, uint32_t size)
{
    CDIStringTable view;
    // Three strings are enough here because only string 2 is read. A table that cannot be read
    // counts as no extension.
    if (!cdi_initStringTable(&view, modi, size) || view.form != 1 || view.count < 3)
        return false;
    return std::strchr(cdi_string(&view, 2), '/') != nullptr;
}
