/*
 * Allocates the lock with a new that yields null when memory runs out.
 */
#include "platform/sync.h"

#include <new>

namespace plat {

RecursiveLock* RecursiveLock::create()
{
    return new (std::nothrow) RecursiveLock;
}

} // namespace plat
