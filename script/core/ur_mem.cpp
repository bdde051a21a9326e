// Allocation for the script run time, with a failure hook for tests.
#include "script/core/ur.h"

#include <atomic>
#include <cstdlib>

// Counts down to an injected failure; 0 means no failure is armed.
static std::atomic<long> failCountdown{0};

// A failed allocation is remembered per OS thread (each script thread runs
// on its own) until an evaluating operation reports it.
static thread_local bool allocFailed = false;

static bool injectFailure()
{
    long n = failCountdown.load(std::memory_order_relaxed);
    if (n <= 0)
        return false;
    if (failCountdown.fetch_sub(1, std::memory_order_relaxed) == 1)
        return true;
    return false;
}

void* ur_memAlloc(size_t n)
{
    void* p = injectFailure() ? nullptr : std::malloc(n ? n : 1);
    if (!p)
        allocFailed = true;
    return p;
}

void* ur_memCalloc(size_t n)
{
    void* p = injectFailure() ? nullptr : std::calloc(1, n ? n : 1);
    if (!p)
        allocFailed = true;
    return p;
}

void* ur_memRealloc(void* p, size_t n)
{
    void* q = injectFailure() ? nullptr : std::realloc(p, n ? n : 1);
    if (!q)
        allocFailed = true;
    return q;
}

void ur_memFree(void* p)
{
    std::free(p);
}

//----------------------------------------------------------------------------
// The small-block cache
//
// Script buffers are made and collected by the thousand, mostly small; the
// cache hands a collected block of a class to the next allocation of that
// class without the allocator's own bookkeeping.  Cached blocks are plain
// allocations, so any of them may still be reallocated or freed as usual.

#define SMALL_UNIT      UR_MEM_SMALL_UNIT
#define SMALL_CLASSES   (UR_MEM_SMALL_MAX / UR_MEM_SMALL_UNIT)
#define SMALL_KEEP      (256 * 1024)    // bytes kept per class at most

namespace {
struct SmallCache {
    void*    head[SMALL_CLASSES];   // each block's first word: the next
    uint32_t count[SMALL_CLASSES];
    int      state;                 // 0 unused, 1 kept, 2 thread ending
};

// Frees what the thread's cache holds when the thread ends.
struct SmallCacheRelease {
    ~SmallCacheRelease();
};
}

static __thread SmallCache smallCache;

#if defined(__SANITIZE_ADDRESS__)
#define SMALL_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SMALL_POISON 1
#endif
#endif

#ifdef SMALL_POISON
#include <sanitizer/asan_interface.h>
// A cached block stays poisoned past its link, so that a use after free is
// still caught; the link itself stays readable to the leak checker.
#define SMALL_HIDE(p, n)    ASAN_POISON_MEMORY_REGION((char*) (p) + sizeof(void*), \
                                                      (n) - sizeof(void*))
#define SMALL_SHOW(p, n)    ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define SMALL_HIDE(p, n)    ((void) 0)
#define SMALL_SHOW(p, n)    ((void) 0)
#endif

SmallCacheRelease::~SmallCacheRelease()
{
    SmallCache& c = smallCache;
    c.state = 2;
    for (int k = 0; k < SMALL_CLASSES; ++k) {
        void* p = c.head[k];
        while (p) {
            SMALL_SHOW(p, (size_t) (k + 1) * SMALL_UNIT);
            void* next = *(void**) p;
            std::free(p);
            p = next;
        }
        c.head[k] = nullptr;
        c.count[k] = 0;
    }
}

void* ur_memAllocSmall(size_t n)
{
    SmallCache& c = smallCache;
    size_t k = (n + SMALL_UNIT - 1) / SMALL_UNIT - 1;     // huge for n = 0
    void* p;
    if (k < SMALL_CLASSES && (p = c.head[k]) != nullptr) {
        if (injectFailure()) {
            allocFailed = true;
            return nullptr;
        }
        SMALL_SHOW(p, (k + 1) * SMALL_UNIT);
        c.head[k] = *(void**) p;
        --c.count[k];
        return p;
    }
    return ur_memAlloc(n);
}

// A block that the cache does not take as it is.
static __attribute__((noinline)) void freeSmallSlow(void* p, size_t n)
{
    SmallCache& c = smallCache;
    size_t k = n / SMALL_UNIT - 1;
    if (!p || k >= SMALL_CLASSES || c.state == 2 || c.count[k] * n >= SMALL_KEEP) {
        std::free(p);
        return;
    }
    // The first block kept by this thread: its cache is freed when the
    // thread ends.
    static thread_local SmallCacheRelease release;
    (void) release;
    c.state = 1;
    ur_memFreeSmall(p, n);
}

void ur_memFreeSmall(void* p, size_t n)
{
    // A block goes to the largest class it holds.
    SmallCache& c = smallCache;
    size_t k = n / SMALL_UNIT - 1;                      // huge for n < 16
    if (p && k < SMALL_CLASSES && c.state == 1 && c.count[k] * n < SMALL_KEEP) {
        *(void**) p = c.head[k];
        c.head[k] = p;
        ++c.count[k];
        SMALL_HIDE(p, (k + 1) * SMALL_UNIT);
        return;
    }
    freeSmallSlow(p, n);
}

void ur_memFailAfter(long n)
{
    failCountdown.store(n, std::memory_order_relaxed);
}

bool ur_memTakeFailure()
{
    bool f = allocFailed;
    allocFailed = false;
    return f;
}

void ur_memRaiseFailure()
{
    allocFailed = true;
}

int ur_checkMemory(UThread* ut)
{
    if (ur_memTakeFailure())
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    return 1;
}
