// Tile animations drawn from arbitrary transform records, as a module's
// animation binary holds them, over tiles of arbitrary frame sizes and
// counts and MapTiles of arbitrary frames (as maps and saved games hold
// them).  The input is read as small values: the tile's frame width and
// height (1 to 24) and frame count (1 to 4), the target's width and height
// (1 to 24), the animation's chance, then up to 6 records of 20 bytes, and
// for each of 4 draws a MapTile frame and flags, a direction, the screen
// cycle and the program stage.  Every step must keep to the tile's own
// picture and to the target.
#include "display/tileanim.h"

#include "data/services.h"
#include "display/image.h"
#include "display/tile.h"
#include "display/view.h"
#include "fuzz/display/fuzz_bytes.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in = {data, size};
    Tile tile;
    tile.frameWidth = int16_t(1 + in.u8() % 24);
    tile.frameHeight = int16_t(1 + in.u8() % 24);
    tile.frames = int16_t(1 + in.u8() % 4);
    std::unique_ptr<Image> own(Image::create(tile.frameWidth, tile.frameHeight * tile.frames));
    for (int i = 0; i < own->width() * own->height(); ++i)
        own->pixels()[i] = RGBA{uint8_t(i * 7), uint8_t(i * 13), uint8_t(i), uint8_t(i * 3)};
    tile.ownImage = own.get();
    const int tw = 1 + in.u8() % 24, th = 1 + in.u8() % 24;
    std::unique_ptr<Image> target(Image::create(tw, th));
    target->fill(RGBA{1, 2, 3, 4});

    TileAnim anim;
    anim.random = int16_t(in.u8() % 3 == 0 ? in.u8() : 0);
    TileAnimTransform steps[6];
    const int count = in.u8() % 7;
    for (int i = 0; i < count; ++i) {
        uint8_t record[sizeof(TileAnimTransform)];
        for (uint8_t& b : record)
            b = in.u8();
        std::memcpy(&steps[i], record, sizeof record);
        anim.steps.push_back(&steps[i]);
    }
    for (int d = 0; d < 4; ++d) {
        MapTile mt(0, in.u8(), uint8_t(in.u8() % 4 == 0));
        const int direction = in.u8() % 6;
        viewScreen.currentCycle = in.u8() % 16;
        qel.stage = in.u8() % 3;
        anim.draw(target.get(), &tile, mt, direction);
        if (target->width() != tw || target->height() != th)
            std::abort();
    }
    tile.ownImage = nullptr;
    viewScreen.currentCycle = 0;
    qel.stage = 0;
    return 0;
}
