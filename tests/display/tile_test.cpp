// Tiles on a module made in the test: directions of frames, pictures from
// sub-images and strips, the name table and rules, frame cycles, and every
// animation step drawn with seeded generators.

#include "display/tile.h"

#include "data/config.h"
#include "display/anim.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "script/lang/zephel.h"
#include "tests/display/picture_module.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using testing::HasSubstr;

// The lookup goes through the loaded module's config, so a test has to call load() before it asks
// for a tile.
class TileTest : public PictureModuleTest {
protected:
    Tile* tile(const char* name) { return config->tileset()->getByName(sym(name)); }
};

TEST_F(TileTest, FramesShowDirections)
{
    ConfSource c;
    // The letters name the direction of each frame in order: w n e s gives ship frame 0 west, 1
    // north, 2 east and 3 south. The horse has frames for west and east alone.
    c.tileset = "[ ship default none none wnes 4,0,0  horse default none none we 2,0,0 ]";
    load(c);
    const Tile* ship = tile("ship");
    ASSERT_TRUE(ship);
    const int want[4] = {DIR_WEST, DIR_NORTH, DIR_EAST, DIR_SOUTH};
    for (int f = 0; f < 4; ++f) {
        EXPECT_EQ(want[f], ship->directionForFrame(f));
        EXPECT_EQ(f, ship->frameForDirection(want[f]));
    }
    // Frame 4 is one past the last frame and gives DIR_NONE. In the other direction a tile with no
    // matching frame gives -1, since 0 is a real frame.
    EXPECT_EQ(DIR_NONE, ship->directionForFrame(4));
    EXPECT_EQ(-1, tile("horse")->frameForDirection(DIR_NORTH));

    MapTile mt(ship->id, 0);
    EXPECT_EQ(DIR_WEST, tile_getDirection(mt));
    EXPECT_TRUE(tile_setDirection(mt, DIR_EAST));
    EXPECT_EQ(2, mt.frame);
    // The result tells whether the frame changed, not whether the direction is shown: the ship
    // already faces east in frame 2, so the second call returns false.
    EXPECT_FALSE(tile_setDirection(mt, DIR_EAST));
    EXPECT_EQ(2, mt.frame);
    // The horse starts in frame 1 rather than 0, so a failed turn that reset the frame would show
    // up below.
    MapTile horse(tile("horse")->id, 1);
    EXPECT_FALSE(tile_setDirection(horse, DIR_SOUTH));     // no frame shows it
    EXPECT_EQ(1, horse.frame);
    EXPECT_EQ(ship, tile_getTileType(mt));
    // Id 2 belongs to neither of the module's two tiles, and the lookup answers null.
    EXPECT_EQ(nullptr, tile_getTileType(MapTile(2)));
}

TEST(TileDirections, LettersMustFitTheFrames)
{
    // An empty error means success. Each bad row breaks a single rule: "wnesnwes" has 8 letters
    // for 8 frames, so the counts agree and the limit of 7 is what fails; "wnxs" has the right
    // length, so the letter x is what fails.
    struct Case { const char* letters; int frames; const char* error; } cases[] = {
        {"wnes", 4, ""},
        {"wne", 4, "Error: 3 directions for tile but only 4 frames"},
        {"wnesnwe", 7, ""},
        {"wnesnwes", 8, "Error: Number of directions exceeds limit of 7"},
        {"wnxs", 4, "Error: unknown direction specified by x"},
        {"", 0, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.letters);
        Tile t;
        t.frames = int16_t(k.frames);
        EXPECT_EQ(k.error, t.trySetDirections(k.letters));
        // After an error the count is 0, even for "wnxs", where two good letters come before the
        // bad one. After success it equals the frame count, 0 for the empty string included.
        EXPECT_EQ(*k.error ? 0 : k.frames, t.directionCount);
    }
}

TEST(TileDirectionsDeathTest, BadLettersAreFatal)
{
    Tile t;
    t.frames = 4;
    // EXPECT_EXIT runs the call in a child process, so the t in this process keeps its state and
    // can serve the next check.
    EXPECT_EXIT(t.setDirections("wne"), testing::ExitedWithCode(1),
                "Error: 3 directions for tile but only 4 frames");
    EXPECT_EXIT(t.setDirections("wnez"), testing::ExitedWithCode(1),
                "Error: unknown direction specified by z");
    t.frames = 8;
    EXPECT_EXIT(t.setDirections("wnesnwes"), testing::ExitedWithCode(1),
                "Error: Number of directions exceeds limit of 7");
}

TEST_F(TileTest, PicturesFromSubImagesAndStrips)
{
    // Four 16x16 frames with the frame number in red, a strip of three
    // tiles and a picture that says no tile count.
    pngChunk("IMtl", 16, 64, picture(16, 64, [](int x, int y) {
                 // Red tells the frame, green the column and blue the row within the frame, so a
                 // single pixel shows which part of the picture was copied.
                 return RGBA{uint8_t(y / 16), uint8_t(x), uint8_t(y % 16), 255}; }));
    pngChunk("IMbs", 16, 48, picture(16, 48, [](int, int y) { return RGBA{9, uint8_t(y), 0, 255}; }));
    pngChunk("IMon", 16, 16, Pixels(256, RGBA{1, 1, 1, 255}));
    ConfSource c;
    // Tiles that name no picture take the sub-image called tile_ plus their own name. The ship's
    // starts at row 16 and holds 3 frames, which are frames 1 to 3 of the picture; lost has no
    // such sub-image.
    c.imagesets = "[ tiles \"IMtl\" -1,-1,0 1,4,0 [ tile_grass 0,0,16,16  tile_ship 0,16,16,16,3 ]\n"
                  "  beasts \"IMbs\" -1,-1,0 1,3,0 none\n"
                  "  one \"IMon\" -1,-1,0 1,0,0 none ]";
    c.tileanims = "[ scroll 0,0  off 1,0  #{ 01000000 0000 0000 0000 0000 00000000 00000000\n"
                  "                          01000000 0000 0000 0000 0100 00000000 00000000 } ]";
    // The beast states one frame but gets 3 from its picture's tile count. The picture of one
    // gives a count of 0, and that tile keeps its own single frame.
    c.tileset = "[ grass default none none none 1,0,0  ship default none scroll none 3,0,0\n"
                "  beast default beasts none none 1,0,0  one default one off none 1,0,0\n"
                "  lost default none none none 1,0,0  water default one nothing none 1,0,0 ]";
    load(c);
    std::unique_ptr<TileAnimSet> anims(config->newTileAnims());
    // loadImages() takes the animations from the screen's set, so the set must be in place before
    // the call. The screen gets a plain pointer; the unique_ptr here stays the owner.
    viewScreen.tileAnims = anims.get();
    // A missing picture or animation is reported on stderr and loading goes on with the other
    // tiles, so both messages can be checked after one call.
    testing::internal::CaptureStderr();
    Tileset::loadImages();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("Error: couldn't load image for tile 'lost'"));
    EXPECT_THAT(err, HasSubstr("animation 'nothing' not found"));

    struct Want { const char* name; int frames, width, height, firstRed, firstBlue; } want[] = {
        {"grass", 1, 16, 16, 0, 0}, {"ship", 3, 16, 16, 1, 0}, {"beast", 3, 16, 16, 9, 0},
        {"one", 1, 16, 16, 1, 1}};
    for (const Want& w : want) {
        SCOPED_TRACE(w.name);
        const Tile* t = tile(w.name);
        ASSERT_TRUE(t->ownImage);
        EXPECT_EQ(w.frames, t->frames);
        EXPECT_EQ(w.width, t->frameWidth);
        EXPECT_EQ(w.height, t->frameHeight);
        EXPECT_EQ(w.width, t->ownImage->width());
        // A tile's own image stacks its frames from top to bottom: the ship's is 16 wide and 3 *
        // 16 = 48 high.
        EXPECT_EQ(w.height * w.frames, t->ownImage->height());
        EXPECT_EQ(w.firstRed, t->ownImage->pixels()[0].r);
        EXPECT_EQ(w.firstBlue, t->ownImage->pixels()[0].b);
    }
    // The ship's last frame is the picture's frame 3.
    const Tile* ship = tile("ship");
    // Index 16 * 32 is the first pixel of row 32, where the tile's frame 2 begins. It was copied
    // from picture row 16 + 32 = 48, and 48 / 16 gives red 3.
    EXPECT_EQ(3, ship->ownImage->pixels()[16 * 32].r);
    EXPECT_EQ(anims->getByName(sym("scroll")), ship->anim);
    // A scroll that begins an animation with its switch set turns it off.
    EXPECT_EQ(nullptr, tile("one")->anim);
    EXPECT_EQ(nullptr, tile("lost")->ownImage);
    EXPECT_EQ(nullptr, tile("water")->anim);

    Tileset::unloadImages();
    EXPECT_EQ(nullptr, tile("grass")->ownImage);
    // The screen deletes its animations with the pictures; loaded again,
    // the tiles take the new set's.
    EXPECT_EQ(nullptr, ship->anim);
    // The new set is made while the old one still exists, so the two have different addresses and
    // the pointer check after reloading can't pass by chance. The screen is switched over before
    // the old set is deleted.
    std::unique_ptr<TileAnimSet> again(config->newTileAnims());
    viewScreen.tileAnims = again.get();
    anims.reset();
    testing::internal::CaptureStderr();
    Tileset::loadImages();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(again->getByName(sym("scroll")), ship->anim);
    // Unloading takes the animation pointers out of the tiles, and the next line takes the set
    // from the screen, before the local unique_ptr deletes it.
    Tileset::unloadImages();
    viewScreen.tileAnims = nullptr;
}

TEST_F(TileTest, NamesAndRules)
{
    ConfSource c;
    c.tilerules = "[ default 0,0  counter 0,0,0,0,16,12  swim 0,0,0,0,0,1  sail 0,0,0,0,0,2\n"
                  "  over 0,0,0,0,256,0  front 0,0,0,0,4096,0  closed 0,0,0,126,0,12 ]";
    c.tileset = "[ brick_floor default none none none 1,0,0  counter counter none none none 1,1,0\n"
                "  swim swim none none none 1,0,0  sail sail none none none 1,0,0\n"
                "  over over none none none 1,0,0  front front none none none 1,0,0\n"
                "  closed closed none none none 1,1,0 ]";
    load(c);
    // The symbols come from the loaded config, so this has to follow load().
    Tile::initSymbols(config);
    EXPECT_EQ(sym("brick_floor"), Tile::sym[0]);
    EXPECT_EQ(sym("brick_floor"), Tile::sym[TILE_BRICK_FLOOR]);
    // Tile::sym is one flat table, and the TILE_ constants are positions in it. It holds names
    // rather than tiles: this module has no lockelake tile, yet the slot is filled.
    EXPECT_EQ(sym("lockelake"), Tile::sym[TILE_LOCKELAKE]);
    EXPECT_EQ(sym("shepherd"), Tile::sym[TILE_CLASSES + 7]);
    EXPECT_EQ(sym("brick_wall"), Tile::sym[TILE_DUNGEON_TOKENS + 15]);
    // A slot with no name, such as 46 or 51, holds 0.
    EXPECT_EQ(0, Tile::sym[46]);
    EXPECT_EQ(sym("poison_field"), Tile::sym[TILE_FIELDS]);
    EXPECT_EQ(0, Tile::sym[51]);
    EXPECT_EQ(sym("secret_door"), Tile::sym[TILE_DUNGEON_MAP + 5]);
    EXPECT_EQ(sym("horse"), Tile::sym[TILE_SAVE_IDS]);
    EXPECT_EQ(sym("dungeon_floor"), Tile::sym[TILE_NAME_COUNT - 1]);
    EXPECT_TRUE(tile("brick_floor")->isDungeonFloor());
    EXPECT_FALSE(tile("counter")->isDungeonFloor());

    // Talking and attacking across a tile are separate answers: the counter lets talk through but
    // no attack, while swim, sail and over do the reverse.
    struct Case { const char* name; bool talk, attack, foreground; } cases[] = {
        {"brick_floor", false, true, false}, {"counter", true, false, false},
        {"swim", false, true, false}, {"sail", false, true, false},
        {"over", false, true, false}, {"front", false, false, true},
        {"closed", false, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Tile* t = tile(k.name);
        EXPECT_EQ(k.talk, Tile::canTalkOverTile(t));
        EXPECT_EQ(k.attack, Tile::canAttackOverTile(t));
        EXPECT_EQ(k.foreground, t->isForeground());
    }

    // Opaque only while the game's opacity is on.
    const Tile* closed = tile("closed");
    // While contextOpacity is null even a tile with the closed rule doesn't count as opaque.
    EXPECT_FALSE(closed->isOpaque());
    int32_t opacity = 1;
    Tile::contextOpacity = &opacity;
    EXPECT_TRUE(closed->isOpaque());
    EXPECT_FALSE(tile("swim")->isOpaque());
    // The value is read through the pointer at each call, so changing the variable is enough to
    // change the answer.
    opacity = 0;
    EXPECT_FALSE(closed->isOpaque());
    // The static pointer outlives this test, but opacity is a local variable, so it must be
    // cleared here.
    Tile::contextOpacity = nullptr;
}

TEST(TileFrameCycles, StartInTheFramePool)
{
    AnimList pool;
    // Room for a single entry makes the second start below fail because the pool is full.
    ASSERT_EQ(1, anim_init(&pool, 1, nullptr, nullptr));
    TileAnimTransform frame = {TILEANIM_FRAME, 40, 0, 0, 0, 0, 0, 0, {}, {}};
    TileAnimTransform scroll = {TILEANIM_SCROLL, 0, 0, 0, 0, 0, 0, 0, {}, {}};
    TileAnim cycling, scrolling;
    cycling.steps = {&frame};
    scrolling.steps = {&scroll};
    Tile t;
    t.frames = 3;
    t.anim = &cycling;
    EXPECT_EQ(-1, t.startFrameAnim());      // no pool yet
    Tile::framePool = &pool;
    ASSERT_EQ(0, t.startFrameAnim());
    const AnimEntry& e = pool.entries[0];
    EXPECT_EQ(ANIM_CYCLE_RANDOM_I, e.kind);
    EXPECT_EQ(ANIM_FOREVER, e.loops);
    EXPECT_FLOAT_EQ(0.25f, e.period);
    EXPECT_EQ(0, e.v.i.min);
    // The upper bound is the frame count, one past the last frame, 2.
    EXPECT_EQ(3, e.v.i.max);
    EXPECT_EQ(40, e.v.i.chance);    // the step's chance when the animation has none
    EXPECT_EQ(-1, t.startFrameAnim());      // the pool is full

    // Clearing frees the one entry, so the next start gets index 0 again.
    anim_clear(&pool);
    cycling.random = 12;
    ASSERT_EQ(0, t.startFrameAnim());
    // The animation's own chance of 12 goes before the step's 40.
    EXPECT_EQ(12, pool.entries[0].v.i.chance);
    t.anim = &scrolling;
    // An animation without a frame step starts no cycle, and neither does a tile without an
    // animation.
    EXPECT_EQ(-1, t.startFrameAnim());
    t.anim = nullptr;
    EXPECT_EQ(-1, t.startFrameAnim());
    // The pool is local to this test, so the static pointer is cleared before the pool is freed.
    Tile::framePool = nullptr;
    anim_free(&pool);
}

//----------------------------------------------------------------------------
// Animation steps

class TileAnimTest : public PictureModuleTest {
protected:
    Tile t;
    std::unique_ptr<Image> own, target;
    // The tests draw from these copies in the same order as the code under test draws from the
    // real generators. One draw too many or too few on either side puts all later predictions out
    // of step.
    Well512State rules, effects;    // copies of the generators, to foretell them

    void SetUp() override
    {
        PictureModuleTest::SetUp();
        load(ConfSource());
        // Seeding needs the thread of a loaded config, so it follows load(). The copies are taken
        // after seeding and before anything is drawn.
        zephel_randomSeed(config->zephelThread(), 7);
        well512_init(&qel.randomFx, 11);
        rules = ZT(config->zephelThread())->rand;
        effects = qel.randomFx;
        // Three frames: red = frame, green = column, blue = 100 + row.
        own.reset(Image::create(16, 48));
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 16; ++x)
                own->putPixel(x, y, y / 16, x, 100 + y % 16, 255);
        t.frames = 3;
        t.frameWidth = t.frameHeight = 16;
        t.ownImage = own.get();
        target.reset(Image::create(16, 16));
        // No pixel of the source has this colour, as its alpha is 255 and not 7, so a pixel nobody
        // wrote can be recognised.
        target->fill(RGBA{250, 250, 250, 7});
    }
    void TearDown() override
    {
        // The image belongs to own, which is declared after t and so is destroyed first. Without
        // this, t would hold a dangling pointer while it is destroyed.
        t.ownImage = nullptr;
        PictureModuleTest::TearDown();
    }

    RGBA at(int x, int y) const
    {
        RGBA c;
        target->getPixel(x, y, c);
        return c;
    }
    RGBA frame(int f, int x, int y) const
    {
        RGBA c;
        own->getPixel(x, f * 16 + y, c);
        return c;
    }
    // The target shows frame f shifted down by offset rows (wrapping).
    void expectFrame(int f, int offset = 0)
    {
        // Adding 16 keeps the row from going negative: with offset 3, target row 0 shows source
        // row (0 - 3 + 16) % 16 = 13.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(rgbaText(frame(f, x, (y - offset + 16) % 16)), rgbaText(at(x, y)))
                    << "(" << x << ", " << y << ")";
    }
    void expectUntouched()
    {
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(rgbaText(RGBA{250, 250, 250, 7}), rgbaText(target->pixels()[i])) << i;
    }
    // The chance and the context stay 0, so the step runs at every draw unless a test sets them.
    // The casts are needed because braces don't allow an int to be narrowed silently.
    static TileAnimTransform step(int kind, int x = 0, int y = 0, int w = 0, int h = 0)
    {
        return TileAnimTransform{uint8_t(kind), 0, 0, 0, uint16_t(x), uint16_t(y),
                                 uint16_t(w), uint16_t(h), {}, {}};
    }
    void draw(TileAnim& a, MapTile mt, int direction = DIR_NONE)
    {
        a.draw(target.get(), &t, mt, direction);
    }
};

TEST_F(TileAnimTest, InvertTurnsARectangleUpsideDown)
{
    TileAnimTransform invert = step(TILEANIM_INVERT, 2, 3, 8, 5);
    TileAnim a;
    a.steps = {&invert};
    draw(a, MapTile(0, 1));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool inside = x >= 2 && x < 10 && y >= 3 && y < 8;
            // The rectangle covers rows 3 to 7, and 3 + 7 - y mirrors them: row 3 shows row 7, row
            // 5 shows itself. Outside the rectangle the frame is copied as it is.
            ASSERT_EQ(rgbaText(frame(1, x, inside ? 3 + 7 - y : y)), rgbaText(at(x, y)))
                << "(" << x << ", " << y << ")";
        }
}

TEST_F(TileAnimTest, ScrollMovesOncePerScreenCycle)
{
    // A step of 0 is taken as 1; the offset moves only when the cycle does.
    TileAnimTransform scroll = step(TILEANIM_SCROLL);
    TileAnim a;
    a.steps = {&scroll};
    // The first draw at cycle 0 doesn't move the picture. The jump from cycle 2 to 5 moves it by
    // one step, not three: what counts is that the cycle differs from the last one seen.
    const struct { int cycle, offset; } draws[] = {{0, 0}, {1, 1}, {1, 1}, {2, 2}, {5, 3}, {5, 3}};
    for (const auto& d : draws) {
        SCOPED_TRACE(d.cycle);
        viewScreen.currentCycle = d.cycle;
        draw(a, MapTile(0, 2));
        expectFrame(2, d.offset);
    }
    // The replacement for the step of 0 is written back into the transform itself.
    EXPECT_EQ(1, scroll.x);
    // The offset wraps at the frame height.
    scroll.x = 7;
    viewScreen.currentCycle = 6;
    draw(a, MapTile(0, 0));
    expectFrame(0, 10);
    // The offset is 10 here, and 10 + 7 = 17 passes the frame height of 16. It starts again at 0
    // and doesn't carry over the remaining 1.
    viewScreen.currentCycle = 7;
    draw(a, MapTile(0, 0));
    EXPECT_EQ(0, scroll.y);
    expectFrame(0, 0);
}

TEST_F(TileAnimTest, FrameStepCountsOutsideTheGame)
{
    TileAnimTransform cycle = step(TILEANIM_FRAME);
    TileAnim a;
    a.steps = {&cycle};
    // The counter moves before it is shown.
    for (int want : {1, 2, 0, 1}) {
        // The MapTile asks for frame 2 each time, but outside the game the step's own counter
        // decides.
        draw(a, MapTile(0, 2));
        expectFrame(want);
    }
    // In the game the MapTile's frame is shown and the counter rests.
    qel.stage = QEL_STAGE_GAME;
    draw(a, MapTile(0, 2));
    expectFrame(2);
    // Had the counter moved, it would be 2 and frame 2 would be shown just the same, so the
    // counter has to be checked by itself.
    EXPECT_EQ(1, cycle.x);
}

TEST_F(TileAnimTest, PixelColoursComeFromTheEffectsGenerator)
{
    // Starting at row 2 with height 20, the rectangle would end at row 22; it is cut to rows 2 to
    // 15. The colour range then leaves columns 5 to 7 and rows 4 to 15.
    TileAnimTransform color = step(TILEANIM_PIXEL_COLOR, 4, 2, 6, 20);
    color.minColor[0] = 0, color.minColor[1] = 5, color.minColor[2] = 104;
    color.maxColor[0] = 40, color.maxColor[1] = 7, color.maxColor[2] = 250;
    TileAnim a;
    a.steps = {&color};
    // Row 4 normally has blue 104, which is just in range. With blue 50 this pixel must stay as it
    // is and must use up no random numbers, or the pixels after it would get other shades.
    own->putPixel(6, 16 + 4, 0, 6, 50, 99);     // blue outside the range
    draw(a, MapTile(0, 1));
    // The rectangle is cut to the frame; in it, pixels whose colour lies in
    // the range get random shades, blue drawn first, then green, then red.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const RGBA f = frame(1, x, y);
            RGBA want = f;
            if (x >= 4 && x < 10 && y >= 2 && f.g >= 5 && f.g <= 7 && f.b >= 104) {
                // The upper limit itself is not reached: 250 - 104 = 146, so blue runs from 104 to
                // 249. Green becomes 5 or 6 although a source pixel with 7 still matches.
                int b = 104 + int(well512_genU32(&effects) % 146);
                int g = 5 + int(well512_genU32(&effects) % 2);
                int r = int(well512_genU32(&effects) % 40);
                want = RGBA{uint8_t(r), uint8_t(g), uint8_t(b), f.a};
            }
            ASSERT_EQ(rgbaText(want), rgbaText(at(x, y))) << "(" << x << ", " << y << ")";
        }
    // The game-rules generator was not touched.
    EXPECT_EQ(well512_genU32(&rules), zephel_random(config->zephelThread()));
}

TEST_F(TileAnimTest, ChancesAndContexts)
{
    TileAnimTransform invert = step(TILEANIM_INVERT, 0, 0, 16, 16);
    TileAnim a;
    a.steps = {&invert};

    // Flags set: the plain frame, no draw of chance.
    draw(a, MapTile(0, 1, 1));
    expectFrame(1);

    // The animation's chance: animated when qel_random(100) is at most it.
    a.random = 30;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // At most 30 means the values 0 to 30, so 31 in 100 draws are animated. The step's chance
        // further down compares with below, so 50 there means exactly 50 in 100.
        const bool animated = well512_genU32(&rules) % 100 <= 30;
        draw(a, MapTile(0, 0));
        // Turned upside down, row 0 shows row 15 with blue 115; the plain frame has 100. A failed
        // animation chance still draws the plain frame, unlike a failed step chance.
        EXPECT_EQ(animated ? frame(0, 0, 15).b : frame(0, 0, 0).b, at(0, 0).b);
    }
    // With a chance left here the animation would take a number of its own before the step does,
    // and the copy would no longer match.
    a.random = 0;

    // A step's chance: it runs when qel_random(100) is below it.
    invert.random = 50;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        // The picture of the last round has to be wiped, or a round in which no step runs would
        // look as if it had drawn.
        target->fill(RGBA{250, 250, 250, 7});
        const bool runs = well512_genU32(&rules) % 100 < 50;
        draw(a, MapTile(0, 0));
        if (runs)
            EXPECT_EQ(frame(0, 0, 15).b, at(0, 0).b);
        else
            expectUntouched();   // no step ran: nothing is drawn
    }
    invert.random = 0;

    // Context 2: only facing the direction; context 1: only on the frame.
    invert.context = TILEANIM_FACING;
    invert.contextValue = DIR_NORTH;
    target->fill(RGBA{250, 250, 250, 7});
    draw(a, MapTile(0, 0), DIR_WEST);
    expectUntouched();
    draw(a, MapTile(0, 0), DIR_NORTH);
    EXPECT_EQ(frame(0, 0, 15).b, at(0, 0).b);
    invert.context = TILEANIM_ON_FRAME;
    invert.contextValue = 2;
    target->fill(RGBA{250, 250, 250, 7});
    // The context is compared with the MapTile's frame: 1 is not the wanted 2, so nothing is
    // drawn.
    draw(a, MapTile(0, 1));
    expectUntouched();
    draw(a, MapTile(0, 2));
    EXPECT_EQ(frame(2, 0, 15).b, at(0, 0).b);
}

TEST_F(TileAnimTest, FramesPastTheTileChangeNothing)
{
    // Frame 5 of a tile of three (from map or save data): nothing to read.
    TileAnimTransform invert = step(TILEANIM_INVERT, 0, 0, 40, 40);
    // Both rectangles are larger than a frame, and this step's colour range takes in 0 to 255, so
    // neither the size nor the colours explain an untouched target. Frame 5 would start at row 80
    // of an image 48 rows high.
    TileAnimTransform color = step(TILEANIM_PIXEL_COLOR, 0, 0, 300, 300);
    color.maxColor[0] = color.maxColor[1] = color.maxColor[2] = 255;
    TileAnim a;
    a.steps = {&invert, &color};
    draw(a, MapTile(0, 5));
    expectUntouched();
}

} // namespace
