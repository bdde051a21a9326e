// Animation value pools: the free list, starting and releasing entries, and
// the advance.
#include "display/anim.h"

#include "data/services.h"

#include <cstdlib>

void anim_nopFinish(void*, int32_t) {}

// Chains every entry into the free list 0, 1, ... capacity - 1.
static void chainFree(AnimList* pool)
{
    for (int32_t i = 0; i < pool->capacity; ++i) {
        AnimEntry& e = pool->entries[i];
        e = AnimEntry();
        e.finishId = i + 1 < pool->capacity ? uint32_t(i + 1) : ANIM_NONE;
    }
    pool->used = 0;
    pool->freeHead = pool->capacity > 0 ? 0 : ANIM_NONE;
}

int anim_init(AnimList* pool, int capacity, AnimFinishFunc finish, void* user)
{
    pool->finish = finish ? finish : anim_nopFinish;
    pool->user = user;
    pool->entries = capacity > 0
        ? static_cast<AnimEntry*>(std::calloc(size_t(capacity), sizeof(AnimEntry)))
        : nullptr;
    pool->capacity = pool->entries ? capacity : 0;
    chainFree(pool);
    return pool->capacity;
}

void anim_free(AnimList* pool)
{
    std::free(pool->entries);
    pool->entries = nullptr;
    pool->capacity = 0;
    pool->used = 0;
    pool->freeHead = ANIM_NONE;
}

void anim_clear(AnimList* pool)
{
    chainFree(pool);
}

// Takes the free head; null when the pool is full.
static AnimEntry* takeFree(AnimList* pool, uint32_t* id)
{
    *id = pool->freeHead;
    if ((pool->freeHead & 0xFFFF) == ANIM_NONE)
        return nullptr;
    AnimEntry* e = &pool->entries[*id];
    pool->freeHead = e->finishId;
    if (*id >= pool->used)
        pool->used = *id + 1;
    return e;
}

static void startEntry(AnimEntry* e, uint16_t kind, float period, int loops, int finishId)
{
    e->kind = kind;
    e->state = ANIM_RUNNING;
    e->loops = uint16_t(loops);
    e->reserved = 0;
    e->finishId = uint32_t(finishId);
    e->period = period;
    e->time = 0.0f;
}

uint32_t anim_startCycleRandomI(AnimList* pool, float period, int loops,
                                int finishId, int min, int max, int chance)
{
    uint32_t id;
    AnimEntry* e = takeFree(pool, &id);
    if (!e)
        return id;
    startEntry(e, ANIM_CYCLE_RANDOM_I, period, loops, finishId);
    e->v.i.min = min;
    e->v.i.max = max;
    e->v.i.value = min;
    e->v.i.chance = chance;
    return id;
}

uint32_t anim_startLinearF2(AnimList* pool, float period, int finishId,
                            const float start[2], const float end[2])
{
    uint32_t id;
    AnimEntry* e = takeFree(pool, &id);
    if (!e)
        return id;
    startEntry(e, ANIM_LINEAR_F2, period, 1, finishId);
    for (int k = 0; k < 2; ++k) {
        e->v.f.start[k] = start[k];
        e->v.f.end[k] = end[k];
        e->v.f.cur[k] = start[k];
    }
    return id;
}

// Puts entry id at the head of the free list and lowers the high-water mark
// past the free entries below it when id was the highest in use.
static void release(AnimList* pool, uint32_t id)
{
    AnimEntry& e = pool->entries[id];
    e.state = ANIM_FREE;
    e.finishId = pool->freeHead;
    pool->freeHead = id;
    if (id + 1 == pool->used) {
        uint32_t u = id;
        while (u > 0 && pool->entries[u - 1].state == ANIM_FREE)
            --u;
        pool->used = u;
    }
}

void anim_setState(AnimList* pool, unsigned id, int state)
{
    if (id >= unsigned(pool->capacity))
        return;
    AnimEntry& e = pool->entries[id];
    if (state != ANIM_FREE)
        e.state = uint16_t(state);
    else if (e.state != ANIM_FREE)
        release(pool, id);
}

int anim_valueI(const AnimList* pool, unsigned id)
{
    return id < unsigned(pool->capacity) ? pool->entries[id].v.i.value : 0;
}

const float* anim_valueF2(const AnimList* pool, unsigned id)
{
    return id < unsigned(pool->capacity) ? pool->entries[id].v.f.cur : nullptr;
}

// One random step: with the chance in percent, the next value, wrapping
// from max back to min.
static void randomStep(AnimEntry& e)
{
    if (qel_randomFx(100) < e.v.i.chance && ++e.v.i.value >= e.v.i.max)
        e.v.i.value = e.v.i.min;
}

static void interpolate(AnimEntry& e)
{
    float t = e.time / e.period;
    for (int k = 0; k < 2; ++k)
        e.v.f.cur[k] = e.v.f.start[k] + (e.v.f.end[k] - e.v.f.start[k]) * t;
}

// Advances one running entry; a finished one gets state ANIM_FINISHED.
static void advanceEntry(AnimEntry& e, float dt)
{
    e.time += dt;
    bool cycle = e.kind == ANIM_CYCLE_RANDOM_I;
    if (e.time < e.period) {
        if (!cycle)
            interpolate(e);
        return;
    }
    if (e.loops != ANIM_FOREVER)
        --e.loops;
    if (e.loops != 0) {
        // At most one period a step: a long step does not make several.
        e.time -= e.period;
        if (cycle)
            randomStep(e);
        else
            interpolate(e);
        return;
    }
    e.state = ANIM_FINISHED;
    if (cycle) {
        randomStep(e);
    } else {
        e.v.f.cur[0] = e.v.f.end[0];
        e.v.f.cur[1] = e.v.f.end[1];
    }
}

void anim_advance(AnimList* pool, float dt)
{
    for (uint32_t i = 0; i < pool->used; ++i) {
        AnimEntry& e = pool->entries[i];
        if (e.state == ANIM_RUNNING)
            advanceEntry(e, dt);
    }
    for (uint32_t i = pool->used; i-- > 0;) {
        AnimEntry& e = pool->entries[i];
        if (e.state != ANIM_FINISHED)
            continue;
        if (e.finishId != 0)
            pool->finish(pool->user, int32_t(e.finishId));
        release(pool, i);
    }
}
