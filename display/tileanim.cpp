#include "display/tileanim.h"

TileAnimSet::~TileAnimSet()
{
    for (auto& entry : anims)
        delete entry.second;
}

TileAnim* TileAnimSet::getByName(uint16_t name) const
{
    auto it = anims.find(name);
    return it == anims.end() ? nullptr : it->second;
}
