// The save readers on arbitrary bytes: a party file, a character and a
// monster table are read exactly when the input is long enough, and what
// was read writes back as the bytes it came from (but for the world map's
// level of 0, which reads as none).  The range check runs on every record.
#include "data/savegame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Stream {
    FILE* f;
    // fmemopen wants at least one byte, so an empty input is an empty file.
    Stream(const uint8_t* data, size_t size)
        : f(size ? fmemopen(const_cast<uint8_t*>(data), size, "rb")
                 : std::fopen("/dev/null", "rb"))
    {
        if (!f)
            std::abort();
    }
    ~Stream() { std::fclose(f); }
};

template <class Write>
void expectWritten(const uint8_t* expected, size_t size, Write write)
{
    char* buf = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&buf, &length);
    if (!out || !write(out))
        std::abort();
    std::fclose(out);
    if (length != size || std::memcmp(buf, expected, size) != 0)
        std::abort();
    std::free(buf);
}

void party(const uint8_t* data, size_t size)
{
    SaveGame g = {};
    Stream in(data, size);
    if (g.read(in.f) != (size >= SAVEGAME_FILE_SIZE))
        std::abort();
    if (size < SAVEGAME_FILE_SIZE)
        return;
    g.check();
    uint8_t expected[SAVEGAME_FILE_SIZE];
    std::memcpy(expected, data, sizeof expected);
    if (!(expected[500] | expected[501]) && !(expected[498] | expected[499]))
        expected[498] = expected[499] = 0xFF;
    expectWritten(expected, sizeof expected, [&](FILE* f) { return g.write(f); });
}

void character(const uint8_t* data, size_t size)
{
    SaveGamePlayerRecord p;
    p.init();
    Stream in(data, size);
    if (p.read(in.f) != (size >= SAVEGAME_PLAYER_FILE_SIZE))
        std::abort();
    if (size >= SAVEGAME_PLAYER_FILE_SIZE)
        expectWritten(data, SAVEGAME_PLAYER_FILE_SIZE, [&](FILE* f) { return p.write(f); });
}

void monsters(const uint8_t* data, size_t size)
{
    SaveGameMonsterRecord table[MONSTERTABLE_SIZE] = {};
    Stream in(data, size);
    if (saveGameMonstersRead(table, in.f) != (size >= MONSTERTABLE_FILE_SIZE))
        std::abort();
    if (size >= MONSTERTABLE_FILE_SIZE)
        expectWritten(data, MONSTERTABLE_FILE_SIZE,
                      [&](FILE* f) { return saveGameMonstersWrite(table, f); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    party(data, size);
    character(data, size);
    monsters(data, size);
    return 0;
}
