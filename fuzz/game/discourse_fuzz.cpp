// The readers of the conversation files on arbitrary bytes: a ".TLK" file
// read into a set, each record's texts and its answers to typed lines; or
// the castle's tables read from a played-game main program whose bytes at
// the tables' offsets are the input, with every text of both.
//
// Input: a first byte whose low bit chooses the castle's tables; for a
// ".TLK" file, the lines typed are taken from the input's last 16 bytes.
#include "data/vnfile.h"
#include "game/discourse.h"
#include "game/maploader.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

volatile size_t sink;

void touch(const char* text)
{
    sink = sink + std::strlen(text);
}

void tlkFile(const uint8_t* data, size_t size)
{
    std::unique_ptr<VNFILE> f(maploader_memoryFile(data, size));
    auto set = std::make_unique<TlkSet>();
    int n = discourse_readTlk(f.get(), set.get());
    // What a player might type: fixed words, and the input's tail.
    std::string tail(reinterpret_cast<const char*>(data) + (size > 16 ? size - 16 : 0),
                     size > 16 ? 16 : size);
    tail = tail.c_str();
    const char* lines[] = {"job", "heal", "look", "a", "", tail.c_str()};
    for (int i = 0; i < n; ++i) {
        const VNTalk& t = set->talk[i];
        for (int k = 0; k < TLK_TEXTS; ++k)
            touch(t.text(k));
        for (const char* line : lines) {
            bool asks = false;
            if (const char* answer = VNTalk_answer(&t, line, &asks))
                touch(answer);
        }
    }
}

void castleTables(const uint8_t* data, size_t size)
{
    // The input lies over both tables, the seer's first.
    std::vector<uint8_t> file(KING_OFFSET + KING_SIZE, 0);
    size_t seer = std::min<size_t>(size, SEER_SIZE);
    std::memcpy(file.data() + SEER_OFFSET, data, seer);
    size_t king = std::min<size_t>(size - seer, KING_SIZE);
    std::memcpy(file.data() + KING_OFFSET, data + seer, king);
    // A short input gives a short file, which ends inside the tables.
    file.resize(KING_OFFSET + king);
    std::unique_ptr<VNFILE> f(maploader_memoryFile(file.data(), file.size()));
    std::unique_ptr<VNTalkLordHalveric> k(VNLordHalveric_load(f.get()));
    std::unique_ptr<VNTalkRidoduzo> s(VNRidoduzo_load(f.get()));
    for (int i = 0; i < KING_TEXTS; ++i)
        touch(k->text(i));
    for (int i = 0; i < SEER_TEXTS; ++i)
        touch(s->text(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        castleTables(data + 1, size - 1);
    else
        tlkFile(data + 1, size - 1);
    return 0;
}
