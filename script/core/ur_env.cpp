// Environments, threads, the buffer store, holds, the data stack and errors.

#include "script/core/ur.h"
#include "platform/sync.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT];

// Records added to a store whenever it grows or is set up: enough that a
// burst of small allocations does not collect at every one.
#define STORE_GROWTH_EXTRA 64

static void nopThreadFunc(UThread* ut, int event)
{
    if (event == UR_THREAD_FREEZE)
        ut->stack.used = 0;
}

UEnvironmentParams* ur_envParam(UEnvironmentParams* par)
{
    par->atomLimit = 2048;
    par->atomNameBytes = 32768;
    par->envSize = sizeof(UEnvironment);
    par->threadSize = sizeof(UThread);
    par->dtCount = 0;
    par->dtTable = nullptr;
    par->threadMethod = nopThreadFunc;
    return par;
}

//----------------------------------------------------------------------------
// Thread stores

static void threadInitStore(UThread* ut)
{
    ur_arrInit(&ut->store, sizeof(UDataBuffer), 0);
    ut->holds.used = 0;
    ut->sharedStoreBuf = ut->env->sharedStore.ptr.buf;
    ut->freeCount = 0;
    ut->freeBufId = -1;

    // Runs the extension datatypes' recycle hooks over the empty store.
    ur_recycle(ut);

    UIndex ids[2];
    UDataBuffer* buf = ur_genBuffers(ut, 2, ids);
    if (!buf)
        return;
    ur_blkInit(ur_buffer(ids[0]), UT_BLOCK, 0);
    ur_ctxInit(ur_buffer(ids[1]), 0);
    ur_holdBuffer(ut, ids[0]);
    ur_holdBuffer(ut, ids[1]);
}

// Sets up a zeroed thread record; 0 when memory ran out.
static int threadInit(UEnvironment* env, UThread* ut)
{
    ut->env = env;
    ut->types = env->types;
    ur_arrInit(&ut->stack, sizeof(UCell), 0);
    ur_arrInit(&ut->holds, sizeof(int32_t), 16);
    ur_binInit(&ut->gcBits, 0);
    ur_arrInit(&ut->gcWork, sizeof(int32_t), 0);
    threadInitStore(ut);
    if (!ut->holds.ptr.v || ut->store.used < 2)
        return 0;
    env->threadMethod(ut, UR_THREAD_INIT);
    return 1;
}

static void destroyStoreRecords(UThread* ut, UDataBuffer* store)
{
    UDataBuffer* it = store->ptr.buf;
    UDataBuffer* end = it + store->used;
    for (; it != end; ++it) {
        if (it->type) {
            const UTypeMethods* dt = ut->types[it->type];
            if (dt)
                dt->destroy(it);
        }
    }
}

static void threadFree(UThread* ut, bool initialised = true)
{
    if (initialised)
        ut->env->threadMethod(ut, UR_THREAD_FREE);
    destroyStoreRecords(ut, &ut->store);
    ur_arrFree(&ut->store);
    ur_arrFree(&ut->stack);
    ur_arrFree(&ut->holds);
    ur_binFree(&ut->gcBits);
    ur_arrFree(&ut->gcWork);
    ur_memFree(ut);
}

//----------------------------------------------------------------------------
// Environment

static void internName(UEnvironment* env, const char* name);

UThread* ur_makeEnv(const UEnvironmentParams* par)
{
    // Atom numbers and name offsets are 16 bits wide (0xFFFF ends chains),
    // and the datatype table holds 64 ids.
    if (par->atomLimit < UR_FIXED_ATOM_COUNT || par->atomLimit > 65535 ||
        par->atomNameBytes <= 0 || par->atomNameBytes > 65536 ||
        par->dtCount > UT_MAX - UT_BI_COUNT ||
        par->envSize < (int32_t) sizeof(UEnvironment) ||
        par->threadSize < (int32_t) sizeof(UThread))
        return nullptr;

    UEnvironment* env = (UEnvironment*) ur_memCalloc(par->envSize);
    if (!env)
        return nullptr;

    ur_arrInit(&env->sharedStore, sizeof(UDataBuffer), 0);
    ur_binInit(&env->atomNames, par->atomNameBytes);
    ur_arrInit(&env->atomTable, sizeof(UAtomEntry), par->atomLimit);
    env->typeCount = (uint16_t) (UT_BI_COUNT + par->dtCount);
    env->threadSize = par->threadSize;
    env->threadMethod = par->threadMethod ? par->threadMethod : nopThreadFunc;
    env->lock = plat::RecursiveLock::create();
    if (!env->lock || !env->atomNames.ptr.v || !env->atomTable.ptr.v)
        goto fail;
    {
        UAtomEntry* ent = ur_ptr(UAtomEntry, &env->atomTable);
        for (int i = 0; i < par->atomLimit; ++i) {
            ent[i].head = UR_INVALID_ATOM;
            ent[i].chain = UR_INVALID_ATOM;
        }
    }

    // Atoms 0 to 63 name the datatype ids.
    char placeholder[16];
    for (int i = 0; i < UT_MAX; ++i) {
        const UTypeMethods* dt = nullptr;
        if (i < UT_BI_COUNT)
            dt = ur_builtinTypes[i];
        else if ((uint32_t) (i - UT_BI_COUNT) < par->dtCount)
            dt = par->dtTable[i - UT_BI_COUNT];
        env->types[i] = dt;
        if (dt) {
            internName(env, dt->name);
        } else {
            std::snprintf(placeholder, sizeof placeholder, ":type:%02d", i);
            internName(env, placeholder);
        }
    }

    {
        UThread* ut = (UThread*) ur_memCalloc(par->threadSize);
        if (!ut)
            goto fail;
        if (!threadInit(env, ut)) {
            threadFree(ut, false);
            goto fail;
        }
        env->mainThread = ut;
        env->threadCount = 0;

        UAtom atoms[UR_FIXED_ATOM_COUNT - UT_MAX];
        ur_internAtoms(ut,
            "i8 u8 i16 u16 i32 u32 f32 f64 i64 u64\n"
            "none true false on off yes no\n"
            "quit halt return break continue extern local self\n"
            "latin1 utf8 ucs2 url\n"
            "+ - / * = < > <= >=\n"
            "x y z r g b a\n"
            "| opt some any skip set copy to thru into place bits\n"
            "big-endian little-endian", atoms);
        return ut;
    }

fail:
    delete env->lock;
    ur_arrFree(&env->sharedStore);
    ur_binFree(&env->atomNames);
    ur_arrFree(&env->atomTable);
    ur_memFree(env);
    return nullptr;
}

void ur_freeEnv(UThread* ut)
{
    if (!ut)
        return;
    UEnvironment* env = ut->env;
    if (env->mainThread != ut)
        return;
    threadFree(ut);

    // Shared records are destroyed with the main thread's method table,
    // which every thread shares.
    UDataBuffer* it = env->sharedStore.ptr.buf;
    UDataBuffer* end = it + env->sharedStore.used;
    for (; it != end; ++it) {
        if (it->type && env->types[it->type])
            env->types[it->type]->destroy(it);
    }
    ur_arrFree(&env->sharedStore);
    delete env->lock;
    ur_binFree(&env->atomNames);
    ur_arrFree(&env->atomTable);
    ur_memFree(env);
}

UThread* ur_makeThread(const UThread* ut)
{
    UEnvironment* env = ut->env;
    UThread* nt = (UThread*) ur_memCalloc(env->threadSize);
    if (!nt)
        return nullptr;
    if (!threadInit(env, nt)) {
        threadFree(nt, false);
        return nullptr;
    }
    plat::LockGuard guard(env->lock);
    // Read without the lock by the tokenizer, so changed atomically.
    __atomic_add_fetch(&env->threadCount, 1, __ATOMIC_RELAXED);
    return nt;
}

int ur_destroyThread(UThread* ut)
{
    UEnvironment* env = ut->env;
    if (env->mainThread == ut)
        return 0;
    {
        plat::LockGuard guard(env->lock);
        __atomic_sub_fetch(&env->threadCount, 1, __ATOMIC_RELAXED);
    }
    threadFree(ut);
    return 1;
}

int ur_datatypeCount(const UThread* ut)
{
    return ut->env->typeCount;
}

// Moves the main thread's buffers into the shared store: thread id n becomes
// shared id -n.
void ur_freezeEnv(UThread* ut)
{
    UEnvironment* env = ut->env;
    if (env->sharedStore.used)
        return;

    env->threadMethod(ut, UR_THREAD_FREEZE);
    ur_recycle(ut);

    env->sharedStore = ut->store;
    ut->store.ptr.v = nullptr;
    ut->store.used = 0;
    ut->sharedStoreBuf = env->sharedStore.ptr.buf;

    UDataBuffer* it = env->sharedStore.ptr.buf;
    UDataBuffer* end = it + env->sharedStore.used;
    for (; it != end; ++it) {
        int type = it->type;
        if (ur_isBlockType(type) || type == UT_CONTEXT) {
            UCell* c = it->ptr.cell;
            UCell* ce = c + it->used;
            for (; c != ce; ++c) {
                int ct = ur_type(c);
                if (ct > UR_MAX_SCALAR_TYPE && ut->types[ct])
                    ut->types[ct]->toShared(c);
            }
            if (type == UT_CONTEXT)
                ur_ctxSort(it);
        }
    }

    ur_arrFree(&ut->gcBits);
    ur_binInit(&ut->gcBits, 0);
    threadInitStore(ut);
}

//----------------------------------------------------------------------------
// Atoms

uint32_t ur_hash(const uint8_t* it, const uint8_t* end)
{
    uint32_t h = 0;
    for (; it != end; ++it) {
        uint32_t c = *it;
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
        while (len > 0 && ((uint8_t) start[len] & 0xC0) == 0x80)
            --len;
    }
    if (len < 0)
        len = 0;

    UDataBuffer* table = &env->atomTable;
    UDataBuffer* names = &env->atomNames;
    UAtomEntry* ent = ur_ptr(UAtomEntry, table);
    uint32_t h = ur_hash((const uint8_t*) start, (const uint8_t*) start + len);
    int bucket = (int) (h % (uint32_t) ur_avail(table));

    UAtom prev = UR_INVALID_ATOM;
    for (UAtom a = ent[bucket].head; a != UR_INVALID_ATOM; a = ent[a].chain) {
        if (ent[a].nameLen == len &&
            namesMatch(names->ptr.c + ent[a].nameIndex, start, len))
            return a;
        prev = a;
    }

    const char* full = nullptr;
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

static void internName(UEnvironment* env, const char* name)
{
    internAtom(env, nullptr, name, name + std::strlen(name));
}

UAtom ur_internAtom(UThread* ut, const char* start, const char* end)
{
    plat::LockGuard guard(ut->env->lock);
    return internAtom(ut->env, ut, start, end);
}

UAtom ur_intern(UThread* ut, const char* name, int len)
{
    return ur_internAtom(ut, name, name + len);
}

UAtom ur_internAtomUnlocked(UThread* ut, const char* start, const char* end)
{
    return internAtom(ut->env, ut, start, end);
}

static inline bool isAtomSeparator(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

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
    if (atom >= __atomic_load_n(&env->atomTable.used, __ATOMIC_ACQUIRE))
        return "";
    const UAtomEntry* ent = ur_ptr(const UAtomEntry, &env->atomTable);
    return env->atomNames.ptr.c + ent[atom].nameIndex;
}

//----------------------------------------------------------------------------
// Buffer store

static void takeFree(UThread* ut, int n, UIndex* ids)
{
    UDataBuffer* store = ut->store.ptr.buf;
    for (int i = 0; i < n; ++i) {
        UIndex id = ut->freeBufId;
        ids[i] = id;
        ut->freeBufId = store[id].used;
    }
    ut->freeCount -= n;
}

UDataBuffer* ur_genBuffers(UThread* ut, int n, UIndex* ids)
{
#ifndef UR_GC_STRESS
    if (ut->freeCount >= n) {
        takeFree(ut, n, ids);
        return ur_buffer(ids[0]);
    }
#endif
    ur_recycle(ut);
    if (ut->freeCount >= n + STORE_GROWTH_EXTRA) {
        takeFree(ut, n, ids);
        return ur_buffer(ids[0]);
    }

    UDataBuffer* store = &ut->store;
    int32_t old = store->used;
    int32_t grow = n + STORE_GROWTH_EXTRA;
    if ((int64_t) old + grow > 0x7fffffff ||
        !ur_arrReserve(store, old + grow)) {
        // Fall back on what the free list holds.
        if (ut->freeCount >= n) {
            takeFree(ut, n, ids);
            return ur_buffer(ids[0]);
        }
        ur_memTakeFailure();
        ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        return nullptr;
    }
    store->used = old + grow;

    UDataBuffer* rec = store->ptr.buf;
    for (int i = 0; i < n; ++i) {
        ids[i] = old + i;
        rec[old + i].type = 0;
    }
    // The extra records go onto the free list ahead of the old free ones,
    // the last of them first.
    UIndex next = ut->freeBufId;
    for (int32_t id = old + n; id < old + grow; ++id) {
        rec[id].type = 0;
        rec[id].used = next;
        rec[id].ptr.v = nullptr;
        next = id;
    }
    ut->freeBufId = next;
    ut->freeCount += STORE_GROWTH_EXTRA;
    return rec + ids[0];
}

UDataBuffer* ur_generate(UThread* ut, int n, UIndex* ids, const uint8_t* types)
{
    UDataBuffer* first = ur_genBuffers(ut, n, ids);
    if (!first)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        UDataBuffer* buf = ur_buffer(ids[i]);
        int type = types[i];
        std::memset(buf, 0, sizeof(UDataBuffer));
        buf->type = (uint8_t) type;
        if (type == UT_VECTOR) {
            buf->elemSize = 4;
            buf->form = UR_ATOM_I32;
        } else if (type == UT_STRING || type == UT_FILE) {
            buf->elemSize = 1;
        } else if (ur_isBlockType(type)) {
            buf->elemSize = sizeof(UCell);
        }
    }
    return first;
}

void ur_destroyBuffer(UThread* ut, UDataBuffer* buf)
{
    if (buf->type) {
        const UTypeMethods* dt = ut->types[buf->type];
        if (dt)
            dt->destroy(buf);
    }
    buf->type = 0;
    buf->used = ut->freeBufId;
    buf->ptr.v = nullptr;
    ut->freeBufId = (UIndex) (buf - ut->store.ptr.buf);
    ++ut->freeCount;
}

int ur_holdBuffer(UThread* ut, UIndex id)
{
    int slot = ur_arrAppendInt32(&ut->holds, id);
    if (slot < 0) {
        // Memory is gone: the buffer stays unheld.  Report it at the next
        // check instead of handing out a slot that does not exist.
        return -1;
    }
    return slot;
}

void ur_releaseBuffer(UThread* ut, int slot)
{
    UDataBuffer* holds = &ut->holds;
    if (slot < 0 || slot >= holds->used)
        return;
    holds->ptr.i32[slot] = -1;
    if (slot == holds->used - 1) {
        int32_t n = slot;
        while (n > 0 && holds->ptr.i32[n - 1] == -1)
            --n;
        holds->used = n;
    }
}

UDataBuffer* ur_threadContext(UThread* ut)
{
    return ur_buffer(1);
}

UDataBuffer* ur_envContext(UThread* ut)
{
    UEnvironment* env = ut->env;
    if (env->sharedStore.used < 2)
        return nullptr;
    return env->sharedStore.ptr.buf + 1;
}

UDataBuffer* ur_bufferSeriesM(UThread* ut, const UCell* cell)
{
    UIndex n = cell->series.buf;
    if (ur_isShared(n)) {
        const UDataBuffer* buf = ur_bufferEnv(ut, n);
        ur_error(ut, UR_ERR_SCRIPT, "Cannot modify %s in shared storage",
                 ur_atomCStr(ut, buf->type));
        return nullptr;
    }
    return ur_buffer(n);
}

//----------------------------------------------------------------------------
// Data stack

// The host reserves the stack before evaluating and keeps pushes inside it,
// so cell pointers into the stack stay valid.  Running past the reserve is a
// host fault, not a script error.
UCell* ur_pushSlot(UThread* ut)
{
    UDataBuffer* stk = &ut->stack;
    if (stk->used >= ur_testAvail(stk)) {
        if (stk->ptr.v) {
            std::fputs("zephel: data stack overflow\n", stderr);
            std::abort();
        }
        if (!ur_arrReserve(stk, 8)) {
            std::fputs("zephel: out of memory for the data stack\n", stderr);
            std::abort();
        }
    }
    return stk->ptr.cell + stk->used++;
}

//----------------------------------------------------------------------------
// Errors

const char* const errorTypeNames[5] = {
    "Datatype", "Script", "Syntax", "Access", "Internal"
};

int ur_error(UThread* ut, int errorType, const char* fmt, ...)
{
    UCell* cell = ut->stack.ptr.cell;
    UIndex ids[2];
    UDataBuffer* buf = ur_genBuffers(ut, 2, ids);
    if (!buf) {
        // No record for the message: an error without message or trace,
        // whose text reads "Out of memory".
        ur_setId(cell, UT_ERROR);
        cell->error.errorType = UR_ERR_INTERNAL;
        cell->error.messageStr = 0;
        cell->error.traceBlk = -1;
        return 0;
    }

    UDataBuffer* msg = ur_buffer(ids[0]);
    ur_arrInit(msg, 1, 256);
    msg->type = UT_STRING;
    msg->form = UR_ENC_LATIN1;
    if (msg->ptr.v) {
        va_list args;
        va_start(args, fmt);
        int len = std::vsnprintf(msg->ptr.c, 256, fmt, args);
        va_end(args);
        if (len < 0)
            len = 0;
        msg->used = (len > 255) ? 255 : len;
    }
    ur_blkInit(ur_buffer(ids[1]), UT_BLOCK, 0);

    ur_setId(cell, UT_ERROR);
    cell->error.errorType = (uint16_t) errorType;
    cell->error.messageStr = ids[0];
    cell->error.traceBlk = ids[1];
    return 0;
}

void ur_traceError(UThread* ut, UCell* errC, UIndex blkN, const UCell* pos)
{
    if (ur_flags(errC) & UR_FLAG_ERROR_SKIP_TRACE) {
        ur_clrFlags(errC, UR_FLAG_ERROR_SKIP_TRACE);
        return;
    }
    if (errC->error.traceBlk < 0)
        return;
    const UDataBuffer* blk = ur_bufferEnv(ut, blkN);
    UCell* tc = ur_blkAppendNew(ur_buffer(errC->error.traceBlk), UT_BLOCK);
    if (tc) {
        tc->series.buf = blkN;
        tc->series.it = (UIndex) (pos - blk->ptr.cell);
        tc->series.end = -1;
    }
}

void ur_appendTrace(UThread* ut, UIndex blkN, UIndex it)
{
    UCell* errC = ut->stack.ptr.cell;
    if (!ut->stack.used || !ur_is(errC, UT_ERROR) || errC->error.traceBlk < 0)
        return;
    UCell* tc = ur_blkAppendNew(ur_buffer(errC->error.traceBlk), UT_BLOCK);
    if (tc) {
        tc->series.buf = blkN;
        tc->series.it = it;
        tc->series.end = -1;
    }
}
