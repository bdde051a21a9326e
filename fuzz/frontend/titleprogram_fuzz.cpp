// The title program's reader on arbitrary data, followed by what the intro
// does with it: the signature's pixels in both colourings, the map script
// run for many ticks over figures of tiles with one to four frames (bytes
// that name no tile included), the beasts' frame numbers and every virtue
// question.
//
// Input, compact so that the fuzzer need not grow 30 KB files: one byte of
// settings (bit 0 the VGA colours, bits 1 to 7 where the file ends, in
// 128ths of its full length, 0 for the full file), then the tables in
// this order: 15 base tiles, 533 signature bytes, 95 map bytes, 548 script
// bytes, 128 + 64 beast frames (the right beast's first 8 overlaid on the
// left's last), and the rest as the text area.  The harness lays them out
// at the program's offsets.
#include "data/vnfile.h"
#include "data/services.h"
#include "display/tile.h"
#include "fuzz/game/fuzz_config.h"
#include "frontend/introbin.h"
#include "tests/display/picture_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

volatile uint32_t sink;

// Tiles of one to four frames; byte 0 names no tile, the bytes past the
// table neither.
const char kConf[] =
    "context [\n"
    "armour: [] weapons: [] creatures: [] imagesets: [] drawlists: [] tileanims: []\n"
    "layouts: [] maps: []\n"
    "tilerules: [ default 0,0 ]\n"
    "tileset: [\n"
    "  grass default none none none 1,0,0  ship default none none wnes 4,0,0\n"
    "  horse default none none we 2,0,0  wisp default none none none 3,0,0\n"
    "  avatar default none none none 1,0,0 ]\n"
    "saveids: [ 1 grass 4 ship 2 horse 3 wisp 1 avatar ]\n"
    "voiceparts: [] unused: none vendors: [] egapalette: none\n"
    "]\n";

// Copies n input bytes (zeros past the input) to the file at offset.
void lay(std::vector<uint8_t>& file, size_t offset, const uint8_t*& in, const uint8_t* end,
         size_t n)
{
    const size_t have = std::min(n, size_t(end - in));
    std::memcpy(file.data() + offset, in, have);
    in += have;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Config* config = fuzzconfig_make(kConf, "titleprogram_fuzz");
    qel.config = config;
    if (size < 1)
        return 0;
    const bool vga = data[0] & 1;
    const int cut = data[0] >> 1;
    const uint8_t* in = data + 1;
    const uint8_t* end = data + size;

    const size_t full = IntroBinData::INTRO_SCRIPT_TABLE_OFFSET + IntroBinData::INTRO_SCRIPT_TABLE_SIZE;
    std::vector<uint8_t> file(full, 0);
    lay(file, IntroBinData::INTRO_BASETILE_TABLE_OFFSET, in, end, 15);
    lay(file, IntroBinData::INTRO_FIXUPDATA_OFFSET, in, end, IntroBinData::SIG_DATA_SIZE);
    lay(file, IntroBinData::INTRO_MAP_OFFSET, in, end, 95);
    lay(file, IntroBinData::INTRO_SCRIPT_TABLE_OFFSET, in, end, IntroBinData::INTRO_SCRIPT_TABLE_SIZE);
    lay(file, IntroBinData::BEASTIE_FRAME_TABLE_OFFSET, in, end, IntroBinData::BEASTIE1_FRAMES);
    lay(file, IntroBinData::BEASTIE_FRAME_TABLE_OFFSET + IntroBinData::BEASTIE2_FRAMES_OFFSET, in,
        end, IntroBinData::BEASTIE2_FRAMES);
    const size_t textRoom = size_t(IntroBinData::BEASTIE_FRAME_TABLE_OFFSET -
                                   IntroBinData::INTRO_TEXT_OFFSET);
    lay(file, IntroBinData::INTRO_TEXT_OFFSET, in, end, textRoom);
    if (cut != 0)
        file.resize(full * size_t(cut) / 128);

    IntroBinData bin;
    pictures::MemFile title(std::move(file));
    sink = sink + bin.read(&title, config->usaveIds(), config->tileset());

    for (const IntroPlot& p : introbin_signature(bin.sigData, vga))
        sink = sink + p.x + p.y + p.b;

    IntroObject objects[INTRO_OBJECT_COUNT];
    IntroScriptState state;
    for (int tick = 0; tick < 200; ++tick) {
        introbin_scriptTick(bin.mapScript, bin.scriptTiles, &state, objects);
        for (const IntroObject& o : objects) {
            // A figure past the last tile's frames names no tile, which
            // the tile view does not draw; its place is always a cell.
            if (o.tile.id != 0 && (o.x < 0 || o.x > 31 || o.y < 0 || o.y > 4))
                std::abort();
            sink = sink + o.tile.frame;
        }
    }
    for (const MapTile& t : bin.mapTiles)
        sink = sink + t.id;
    for (int i = 0; i < IntroBinData::BEASTIE1_FRAMES; ++i)
        sink = sink + bin.beastie1Frames[i];
    for (int i = 0; i < IntroBinData::BEASTIE2_FRAMES; ++i)
        sink = sink + bin.beastie2Frames[i];
    for (int a = 0; a < 8; ++a)
        for (int b = a + 1; b < 8; ++b)
            sink = sink + bin.questionTexts.at(size_t(introbin_questionIndex(a, b))).size();
    for (const std::string& s : bin.gypsyTexts)
        sink = sink + s.size();
    sink = sink + bin.storyTexts.at(IntroBinData::STORY_COUNT - 1).size();
    return 0;
}
