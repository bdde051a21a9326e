#include "display/tile.h"

#include "platform/error.h"

#include <cstring>

std::string Tile::trySetDirections(const char* letters)
{
    char buf[100];
    size_t count = std::strlen(letters);
    if (count != size_t(frames)) {
        std::snprintf(buf, sizeof buf, "Error: %d directions for tile but only %d frames",
                      int(count), int(frames));
        return buf;
    }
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
    std::memcpy(directions, dirs, sizeof directions);
    return std::string();
}

void Tile::setDirections(const char* letters)
{
    std::string error = trySetDirections(letters);
    if (!error.empty())
        errorFatal("%s", error.c_str());
}
