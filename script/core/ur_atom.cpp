// Atoms: the environment's table of interned names, which every word and
// datatype name refers to by index.

#include "script/core/ur.h"
#include "platform/sync.h"

#include <cstring>

//----------------------------------------------------------------------------
// Atoms

uint32_t ur_hash(const uint8_t* it, const uint8_t* end)
{
    uint32_t h = 0;
    for (; it != end; ++it) {
        uint32_t c = *it;
        // Folding puts names that differ only in ASCII case in the same bucket, as namesMatch
        // needs: both A and a hash to 97 + 720 = 817.
        if (c >= 'A' && c <= 'Z')
            c += 'a' - 'A';
        h = h * 33 + c + 720;
    }
    return h;
}

static inline int foldAscii(int c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// Lengths are compared by the caller. Bytes outside A to Z must match exactly, so accented UTF-8
// letters are not folded.
static bool namesMatch(const char* a, const char* b, int len)
{
    for (int i = 0; i < len; ++i)
        if (foldAscii((uint8_t) a[i]) != foldAscii((uint8_t) b[i]))
            return false;
    return true;
}

// The one interning routine: returns the atom, or UR_INVALID_ATOM after
// throwing on ut (when given) because a table is full.
static UAtom internAtom(UEnvironment* env, UThread* ut,
                        const char* start, const char* end)
{
    int len = (int) (end - start);
    if (len > UR_ATOM_NAME_MAX) {
        // Names are UTF-8: a cut inside a character drops that character.
        len = UR_ATOM_NAME_MAX;
        // start[len] is the first byte dropped. While it is a continuation byte, the cut lies
        // inside a character and moves back.
        while (len > 0 && ((uint8_t) start[len] & 0xC0) == 0x80)
            --len;
    }
    if (len < 0)
        len = 0;

    UDataBuffer* table = &env->atomTable;
    UDataBuffer* names = &env->atomNames;
    UAtomEntry* ent = ur_ptr(UAtomEntry, table);
    uint32_t h = ur_hash((const uint8_t*) start, (const uint8_t*) start + len);
    // Each entry has two unrelated roles: head starts the chain of the bucket with that index,
    // while the other fields describe the atom with that index.
    int bucket = (int) (h % (uint32_t) ur_avail(table));

    UAtom prev = UR_INVALID_ATOM;
    for (UAtom a = ent[bucket].head; a != UR_INVALID_ATOM; a = ent[a].chain) {
        if (ent[a].nameLen == len &&
            namesMatch(names->ptr.c + ent[a].nameIndex, start, len))
            return a;
        // Ends up as the last atom in the chain, where a new one is linked.
        prev = a;
    }

    const char* full = nullptr;
    // Both limits are tested before anything is written, so a failure leaves the tables unchanged.
    // The extra byte is for the terminator.
    if (table->used >= ur_avail(table))
        full = "Atom table is full";
    else if (names->used + len + 1 > ur_avail(names))
        full = "Atom name buffer is full";
    if (full) {
        if (ut)
            ur_error(ut, UR_ERR_INTERNAL, "%s", full);
        return UR_INVALID_ATOM;
    }

    UAtom atom = (UAtom) table->used;
    ent[atom].hash = h;
    ent[atom].nameIndex = (uint16_t) names->used;
    ent[atom].nameLen = (uint16_t) len;
    ent[atom].chain = UR_INVALID_ATOM;
    if (prev == UR_INVALID_ATOM)
        ent[bucket].head = atom;
    else
        ent[prev].chain = atom;
    std::memcpy(names->ptr.c + names->used, start, len);
    names->used += len;
    names->ptr.c[names->used++] = '\0';
    // Names are looked up without the lock: publish the entry last.
    __atomic_store_n(&table->used, table->used + 1, __ATOMIC_RELEASE);
    return atom;
}

void ur_internEnvName(UEnvironment* env, const char* name)
{
    internAtom(env, nullptr, name, name + std::strlen(name));
}

// Holds the environment lock across both search and insertion, so two threads cannot add the same
// name twice.
UAtom ur_internAtom(UThread* ut, const char* start, const char* end)
{
    plat::LockGuard guard(ut->env->lock);
    return internAtom(ut->env, ut, start, end);
}

UAtom ur_intern(UThread* ut, const char* name, int len)
{
    return ur_internAtom(ut, name, name + len);
}

// The caller must already hold the environment lock or otherwise keep other threads from
// interning.
UAtom ur_internAtomUnlocked(UThread* ut, const char* start, const char* end)
{
    return internAtom(ut->env, ut, start, end);
}

static inline bool isAtomSeparator(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Takes the lock once for the whole list. No error is thrown when a table is full; UR_INVALID_ATOM
// is stored for that name. atoms needs room for each name, and the result points past the last one
// written.
UAtom* ur_internAtoms(UThread* ut, const char* text, UAtom* atoms)
{
    plat::LockGuard guard(ut->env->lock);
    const char* cp = text;
    for (;;) {
        while (*cp && isAtomSeparator((uint8_t) *cp))
            ++cp;
        if (!*cp)
            break;
        const char* start = cp;
        while (*cp && !isAtomSeparator((uint8_t) *cp))
            ++cp;
        *atoms++ = internAtom(ut->env, nullptr, start, cp);
    }
    return atoms;
}

const char* ur_atomCStr(const UThread* ut, UAtom atom)
{
    const UEnvironment* env = ut->env;
    // Pairs with the release store in internAtom: an atom below this count has its entry and name
    // fully written.
    if (atom >= __atomic_load_n(&env->atomTable.used, __ATOMIC_ACQUIRE))
        return "";
    const UAtomEntry* ent = ur_ptr(const UAtomEntry, &env->atomTable);
    return env->atomNames.ptr.c + ent[atom].nameIndex;
}
