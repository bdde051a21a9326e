// Environments and threads: making, freezing and freeing them, and the
// thread stores they start with.  Atoms are in ur_atom.cpp, the buffer
// store in ur_store.cpp.

#include "script/core/ur.h"
#include "platform/sync.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Builds an environment with its main thread, adds and removes worker threads, and takes it all
// down again. ur_makeEnv fills the type and atom tables that threads share, then passes a zeroed
// record to threadInit, which ur_makeThread uses as well, so main and worker threads start alike.
// ur_freezeEnv turns the main thread's store into the shared one; it belongs before the first
// ur_makeThread, because a thread copies the shared store's address when its own store is set up.
// Workers end in ur_destroyThread, and ur_freeEnv comes last.
extern const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT];

// Emptying the stack on a freeze matters twice: its cells no longer keep buffers alive in the
// recycle that follows, and threadInitStore later runs the collector over a new, empty store,
// where old ids on the stack would index past the mark bits. A host method used instead must do
// the same.
static void nopThreadFunc(UThread* ut, int event)
{
    if (event == UR_THREAD_FREEZE)
        ut->stack.used = 0;
}

// A host that appends its own fields to UEnvironment or UThread raises envSize or threadSize;
// ur_makeEnv refuses anything below these defaults.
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
    // After a freeze the old hold ids refer to buffers that have moved to the shared store, so the
    // list starts again from nothing.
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
    // The sweep destroys unmarked buffers, and no cell refers to these two yet, so the hold list
    // keeps them alive.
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
    // threadInitStore returns nothing; a store with fewer than two records is how its failure
    // shows.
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
    // A thread whose setup failed never got UR_THREAD_INIT, so it must not get UR_THREAD_FREE
    // either.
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

    // These members are all set up before the first jump to fail, which frees them whether or not
    // their allocation succeeded.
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
        // Zero is a valid atom number, so the zeroed memory would read as chains leading to atom
        // 0. The table has to be marked empty before the first name is interned.
        UAtomEntry* ent = ur_ptr(UAtomEntry, &env->atomTable);
        for (int i = 0; i < par->atomLimit; ++i) {
            ent[i].head = UR_INVALID_ATOM;
            ent[i].chain = UR_INVALID_ATOM;
        }
    }

    // Atoms 0 to 63 name the datatype ids.
    char placeholder[16];
    // Names are interned in id order so that atom number and datatype id agree. This relies on
    // each name being new: a repeated one would add no atom and shift those after it.
    for (int i = 0; i < UT_MAX; ++i) {
        const UTypeMethods* dt = nullptr;
        if (i < UT_BI_COUNT)
            dt = ur_builtinTypes[i];
        else if ((uint32_t) (i - UT_BI_COUNT) < par->dtCount)
            dt = par->dtTable[i - UT_BI_COUNT];
        env->types[i] = dt;
        if (dt) {
            ur_internEnvName(env, dt->name);
        } else {
            // An id without a datatype still uses up its atom; id 63, for instance, gets
            // ":type:63".
            std::snprintf(placeholder, sizeof placeholder, ":type:%02d", i);
            ur_internEnvName(env, placeholder);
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
        // Set only after threadInit, so the thread method sees no mainThread yet while it handles
        // the main thread's UR_THREAD_INIT.
        env->mainThread = ut;
        env->threadCount = 0;

        // The array has room for exactly the fixed atoms that follow the datatype names, so a word
        // added to the list below needs UR_FIXED_ATOM_COUNT raised with it.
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

// Does nothing for null or for a worker thread. Workers point into the environment, so they must
// be destroyed before this call.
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

// The new thread is complete before the lock is taken, and a failed one is never counted. The main
// thread is not in threadCount either.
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
    // Runs after the lock is released, so the thread method handles UR_THREAD_FREE without holding
    // it.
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
    // A store that was frozen holds at least the two buffers from threadInitStore, so a second
    // call ends here.
    if (env->sharedStore.used)
        return;

    env->threadMethod(ut, UR_THREAD_FREEZE);
    ur_recycle(ut);

    // Copying the record hands over the memory itself. The thread's pointer is cleared so that the
    // same buffers do not have two owners.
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
                // Cells still carry thread ids, so each reference is rewritten in place: a series
                // cell with buffer 5 now says -5. Scalars refer to no buffer and are skipped.
                if (ct > UR_MAX_SCALAR_TYPE && ut->types[ct])
                    ut->types[ct]->toShared(c);
            }
            if (type == UT_CONTEXT)
                ur_ctxSort(it);
        }
    }

    // The mark bits were sized for the store that moved away; threadInitStore needs them valid,
    // since it runs the collector.
    ur_arrFree(&ut->gcBits);
    ur_binInit(&ut->gcBits, 0);
    threadInitStore(ut);
}
