// Errors: throwing an error! value into data-stack cell 0 and the traces
// of where it passed.

#include "script/core/ur.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

//----------------------------------------------------------------------------
// Errors

const char* const errorTypeNames[5] = {
    "Datatype", "Script", "Syntax", "Access", "Internal"
};

// Overwrites stack cell 0 without changing stack.used, so the stack must already have memory for
// one cell. The result is 0 on every path, which lets a caller fail with "return ur_error(...)".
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
        // A negative trace id makes ur_traceError and ur_appendTrace return without recording
        // anything.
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
        // vsnprintf returns the length the full text would need, not what it wrote: a 300
        // character message is cut to 255 plus the terminator.
        msg->used = (len > 255) ? 255 : len;
    }
    ur_blkInit(ur_buffer(ids[1]), UT_BLOCK, 0);

    ur_setId(cell, UT_ERROR);
    cell->error.errorType = (uint16_t) errorType;
    cell->error.messageStr = ids[0];
    cell->error.traceBlk = ids[1];
    return 0;
}

// The skip flag works once: the first call clears it and records nothing, and the next one adds an
// entry. pos must point into the cells of blkN, as its distance from the first cell becomes the
// index.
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

// Takes the position as an index and finds the error itself, so it is harmless when cell 0 holds
// no error. It ignores the skip flag.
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
