// The game's magic: the 26 spells (one a letter), the rules that decide
// whether one may be cast, the cast with its cost in mixtures and magic
// points, each spell's effect on the world, and the mixing of reagents
// into mixtures.  Asking the player which spell, which reagents and which
// target is the game commands' (game/game.h) and the reagent menu's
// (game/stats.h).  Main thread only.
#ifndef GAME_SPELL_H
#define GAME_SPELL_H

#include "game/stats.h"

#include <cstdint>

class CombatController;

constexpr int SPELL_COUNT = 26;

enum Reagent {
    REAG_ASH, REAG_GINSENG, REAG_GARLIC, REAG_SILK, REAG_MOSS, REAG_PEARL, REAG_NIGHTSHADE,
    REAG_MANDRAKE,
    REAG_MAX
};

// Why a cast failed.  The checks give 0 to 4; spellGetErrorMessage tells
// a wrong place by the spell's places (5 to 7).
enum SpellCastError {
    CASTERR_NOERROR = 0,
    CASTERR_NOMIX = 1,
    CASTERR_MPTOOLOW = 2,
    CASTERR_FAILED = 3,
    CASTERR_WRONGCONTEXT = 4,
    CASTERR_COMBATONLY = 5,
    CASTERR_DUNGEONONLY = 6,
    CASTERR_WORLDONLY = 7
};

// What a spell asks for when cast (the parameter of its effect).
enum SpellParam {
    SPELLPRM_NONE = 0,      // 0
    SPELLPRM_PLAYER = 1,    // a party member's index
    SPELLPRM_DIR = 2,       // a Direction
    SPELLPRM_TYPEDIR = 3,   // a field type times 16 plus a Direction (1 fire, 2 lightning,
                            // 3 poison, 4 sleep)
    SPELLPRM_PHASE = 4,     // a moon phase 0 to 7
    SPELLPRM_FROMDIR = 5    // the Direction the wind comes from
};

struct Spell {
    const char* name;
    uint32_t components;    // reagent mask: bit n for Reagent n
    uint32_t context;       // LocationContext bits where it may be cast
    uint32_t transportContext;  // TransportContext bits
    bool (*spellFunc)(int parameter);
    uint32_t paramType;     // SpellParam
    uint32_t mp;
};

// The table (index below 26, as every caller guarantees).
const Spell* getSpell(int index);
const char* spellGetName(int index);
int spellGetRequiredMP(int index);
uint32_t spellGetContext(int index);
uint32_t spellGetTransportContext(int index);
int spellGetParamType(int index);
// The message of an error (null for none).
const char* spellGetErrorMessage(int index, int error);

// Whether member (an index of the party) may cast the spell here.
SpellCastError spellCheckPrerequisites(int index, int member);
// Casts the spell: one mixture is used up whatever comes of it; the
// member pays the magic points unless a negate aura stops the spell; with
// withEffect the game's cast effect shows before the spell acts.  False
// with *error set when it failed.
bool spellCast(int index, int member, int parameter, int* error, bool withEffect);
// The fight on top of the controller stack; null when the top is another
// controller.
CombatController* spellCombatController();
// A projectile spell in a fight: the tile flies from the caster in the
// direction until it meets a creature, which takes damage from minDamage
// to maxDamage (maxDamage when the range is empty).
void spellMagicAttack(const char* tileName, int direction, int minDamage, int maxDamage);

// The reagents taken from the party for one mixing, one count a reagent.
class Ingredients : public ReagentPicks {
public:
    Ingredients() = default;

    // Takes one from the party (false when it has none), or gives one
    // back (false when none was taken).
    bool addReagent(int reagent) override;
    bool removeReagent(int reagent) override;
    // Gives everything back to the save record.
    void revert() override;
    int getReagent(int reagent) const;
    // Whether the party still holds n - 1 more of each reagent taken.
    bool checkMultiple(int n) const;
    // Takes n - 1 more of each reagent taken (checkMultiple first).
    void multiply(int n);
    // The mask of the reagents taken.
    uint32_t mask() const;

private:
    uint16_t reagents[REAG_MAX] = {};
};

// One mixture more of the spell when the reagents taken are exactly its
// own; the reagents are gone either way.
bool spellMix(int index, Ingredients* ingredients);

// Installs the spells' entries of gameParts.
void spell_install();

#endif
