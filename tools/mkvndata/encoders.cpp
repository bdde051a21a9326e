/*
 * Compresses byte buffers in three ways: LZW with fixed 12-bit codes, LZW whose codes grow from 9
 * to 12 bits, and a run-length form. Both LZW encoders match greedily, gather their codes in a
 * list and pass it to a bit packer at the end. The order of entering, emitting and counting
 * matters, because a decoder has to rebuild the same dictionary from the codes alone.
 */
#include "tools/mkvndata/encoders.h"

#include "data/lzw.h"
#include "data/vzlzw.h"

#include <map>
#include <memory>

//----------------------------------------------------------------------------
// 12-bit LZW

Bytes packCodes12(const std::vector<int>& codes)
{
    Bytes out;
    for (size_t i = 0; i < codes.size(); i += 2) {
        // Two codes share three bytes: 0x123 and 0x456 become 0x12, 0x34, 0x56.
        int a = codes[i] & 0xFFF;
        out.push_back(uint8_t(a >> 4));
        if (i + 1 < codes.size()) {
            int b = codes[i + 1] & 0xFFF;
            out.push_back(uint8_t((a & 0xF) << 4 | b >> 8));
            out.push_back(uint8_t(b & 0xFF));
        } else {
            out.push_back(uint8_t((a & 0xF) << 4));   // half a byte of padding
        }
    }
    return out;
}

// The dictionary code of (prefix code, next byte), or -1; the probe sequence
// answers both the lookup and where a new pair goes.
static int lookup(const LzwDictionary& dict, int prefix, uint8_t byte, int* slot)
{
    *slot = getNewHashCode(byte, prefix, &dict);
    return dict.slot[*slot].occupied ? *slot : -1;
}

Bytes encodeLzw(const Bytes& data)
{
    std::vector<int> codes;
    std::unique_ptr<LzwDictionary> dict(new LzwDictionary);
    size_t pos = 0;
    while (pos < data.size()) {
        // A pair's code is its slot number, so each block starts with just the 256 single-byte
        // slots taken and carries no prefix over from the last one.
        for (int i = 0; i < LZW_SLOTS; ++i)
            dict->slot[i].occupied = i < 256;
        int prev = data[pos++];
        codes.push_back(prev);
        for (int k = 0; k < LZW_BLOCK_CODES && pos < data.size(); ++k) {
            // The decoder enters (first byte of this string, previous code)
            // when it reads this code; entering it first allows the code to
            // name the pair itself.
            int slot;
            if (lookup(*dict, prev, data[pos], &slot) < 0)
                dict->slot[slot] = LzwSlot{data[pos], 1, uint16_t(prev)};
            int cur = data[pos++];
            // Extends the match as far as the dictionary knows it. Three bytes 0x61 give the code
            // 0x61, then the slot of the pair entered just above.
            for (int next; pos < data.size() &&
                           (next = lookup(*dict, cur, data[pos], &slot)) >= 0;
                 ++pos)
                cur = next;
            codes.push_back(cur);
            prev = cur;
        }
    }
    return packCodes12(codes);
}

//----------------------------------------------------------------------------
// Variable-width LZW

Bytes packCodesLsb(const std::vector<std::pair<int, int>>& codesAndWidths)
{
    Bytes out;
    uint64_t acc = 0;
    int bits = 0;
    for (auto [code, width] : codesAndWidths) {
        // Fewer than 8 bits are pending here. A code wider than its width would spill into the
        // next one. Codes 0x100 and 0x41 at 9 bits give 0x00, 0x83, 0x00.
        acc |= uint64_t(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    }
    if (bits)
        out.push_back(uint8_t(acc));
    return out;
}

namespace {

struct VzEncoder {
    std::vector<std::pair<int, int>> codes;
    std::map<std::pair<int, uint8_t>, int> dict;
    int width = 9, dictSize = 0x200, nextFree = 0x102;

    void emit(int code) { codes.emplace_back(code, width); }

    void reset()
    {
        // Goes out at the old width, which the reader still uses; only later codes are 9 bits
        // wide.
        emit(VZDecode::RESET_CODE);
        dict.clear();
        width = 9;
        dictSize = 0x200;
        nextFree = 0x102;
    }

    // Mirrors the decoder: the entry for a code is made after reading it.
    void countEntry()
    {
        // When nextFree reaches 0x200, the next string may be coded as entry 0x200 itself, which
        // needs 10 bits. The width stops at 12.
        if (++nextFree == dictSize && width < 12) {
            dictSize *= 2;
            ++width;
        }
    }
};

} // namespace

Bytes encodeVzLzw(const Bytes& data, bool resetWhenFull)
{
    VzEncoder e;
    size_t pos = 0;
    e.reset();
    int prev = data[pos++];
    e.emit(prev);
    while (pos < data.size()) {
        if (resetWhenFull && e.nextFree >= 0x1000) {
            e.reset();
            prev = data[pos++];
            e.emit(prev);
            continue;
        }
        // Entered before matching, so the next code may be this very entry; from 0x1000 on, codes
        // would no longer fit 12 bits.
        if (e.nextFree < 0x1000)
            e.dict.emplace(std::make_pair(prev, data[pos]), e.nextFree);
        int cur = data[pos++];
        for (; pos < data.size(); ++pos) {
            auto it = e.dict.find({cur, data[pos]});
            if (it == e.dict.end())
                break;
            cur = it->second;
        }
        e.emit(cur);
        e.countEntry();
        prev = cur;
    }
    e.emit(VZDecode::END_CODE);
    return packCodesLsb(e.codes);
}

Bytes encodeVzLzwFile(const Bytes& data, bool resetWhenFull)
{
    Bytes out;
    uint32_t n = uint32_t(data.size());
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(n >> (8 * k)));
    Bytes stream = encodeVzLzw(data, resetWhenFull);
    out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

//----------------------------------------------------------------------------
// Run-length

Bytes encodeRle(const Bytes& data)
{
    Bytes out;
    for (size_t i = 0; i < data.size();) {
        size_t run = 1;
        while (i + run < data.size() && data[i + run] == data[i] && run < 255)
            ++run;
        // A run costs three bytes, so shorter ones stay literal. 0x02 marks a run, so even a
        // single one becomes 02 01 02.
        if (run >= 4 || data[i] == 0x02) {
            out.insert(out.end(), {0x02, uint8_t(run), data[i]});
            i += run;
        } else {
            out.insert(out.end(), data.begin() + long(i), data.begin() + long(i + run));
            i += run;
        }
    }
    return out;
}
