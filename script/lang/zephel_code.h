// The compiled form of blocks: what the evaluator keeps of a block that it
// walks again and again (function bodies, loop bodies).
//
// A block's compiled form holds the integer expressions found in it: calls
// of the built-in arithmetic and comparison natives whose arguments are
// int! values, words or calls of the arithmetic ones in turn, each with the
// run of set-words before it.  The evaluator works one out without pushing
// its arguments or calling the natives when its cells play the parts they
// were compiled for, its natives are still what their words hold and every
// value is an int!; otherwise it evaluates the expression the usual way
// from its first cell, having changed nothing.  It also holds call
// expressions: calls of natives and functions that only evaluate their
// arguments, worked out without a walk while the form is trusted
// (ZephelIntExpr::calls).  The form of a function block whose body is one
// integer expression tree also holds that tree (ZephelIntFunc), which a
// call of the function works out with its whole recursion
// (zephel_intfunc.cpp).
//
// Compiling a block of the thread's store sets its UR_BUF_CODE flag, which
// everything that changes the block's cells clears (ur_blkTouch).  While
// the flag is set (and always for a block of the shared store, which
// nothing changes) the form is trusted: its steps are taken as decoded when
// compiled, without looking at the cells.  Once it is clear, each step
// checks first that its cell still plays its part, so a block that changes
// makes the compiled form cost time, never a different result.  Whether a
// word still holds the native it held, and every value, is checked either
// way, since a word's value changes without a change of the block.
//
// The forms live in a cache of the thread, by block buffer id.  A block is
// compiled the second time a walk begins on it; a form whose expressions
// keep failing their check is dropped and compiled afresh later, and the
// collector drops those of the blocks it destroys and those that call the
// natives whose programs it destroys (a walk still using one keeps it,
// unused, until it ends).
#ifndef ZEPHEL_CODE_H
#define ZEPHEL_CODE_H

#include "script/lang/zephel.h"

#include <cstring>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whether evaluating a word that holds v does more than copy v: it calls a
// function, or fails on unset!.
inline __attribute__((always_inline)) bool zephel_codeCalls(const UCell* v)
{
    const uint64_t callTypes =
        (1ull << UT_CFUNC) | (1ull << UT_FUNC) | (1ull << UT_UNSET);
    return (callTypes >> ur_type(v)) & 1;
}

// Whether two cells hold the same 16 bytes: a word still holds what a
// compiled form kept of it.
inline __attribute__((always_inline)) bool zephel_codeSameCell(const UCell* a, const UCell* b)
{
#if defined(__SSE2__)
    __m128i x = _mm_loadu_si128((const __m128i*) a);
    __m128i y = _mm_loadu_si128((const __m128i*) b);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) == 0xFFFF;
#else
    return !std::memcmp(a, b, sizeof(UCell));
#endif
}

// The steps that work out an integer expression, one a cell, taken in
// postfix order (arguments before their call) on a stack of int64 values.
// A step of an untrusted form reads its cell as the usual evaluation would,
// and first checks that the cell still plays the part it was compiled for:
// an int! value, a word (whose value must be an int!), or a word that holds
// the integer native it held then.  Cells that play the same parts make up
// an expression of the same shape.  A step of a trusted form reads what it
// kept of its cell instead.
enum ZephelIntStepKind {
    ZINT_CONST = 0,     // an int! value
    ZINT_WORD,          // a word of kind 1
    ZINT_OP,            // a call of an integer native on the top two values
    ZINT_ENV_WORD,      // a word of kind 2
    ZINT_ARG,           // an argument or local of a function
    // Of a call expression only (ZephelIntExpr::calls), in prefix order:
    ZINT_CALL,          // a call of a plain native; its arguments follow
    ZINT_FUNC,          // a call of a func! of plain arguments, likewise
    ZINT_CELL,          // a value, its cell as it stands
    ZINT_INT            // an integer expression: ZephelCode::inner[callee]
};

// The op of a ZINT_CALL step of either, if or ifn: above every ZephelIntOp,
// so that the integer work of two int! arguments turns it down.  A branch
// of such a call that is a block whose trusted form makes one chain
// covering it is run from the chain, as a body is.
enum ZephelBranchOp {
    ZINT_EITHER = 0x40,
    ZINT_IF,
    ZINT_IFN
};

// The op of a ZINT_CALL step of pick (of two arguments) or poke (of
// three), above the branch ops.  When its arguments are values and
// integer expressions, a hash-map! and an int! key of its dense array, it
// reads or sets the key in place as the native would, without pushing its
// arguments or calling the native.
enum ZephelMapOp {
    ZINT_PICK = 0x48,
    ZINT_POKE
};

struct ZephelIntStep {
    uint8_t kind;       // ZephelIntStepKind
    uint8_t op;         // of ZINT_OP and ZINT_CALL: the ZephelIntOp, or 0;
                        // of ZINT_CALL also a ZephelBranchOp or ZephelMapOp
    uint16_t callee;    // of ZINT_OP and ZINT_CALL: its native's cell in
                        // ZephelCode::callees
    int32_t at;         // its cell: offset from the expression's first
    // Its cell as compiled: of ZINT_CONST the value, else the word's
    // context, index and binding kind.
    union {
        int64_t value;
        struct {
            UIndex ctx;
            uint16_t index;
            uint8_t binding;
            uint8_t args;       // of ZINT_CALL: the arguments it evaluates
        } word;
    };
};

// The deepest stack of values an integer expression may need.
#define ZEPHEL_INT_STACK 16

// An integer expression, after a run of set-words (of kind 1) that take
// its value.
struct ZephelIntExpr {
    int32_t at;         // offset of its first cell in the block
    int32_t span;       // its cells
    int32_t sets;       // the set-words among them, first
    int32_t steps;      // index of its first step in ZephelCode::steps
    int32_t count;      // its steps; the last is its call
    int32_t pushes;     // the most cells the usual evaluation pushes for it
    int32_t nest;       // the deepest nesting of calls in it
    // The expressions that follow it cell to cell make a chain: the next
    // one (its index, or -1), the offset after the chain's last cell, and
    // the chain's largest pushes and nest.
    int32_t next;
    int32_t reach;
    int32_t chainPushes;
    int32_t chainNest;
    // A call expression: a call of a native or func! whose program only
    // evaluates its arguments (ZEPHEL_FLAG_PLAIN_MASK), whose arguments are
    // values, words or such calls in turn, after at most one set-word.  Its
    // steps are in prefix order and it is worked out only while its form is
    // trusted: each call pushes its arguments on the data stack and calls
    // the native's C function, or runs the function's body in its frame, as
    // the usual evaluation does, so results, errors and traces are the
    // same; nothing is taken for an int! but the arguments of an integer
    // native, worked out inline.  Its pushes and nest are checked before it
    // starts (a body checks its own as it runs).
    bool calls;
    bool chainCalls;    // a call expression in its chain
    bool funcs;         // a call expression that calls a func! (ZINT_FUNC)
    // A call expression without a set-word whose arguments are values and
    // integer expressions alone: its steps read its cells before its one
    // call runs any code.
    bool values;
};

// A function body that is one integer expression tree (zephel_intfunc.cpp):
// int! values, the function's arguments, words, calls of the integer
// natives, either of two such trees, calls of functions whose bodies are
// such trees.  Nothing in it runs other code, allocates or changes a block
// or a word, so what the usual calls check at each step is checked once,
// when a call from outside enters it, for the whole recursion.
struct ZephelIntNode {
    uint8_t kind;       // ZephelIntNodeKind (zephel_intfunc.cpp)
    uint8_t op;         // of a call of an integer native: its ZephelIntOp
    uint16_t ref;       // an argument's index; a call's entry in calls
    uint32_t size;      // the nodes of its tree, itself included
    UCell cell;         // an int!'s cell, or a word's
};

struct ZephelIntFunc {
    int32_t start;      // the body's first cell
    int32_t argsUsed;   // 1 + the highest argument index read
    // Upper bounds of what a call of the function adds to the data stack
    // and the nesting level on the usual way, from its frame on.
    int32_t stackPer;
    int32_t depthPer;
    std::vector<ZephelIntNode> nodes;   // the tree in prefix order
    // The words of natives and functions it calls, with what they held.
    struct Kept {
        UCell word;
        UCell value;
    };
    std::vector<Kept> kept;
    // Its func! calls: the kept word, and the callee's tree once checked.
    struct Call {
        uint32_t kept;
        const ZephelIntFunc* target;
    };
    std::vector<Call> calls;
    // The branch blocks, the slices of their cells as compiled.
    struct Branch {
        UIndex blkN;
        int32_t used;
        int32_t at;         // first cell in cells
        int32_t it;
        int32_t end;
    };
    std::vector<Branch> branches;
    std::vector<UCell> cells;
    uint64_t epoch = 0;     // the entry that last checked it
    int32_t misses = 0;     // entries given back to the usual way
};

struct ZephelCode {
    UIndex blkN;
    // Per cell of the block when compiled: the expression there, or -1 (all
    // -1 once detached).
    std::vector<int32_t> exprAt;
    std::vector<ZephelIntExpr> exprs;
    std::vector<ZephelIntStep> steps;
    std::vector<UCell> callees;     // the native cells they call
    // The integer expressions that are arguments of call expressions.
    std::vector<ZephelIntExpr> inner;
    // Of a function block: its body as an integer tree, or null.
    std::unique_ptr<ZephelIntFunc> intFunc;
    int32_t users = 0;              // walks using it now
    int32_t misses = 0;             // checks failed since compiled
    // Out of the cache and no longer used: freed by its last user.  A form
    // is detached when its block changed or died, or when the program of a
    // native it calls died (its buffer id may then name another program).
    bool detached = false;
};

// A thread's forms by block buffer id, with the walks begun on blocks not
// compiled yet.
struct ZephelCodeCache {
    struct Entry {
        ZephelCode* code = nullptr;
        uint32_t hits = 0;      // walks begun while it had no form
        bool none = false;      // compiled and found nothing to keep
    };
    std::vector<Entry> own;     // by id in the thread's store
    std::vector<Entry> shared;  // by -id in the shared store
    uint64_t epoch = 0;         // entries into integer trees made
};

ZephelCode* zephel_codeBeginSlow(UThread*, UIndex blkN, const UCell* cells,
                                 int32_t used);

// The compiled form for a walk beginning on block blkN (cells the block's
// cells, used its used count), counted as one more user; null when there
// is none (yet).
inline ZephelCode* zephel_codeBegin(UThread* ut, UIndex blkN,
                                    const UCell* cells, int32_t used)
{
    ZephelCodeCache* cc = ZT(ut)->codes;
    if (cc) {
        std::vector<ZephelCodeCache::Entry>& v = (blkN >= 0) ? cc->own : cc->shared;
        size_t i = (blkN >= 0) ? (size_t) blkN : (size_t) -(int64_t) blkN;
        if (i < v.size()) {
            ZephelCodeCache::Entry& e = v[i];
            if (e.code) {
                ++e.code->users;
                return e.code;
            }
            if (e.none)
                return nullptr;
        }
    }
    return zephel_codeBeginSlow(ut, blkN, cells, used);
}

// The integer tree of a function body of block code->blkN (zephel_code.h),
// made when the block is compiled: null when its body from cell start is
// none.
std::unique_ptr<ZephelIntFunc> zephel_intFuncCompile(UThread*, ZephelCode* code,
                                                     const UCell* cells, int32_t used,
                                                     int32_t start);
// A call of the function whose body from cell start is code's tree (code
// the trusted form of the body's block), from outside it: its frame the
// newest, its arguments on the stack.  1 with the body's value in res; 0,
// having changed nothing, when the usual way must run it.
int zephel_intFuncRun(UThread*, ZephelCode* code, int32_t start, UCell* res);
// The ZephelIntOp of a native cell, or 0 (zephel_compile.cpp).
int zephel_codeIntOp(UThread*, const UCell* cell);
// The value a word of kind 1 or 2 holds now, or null.
const UCell* zephel_codeWordValue(UThread*, const UCell* word);

// Ends a walk's use of a form.
UR_HOT_INLINE void zephel_codeEnd(UThread*, ZephelCode* code)
{
    if (--code->users == 0 && code->detached)
        delete code;
}
// Notes a failed check; a form that fails too often is dropped.
void zephel_codeMiss(UThread*, ZephelCode*);
// Drops the forms of the blocks, and those that call the natives whose
// programs, the collector is about to destroy (called after marking).
void zephel_codeDropUnmarked(UThread*);
// Drops every form (the thread's store is frozen or freed).
void zephel_codeDropAll(UThread*);

#endif
