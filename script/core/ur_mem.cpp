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
