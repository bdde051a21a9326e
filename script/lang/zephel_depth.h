// The guard on nested evaluation, shared by the evaluator and the calls.
#ifndef ZEPHEL_DEPTH_H
#define ZEPHEL_DEPTH_H

#include "script/lang/zephel.h"

// Counts one level of nested evaluation for the life of a scope.
struct ZephelEvalDepth {
    explicit ZephelEvalDepth(UThread* t) : ut(t) { ++ZT(ut)->evalDepth; }
    ~ZephelEvalDepth() { --ZT(ut)->evalDepth; }
    ZephelEvalDepth(const ZephelEvalDepth&) = delete;
    ZephelEvalDepth& operator=(const ZephelEvalDepth&) = delete;
    bool tooDeep() const { return ZT(ut)->evalDepth > ZEPHEL_EVAL_DEPTH_MAX; }
    UThread* ut;
};

inline int zephel_stackOverflow(UThread* ut)
{
    return ur_error(ut, UR_ERR_SCRIPT, "Stack overflow");
}

#endif
