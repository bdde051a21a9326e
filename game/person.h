// People: the inhabitants of towns and castles.  A person is a creature
// copied from the template of its tile, with the cell where it stands when
// the party enters the town, what kind of speaker it is and its
// conversation in the town's conversation set.
#ifndef GAME_PERSON_H
#define GAME_PERSON_H

#include "game/creature.h"

// What kind of speaker a person is.
enum PersonNpcType {
    NPC_EMPTY = 0,
    NPC_TALKER = 1,
    NPC_TALKER_BEGGAR = 2,
    NPC_TALKER_GUARD = 3,
    NPC_TALKER_COMPANION = 4,   // may join the party
    NPC_VENDOR_FIRST = 5,       // the vendors: weapons, armour, food, tavern,
    NPC_VENDOR_LAST = 13,       // reagents, healer, inn, guild, stable
    NPC_SCRIPTED = 14           // from here: scripted conversation npcType - 14
};

class Person : public Creature {
public:
    static constexpr uint16_t kNoDiscourse = 0xFFFF;

    // A copy of the template that shows this tile (none: an empty creature
    // showing it); it then shows exactly this tile.
    explicit Person(const MapTile& shown);
    // A copy of another person.
    explicit Person(const Person* other);

    // The name from the town's conversation set while the party is in a
    // town and the person is a talker with a conversation; else the
    // template's name.
    const char* getName() const override;

    // npcType from the tile's name: "beggar", "guard" or a plain talker.
    void initNpcType();
    // Stores the conversation, then initNpcType.
    void setDiscourseId(uint16_t discourse);
    void setNpcType(int type) { npcType = type; }
    bool isVendor() const { return npcType >= NPC_VENDOR_FIRST && npcType <= NPC_VENDOR_LAST; }

    Coords start;
    int32_t npcType = NPC_EMPTY;
    uint16_t discourseId = kNoDiscourse;
};

#endif
