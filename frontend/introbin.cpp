// The title program's data: reading it, the map script and the signature.
#include "frontend/introbin.h"

#include "data/config.h"
#include "data/saveids.h"
#include "data/services.h"
#include "data/vnfile.h"
#include "display/tile.h"
#include "display/tileset.h"

#include <algorithm>
#include <cstring>

IntroBinData::IntroBinData()
    : mapTiles(MAP_COLUMNS * MAP_ROWS), storyTexts(STORY_COUNT),
      questionTexts(QUESTION_COUNT), gypsyTexts(GYPSY_COUNT)
{
    std::memset(sigData, 0, sizeof sigData);
    std::memset(mapScript, 0, sizeof mapScript);
    std::fill(scriptTiles, scriptTiles + INTRO_BASETILE_TABLE_SIZE, nullptr);
    std::memset(beastie1Frames, 0, sizeof beastie1Frames);
    std::memset(beastie2Frames, 0, sizeof beastie2Frames);
}

bool IntroBinData::load()
{
    VNFILE* file = vnfopen("title.exe");
    if (!file)
        return false;
    const Config* config = qel.config;
    read(file, config ? config->usaveIds() : nullptr, config ? config->tileset() : nullptr);
    vnfclose(file);
    return true;
}

// n bytes at offset into out; what the file does not hold stays zero.
// False when it held less than n.
static bool readBytes(VNFILE* file, int32_t offset, uint8_t* out, size_t n)
{
    std::memset(out, 0, n);
    if (vnfseek(file, offset, 0) != 0)
        return false;
    return vnfread(out, 1, n, file) == n;
}

bool IntroBinData::read(VNFILE* file, const VarnelSaveIds* saveIds, const Tileset* tiles)
{
    questionTexts = vnread_stringtable(file, INTRO_TEXT_OFFSET, QUESTION_COUNT);
    storyTexts = vnread_stringtable(file, -1, STORY_COUNT);
    gypsyTexts = vnread_stringtable(file, -1, GYPSY_COUNT);
    for (std::string& s : gypsyTexts)
        if (!s.empty() && s.back() == '\n')
            s.pop_back();

    bool whole = readBytes(file, INTRO_FIXUPDATA_OFFSET, sigData, sizeof sigData);

    uint8_t bytes[MAP_COLUMNS * MAP_ROWS];
    whole &= readBytes(file, INTRO_MAP_OFFSET, bytes, sizeof bytes);
    mapTiles.assign(MAP_COLUMNS * MAP_ROWS, MapTile());
    if (saveIds)
        for (size_t i = 0; i < sizeof bytes; ++i)
            mapTiles[i] = saveIds->moduleId(bytes[i]);

    whole &= readBytes(file, INTRO_SCRIPT_TABLE_OFFSET, mapScript, sizeof mapScript);

    uint8_t base[INTRO_BASETILE_TABLE_SIZE];
    whole &= readBytes(file, INTRO_BASETILE_TABLE_OFFSET, base, sizeof base);
    for (int i = 0; i < INTRO_BASETILE_TABLE_SIZE; ++i)
        scriptTiles[i] = saveIds && tiles ? tiles->get(saveIds->moduleId(base[i]).id) : nullptr;

    whole &= readBytes(file, BEASTIE_FRAME_TABLE_OFFSET + BEASTIE1_FRAMES_OFFSET,
                       beastie1Frames, sizeof beastie1Frames);
    whole &= readBytes(file, BEASTIE_FRAME_TABLE_OFFSET + BEASTIE2_FRAMES_OFFSET,
                       beastie2Frames, sizeof beastie2Frames);
    return whole;
}

//----------------------------------------------------------------------------
// The map script

// Places object k from the operand byte b in row h.
static void place(const Tile* const* baseTiles, IntroObject* objects, int k, int h, uint8_t b)
{
    IntroObject& o = objects[k];
    const Tile* tile = baseTiles[k];
    if (!tile) {
        o.tile = MapTile();
        return;
    }
    int frame = b >> 5;
    int id = tile->id;
    if (tile->frames > 0 && frame >= tile->frames) {
        id += 1;
        frame -= tile->frames;
    }
    o.x = b & 31;
    o.y = h;
    o.tile = MapTile(uint16_t(id), uint8_t(frame), 0);
}

void introbin_scriptTick(const uint8_t* script, const Tile* const* baseTiles,
                         IntroScriptState* state, IntroObject* objects)
{
    const int size = IntroBinData::INTRO_SCRIPT_TABLE_SIZE;
    if (state->wait > 0) {
        --state->wait;
        return;
    }
    // A script without a show would run forever within one tick: one pass
    // over the table is as far as a tick reads.
    if (state->pos < 0 || state->pos >= size)
        state->pos = 0;
    for (int steps = 0; steps < size; ++steps) {
        const uint8_t c = script[state->pos];
        const int h = c >> 4, k = c & 15;
        if (h <= 4) {
            const uint8_t b = script[(state->pos + 1) % size];
            if (k < INTRO_OBJECT_COUNT)
                place(baseTiles, objects, k, h, b);
            state->pos += 2;
        } else if (h == 7) {
            if (k < INTRO_OBJECT_COUNT)
                objects[k].tile = MapTile();
            state->pos += 1;
        } else if (h == 8) {
            state->wait = k;
            state->pos += 1;
        } else if (h == 15) {
            state->pos = 0;
        } else {
            state->pos += 1;
        }
        // Past the end of the table the script goes on from its start.
        if (state->pos >= size)
            state->pos = 0;
        if (h == 8)
            return;
    }
}

//----------------------------------------------------------------------------
// The signature

std::vector<IntroPlot> introbin_signature(const uint8_t* sig, bool vga)
{
    // The VGA colour of rows 1 to 16: blue falling from white to red.
    static const uint8_t ramp[16] = {255, 250, 226, 226, 210, 194, 161, 161,
                                     129, 97, 97, 64, 64, 32, 32, 0};
    // The piece is 130 x 16, its canvas one pixel larger on every side.
    const int canvasW = 132, canvasH = 18;
    std::vector<IntroPlot> plots;
    for (int i = 0; i + 1 < IntroBinData::SIG_DATA_SIZE && sig[i] != 0; i += 2) {
        const int x = sig[i] - 76, y = 192 - sig[i + 1];
        if (x < 0 || x >= canvasW || y < 0 || y >= canvasH)
            continue;
        IntroPlot p = {uint8_t(x), uint8_t(y), 0, 255, 255, 255};
        if (vga) {
            p.r = 255;
            p.g = y == 2 ? 250 : 255;
            p.b = ramp[std::clamp(y - 1, 0, 15)];
        }
        plots.push_back(p);
    }
    return plots;
}

int introbin_questionIndex(int a, int b)
{
    int index = (b - a) - 1;
    for (int k = 0; k < a; ++k)
        index += 7 - k;
    return index;
}
