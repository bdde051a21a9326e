// The data stack of a thread.

#include "script/core/ur.h"

#include <cstdio>
#include <cstdlib>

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
