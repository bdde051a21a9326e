// The general block matcher: a byte program of ops over a span of cells.
//
// Operands are one byte: sub-rule and datatype-set operands are offsets from
// the matcher's rules base, word operands index its atom table.  A set is 8
// bytes, bit i (bit i % 8 of byte i / 8) for datatype id i; ids above 63 are
// never in one.  Handlers receive the span that their rule matched.
#pragma once

#include "script/core/ur.h"

enum UBlockMatchOp : uint8_t {
    UR_BM_SUCCESS = 0,      // the rule matched
    UR_BM_FLAGS,            // n: flags |= n
    UR_BM_HANDLE,           // n: call handler n and go on
    UR_BM_HANDLE_DONE,      // n: call handler n and succeed
    UR_BM_ALT,              // n: on a later failure restart the rule at its
                            //    start with the ops n bytes from this op (once)
    UR_BM_ANY,              // any cell
    UR_BM_WORD,             // n: a word (any kind) of atom table[n]
    UR_BM_RULE,             // n: the sub-rule at rules + n
    UR_BM_TYPE,             // n: a cell of datatype n
    UR_BM_SET,              // n: a cell whose datatype is in the set at rules + n
    UR_BM_OPT_RULE,         // n: optional sub-rule, datatype or set
    UR_BM_OPT_TYPE,
    UR_BM_OPT_SET,
    UR_BM_ANY_RULE,         // n: zero or more
    UR_BM_ANY_TYPE,
    UR_BM_ANY_SET,
    UR_BM_SOME_RULE,        // n: one or more
    UR_BM_SOME_TYPE,
    UR_BM_SOME_SET,
    UR_BM_TO_TYPE,          // n: advance to a cell of datatype / in set / word
    UR_BM_TO_SET,           //    of atom table[n] (not passed)
    UR_BM_TO_WORD,
    UR_BM_THRU_TYPE,        // n: advance past a cell of datatype / in set
    UR_BM_THRU_SET,
    UR_BM_END               // this and above: success
};

struct UBlockMatcher;
typedef void (*UBlockMatchHandler)(UBlockMatcher*, int code,
                                   const UCell* ruleStart, const UCell* pos);
struct UBlockMatcher {
    UThread* ut;
    const UAtom* atoms;
    const uint8_t* rules;
    const UCell* pos;       // after a successful match: where it ended
    const UCell* end;
    UBlockMatchHandler handler;
    uint32_t flags;
};

// 1 when the rule matches from pos (the matcher's pos then holds the end of
// the match), else 0.
int ur_parseBlockI(UBlockMatcher*, const uint8_t* rule, const UCell* pos);
