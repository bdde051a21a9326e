// The data of the played game's title program "title.exe" that the intro
// shows: the texts of the story and the virtue questions, the signature
// written over the title, the little map of the realm with the script its
// figures walk by, and the frame tables of the two beasts.  The program is
// read as data at fixed offsets; nothing of it is run.
//
// Everything read here is outside input, and the intro uses it as indexes:
// the readers keep every table at its full size whatever the file holds
// (a short or missing file leaves empty texts and zero bytes), the
// signature walk stops at the end of its table, the map script wraps at
// the end of its table and ignores object numbers past the objects, and a
// base tile whose byte names no tile leaves its objects absent.
//
// Main thread only.
#ifndef FRONTEND_INTROBIN_H
#define FRONTEND_INTROBIN_H

#include "data/config_types.h"

#include <cstdint>
#include <string>
#include <vector>

class Tile;
class VNFILE;
class VarnelSaveIds;
class Tileset;

// One pixel of a title piece still to be plotted, in the piece's canvas
// (whose border of one pixel puts the piece at (1, 1)).
struct IntroPlot {
    uint8_t x, y, r, g, b, a;
};

// One figure of the intro map; a tile id of 0 means it is absent.
struct IntroObject {
    int32_t x = 0, y = 0;
    MapTile tile;
};

class IntroBinData {
public:
    static constexpr int32_t INTRO_TEXT_OFFSET = 17444;
    static constexpr int32_t INTRO_FIXUPDATA_OFFSET = 29806;
    static constexpr int32_t INTRO_MAP_OFFSET = 30339;
    static constexpr int32_t INTRO_SCRIPT_TABLE_OFFSET = 30434;
    static constexpr int32_t INTRO_SCRIPT_TABLE_SIZE = 548;
    static constexpr int32_t INTRO_BASETILE_TABLE_OFFSET = 16584;
    static constexpr int32_t INTRO_BASETILE_TABLE_SIZE = 15;
    static constexpr int32_t BEASTIE_FRAME_TABLE_OFFSET = 29568;
    static constexpr int32_t BEASTIE1_FRAMES_OFFSET = 0;
    static constexpr int32_t BEASTIE1_FRAMES = 128;
    static constexpr int32_t BEASTIE2_FRAMES_OFFSET = 120;
    static constexpr int32_t BEASTIE2_FRAMES = 64;

    static constexpr int MAP_COLUMNS = 19, MAP_ROWS = 5;
    static constexpr int SIG_DATA_SIZE = 533;
    static constexpr int QUESTION_COUNT = 28, STORY_COUNT = 24, GYPSY_COUNT = 15;

    // Every table at its full size, empty.
    IntroBinData();

    // Opens "title.exe" among the played game's files and reads it (read);
    // false when it cannot be opened, the tables then left as they were.
    bool load();
    // Reads every table from the open file; a file too short for a table
    // leaves its rest as zero bytes and empty texts.  Tile bytes become
    // module tiles through the save ids, base tiles the tiles of the set
    // (null where a byte names no tile).  False when the file is shorter
    // than the last table's end.
    bool read(VNFILE* file, const VarnelSaveIds* saveIds, const Tileset* tiles);

    std::vector<MapTile> mapTiles;          // MAP_COLUMNS x MAP_ROWS, row-major
    uint8_t sigData[SIG_DATA_SIZE];
    uint8_t mapScript[INTRO_SCRIPT_TABLE_SIZE];
    const Tile* scriptTiles[INTRO_BASETILE_TABLE_SIZE];
    uint8_t beastie1Frames[BEASTIE1_FRAMES];
    uint8_t beastie2Frames[BEASTIE2_FRAMES];
    std::vector<std::string> storyTexts;    // STORY_COUNT pages
    std::vector<std::string> questionTexts; // QUESTION_COUNT questions
    std::vector<std::string> gypsyTexts;    // GYPSY_COUNT lines, no trailing newline
};

// The map objects: one for each base tile.
constexpr int INTRO_OBJECT_COUNT = IntroBinData::INTRO_BASETILE_TABLE_SIZE;

// The state of the map script between ticks: its position in the table and
// the ticks still to wait.
struct IntroScriptState {
    int32_t pos = 0;
    int32_t wait = 0;
};

// One tick of the map script.  While ticks are left to wait, counts one
// down.  Otherwise runs commands (by the high nibble h of each byte, k the
// low one): 0 to 4 places object k at column (next byte & 31), row h, frame
// (next byte >> 5) of base tile k (past that tile's frames, on the tile
// after it); 7 removes object k; 8 shows the map and waits k ticks; 15
// restarts the script; others are skipped.  The position wraps to 0 at
// the end of the table, an object number past the objects is ignored, and
// a place of a base tile that names no tile leaves the object absent.  The
// map is drawn on every tick: the tick ends at a show, or, for a script
// that never shows, after one pass over the table.
void introbin_scriptTick(const uint8_t* script, const Tile* const* baseTiles,
                         IntroScriptState* state, IntroObject* objects);

// The signature's pixels in their order: pairs (b0, b1) of the table up to
// one whose first byte is 0 or the end of the table, each a pixel at
// x = b0 - 76, y = 192 - b1 of the 130 x 16 piece, in cyan; with VGA
// pictures in the colour of its row from a ramp of yellow to red (rows
// outside the ramp take its nearest end).  Pixels outside the piece's
// canvas are left out.
std::vector<IntroPlot> introbin_signature(const uint8_t* sigData, bool vga);

// The index into questionTexts of the question for virtues a < b (0..7).
int introbin_questionIndex(int a, int b);

#endif
