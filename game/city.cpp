/*
 * Keeps a town's people in two sets: persons are the templates, which the city owns and deletes,
 * and objects holds the copies placed on the map. addPeople first takes every person off the map
 * and then copies the templates anew, so someone added by addPerson without a template is gone
 * after it.
 */
#include "data/config.h"
#include "data/savegame.h"
#include "data/services.h"
#include "game/context.h"
#include "game/map.h"
#include "game/person.h"
#include "game/worldhooks.h"

#include <cstring>

City::~City()
{
    for (Person* p : persons)
        delete p;
    if (discourse && worldHooks.discourseFree)
        worldHooks.discourseFree(this);
}

const char* City::getName() const
{
    return qel.config ? qel.config->confString(name) : "";
}

const char* City::cityTypeStr() const
{
    return qel.config ? qel.config->symbolName(cityType) : "";
}

Person* City::addPerson(const Person* tmpl)
{
    Person* p = new Person(tmpl);
    p->placeOnMap(this, p->start);
    objects.push_back(p);
    return p;
}

void City::removeAllPeople()
{
    // removeObject returns where to go on, so the iterator advances only past objects that are
    // kept.
    for (auto it = objects.begin(); it != objects.end();)
        it = isPerson(*it) ? removeObject(it, true) : it + 1;
}

namespace {

// Whether a companion of that name travels with the party (members after
// the leader).
bool joined(const char* name)
{
    const SaveGame* s = c ? c->saveGame : nullptr;
    if (!s || !name)
        return false;
    // The comparison is bounded by the name field, so a name filling it needs no terminating zero.
    for (int i = 1; i < s->members && i < SAVEGAME_PLAYERS; ++i)
        if (!std::strncmp(s->players[i].name, name, sizeof s->players[i].name))
            return true;
    return false;
}

} // namespace

void City::addPeople()
{
    removeAllPeople();
    for (const Person* p : persons) {
        // A template with tile 0 is an empty slot.
        if (p->tile.id == 0)
            continue;
        if (p->npcType == NPC_TALKER_COMPANION && joined(p->getName()))
            continue;
        addPerson(p);
    }
}

Person* City::personAt(const Coords& coords) const
{
    Object* o = objectAt(coords);
    return isPerson(o) ? static_cast<Person*>(o) : nullptr;
}
