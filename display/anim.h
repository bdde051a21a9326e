// Animation value pools: fixed arrays of small values that move with game
// time.  A kind-1 entry is an integer that steps through [min, max) at
// random moments (the frame of an animated tile or object); a kind-2 entry
// is a float pair that moves linearly from a start to an end.  Callers keep
// an entry's id (its index) and read the value when they draw.
//
// Starting and releasing cost constant time through a free list, and the
// advance walks only up to the high-water mark; nothing is allocated after
// anim_init.  Main thread only.
#ifndef DISPLAY_ANIM_H
#define DISPLAY_ANIM_H

#include <cstdint>

enum AnimKind : uint16_t {
    ANIM_CYCLE_RANDOM_I = 1,    // randomly cycling integer
    ANIM_LINEAR_F2 = 2          // linear float pair
};

// Entry states; any other nonzero state holds the entry without advancing it.
enum AnimState : uint16_t {
    ANIM_FREE = 0,
    ANIM_RUNNING = 1,
    ANIM_HELD = 2,              // the value the game holds entries with
    ANIM_FINISHED = 3           // released at the end of the advance
};

// Loops value of an entry that runs forever.
constexpr uint16_t ANIM_FOREVER = 0xFFFF;
// Low 16 bits of the free head (and of a start's result) when no entry is
// free; read as a 16-bit id it is -1.
constexpr uint32_t ANIM_NONE = 0xFFFF;

struct AnimEntry {
    uint16_t kind;
    uint16_t state;
    uint16_t loops;             // periods still to run, ANIM_FOREVER for ever
    uint16_t reserved;
    uint32_t finishId;          // in use: id for the finish callback (0 none);
                                // free: index of the next free entry
    float period;               // seconds
    float time;                 // seconds into the current period
    union {
        struct { int32_t min, max, value, chance; } i;  // kind 1; max exclusive
        struct { float start[2], end[2], cur[2]; } f;   // kind 2
    } v;
};

typedef void (*AnimFinishFunc)(void* user, int32_t finishId);

struct AnimList {
    AnimEntry* entries;
    AnimFinishFunc finish;      // anim_nopFinish when none was given
    void* user;
    int32_t capacity;
    uint32_t used;              // one past the highest index that may be in use
    uint32_t freeHead;          // first free index; low 16 bits ANIM_NONE: none
};

extern "C" {

// The empty finish callback.
void anim_nopFinish(void* user, int32_t finishId);

// Allocates capacity entries, all free, chained 0, 1, ... capacity - 1.
// Returns the capacity; 0 (with no free entry) when memory cannot be had.
int anim_init(AnimList* pool, int capacity, AnimFinishFunc finish, void* user);
void anim_free(AnimList* pool);
// Makes every entry free again; no finish callback is called.
void anim_clear(AnimList* pool);

// Start an entry in the first free slot and return its id, or the free-head
// word (ANIM_NONE in its low 16 bits) when the pool is full.  A cycle starts
// at min with loops taken as 16 bits (-1: for ever); a linear pair runs one
// period from start to end.
uint32_t anim_startCycleRandomI(AnimList* pool, float period, int loops,
                                int finishId, int min, int max, int chance);
uint32_t anim_startLinearF2(AnimList* pool, float period, int finishId,
                            const float start[2], const float end[2]);

// A nonzero state is stored (ANIM_RUNNING runs the entry again, another
// value holds it); 0 releases the entry at once, without finish callback,
// unless it is already free.  An id past the pool is ignored.
void anim_setState(AnimList* pool, unsigned id, int state);

// The current value of a kind-1 entry (0 for an id past the pool), and of
// a kind-2 entry (null for an id past the pool).
int anim_valueI(const AnimList* pool, unsigned id);
const float* anim_valueF2(const AnimList* pool, unsigned id);

// Advances every running entry by dt seconds; entries whose loops ran out
// are released at the end, from the highest index down, each calling the
// finish callback first when its finish id is not 0.
void anim_advance(AnimList* pool, float dt);

} // extern "C"

#endif
