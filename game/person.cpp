/*
 * Builds townspeople from creature templates and settles how each one speaks. Construction copies
 * the creature part, then resets what belongs to this person; assigning a discourse also picks the
 * speaker kind that getName later tests.
 */
#include "game/person.h"

#include "data/config.h"
#include "data/services.h"
#include "display/tileset.h"
#include "game/context.h"
#include "game/location.h"
#include "game/map.h"
#include "game/worldhooks.h"

#include <cstring>

Person::Person(const MapTile& shown)
{
    if (const Creature* tmpl = qel.config ? qel.config->creatureOfTile(shown.id) : nullptr)
        static_cast<Creature&>(*this) = *tmpl;
    // The assignment above replaces the whole creature part, tile included, so these fields must
    // be set after it.
    objType = PERSON;
    animId = -1;
    onMaps = 0;
    tile = shown;
}

Person::Person(const Person* other) : Person(*other)
{
    animId = -1;
    onMaps = 0;
}

const char* Person::getName() const
{
    // Vendors (5 to 13) and scripted people (14 up) fall outside this range and keep the
    // template's name.
    if (discourseId != kNoDiscourse && npcType >= NPC_TALKER && npcType <= NPC_TALKER_COMPANION &&
        c && c->location && c->location->map && c->location->map->type == MAPTYPE_CITY &&
        worldHooks.discourseName)
        if (const char* n = worldHooks.discourseName(static_cast<const City*>(c->location->map),
                                                     discourseId))
            return n;
    return Creature::getName();
}

void Person::initNpcType()
{
    const Tile* t = qel.config && qel.config->tileset() ? qel.config->tileset()->get(tile.id)
                                                        : nullptr;
    const char* name = t ? qel.config->symbolName(t->name) : "";
    if (!std::strcmp(name, "beggar"))
        npcType = NPC_TALKER_BEGGAR;
    else if (!std::strcmp(name, "guard"))
        npcType = NPC_TALKER_GUARD;
    else
        npcType = NPC_TALKER;
}

void Person::setDiscourseId(uint16_t discourse)
{
    discourseId = discourse;
    // This overwrites npcType, so a vendor or companion kind has to be set afterwards.
    initNpcType();
}

bool isPerson(const Object* o)
{
    return dynamic_cast<const Person*>(o) != nullptr;
}
