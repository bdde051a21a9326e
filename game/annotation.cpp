/*
 * Holds a map's overlay tiles in a std::list, whose nodes stay put, so a pointer from add or
 * ptrsToAllAt survives changes to other entries until its own is erased by age or removal.
 */
#include "game/annotation.h"

Annotation* AnnotationList::add(const Coords& coords, const MapTile& tile, bool visualOnly,
                                bool coverUp)
{
    Annotation a;
    a.coords = coords;
    a.tile = tile;
    a.visualOnly = visualOnly;
    a.coverUp = coverUp;
    list_.push_front(a);
    return &list_.front();
}

std::list<Annotation> AnnotationList::allAt(const Coords& coords) const
{
    std::list<Annotation> out;
    for (const Annotation& a : list_)
        if (a.coords == coords)
            out.push_back(a);
    return out;
}

std::list<Annotation*> AnnotationList::ptrsToAllAt(const Coords& coords)
{
    std::list<Annotation*> out;
    for (Annotation& a : list_)
        if (a.coords == coords)
            out.push_back(&a);
    return out;
}

void AnnotationList::passTurn()
{
    // Zero is tested before the decrement, so a ttl of 2 becomes 1, then 0, and the third call
    // erases the entry.
    for (auto it = list_.begin(); it != list_.end();) {
        if (it->ttl == 0) {
            // erase already yields the next entry; advancing again would skip one.
            it = list_.erase(it);
            continue;
        }
        if (it->ttl > 0)
            --it->ttl;
        ++it;
    }
}

void AnnotationList::remove(const Coords& coords, const MapTile& tile)
{
    for (auto it = list_.begin(); it != list_.end(); ++it)
        if (it->coords == coords && it->tile.id == tile.id) {
            list_.erase(it);
            return;
        }
}

void AnnotationList::removeAllAt(const Coords& coords)
{
    list_.remove_if([&](const Annotation& a) { return a.coords == coords; });
}

void AnnotationList::clear()
{
    list_.clear();
}
