// Annotations: tiles laid over single map cells for a number of turns (an
// opened door, a flash of a hit, a moongate rising).  Each map owns one
// list.  New annotations go to the front, so every walk meets the newest
// first: it wins in the map's tile query and is drawn on top.
#ifndef GAME_ANNOTATION_H
#define GAME_ANNOTATION_H

#include "data/config_types.h"

#include <cstddef>
#include <cstdint>
#include <list>

struct Annotation {
    Coords coords;
    MapTile tile;
    int16_t ttl = -1;           // turns to live; -1 permanent
    bool visualOnly = false;    // drawn above objects, ignored by the tile query
    bool coverUp = false;       // nothing below it in the cell's stack is drawn
};

class AnnotationList {
public:
    // A permanent annotation at the front; callers that want it to expire
    // set its ttl.  The pointer stays valid until the entry is erased.
    Annotation* add(const Coords& coords, const MapTile& tile, bool visualOnly = false,
                    bool coverUp = false);
    // Copies of, or pointers to, the annotations at coords, newest first.
    std::list<Annotation> allAt(const Coords& coords) const;
    std::list<Annotation*> ptrsToAllAt(const Coords& coords);
    // Ages every annotation: a ttl of 0 is erased, a positive one falls by
    // one, a negative one stays.
    void passTurn();
    // Erases the newest annotation at coords whose tile has that tile id
    // (frame and flags are not compared).
    void remove(const Coords& coords, const MapTile& tile);
    void removeAllAt(const Coords& coords);
    void clear();

    const std::list<Annotation>& entries() const { return list_; }
    size_t count() const { return list_.size(); }

private:
    std::list<Annotation> list_;
};

#endif
