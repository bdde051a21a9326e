/*
 * Loads the pictures of tile types and answers what a tile shows, which way it faces and what it
 * lets through. The frame count must be set before the directions, because each letter belongs to
 * one frame. loadImage then cuts the frames into ownImage and looks up anim, and startFrameAnim
 * relies on that lookup. The symbol table, the frame pool and the opacity switch are shared by
 * every tile, and the two pointers may be null. The tile_ functions at the end go from a stored id
 * and frame to the tile type and back to a new frame.
 */
#include "display/tile.h"

#include "data/config.h"
#include "data/services.h"
#include "display/anim.h"
#include "display/image.h"
#include "display/imagemgr.h"
#include "display/tileanim.h"
#include "display/tileset.h"
#include "display/view.h"
#include "platform/error.h"

#include <algorithm>
#include <cstring>

uint16_t Tile::sym[TILE_NAME_COUNT];
AnimList* Tile::framePool = nullptr;
const int32_t* Tile::contextOpacity = nullptr;

// The tile names of Tile::sym, in runs between the two unnamed entries 46
// and 51.
static const char kTileNames0[] =
    "brick_floor brick_floor avatar black beggar bridge chest corpse door guard grass horse "
    "balloon ship pirate_ship wisp moongate whirlpool lockelake hit_flash miss_flash "
    "magic_flash mage bard fighter druid tinker paladin ranger shepherd "
    "brick_floor up_ladder down_ladder up_down_ladder chest unimpl_ceiling_hole "
    "unimpl_floor_hole magic_orb ceiling_hole fountain brick_floor dungeon_altar "
    "dungeon_door dungeon_room secret_door brick_wall";
static const char kTileNames47[] = "poison_field energy_field fire_field sleep_field";
// A word's place in its run decides its slot, so repeated words must stay. For example, horse
// stands at 11 in the first run and at 58 here; dropping either would shift the names behind it
// away from their TileName indexes.
static const char kTileNames52[] =
    "brick_floor up_ladder down_ladder up_down_ladder dungeon_door secret_door "
    "horse swamp grass brush forest hills dungeon city castle town lcb_entrance bridge "
    "balloon bridge_n bridge_s shrine chest brick_floor moongate moongate_opening "
    "dungeon_floor";

void Tile::initSymbols(Config* config)
{
    config->internSymbols(sym, 46, kTileNames0);
    sym[46] = 0;
    config->internSymbols(sym + 47, 4, kTileNames47);
    sym[51] = 0;
    config->internSymbols(sym + 52, TILE_NAME_COUNT - 52, kTileNames52);
}

std::string Tile::trySetDirections(const char* letters)
{
    // The faults are checked before any member is written, which is how a failed call leaves the
    // old directions in place.
    char buf[100];
    size_t count = std::strlen(letters);
    // A negative frame count becomes a huge size_t here and so can't match either.
    if (count != size_t(frames)) {
        std::snprintf(buf, sizeof buf, "Error: %d directions for tile but only %d frames",
                      int(count), int(frames));
        return buf;
    }
    // Reached only when the counts agree: 8 letters for 8 frames pass the test above and fail
    // here, before dirs could overflow.
    if (count > size_t(kMaxDirections)) {
        std::snprintf(buf, sizeof buf, "Error: Number of directions exceeds limit of %d",
                      kMaxDirections);
        return buf;
    }
    uint8_t dirs[kMaxDirections] = {};
    for (size_t i = 0; i < count; ++i) {
        switch (letters[i]) {
        case 'w': dirs[i] = DIR_WEST; break;
        case 'n': dirs[i] = DIR_NORTH; break;
        case 'e': dirs[i] = DIR_EAST; break;
        case 's': dirs[i] = DIR_SOUTH; break;
        default:
            std::snprintf(buf, sizeof buf, "Error: unknown direction specified by %c", letters[i]);
            return buf;
        }
    }
    directionCount = uint8_t(count);
    // The whole array is copied, so entries past the count become 0 instead of keeping older
    // directions.
    std::memcpy(directions, dirs, sizeof directions);
    return std::string();
}

void Tile::setDirections(const char* letters)
{
    std::string error = trySetDirections(letters);
    if (!error.empty())
        errorFatal("%s", error.c_str());
}

const char* Tile::nameStr() const
{
    return qel.config ? qel.config->symbolName(name) : "";
}

//----------------------------------------------------------------------------
// Pictures

void Tile::loadImage()
{
    // The animation is looked up afresh: the screen's set may be a new one.
    anim = nullptr;
    // Frames that are already loaded are kept, so a second call only refreshes the animation. Call
    // deleteImage first to have the picture cut again.
    if (!ownImage) {
        const SubImage* sub = nullptr;
        ImageInfo* info = qel.imageMgr ? qel.imageMgr->imageInfo(image, &sub) : nullptr;
        const Image* picture = info ? info->image : nullptr;
        int x = 0, y = 0, w = 0, h = 0;
        if (picture && sub) {
            // The configured frame count divides the sub-image, so it is raised to at least 1 to
            // avoid a division by zero. A sub-image 64 high with 4 frames gives frames 16 high.
            frames = std::max<int16_t>(frames, 1);
            x = sub->x, y = sub->y, w = sub->width, h = sub->height / frames;
        } else if (picture) {
            // A tile strip of tile count 0 is one tile.
            frames = int16_t(std::clamp<int>(info->tiles, 1, 0x7FFF));
            // Here the strip's own tile count has replaced the configured one. Rows left over by
            // the division are not copied: a height of 50 with 4 tiles gives frames of 12 and a
            // copy of 48 rows.
            w = picture->width(), h = picture->height() / frames;
        }
        // A missing picture leaves w and h at 0, so nothing is created and the warning below is
        // reached.
        if (w > 0 && h > 0)
            ownImage = Image::create(w, h * frames);
        if (!ownImage || ownImage->width() != w) {
            delete ownImage;
            ownImage = nullptr;
            errorWarning("Error: couldn't load image for tile '%s'", nameStr());
            return;
        }
        frameWidth = int16_t(w);
        frameHeight = int16_t(h);
        // Blending is off for the copy so that the pixels arrive with their alpha unchanged
        // instead of being mixed into the new picture. The former setting is put back afterwards,
        // since it is shared by other drawing.
        int blending = Image::enableBlend(0);
        image32_blitRect(&ownImage->img, 0, 0, &picture->img, x, y, w, h * frames, 0);
        Image::enableBlend(blending);
    }
    if (animation) {
        anim = viewScreen.tileAnims ? viewScreen.tileAnims->getByName(animation) : nullptr;
        if (!anim) {
            errorWarning("animation '%s' not found",
                         qel.config ? qel.config->symbolName(animation) : "");
        } else if (!anim->steps.empty() && anim->steps[0]->kind == TILEANIM_SCROLL &&
                   anim->steps[0]->height != 0) {
            // A scroll that begins an animation may switch it off.
            anim = nullptr;
        }
    }
}

void Tile::deleteImage()
{
    // The null pointer tells loadImage to cut the frames again, and makes a second deletion
    // harmless.
    delete ownImage;
    ownImage = nullptr;
    // The screen deletes its animations with the pictures.
    anim = nullptr;
}

//----------------------------------------------------------------------------
// Questions

bool Tile::isDungeonFloor() const
{
    return name == sym[TILE_BRICK_FLOOR];
}

bool Tile::isOpaque() const
{
    // A null switch, a switch at 0 and a tile opacity of 0 each let sight pass.
    return contextOpacity && *contextOpacity && opacity;
}

bool Tile::isForeground() const
{
    return rule && (rule->flags & 0x1000);
}

int Tile::directionForFrame(int frame) const
{
    // Frames without a letter answer DIR_NONE, so a tile without directions does so for any frame.
    return frame >= 0 && frame < directionCount ? int(directions[frame]) : int(DIR_NONE);
}

int Tile::frameForDirection(int direction) const
{
    // The search ends at directionCount, so the zero entries behind it are never matched. With the
    // letters "wnes", north gives 1.
    for (int i = 0; i < directionCount; ++i)
        if (directions[i] == direction)
            return i;
    return -1;
}

int Tile::startFrameAnim() const
{
    if (frames < 1 || !anim || anim->steps.empty() || anim->steps[0]->kind != TILEANIM_FRAME ||
        !framePool)
        return -1;
    // The animation's own chance comes first; the first step's chance is used only when that is 0.
    int chance = anim->random ? anim->random : anim->steps[0]->random;
    uint32_t id = anim_startCycleRandomI(framePool, 0.25f, -1, 0, 0, frames, chance);
    // A full pool answers with its free-head word, -1 as a 16-bit id.
    return int16_t(id);
}

bool Tile::canTalkOverTile(const Tile* tile)
{
    return tile->rule && (tile->rule->flags & 0x10);
}

bool Tile::canAttackOverTile(const Tile* tile)
{
    const TileRule* r = tile->rule;
    // One of the three conditions is enough, and a tile without a rule refuses. The tile pointer
    // itself must not be null.
    return r && (r->walkOnDirs != 0 || (r->movementMask & 3) || (r->flags & 0x100));
}

//----------------------------------------------------------------------------
// MapTile

Tile* tile_getTileType(const MapTile& mt)
{
    return Tileset::findTileById(mt.id);
}

int tile_getDirection(const MapTile& mt)
{
    const Tile* t = tile_getTileType(mt);
    return t ? t->directionForFrame(mt.frame) : DIR_NONE;
}

// With the letters "wnes", frame 0 turned east finds west now, picks frame 2 and returns true; the
// same call again returns false. The index is at most 6, so it fits the byte, and the MapTile's
// other fields stay as they are.
bool tile_setDirection(MapTile& mt, int direction)
{
    const Tile* t = tile_getTileType(mt);
    if (!t || t->directionForFrame(mt.frame) == direction)
        return false;
    int frame = t->frameForDirection(direction);
    if (frame < 0)
        return false;
    mt.frame = uint8_t(frame);
    return true;
}
