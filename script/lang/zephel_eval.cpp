// The evaluator: blocks run one expression at a time, and the calls of
// natives and functions run their argument programs (zephel_argprog.h).
//
// Values thrown (errors, control words, thrown values) travel in data-stack
// cell 0; every operation returns 0 (or null) after a throw and its callers
// pass that upward until something catches it.
//
// Blocks are walked through pinned cells (ur_pinCells), so code that grows,
// clears or frees the block being evaluated cannot pull memory or the
// buffers its cells name from under the walk.
//
// The common cases are kept short and in one place: an argument that is a
// value or a word holding one is copied without a call, and a call without
// options in a path runs its program with the call's state in registers.
// A walk of a block with a compiled form (zephel_code.h) works out the
// block's integer expressions from it.
//
// Index:
//   Words
//   Expressions
//   Integer expressions of a compiled form
//   Calls
//   Call expressions of a compiled form
//   Walks
//   Words of functions

#include "script/lang/zephel.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_hashmap.h"
#include "script/lang/zephel_argprog.h"
#include "script/lang/zephel_code.h"
#include "script/lang/zephel_depth.h"
#include "script/lang/zephel_natives.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define ZEPHEL_INLINE inline __attribute__((always_inline))

// The integer natives' arithmetic, inline wherever this file works it out.
ZEPHEL_INLINE bool zephel_intArith(int op, int64_t x, int64_t y, int64_t* r);
ZEPHEL_INLINE bool zephel_intOp(int op, int64_t x, int64_t y, UCell* res);

//----------------------------------------------------------------------------
// Words

// The cell of argument or local index of the newest call when that call is
// of function block ctx and the cell is on the stack; null otherwise.
static UR_HOT_INLINE const UCell* frameCell(UThread* ut, UIndex ctx, uint32_t index)
{
    const ZephelFrame* f = ZT(ut)->frame;
    int32_t n = f->base + (int32_t) index;
    if (f->blk != ctx || n >= ut->stack.used)
        return nullptr;
    return ut->stack.ptr.cell + n;
}

// The frame of a call of function block blkN made the newest, its
// arguments and locals from base on; false when there is no room (a
// nesting deeper than the limit).
static UR_HOT_INLINE bool pushFrame(UThread* ut, UIndex blkN, int32_t base)
{
    ZephelThread* zt = ZT(ut);
    ZephelFrame* f = zt->frame + 1;
    if (f == zt->framesEnd)
        return false;
    f->blk = blkN;
    f->base = base;
    zt->frame = f;
    return true;
}

// The value cell of a word; kinds 1 and 2, and arguments and locals of the
// newest call, are read directly.
static ZEPHEL_INLINE const UCell* wordValue(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case UR_BIND_THREAD:
        return ur_buffer(word->word.ctx)->ptr.cell + word->word.index;
    case UR_BIND_ENV:
        return ur_bufferEnv(ut, word->word.ctx)->ptr.cell + word->word.index;
    case ZEPHEL_BIND_ARG: {
        if (const UCell* c = frameCell(ut, word->word.ctx, word->word.index))
            return c;
        return ur_wordCell(ut, word);
    }
    default:
        return ur_wordCell(ut, word);
    }
}

//----------------------------------------------------------------------------
// Expressions
//
// Each function that evaluates comes in two forms: plain, and within a
// walk of a block with a compiled form (zephel_code.h), where every
// expression is first looked up there.  The two differ in nothing else.

// The datatypes whose cells are not simply their own value.
static const uint64_t evaluatedTypes =
    (1ull << UT_WORD) | (1ull << UT_LITWORD) | (1ull << UT_SETWORD) |
    (1ull << UT_GETWORD) | (1ull << UT_PAREN) | (1ull << UT_PATH) |
    (1ull << UT_LITPATH) | (1ull << UT_SETPATH) | (1ull << UT_FUNC) |
    (1ull << UT_CFUNC);
static_assert(UT_MAX <= 64, "a datatype id is a bit of a 64-bit mask");

// The compiled form of the block being walked, the walk's cell 0 and the
// form's entries by cell (ZephelCode::exprAt, count of them).  A form's
// entries stay where they are while it lives (detaching fills them in
// place), so a walk keeps its CodeRef until it takes another form.
struct ZephelCodeRef {
    const ZephelCode* code;
    const UCell* base;
    const int32_t* exprAt;
    uint32_t count;
};

namespace {
using CodeRef = ZephelCodeRef;
} // namespace

template <bool Code>
static const UCell* callNative(UThread*, const CodeRef*, const UCell* funC,
                               UBlockIt* options, const UCell* it,
                               const UCell* end, UCell* res);
template <bool Code>
static const UCell* callFunc(UThread*, const CodeRef*, const UCell* funC,
                             UBlockIt* options, const UCell* it,
                             const UCell* end, UCell* res);
template <bool Code>
static const UCell* evalOther(UThread*, const CodeRef*, const UCell* it,
                              const UCell* end, UCell* res);

// What a word that holds a function or nothing does.
template <bool Code>
static const UCell* wordCall(UThread* ut, const CodeRef* cr, const UCell* it,
                             const UCell* val, const UCell* end, UCell* res)
{
    switch (ur_type(val)) {
    case UT_CFUNC:
        return callNative<Code>(ut, cr, val, nullptr, it + 1, end, res);
    case UT_FUNC:
        return callFunc<Code>(ut, cr, val, nullptr, it + 1, end, res);
    default:
        return ur_error(ut, UR_ERR_SCRIPT, "Unset word '%s",
                        ur_atomCStr(ut, ur_atom(it))), nullptr;
    }
}

//----------------------------------------------------------------------------
// Integer expressions of a compiled form

// The cells of an integer expression must play the parts they were
// compiled for: when a cell no longer does, the block changed.
static const UCell* changed(UThread* ut, const ZephelCode* code)
{
    zephel_codeMiss(ut, const_cast<ZephelCode*>(code));
    return nullptr;
}

// Whether a cell is of datatype type (a kind of word) with binding kind,
// both read at once.
static ZEPHEL_INLINE bool wordOfKind(const UCell* c, int type, int kind)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    static_assert(offsetof(UCellWord, binding) == 2, "a word's kind is its third byte");
    uint32_t head;
    std::memcpy(&head, c, 4);
    return (head & 0x00FF00FF) == ((uint32_t) type | (uint32_t) kind << 16);
#else
    return ur_type(c) == type && c->word.binding == kind;
#endif
}

// What a step of a value (ZINT_CONST or ZINT_WORD) gives when it gives an
// int!: 1 with *n set; 0 when the expression must be evaluated the usual
// way, -1 when its cell no longer plays its part.
static ZEPHEL_INLINE int intValue(UThread* ut, const ZephelIntStep& s,
                                  const UCell* cell, int64_t* n)
{
    if (s.kind == ZINT_CONST) {
        if (!ur_is(cell, UT_INT))
            return -1;
        *n = ur_int(cell);
        return 1;
    }
    const UCell* v;
    if (wordOfKind(cell, UT_WORD, UR_BIND_THREAD)) {
        v = ur_buffer(cell->word.ctx)->ptr.cell + cell->word.index;
    } else if (wordOfKind(cell, UT_WORD, ZEPHEL_BIND_ARG)) {
        if (!(v = frameCell(ut, cell->word.ctx, cell->word.index)))
            return 0;
    } else if (!ur_is(cell, UT_WORD)) {
        return -1;
    } else if (cell->word.binding == UR_BIND_ENV) {
        v = ur_bufferEnv(ut, cell->word.ctx)->ptr.cell + cell->word.index;
    } else {
        return 0;
    }
    if (!ur_is(v, UT_INT))
        return 0;
    *n = ur_int(v);
    return 1;
}

// Whether the word at cell (of a ZINT_OP step) still holds its native: 1,
// 0 when it holds something else, -1 when the cell is no such word.
static ZEPHEL_INLINE int sameNative(UThread* ut, const ZephelCode* code,
                                    const ZephelIntStep& s, const UCell* cell)
{
    const UCell* v;
    if (wordOfKind(cell, UT_WORD, UR_BIND_THREAD))
        v = ur_buffer(cell->word.ctx)->ptr.cell + cell->word.index;
    else if (!ur_is(cell, UT_WORD))
        return -1;
    else if (cell->word.binding == UR_BIND_ENV)
        v = ur_bufferEnv(ut, cell->word.ctx)->ptr.cell + cell->word.index;
    else
        return 0;
    return zephel_codeSameCell(v, &code->callees[s.callee]) ? 1 : 0;
}

// intValue of a trusted form: from the step, without its cell.  The kinds
// are told apart in the order of how common they are (a switch may test
// them in any order).
static ZEPHEL_INLINE int keptValue(UThread* ut, const ZephelIntStep& s, int64_t* n)
{
    const UCell* v;
    if (s.kind == ZINT_CONST) {
        *n = s.value;
        return 1;
    }
    if (s.kind == ZINT_WORD) {
        v = ur_buffer(s.word.ctx)->ptr.cell + s.word.index;
    } else if (s.kind == ZINT_ARG) {
        if (!(v = frameCell(ut, s.word.ctx, s.word.index)))
            return 0;
    } else {
        v = ur_bufferEnvHot(ut, s.word.ctx)->ptr.cell + s.word.index;
    }
    if (!ur_is(v, UT_INT))
        return 0;
    *n = ur_int(v);
    return 1;
}

// sameNative of a trusted form: 1 or 0.
static ZEPHEL_INLINE int keptNative(UThread* ut, const ZephelCode* code,
                                    const ZephelIntStep& s)
{
    const UCell* v = (s.word.binding == UR_BIND_THREAD)
        ? ur_buffer(s.word.ctx)->ptr.cell + s.word.index
        : ur_bufferEnvHot(ut, s.word.ctx)->ptr.cell + s.word.index;
    return zephel_codeSameCell(v, &code->callees[s.callee]) ? 1 : 0;
}

// Whether the form's steps may be taken as compiled: its block has not
// changed since (zephel_code.h).
static ZEPHEL_INLINE bool trusted(UThread* ut, const ZephelCode* code)
{
    UIndex n = code->blkN;
    return n < 0 || (ur_buffer(n)->flags & UR_BUF_CODE);
}

#ifndef NDEBUG
// A trusted form whose cells no longer are what it was compiled from means
// a change of the block that did not clear its flag: a fault that would
// give wrong results, so debug builds stop at once.
static void checkTrusted(const ZephelCode* code, const ZephelIntExpr& e,
                         const UCell* it)
{
    bool same = true;
    for (int32_t i = 0; i < e.sets; ++i)
        same = same && wordOfKind(it + i, UT_SETWORD, UR_BIND_THREAD);
    const ZephelIntStep* s = code->steps.data() + e.steps;
    for (int32_t i = 0; i < e.count && same; ++i) {
        const UCell* c = it + s[i].at;
        if (s[i].kind == ZINT_CELL) {
            same = !ur_is(c, UT_WORD);
        } else if (s[i].kind == ZINT_INT) {
            checkTrusted(code, code->inner[s[i].callee], c);
        } else if (s[i].kind == ZINT_CONST) {
            same = ur_is(c, UT_INT) && ur_int(c) == s[i].value;
        } else {
            same = ur_is(c, UT_WORD) && c->word.binding == s[i].word.binding &&
                   c->word.ctx == s[i].word.ctx && c->word.index == s[i].word.index;
        }
    }
    if (!same) {
        std::fprintf(stderr, "zephel: block %d changed under its trusted compiled "
                     "form (expression at cell %d)\n", (int) code->blkN, (int) e.at);
        std::abort();
    }
}
#endif

// The steps of integer expression e at it into res; as intExpr.  Trusted:
// from what the steps kept (null when the expression must be evaluated
// the usual way), else from the cells (null, counted as a miss, when a cell
// no longer plays its part).
template <bool Trusted>
static ZEPHEL_INLINE const UCell* intSteps(UThread* ut, const ZephelCode* code,
                                           const ZephelIntExpr& e, const UCell* it,
                                           UCell* res)
{
    // The expression's figures are read once: the stores of results below
    // could otherwise make the compiler read them again.
    const int32_t span = e.span;
    const int32_t sets = e.sets;
    const int32_t count = e.count;
    const ZephelIntStep* s = code->steps.data() + e.steps;
#define ZINT_VALUE(st, out) \
    (Trusted ? keptValue(ut, st, out) : intValue(ut, st, it + (st).at, out))
#define ZINT_NATIVE(st) \
    (Trusted ? keptNative(ut, code, st) : sameNative(ut, code, st, it + (st).at))
    int64_t x, y;
    int r;
    if (count == 3) {
        // The common shape: a native of two values.
        if ((r = ZINT_VALUE(s[0], &x)) <= 0 || (r = ZINT_VALUE(s[1], &y)) <= 0 ||
            (r = ZINT_NATIVE(s[2])) <= 0)
            return r ? changed(ut, code) : nullptr;
    } else {
        int64_t st[ZEPHEL_INT_STACK];
        int sp = 0;
        const ZephelIntStep* last = s + count - 1;
        for (; s != last; ++s) {
            if (s->kind != ZINT_OP) {
                if ((r = ZINT_VALUE(*s, st + sp)) <= 0)
                    return r ? changed(ut, code) : nullptr;
                ++sp;
                continue;
            }
            if ((r = ZINT_NATIVE(*s)) <= 0)
                return r ? changed(ut, code) : nullptr;
            if (!zephel_intArith(s->op, st[sp - 2], st[sp - 1], &st[sp - 2]))
                return nullptr;
            --sp;
        }
        if ((r = ZINT_NATIVE(*last)) <= 0)
            return r ? changed(ut, code) : nullptr;
        x = st[0];
        y = st[1];
        s = last - 2;
    }
#undef ZINT_VALUE
#undef ZINT_NATIVE
    if (!zephel_intOp(s[2].op, x, y, res))
        return nullptr;
    if (sets) {
        const UCell val = *res;
        UDataBuffer* bufs = ut->store.ptr.buf;
        bufs[it->word.ctx].ptr.cell[it->word.index] = val;
        for (int32_t i = 1; i < sets; ++i)
            bufs[it[i].word.ctx].ptr.cell[it[i].word.index] = val;
    }
    return it + span;
}

// The integer expression e of the compiled form at it into res (and the
// words of its set-words); null, with nothing changed, when it must be
// evaluated the usual way: a cell no longer plays its part, a word holds
// something else, a value is not an int!, or the usual way would meet the
// end of the block, the data stack's limit or the nesting limit.
static ZEPHEL_INLINE const UCell* intExpr(UThread* ut, const ZephelCode* code,
                            const ZephelIntExpr& e, const UCell* it,
                            const UCell* end, UCell* res)
{
    if (end - it < e.span ||
        ut->stack.used + e.pushes > ZEPHEL_STACK_LIMIT ||
        ZT(ut)->evalDepth + e.nest > ZEPHEL_EVAL_DEPTH_MAX)
        return nullptr;
    // A native called before this expression may have changed the block.
    if (trusted(ut, code)) {
#ifndef NDEBUG
        checkTrusted(code, e, it);
#endif
        return intSteps<true>(ut, code, e, it, res);
    }
    // One set-word is the common case: checked without a loop.
    const int32_t sets = e.sets;
    if (sets == 1) {
        if (!wordOfKind(it, UT_SETWORD, UR_BIND_THREAD))
            return changed(ut, code);
    } else {
        for (int32_t i = 0; i < sets; ++i)
            if (!wordOfKind(it + i, UT_SETWORD, UR_BIND_THREAD))
                return changed(ut, code);
    }
    return intSteps<false>(ut, code, e, it, res);
}

static const UCell* callExpr(UThread*, const CodeRef*, const ZephelIntExpr&,
                             const UCell* it, const UCell* end, UCell* res);

// The compiled form's entry for the cell at it (ZephelCode::exprAt), -1
// when there is none or the form is detached (its entries are all -1).
static ZEPHEL_INLINE int32_t compiledIndex(const CodeRef* cr, const UCell* it)
{
    uint32_t o = (uint32_t) (it - cr->base);
    if (o >= cr->count)
        return -1;
    return cr->exprAt[o];
}

// One expression: a value and a word that holds one are taken at once.
// Limit: the stack's limit is checked here; a caller that checked before
// pushing the cell of res that the stack is below it has made it.
template <bool Code, bool Limit = true>
static ZEPHEL_INLINE const UCell* evalExpr(UThread* ut, const CodeRef* cr,
                                           const UCell* it, const UCell* end,
                                           UCell* res)
{
    // An integer expression checks the cells it stands on and the stack's
    // limit itself.
    if (Code) {
        int32_t k = compiledIndex(cr, it);
        if (k >= 0) {
            const ZephelIntExpr& e = cr->code->exprs[(size_t) k];
            if (!e.calls) {
                if (const UCell* next = intExpr(ut, cr->code, e, it, end, res))
                    return next;
            } else {
                // A call expression throws, or gives it back untouched.
                const UCell* next = callExpr(ut, cr, e, it, end, res);
                if (next != it)
                    return next;
            }
        }
    }
    // Natives push a few cells between evaluations; the headroom above the
    // limit holds them, and no evaluation starts beyond it.
    if (Limit && ut->stack.used > ZEPHEL_STACK_LIMIT)
        return zephel_stackOverflow(ut), nullptr;
    int t = ur_type(it);
    if (!((evaluatedTypes >> t) & 1)) {
        *res = *it;
        return it + 1;
    }
    if (t == UT_WORD) {
        const UCell* val = wordValue(ut, it);
        if (!val)
            return nullptr;
        int vt = ur_type(val);
        if (vt == UT_CFUNC || vt == UT_FUNC || vt == UT_UNSET) {
            return (vt == UT_CFUNC)
                ? callNative<Code>(ut, cr, val, nullptr, it + 1, end, res)
                : wordCall<Code>(ut, cr, it, val, end, res);
        }
        *res = *val;
        return it + 1;
    }
    return evalOther<Code>(ut, cr, it, end, res);
}

template <bool OneCell = false>
static int runSlice(UThread*, UIndex blkN, UIndex it, UIndex end, UCell* res,
                    bool trace);
template <bool OneCell>
static int walkSlice(UThread*, UIndex blkN, UIndex it, UIndex end, UCell* res,
                     bool trace);

// Evaluates the slice of a block or paren into res, tracing a failure.
// The less common kinds of evaluation are kept out of line, so that the
// common ones stay short.
__attribute__((noinline))
static int evalSlice(UThread* ut, const UCell* blkC, UCell* res)
{
    return runSlice(ut, blkC->series.buf, blkC->series.it, blkC->series.end,
                    res, true);
}

// The run of set-words and set-paths at it, then one expression assigned to
// each of them in order.
template <bool Code>
__attribute__((noinline))
static const UCell* assignChain(UThread* ut, const CodeRef* cr, const UCell* it,
                                const UCell* end, UCell* res)
{
    const UCell* first = it;
    // One set-word of kind 1 is the common case: its value is stored
    // without the lookup function.
    bool one = wordOfKind(it, UT_SETWORD, UR_BIND_THREAD) && it + 1 < end &&
               ur_type(it + 1) != UT_SETWORD && ur_type(it + 1) != UT_SETPATH;
    if (one) {
        ++it;
    } else {
        while (it < end && (ur_is(it, UT_SETWORD) || ur_is(it, UT_SETPATH)))
            ++it;
        if (it >= end)
            return ur_error(ut, UR_ERR_SCRIPT, "End of block"), nullptr;
    }
    const UCell* next = evalExpr<Code>(ut, cr, it, end, res);
    if (!next)
        return nullptr;
    if (one) {
        ur_buffer(first->word.ctx)->ptr.cell[first->word.index] = *res;
        return next;
    }
    for (const UCell* w = first; w != it; ++w) {
        if (ur_is(w, UT_SETWORD) && w->word.binding == UR_BIND_THREAD) {
            // The common case, without the lookup function.
            ur_buffer(w->word.ctx)->ptr.cell[w->word.index] = *res;
            continue;
        }
        int ok = ur_is(w, UT_SETWORD) ? ur_setWord(ut, w, res)
                                      : ur_setPath(ut, w, res);
        if (!ok)
            return nullptr;
    }
    return next;
}

// A path: resolved, and a function at its end called with the elements left
// over as options.
__attribute__((noinline))
static const UCell* evalPath(UThread* ut, const UCell* pathC, const UCell* it,
                             const UCell* end, UCell* res)
{
    UBlockIt bi;
    ur_blockIt(ut, &bi, pathC);
    UPinScope pin(ut, bi.it, bi.end);
    const UCell* last;
    int first = ur_pathResolve(ut, &bi, res, &last);
    if (!first)
        return nullptr;
    int t = ur_type(last);
    if (first == UT_WORD && (t == UT_CFUNC || t == UT_FUNC)) {
        // Keep the function on the stack for the call.
        int32_t used = ut->stack.used;
        UCell* fn = ur_pushCell(ut, last);
        const UCell* next = (t == UT_CFUNC)
            ? zephel_callC(ut, fn, &bi, it, end, res)
            : zephel_call(ut, fn, &bi, it, end, res);
        ut->stack.used = used;
        return next;
    }
    if (last != res)
        *res = *last;
    return it;
}

// Every expression that is not a value or a word.
template <bool Code>
static const UCell* evalOther(UThread* ut, const CodeRef* cr, const UCell* it,
                              const UCell* end, UCell* res)
{
    switch (ur_type(it)) {
    case UT_GETWORD: {
        const UCell* val = wordValue(ut, it);
        if (!val)
            return nullptr;
        *res = *val;
        return it + 1;
    }
    case UT_LITWORD:
        *res = *it;
        res->id.type = UT_WORD;
        return it + 1;
    case UT_LITPATH:
        *res = *it;
        res->id.type = UT_PATH;
        return it + 1;
    case UT_SETWORD:
    case UT_SETPATH:
        return assignChain<Code>(ut, cr, it, end, res);
    case UT_PAREN: {
        ZephelEvalDepth depth(ut);
        if (depth.tooDeep())
            return zephel_stackOverflow(ut), nullptr;
        UCell paren = *it;
        return evalSlice(ut, &paren, res) ? it + 1 : nullptr;
    }
    case UT_PATH: {
        ZephelEvalDepth depth(ut);
        if (depth.tooDeep())
            return zephel_stackOverflow(ut), nullptr;
        UCell path = *it;
        return evalPath(ut, &path, it + 1, end, res);
    }
    case UT_FUNC:
        return callFunc<Code>(ut, cr, it, nullptr, it + 1, end, res);
    case UT_CFUNC:
        return callNative<Code>(ut, cr, it, nullptr, it + 1, end, res);
    default:
        *res = *it;
        return it + 1;
    }
}

const UCell* zephel_eval1(UThread* ut, const UCell* it, const UCell* end,
                          UCell* res)
{
    return evalExpr<false>(ut, nullptr, it, end, res);
}

//----------------------------------------------------------------------------
// Calls

namespace {

// What a call runs its argument program against.
struct CallState {
    UThread* ut;
    const CodeRef* cr;          // the walk's compiled form (evaluating with it)
    const uint8_t* prog;        // program start
    const UCell* it;
    const UCell* end;
    int32_t argBase;            // stack index of the first argument
    int32_t optIndex = -1;      // stack index of the options cell
    bool rawPos = false;        // op 7 met: call the native at once
    int32_t rawIndex = -1;      // stack index of the raw position cell
};

// A slot pushed on the data stack, of datatype type, when the stack holds
// no more than its limit: the stack is reserved beyond it.
static_assert(ZEPHEL_STACK_LIMIT + 2 <= ZEPHEL_STACK_SIZE,
              "the data stack is reserved beyond its limit");
ZEPHEL_INLINE UCell* pushWithinLimit(UThread* ut, int type)
{
    UCell* cell = ut->stack.ptr.cell + ut->stack.used++;
    ur_setId(cell, type);
    return cell;
}

// Runs ops from pc until an end op; 1, or 0 after throwing.  Native: the
// program of a native (else of a func!).
template <bool Native, bool Code>
ZEPHEL_INLINE int runOpsOf(CallState& cs, const uint8_t* pc)
{
    UThread* ut = cs.ut;
    for (;;) {
        uint8_t op = *pc++;
        // Evaluated arguments are the most common ops by far.
        if (op == OP_EVAL) {
            if (cs.it >= cs.end)
                return ur_error(ut, UR_ERR_SCRIPT, "End of block");
            // The slot too within the limit: the evaluation need not check it.
            if (ut->stack.used >= ZEPHEL_STACK_LIMIT)
                return zephel_stackOverflow(ut);
            UCell* slot = pushWithinLimit(ut, UT_NONE);
            cs.it = evalExpr<Code, false>(ut, cs.cr, cs.it, cs.end, slot);
            if (!cs.it)
                return 0;
            continue;
        }
        if (op >= OP_END)
            return 1;
        switch (op) {
        case OP_LOCALS: {
            int n = *pc++;
            if (Native)
                break;
            if (ut->stack.used + n > ZEPHEL_STACK_LIMIT + 1)
                return zephel_stackOverflow(ut);
            while (n--)
                pushWithinLimit(ut, UT_NONE);
            return 1;
        }
        case OP_LIT:
            if (cs.it >= cs.end)
                return ur_error(ut, UR_ERR_SCRIPT, "End of block");
            if (ut->stack.used > ZEPHEL_STACK_LIMIT)
                return zephel_stackOverflow(ut);
            ur_pushCell(ut, cs.it++);
            break;
        case OP_TYPE: {
            int t = *pc++;
            const UCell* last = ur_stackTop(ut);
            if (ur_type(last) != t)
                return zephel_badArg(ut, ur_type(last),
                                     ut->stack.used - 1 - cs.argBase);
            break;
        }
        case OP_TYPESET: {
            uint8_t fl = *pc++;
            if (fl & 0x10)
                ++pc;
            uint16_t masks[3] = {0, 0, 0};
            for (int i = 0; i < 3; ++i)
                if (fl & (1 << i)) {
                    masks[i] = (uint16_t) (pc[0] | (pc[1] << 8));
                    pc += 2;
                }
            const UCell* last = ur_stackTop(ut);
            int t = ur_type(last);
            if (t >= 48 || !(masks[t >> 4] & (1 << (t & 15))))
                return zephel_badArg(ut, t, ut->stack.used - 1 - cs.argBase);
            break;
        }
        case OP_OPTIONS:
            if (ut->stack.used > ZEPHEL_STACK_LIMIT)
                return zephel_stackOverflow(ut);
            cs.optIndex = ut->stack.used;
            ur_push(ut, UT_UNSET);
            std::memset(ut->stack.ptr.cell[cs.optIndex].bytes + 2, 0, 14);
            cs.argBase = ut->stack.used;
            break;
        case OP_SELECTOR:
            if (Native) {
                if (ut->stack.used > ZEPHEL_STACK_LIMIT)
                    return zephel_stackOverflow(ut);
                ur_int(ur_push(ut, UT_INT)) = *pc;
            }
            ++pc;
            break;
        case OP_RAWPOS:
            if (Native) {
                if (ut->stack.used > ZEPHEL_STACK_LIMIT)
                    return zephel_stackOverflow(ut);
                cs.rawIndex = ut->stack.used;
                UCell* c = ur_push(ut, UT_UNSET);
                zephel_rawPos(c)->count = (int32_t) (cs.end - cs.it);
                zephel_rawPos(c)->pos = cs.it;
                cs.rawPos = true;
                return 1;
            }
            break;
        default:
            return 1;
        }
    }
}

// The ops of an option's arguments (a path is evaluated plainly).
__attribute__((noinline))
int runOptionOps(CallState& cs, const uint8_t* pc, bool native)
{
    return native ? runOpsOf<true, false>(cs, pc) : runOpsOf<false, false>(cs, pc);
}

// Reads the options named by the path elements after the function.
__attribute__((noinline))
int readOptions(CallState& cs, UBlockIt* options, bool native)
{
    UThread* ut = cs.ut;
    uint16_t optCount;
    std::memcpy(&optCount, cs.prog + 2, 2);
    for (; options->it < options->end; ++options->it) {
        const UCell* w = options->it;
        if (!ur_is(w, UT_WORD))
            break;
        const uint8_t* rec = cs.prog + 4;
        const uint8_t* found = nullptr;
        for (int i = 0; i < optCount; ++i, rec += 8) {
            uint32_t a;
            std::memcpy(&a, rec, 4);
            if (a == ur_atom(w)) {
                found = rec;
                break;
            }
        }
        if (!found || cs.optIndex < 0)
            return ur_error(ut, UR_ERR_SCRIPT, "Invalid option %s",
                            ur_atomCStr(ut, ur_atom(w)));
        int number = found[4] - 1;
        UCell* optCell = ut->stack.ptr.cell + cs.optIndex;
        optCell->id.ext |= (uint16_t) (1 << number);
        if (found[6]) {
            int32_t offset = ut->stack.used - cs.argBase;
            if (offset > 255)
                return zephel_stackOverflow(ut);
            optCell->bytes[15 - number] = (uint8_t) offset;
            if (!runOptionOps(cs, cs.prog + found[6], native))
                return 0;
        }
    }
    return 1;
}

// Runs the main ops of a call's program from the block at it, then reads
// the options of a path (options, or null); 1, or 0 after throwing.
template <bool Native, bool Code>
ZEPHEL_INLINE int readArguments(CallState& cs, UThread* ut, const CodeRef* cr,
                                const uint8_t* prog, UBlockIt* options,
                                const UCell* it, const UCell* end)
{
    cs.ut = ut;
    cs.cr = cr;
    cs.prog = prog;
    cs.it = it;
    cs.end = end;
    cs.argBase = ut->stack.used;
    uint16_t mainOff;
    std::memcpy(&mainOff, prog, 2);
    int ok = runOpsOf<Native, Code>(cs, prog + mainOff);
    if (ok && options && !cs.rawPos)
        ok = readOptions(cs, options, Native);
    return ok;
}

// What every call of a native does last: a failure of a native marked
// no-trace makes its error skip a trace entry; the stack goes back to used.
ZEPHEL_INLINE int endNativeFlags(UThread* ut, int flags, int ok, int32_t used)
{
    if (!ok && (flags & ZEPHEL_FLAG_NO_TRACE) &&
        ur_is(ut->stack.ptr.cell, UT_ERROR))
        ur_setFlags(ut->stack.ptr.cell, UR_FLAG_ERROR_SKIP_TRACE);
    ut->stack.used = used;
    return ok;
}

ZEPHEL_INLINE int endNative(UThread* ut, const UCellFunc& fn, int ok, int32_t used)
{
    if (!ok && (fn.flags & ZEPHEL_FLAG_NO_TRACE) &&
        ur_is(ut->stack.ptr.cell, UT_ERROR))
        ur_setFlags(ut->stack.ptr.cell, UR_FLAG_ERROR_SKIP_TRACE);
    ut->stack.used = used;
    return ok;
}

// An options cell with no option given, as the options op pushes it; 1,
// or 0 after throwing.
ZEPHEL_INLINE int pushNoOptions(UThread* ut)
{
    if (ut->stack.used > ZEPHEL_STACK_LIMIT)
        return zephel_stackOverflow(ut);
    UCell* opts = pushWithinLimit(ut, UT_UNSET);
    std::memset(opts->bytes + 2, 0, 14);
    return 1;
}

// Pushes and evaluates n arguments from *it on, with the checks of the
// evaluated-argument op, moving *it on; 1, or 0 after throwing.
template <bool Code>
ZEPHEL_INLINE int plainArguments(UThread* ut, const CodeRef* cr, int n,
                                 const UCell** it, const UCell* end)
{
    const UCell* pos = *it;
    for (; n; --n) {
        if (pos >= end)
            return ur_error(ut, UR_ERR_SCRIPT, "End of block");
        // The slot too within the limit: the evaluation need not check it.
        if (ut->stack.used >= ZEPHEL_STACK_LIMIT)
            return zephel_stackOverflow(ut);
        UCell* slot = pushWithinLimit(ut, UT_NONE);
        pos = evalExpr<Code, false>(ut, cr, pos, end, slot);
        if (!pos)
            return 0;
        *it = pos;
    }
    return 1;
}

// A native called with the options of a path (or null) after the words of
// its program have been read from it; out of line, so that the frame of a
// call without the program stays small.
template <bool Code>
__attribute__((noinline))
const UCell* runNative(UThread* ut, const CodeRef* cr, const UCellFunc& fn,
                       UBlockIt* options, const UCell* it, const UCell* end,
                       UCell* res)
{
    int32_t used = ut->stack.used;
    CallState cs;
    int ok = readArguments<true, Code>(
        cs, ut, cr, ur_bufferEnv(ut, fn.argProgBin)->ptr.b + fn.argProgOffset,
        options, it, end);
    if (ok) {
        ok = fn.func(ut, ut->stack.ptr.cell + cs.argBase, res);
        if (ok && cs.rawPos)
            cs.it = zephel_rawPos(ut->stack.ptr.cell + cs.rawIndex)->pos;
    }
    return endNative(ut, fn, ok, used) ? cs.it : nullptr;
}

// A native whose program only evaluates n arguments (Options: after
// pushing the options cell), called without options: the arguments of its
// program, without the program.
template <bool Code, bool Options>
ZEPHEL_INLINE const UCell* runPlainNative(UThread* ut, const CodeRef* cr,
                                          const UCellFunc& fn, int n,
                                          const UCell* it, const UCell* end,
                                          UCell* res)
{
    int32_t used = ut->stack.used;
    int ok = Options ? pushNoOptions(ut) : 1;
    if (ok)
        ok = plainArguments<Code>(ut, cr, n, &it, end);
    if (ok)
        ok = fn.func(ut, ut->stack.ptr.cell + used + (Options ? 1 : 0), res);
    return endNative(ut, fn, ok, used) ? it : nullptr;
}

} // namespace

template <bool Code>
static const UCell* callNative(UThread* ut, const CodeRef* cr, const UCell* funC,
                               UBlockIt* options, const UCell* it,
                               const UCell* end, UCell* res)
{
    UCellFunc fn = *zephel_cfunc(funC);
    ZephelEvalDepth depth(ut);
    if (depth.tooDeep())
        return zephel_stackOverflow(ut), nullptr;
    if (!options) {
        int plain = (fn.flags & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT;
        if (plain)
            return runPlainNative<Code, false>(ut, cr, fn, plain - 1, it, end, res);
        int plainOpt = (fn.flags & ZEPHEL_FLAG_PLAIN_OPT_MASK) >> ZEPHEL_FLAG_PLAIN_OPT_SHIFT;
        if (plainOpt)
            return runPlainNative<Code, true>(ut, cr, fn, plainOpt - 1, it, end, res);
    }
    return runNative<Code>(ut, cr, fn, options, it, end, res);
}

const UCell* zephel_callC(UThread* ut, const UCell* funC, UBlockIt* options,
                          const UCell* it, const UCell* end, UCell* res)
{
    return callNative<false>(ut, nullptr, funC, options, it, end, res);
}

// Evaluates the body of a function: block blkN from index start.
static int evalBody(UThread* ut, UIndex blkN, UIndex start, UCell* res,
                    bool noTrace)
{
    return walkSlice<false>(ut, blkN, start, -1, res, !noTrace);
}

static ZEPHEL_INLINE int runBody(UThread* ut, UIndex blkN, UIndex start,
                                 UCell* res, bool noTrace);

namespace {

// What every call of a func! does once its arguments are on the stack (ok
// 0 when reading them failed): the call's frame, when it pushed anything,
// and the body; the stack goes back to used.
ZEPHEL_INLINE int funcBody(UThread* ut, const UCell& fn, int ok, int32_t used,
                           int32_t argBase, UCell* res)
{
    UIndex blkN = fn.series.buf;
    bool frame = ok && ut->stack.used > used;
    if (frame && !pushFrame(ut, blkN, argBase)) {
        ok = zephel_stackOverflow(ut);
        frame = false;
    }
    if (ok) {
        ok = runBody(ut, blkN, fn.series.it, res,
                     ur_flags(&fn) & ZEPHEL_FLAG_NO_TRACE);
        if (!ok && zephel_catchWord(ut, UR_ATOM_RETURN))
            ok = 1;
    }
    if (frame)
        --ZT(ut)->frame;
    ut->stack.used = used;
    return ok;
}

// A func! called through its program, with the options of a path (or
// null); out of line, so that the frame of a plain call stays small.
template <bool Code>
__attribute__((noinline))
const UCell* runFuncProgram(UThread* ut, const CodeRef* cr, const UCell& fn,
                            UBlockIt* options, const UCell* it,
                            const UCell* end, UCell* res)
{
    int32_t used = ut->stack.used;
    // The program binary is cell 0 of the function block.
    const UDataBuffer* blk = ur_bufferEnv(ut, fn.series.buf);
    CallState cs;
    int ok = readArguments<false, Code>(cs, ut, cr, ur_bufferSeries(ut, blk->ptr.cell)->ptr.b,
                                        options, it, end);
    return funcBody(ut, fn, ok, used, cs.argBase, res) ? cs.it : nullptr;
}

// A func! called with the options of a path (or null).
template <bool Code>
ZEPHEL_INLINE const UCell* runFunc(UThread* ut, const CodeRef* cr,
                                   const UCell& fn, UBlockIt* options,
                                   const UCell* it, const UCell* end,
                                   UCell* res)
{
    // Only evaluated arguments (does has none of these flags): they are
    // read without the program.
    int plain = (ur_flags(&fn) & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT;
    if (plain && !options) {
        int32_t used = ut->stack.used;
        int ok = plainArguments<Code>(ut, cr, plain - 1, &it, end);
        return funcBody(ut, fn, ok, used, used, res) ? it : nullptr;
    }
    if (fn.series.it == 0) {
        // does: no program and no frame.
        return evalBody(ut, fn.series.buf, 0, res,
                        ur_flags(&fn) & ZEPHEL_FLAG_NO_TRACE) ? it : nullptr;
    }
    return runFuncProgram<Code>(ut, cr, fn, options, it, end, res);
}

} // namespace

template <bool Code>
static const UCell* callFunc(UThread* ut, const CodeRef* cr, const UCell* funC,
                             UBlockIt* options, const UCell* it,
                             const UCell* end, UCell* res)
{
    UCell fn = *funC;
    ZephelEvalDepth depth(ut);
    if (depth.tooDeep())
        return zephel_stackOverflow(ut), nullptr;
    return runFunc<Code>(ut, cr, fn, options, it, end, res);
}

const UCell* zephel_call(UThread* ut, const UCell* funC, UBlockIt* options,
                         const UCell* it, const UCell* end, UCell* res)
{
    return callFunc<false>(ut, nullptr, funC, options, it, end, res);
}

//----------------------------------------------------------------------------
// Call expressions of a compiled form

// The value of an argument step of a trusted form at cell, when the usual
// evaluation would copy it: a value, or a word (of kind 1 or 2, or an
// argument of the newest call) that holds neither a function nor nothing.
// Null otherwise: the argument is then evaluated the usual way.
static ZEPHEL_INLINE const UCell* keptCell(UThread* ut, const ZephelIntStep& s,
                                           const UCell* cell)
{
    // As keptValue, in the order of how common the kinds are.
    const UCell* v;
    if (s.kind == ZINT_CELL)
        return cell;
    if (s.kind == ZINT_WORD) {
        v = ur_buffer(s.word.ctx)->ptr.cell + s.word.index;
    } else if (s.kind == ZINT_ARG) {
        if (!(v = frameCell(ut, s.word.ctx, s.word.index)))
            return nullptr;
    } else {
        v = ur_bufferEnvHot(ut, s.word.ctx)->ptr.cell + s.word.index;
    }
    return zephel_codeCalls(v) ? nullptr : v;
}

// The last n arguments of a call expression, from *pos on, evaluated the
// usual way (the first into slot, pushed for it, when not null), moving
// *pos on; 1, or 0 after throwing.  Out of line: it is the way off track.
__attribute__((noinline))
static int usualArguments(UThread* ut, const CodeRef* cr, int n, UCell* slot,
                          const UCell** pos, const UCell* end)
{
    if (slot) {
        const UCell* next = evalExpr<true>(ut, cr, *pos, end, slot);
        if (!next)
            return 0;
        *pos = next;
        --n;
    }
    return plainArguments<true>(ut, cr, n, pos, end);
}

template <bool Funcs>
static int bodySteps(UThread*, ZephelCode*, UIndex blkN, const UCell* base,
                     const UCell* pos, const UCell* end, const ZephelIntExpr*,
                     UCell* res, bool noTrace);
static ZEPHEL_INLINE const UCell* plainValue(UThread*, const UCell*);
static ZEPHEL_INLINE void clampSlice(int32_t used, UIndex* it, UIndex* end);

// The trusted form of block blkN of the thread's store, blk, when one chain
// of its expressions covers the slice it to end within the limits: the
// chain's first expression, its form in *code; null otherwise.  A block not
// compiled yet is walked, which counts the walk.
static ZEPHEL_INLINE const ZephelIntExpr* chainForm(UThread* ut, UIndex blkN,
                                                    const UDataBuffer* blk, UIndex it,
                                                    UIndex end, ZephelCode** code)
{
    // The form of the block by its id, trusted while the block's flag is
    // set (trusted()).
    const ZephelCodeCache* cc = ZT(ut)->codes;
    if (!(blk->flags & UR_BUF_CODE) || !cc || (size_t) blkN >= cc->own.size())
        return nullptr;
    ZephelCode* c = cc->own[(size_t) blkN].code;
    if (!c || (size_t) it >= c->exprAt.size())
        return nullptr;
    int32_t k = c->exprAt[(size_t) it];
    if (k < 0 || c->exprs[(size_t) k].reach != end)
        return nullptr;
    const ZephelIntExpr* e = c->exprs.data() + k;
    if (ut->stack.used + e->chainPushes > ZEPHEL_STACK_LIMIT ||
        ZT(ut)->evalDepth + e->chainNest > ZEPHEL_EVAL_DEPTH_MAX)
        return nullptr;
    *code = c;
    return e;
}

// The branch of branchSteps: the slice it to end of block blkN of the
// thread's store, blk; -1 when the native must take it.
static ZEPHEL_INLINE int branchBlock(UThread* ut, UIndex blkN, const UDataBuffer* blk,
                                     UIndex it, UIndex end, UCell* res)
{
    ZephelCode* code;
    const ZephelIntExpr* e = chainForm(ut, blkN, blk, it, end, &code);
    if (!e)
        return -1;
    const UCell* base = blk->ptr.cell;
    return bodySteps<true>(ut, code, blkN, base, base + it, base + end, e, res, false);
}

// The branch that the native of a ZINT_CALL step of op (ZephelBranchOp)
// takes for its arguments a1, into res, when it is a block of the thread's
// store whose trusted form makes one chain covering it, within the limits:
// worked out from the chain as the native's walk of the block would make
// it (a slice of one cell that runs no code, as the walk, from the cell).
// 1, or 0 after throwing; -1, having changed nothing, when the native must
// take its branch itself.
static ZEPHEL_INLINE int branchSteps(UThread* ut, int op, const UCell* a1, UCell* res)
{
    // The logic! of a comparison, the common condition, read at once.
    int yes = ur_is(a1, UT_LOGIC) ? ur_logic(a1) : ur_true(a1);
    const UCell* body;
    if (op == ZINT_EITHER)
        body = yes ? a1 + 1 : a1 + 2;
    else if ((yes != 0) == (op == ZINT_IF))
        body = a1 + 1;
    else
        return -1;
    UIndex blkN = body->series.buf;
    if (!ur_is(body, UT_BLOCK) || blkN < 0)
        return -1;
    // The slice as the walk clamps it.
    const UDataBuffer* blk = ur_buffer(blkN);
    UIndex it = body->series.it;
    UIndex end = body->series.end;
    clampSlice(blk->used, &it, &end);
    const UCell* base = blk->ptr.cell;
    if (end - it == 1) {
        if (const UCell* val = plainValue(ut, base + it)) {
            *res = *val;
            return 1;
        }
    }
    // Out of line: the branch nests further calls.
    return branchBlock(ut, blkN, blk, it, end, res);
}

// branchSteps out of line, for the expressions that call a func!: inline
// in those of natives alone, the common body of a function.
__attribute__((noinline))
static int branchCall(UThread* ut, int op, const UCell* a1, UCell* res)
{
    return branchSteps(ut, op, a1, res);
}

// An argument step a of mapCall at *pos into arg, moving *pos on: false,
// having run nothing, when it must be evaluated the usual way.
static ZEPHEL_INLINE bool mapArgument(UThread* ut, const ZephelCode* code,
                                      const ZephelIntStep& a, const UCell** pos,
                                      UCell* arg)
{
    if (a.kind == ZINT_INT) {
        ur_setId(arg, UT_NONE);
        const UCell* next = intSteps<true>(ut, code, code->inner[a.callee], *pos, arg);
        if (!next)
            return false;
        *pos = next;
        return true;
    }
    if (a.kind == ZINT_CALL || a.kind == ZINT_FUNC)
        return false;
    const UCell* v = keptCell(ut, a, *pos);
    if (!v)
        return false;
    *arg = *v;
    ++*pos;
    return true;
}

// The call of pick or poke at step s (op ZINT_PICK or ZINT_POKE) of a
// trusted form, its arguments from pos on, into res, when its arguments
// are values and integer expressions that make a hash-map! and an int!
// key of its dense array: read or set in place (hashmap_pickInPlace,
// hashmap_insertInPlace) as the native makes it.  The position after the
// call, *after past its steps; null, having changed nothing, otherwise.
// Nothing runs meanwhile, so the arguments are not pushed: they are worked
// out in the stack's cells where the usual way pushes them (an integer
// expression's result keeps bytes of its cell), which its limit allows.
static ZEPHEL_INLINE const UCell* mapCall(UThread* ut, const ZephelCode* code,
                                          const ZephelIntStep& s, const UCell* pos,
                                          UCell* res, const ZephelIntStep** after)
{
    UCell* args = ut->stack.ptr.cell + ut->stack.used;
    const ZephelIntStep* p = &s + 1;
    // A first argument of another datatype is left to the native.
    if (!mapArgument(ut, code, p[0], &pos, args) || !ur_is(args, UT_HASHMAP) ||
        !mapArgument(ut, code, p[1], &pos, args + 1))
        return nullptr;
    if (s.op == ZINT_PICK) {
        if (!hashmap_pickInPlace(ut, args, args + 1, res))
            return nullptr;
        *after = p + 2;
    } else {
        if (!mapArgument(ut, code, p[2], &pos, args + 2) ||
            !hashmap_insertInPlace(ut, args, args + 1, args + 2))
            return nullptr;
        *res = args[0];
        *after = p + 3;
    }
    return pos;
}

// The ZINT_CALL or ZINT_FUNC step *sp of a call expression, whose word at
// cell at holds its native or func!, into res, as callNative and
// runPlainNative, or callFunc and runFunc, make it: its arguments pushed
// and evaluated (from their steps while on track, else the usual way),
// then its native's C function called or the function's body run.  It
// begins on track, within the limits checked when the expression began,
// and leaves it for good once an argument is evaluated the usual way or a
// native or body changed the block: the cells after may then play other
// parts.  On return sp is past the steps taken and *track says whether its
// arguments stayed on track; the caller checks that the block is still
// trusted before it takes a step after.  The position after the call, or
// null after a throw.  Funcs: of an expression that calls a func!
// (ZephelIntExpr::funcs), else one of natives alone.
template <bool Funcs>
static const UCell* callSteps(UThread* ut, const CodeRef* cr,
                              const ZephelIntStep*& sp, const UCell* at,
                              const UCell* end, UCell* res, bool* track);

// callSteps inline, for the call at the top of an expression (Top: whose
// *track nothing reads after it).  Values: of an expression of values
// (ZephelIntExpr::values), whose argument that must be evaluated the usual
// way gives back at, nothing run and the stack as it was.  Maps: with
// pick and poke of a hash-map! in place (mapCall), in this call and the
// one inline within it.
template <bool Top, bool Funcs, bool Values = false, bool Maps = false>
static ZEPHEL_INLINE const UCell* callStepsInline(UThread* ut, const CodeRef* cr,
                                                  const ZephelIntStep*& sp,
                                                  const UCell* at, const UCell* end,
                                                  UCell* res, bool* track)
{
    const ZephelCode* code = cr->code;
    // The step and the track are kept here, and given back once done.
    const ZephelIntStep* p = sp;
    bool on = true;
    const ZephelIntStep& s = *p++;
    if (Maps && !Funcs && s.op >= ZINT_PICK) {
        if (const UCell* next = mapCall(ut, code, s, at + 1, res, &p)) {
            if (!Top) {
                sp = p;
                *track = true;
            }
            return next;
        }
    }
    const UCell* callee = &code->callees[s.callee];
    // Entered on track: the nesting limit was checked.  The level is
    // counted by hand: a guard object would live in the frame's memory.
    ++ZT(ut)->evalDepth;
    const int32_t used = ut->stack.used;
    const UCell* pos = at + 1;
    int ok = 1;
    for (int n = s.word.args; n; --n) {
        const UCell* next;
        if (on) {
            UCell* slot = pushWithinLimit(ut, UT_NONE);
            const ZephelIntStep& a = *p;
            if (!Funcs && a.kind == ZINT_WORD) {
                // The commonest arguments of natives, a word of kind 1 and
                // a value, first (as keptCell takes them).
                const UCell* v = ur_buffer(a.word.ctx)->ptr.cell + a.word.index;
                if (!zephel_codeCalls(v)) {
                    ++p;
                    *slot = *v;
                    ++pos;
                    continue;
                }
            } else if (!Funcs && a.kind == ZINT_CELL) {
                ++p;
                *slot = *pos++;
                continue;
            } else if (a.kind == ZINT_INT) {
                // Nothing is changed when it must be evaluated the usual way.
                next = intSteps<true>(ut, code, code->inner[a.callee], pos, slot);
                if (next) {
                    ++p;
                    pos = next;
                    continue;
                }
            } else if (!Values && (a.kind == ZINT_CALL || (Funcs && a.kind == ZINT_FUNC))) {
                if (keptNative(ut, code, a)) {
                    // One level more inline, the common depth.
                    next = Top ? callStepsInline<false, Funcs, false, Maps>(ut, cr, p, pos, end, slot, &on)
                               : callSteps<Funcs>(ut, cr, p, pos, end, slot, &on);
                    if (!next) {
                        ok = 0;
                        break;
                    }
                    pos = next;
                    // A native or a body may change the block, or the
                    // collector drop the form: seen before a step after.
                    if (n > 1 && on && (!trusted(ut, code) || code->detached))
                        on = false;
                    continue;
                }
            } else if (const UCell* v = keptCell(ut, a, pos)) {
                ++p;
                *slot = *v;
                ++pos;
                continue;
            }
            if (Values) {
                ut->stack.used = used;
                --ZT(ut)->evalDepth;
                return at;
            }
            on = false;
            if (Funcs) {
                // Out of line: a body nests calls in the frames of this.
                ok = usualArguments(ut, cr, n, slot, &pos, end);
                break;
            }
            next = evalExpr<true>(ut, cr, pos, end, slot);
        } else {
            if (Funcs) {
                // A call among the arguments left the track.
                ok = usualArguments(ut, cr, n, nullptr, &pos, end);
                break;
            }
            if (pos >= end) {
                ok = ur_error(ut, UR_ERR_SCRIPT, "End of block");
                break;
            }
            if (ut->stack.used > ZEPHEL_STACK_LIMIT) {
                ok = zephel_stackOverflow(ut);
                break;
            }
            UCell* slot = pushWithinLimit(ut, UT_NONE);
            next = evalExpr<true>(ut, cr, pos, end, slot);
        }
        if (!next) {
            ok = 0;
            break;
        }
        pos = next;
    }
    if (Funcs && s.kind == ZINT_FUNC) {
        // Its arguments are its frame, as runFunc makes it.  The form's
        // cell of the function, which funcBody reads before the body runs.
        ok = funcBody(ut, *callee, ok, used, used, res);
    } else {
        const UCellFunc* fn = zephel_cfunc(callee);
        // A call of values reads nothing of its form once its native runs
        // (valueBody).
        const int flags = Values ? fn->flags : 0;
        if (ok) {
            UCell* args = ut->stack.ptr.cell + used;
            if (s.op >= ZINT_EITHER) {
                // either, if and ifn: a compiled branch without the native.
                if (s.op >= ZINT_PICK ||
                    (ok = Funcs ? branchCall(ut, s.op, args, res)
                                : branchSteps(ut, s.op, args, res)) < 0)
                    ok = fn->func(ut, ut->stack.ptr.cell + used, res);
            } else if (!(s.op && ur_is(args, UT_INT) && ur_is(args + 1, UT_INT) &&
                         zephel_intOp(s.op, ur_int(args), ur_int(args + 1), res))) {
                // The native, unless it is an integer one of two int!
                // values, worked out inline.
                ok = fn->func(ut, args, res);
            }
        }
        ok = Values ? endNativeFlags(ut, flags, ok, used) : endNative(ut, *fn, ok, used);
    }
    if (!Top) {
        // Whether the steps after may be taken is the caller's to check
        // when there are any (a native or body above may have changed the
        // block).
        sp = p;
        *track = on;
    }
    --ZT(ut)->evalDepth;
    return ok ? pos : nullptr;
}

template <bool Funcs>
static const UCell* callSteps(UThread* ut, const CodeRef* cr,
                              const ZephelIntStep*& sp, const UCell* at,
                              const UCell* end, UCell* res, bool* track)
{
    return callStepsInline<false, Funcs>(ut, cr, sp, at, end, res, track);
}

// Inline where optimized.  Builds without optimization keep it out of
// line: each copy inline there takes stack slots of its own, in frames
// that nest once for each function's body.
#ifdef NDEBUG
#define ZEPHEL_STEPS_INLINE ZEPHEL_INLINE
#else
#define ZEPHEL_STEPS_INLINE __attribute__((noinline))
#endif

// The call expression e (ZephelIntExpr::calls) of a trusted form at it,
// within the limits, into res (and the word of its set-word); null after
// a throw, it untouched when its native's or function's word holds
// another value.  Funcs: e.funcs.
template <bool Funcs, bool Values = false, bool Maps = false>
ZEPHEL_STEPS_INLINE
static const UCell* callTop(UThread* ut, const CodeRef* cr, const ZephelIntExpr& e,
                            const UCell* it, const UCell* end, UCell* res)
{
    const ZephelCode* code = cr->code;
    const ZephelIntStep* sp = code->steps.data() + e.steps;
    if (!keptNative(ut, code, *sp))
        return it;
#ifndef NDEBUG
    checkTrusted(code, e, it);
#endif
    bool track = true;
    const UCell* at = it + sp->at;
    const UCell* next = callStepsInline<true, Funcs, Values, Maps>(ut, cr, sp, at, end, res,
                                                                   &track);
    if (Values && next == at)
        return it;
    // As assignChain stores it: through the set-word's cell now.
    if (!Values && next && e.sets)
        ur_buffer(it->word.ctx)->ptr.cell[it->word.index] = *res;
    return next;
}

// callTop of an expression that calls a func!, out of line.
__attribute__((noinline))
static const UCell* funcTop(UThread* ut, const CodeRef* cr, const ZephelIntExpr& e,
                            const UCell* it, const UCell* end, UCell* res)
{
    return callTop<true>(ut, cr, e, it, end, res);
}

// The call expression e at it into res; as callTop, and it untouched also
// when its form is not trusted or the usual way may meet the end of the
// block, the stack's limit or the nesting limit.
static const UCell* callExpr(UThread* ut, const CodeRef* cr, const ZephelIntExpr& e,
                             const UCell* it, const UCell* end, UCell* res)
{
    if (end - it < e.span || !trusted(ut, cr->code) ||
        ut->stack.used + e.pushes > ZEPHEL_STACK_LIMIT ||
        ZT(ut)->evalDepth + e.nest > ZEPHEL_EVAL_DEPTH_MAX)
        return it;
    return e.funcs ? callTop<true>(ut, cr, e, it, end, res)
                   : callTop<false>(ut, cr, e, it, end, res);
}

// The chain of integer expressions from e at it (ZephelIntExpr::next) of a
// trusted form into res, whose limits and end were checked: the position
// after the last one worked out, it when e must be evaluated the usual way.
static ZEPHEL_INLINE const UCell* intChain(UThread* ut, const ZephelCode* code,
                             const ZephelIntExpr* e, const UCell* it, UCell* res)
{
    const ZephelIntExpr* exprs = code->exprs.data();
    for (;;) {
#ifndef NDEBUG
        checkTrusted(code, *e, it);
#endif
        const UCell* next = intSteps<true>(ut, code, *e, it, res);
        if (!next)
            return it;
        it = next;
        if (e->next < 0)
            return it;
        e = exprs + e->next;
    }
}

// intChain of a chain that holds call expressions (ZephelIntExpr::
// chainCalls), out of line so that the chains of integer expressions alone
// stay short.  A throw sets *threw and gives the position of the
// expression that threw.  The chain stops after a call expression whose
// natives changed the block or left the form detached.  Inline: in the
// loop of passes of a walk (ZephelWalk::runPasses), where its entry and
// exit would cost each pass as much as a short call expression; Maps
// there only (callStepsInline), where it pays for its code.
template <bool Maps>
static ZEPHEL_INLINE const UCell* callChainInline(UThread* ut, const CodeRef* cr,
                                                  const ZephelIntExpr* e,
                                                  const UCell* it, const UCell* end,
                                                  UCell* res, bool* threw)
{
    const ZephelCode* code = cr->code;
    const ZephelIntExpr* exprs = code->exprs.data();
    for (;;) {
        const UCell* next;
        if (e->calls) {
            next = e->funcs ? funcTop(ut, cr, *e, it, end, res)
                            : callTop<false, false, Maps>(ut, cr, *e, it, end, res);
            if (next == it)
                return it;
            if (!next) {
                *threw = true;
                return it;
            }
            // After the last expression nothing of the form is read.
            if (e->next < 0 || !trusted(ut, code) || code->detached)
                return next;
        } else {
#ifndef NDEBUG
            checkTrusted(code, *e, it);
#endif
            next = intSteps<true>(ut, code, *e, it, res);
            if (!next)
                return it;
        }
        it = next;
        if (e->next < 0)
            return it;
        e = exprs + e->next;
    }
}

__attribute__((noinline))
static const UCell* callChain(UThread* ut, const CodeRef* cr, const ZephelIntExpr* e,
                              const UCell* it, const UCell* end, UCell* res,
                              bool* threw)
{
    return callChainInline<false>(ut, cr, e, it, end, res, threw);
}

// The body of a function as evalBody walks it, the chain of expressions
// of a trusted form e first: from start to the end of block blkN, whose
// cells are base to end.  Funcs: a call expression alone in the body may
// call a func! (else it calls no func!: ZephelIntExpr::funcs).
template <bool Funcs>
ZEPHEL_STEPS_INLINE
static int bodySteps(UThread* ut, ZephelCode* code, UIndex blkN, const UCell* base,
                     const UCell* pos, const UCell* end, const ZephelIntExpr* e,
                     UCell* res, bool noTrace)
{
    ++code->users;
    CodeRef cr{code, base, code->exprAt.data(), (uint32_t) code->exprAt.size()};
    int pin = ur_pinCells(ut, pos, end);
    const UCell* last = nullptr;
    if (e->calls && e->next < 0) {
        const UCell* next = callTop<Funcs>(ut, &cr, *e, pos, end, res);
        if (!next)
            last = pos;
        else
            pos = next;
    } else {
        bool threw = false;
        pos = callChain(ut, &cr, e, pos, end, res, &threw);
        if (threw)
            last = pos;
    }
    // The rest, when the chain stopped short, as the walk goes on.
    while (!last && pos < end) {
        const UCell* next = evalExpr<true>(ut, &cr, pos, end, res);
        if (!next)
            last = pos;
        else
            pos = next;
    }
    bool ok = !last;
    if (last && !noTrace)
        zephel_trace(ut, blkN, (UIndex) (last - base));
    zephel_codeEnd(ut, code);
    ur_unpinCells(ut, pin);
    return ok;
}

// bodySteps out of line, for the bodies whose calls nest further bodies.
__attribute__((noinline))
static int bodyChain(UThread* ut, ZephelCode* code, UIndex blkN, const UCell* base,
                     const UCell* pos, const UCell* end, const ZephelIntExpr* e,
                     UCell* res, bool noTrace)
{
    return bodySteps<true>(ut, code, blkN, base, pos, end, e, res, noTrace);
}

// bodySteps of a chain of one call of values (ZephelIntExpr::values) of
// natives alone, without a pin: its cells are read before the call runs
// any code and none after, so nothing that code does to the block can pull
// them from under it.  Nor is its form read once the native runs, so it
// does not hold the form either (the collector may drop it meanwhile).
// When the call must be evaluated the usual way, before anything ran,
// bodySteps takes it.
ZEPHEL_STEPS_INLINE
static int valueBody(UThread* ut, ZephelCode* code, UIndex blkN, const UCell* base,
                     const UCell* pos, const UCell* end, const ZephelIntExpr* e,
                     UCell* res, bool noTrace)
{
    CodeRef cr{code, base, code->exprAt.data(), (uint32_t) code->exprAt.size()};
    const UCell* next = callTop<false, true>(ut, &cr, *e, pos, end, res);
    if (next == pos)
        next = bodyChain(ut, code, blkN, base, pos, end, e, res, noTrace) ? end : nullptr;
    else if (!next && !noTrace)
        zephel_trace(ut, blkN, (UIndex) (pos - base));
    return next != nullptr;
}

// The body of a function: block blkN from index start.  A body whose
// compiled form is trusted and makes one chain of expressions from start
// to its end, within the limits, is worked out from the chain.
static ZEPHEL_INLINE int runBody(UThread* ut, UIndex blkN, UIndex start,
                                 UCell* res, bool noTrace)
{
    if (blkN >= 0) {
        const UDataBuffer* blk = ur_buffer(blkN);
        ZephelCode* code;
        if (const ZephelIntExpr* e = chainForm(ut, blkN, blk, start, blk->used, &code)) {
            // A body that is an integer tree, with every call it makes.
            if (code->intFunc && zephel_intFuncRun(ut, code, start, res))
                return 1;
            // One call expression of natives alone, the common body of a
            // branch, inline.
            const UCell* base = blk->ptr.cell;
            if (e->values && !e->funcs && e->next < 0)
                return valueBody(ut, code, blkN, base, base + start, base + blk->used, e,
                                 res, noTrace);
            if (e->calls && !e->funcs && e->next < 0)
                return bodySteps<false>(ut, code, blkN, base, base + start,
                                        base + blk->used, e, res, noTrace);
            return bodyChain(ut, code, blkN, base, base + start, base + blk->used, e,
                             res, noTrace);
        }
    }
    return evalBody(ut, blkN, start, res, noTrace);
}

//----------------------------------------------------------------------------
// Walks

void zephel_trace(UThread* ut, UIndex blkN, UIndex index)
{
    UCell* err = ut->stack.ptr.cell;
    if (!ur_is(err, UT_ERROR))
        return;
    if (ur_flags(err) & UR_FLAG_ERROR_SKIP_TRACE) {
        ur_clrFlags(err, UR_FLAG_ERROR_SKIP_TRACE);
        return;
    }
    ur_appendTrace(ut, blkN, index);
}

// Clamps the slice *it to *end of a block of used cells as ur_blockIt
// does.  A negative end (none given) is past used as unsigned, and so is a
// negative start past end: one test each in the common case.
static ZEPHEL_INLINE void clampSlice(int32_t used, UIndex* it, UIndex* end)
{
    if ((uint32_t) *end > (uint32_t) used)
        *end = used;
    if ((uint32_t) *it > (uint32_t) *end)
        *it = (*it < 0) ? 0 : *end;
}

// The slice as ur_blockIt clamps it, on the block's cells now.
inline void ZephelWalk::start(const UDataBuffer* blk, const UCell* blkC)
{
    UIndex it = blkC->series.it;
    UIndex end = blkC->series.end;
    clampSlice(blk->used, &it, &end);
    base_ = blk->ptr.cell;
    used_ = blk->used;
    first_ = it_ = base_ + it;
    end_ = base_ + end;
}

// The expression of code whose chain (ZephelIntExpr::next) is the whole
// walk from first to end of cells base, or null.
static const ZephelIntExpr* chainOf(const ZephelCode* code, const UCell* base,
                                    const UCell* first, const UCell* end)
{
    if (!code)
        return nullptr;
    size_t o = (size_t) (first - base);
    int32_t k = (o < code->exprAt.size()) ? code->exprAt[o] : -1;
    if (k < 0 || code->exprs[(size_t) k].reach != end - base)
        return nullptr;
    return code->exprs.data() + k;
}

ZephelWalk::ZephelWalk(UThread* ut, const UCell* blkC) : ut_(ut)
{
    blkN_ = blkC->series.buf;
    const UDataBuffer* blk = ur_bufferEnv(ut, blkN_);
    start(blk, blkC);
    pin_ = ur_pinCells(ut, it_, end_);
    code_ = zephel_codeBegin(ut, blkN_, base_, blk->used);
    chain_ = chainOf(code_, base_, first_, end_);
}

void ZephelWalk::begin(const UCell* blkC)
{
    last_ = nullptr;
    const UDataBuffer* blk;
    if (pin_ < 0) {
        blkN_ = blkC->series.buf;
        blk = ur_bufferEnv(ut_, blkN_);
        start(blk, blkC);
        pin_ = ur_pinCells(ut_, it_, end_);
    } else {
        blk = ur_bufferEnv(ut_, blkN_);
        if (blk->ptr.cell == base_ && blk->used == used_ && code_ &&
            !code_->detached) {
            // Nothing a new walk would see differently.
            it_ = first_;
            return;
        }
        if (blk->ptr.cell == base_ && blk->used == used_) {
            it_ = first_;
        } else {
            start(blk, blkC);
            ur_repinCells(ut_, pin_, it_, end_);
        }
        if (code_)
            zephel_codeEnd(ut_, code_);
    }
    code_ = zephel_codeBegin(ut_, blkN_, base_, blk->used);
    chain_ = chainOf(code_, base_, first_, end_);
}

ZephelWalk::~ZephelWalk()
{
    if (pin_ < 0)
        return;
    if (code_)
        zephel_codeEnd(ut_, code_);
    ur_unpinCells(ut_, pin_);
}

bool ZephelWalk::step(UCell* res)
{
    last_ = it_;
    const UCell* next;
    if (code_) {
        CodeRef cr{code_, base_, code_->exprAt.data(), (uint32_t) code_->exprAt.size()};
        next = evalExpr<true>(ut_, &cr, it_, end_, res);
    } else {
        next = evalExpr<false>(ut_, nullptr, it_, end_, res);
    }
    if (!next)
        return false;
    it_ = next;
    return true;
}

// Evaluates the expressions from *it to end, each into res, moving *it
// on; false after a throw, with *it and *last at the expression that
// threw (only a failure is traced).  (The cells of an empty block may be
// null, so a position is no success flag.)
template <bool Code>
static ZEPHEL_INLINE bool walkAll(UThread* ut, const CodeRef* cr,
                                  const UCell** it, const UCell* end,
                                  UCell* res, const UCell** last)
{
    const UCell* pos = *it;
    while (pos < end) {
        const UCell* next = evalExpr<Code>(ut, cr, pos, end, res);
        if (!next) {
            *it = pos;
            *last = pos;
            return false;
        }
        pos = next;
    }
    *it = pos;
    return true;
}

// The value of the one cell c of a slice when it runs no code: a value, or
// a word that holds one (not a function, not unset); null otherwise.  Such
// a slice cannot fail, so it needs no walk.
static ZEPHEL_INLINE const UCell* plainValue(UThread* ut, const UCell* c)
{
    if (ut->stack.used > ZEPHEL_STACK_LIMIT)
        return nullptr;
    int t = ur_type(c);
    if (!((evaluatedTypes >> t) & 1))
        return c;
    if (t != UT_WORD)
        return nullptr;
    const UCell* val;
    switch (c->word.binding) {
    case UR_BIND_THREAD:
        val = ur_buffer(c->word.ctx)->ptr.cell + c->word.index;
        break;
    case UR_BIND_ENV:
        val = ur_bufferEnv(ut, c->word.ctx)->ptr.cell + c->word.index;
        break;
    case ZEPHEL_BIND_ARG:
        // Only an argument of the newest call; other cases may fail.
        if (!(val = frameCell(ut, c->word.ctx, c->word.index)))
            return nullptr;
        break;
    default:
        return nullptr;
    }
    return zephel_codeCalls(val) ? nullptr : val;
}

// A walk of the slice it to end of block blkN (clamped as ur_blockIt
// does) into res, as a ZephelWalk would make it; a failure is traced when
// trace is set.  OneCell: a slice of one cell that runs no code gives its
// value without a walk (its block is looked up once for both).
template <bool OneCell>
static ZEPHEL_INLINE int walkSlice(UThread* ut, UIndex blkN, UIndex it,
                                   UIndex end, UCell* res, bool trace)
{
    const UDataBuffer* blk = ur_bufferEnv(ut, blkN);
    const int32_t used = blk->used;
    clampSlice(used, &it, &end);
    const UCell* base = blk->ptr.cell;
    if (OneCell && end - it == 1) {
        if (const UCell* val = plainValue(ut, base + it)) {
            *res = *val;
            return 1;
        }
    }
    const UCell* pos = base + it;
    const UCell* endp = base + end;
    int pin = ur_pinCells(ut, pos, endp);
    ZephelCode* code = zephel_codeBegin(ut, blkN, base, used);
    const UCell* last = nullptr;
    bool ok;
    if (code) {
        CodeRef cr{code, base, code->exprAt.data(), (uint32_t) code->exprAt.size()};
        ok = walkAll<true>(ut, &cr, &pos, endp, res, &last);
    } else {
        ok = walkAll<false>(ut, nullptr, &pos, endp, res, &last);
    }
    if (!ok && trace && last)
        zephel_trace(ut, blkN, (UIndex) (last - base));
    if (code)
        zephel_codeEnd(ut, code);
    ur_unpinCells(ut, pin);
    return ok;
}

// walkSlice out of line; a function's body is walked inline in its call.
template <bool OneCell>
static int runSlice(UThread* ut, UIndex blkN, UIndex it, UIndex end, UCell* res,
                    bool trace)
{
    return walkSlice<OneCell>(ut, blkN, it, end, res, trace);
}

bool ZephelWalk::run(UCell* res)
{
    if (code_) {
        CodeRef cr{code_, base_, code_->exprAt.data(), (uint32_t) code_->exprAt.size()};
        return walkAll<true>(ut_, &cr, &it_, end_, res, &last_);
    }
    return walkAll<false>(ut_, nullptr, &it_, end_, res, &last_);
}


inline ZephelCodeRef ZephelWalk::codeRef() const
{
    return ZephelCodeRef{code_, base_, code_->exprAt.data(),
                         (uint32_t) code_->exprAt.size()};
}

// runAgain, inline in the loops of passes below, with the walk's CodeRef
// *cr (codeRef()), which it renews when the walk begins anew; without one
// (cr null) it makes one where it needs it.
// InlineChain: with the chain of call expressions inline too
// (callChainInline).
template <bool InlineChain>
ZEPHEL_INLINE bool ZephelWalk::again(const UCell* blkC, UCell* res, ZephelCodeRef* cr)
{
    // A form is only taken once the walk has begun (and pinned its cells).
    ZephelCodeRef local;
    if (code_) {
        const UDataBuffer* blk = ur_bufferEnvHot(ut_, blkN_);
        if (blk->ptr.cell == base_ && blk->used == used_ && !code_->detached) {
            // As begin() finds it: nothing a new walk would see differently.
            // (last_ is set by whatever makes the pass fail.)
            it_ = first_;
            // A walk that is one chain of integer expressions of a trusted
            // form, within the limits, is worked out without a walk.
            // The form is the block's: its flag is read from blk.
            const ZephelIntExpr* e = chain_;
            if (e && (blkN_ < 0 || (blk->flags & UR_BUF_CODE)) &&
                ut_->stack.used + e->chainPushes <= ZEPHEL_STACK_LIMIT &&
                ZT(ut_)->evalDepth + e->chainNest <= ZEPHEL_EVAL_DEPTH_MAX) {
                if (!e->chainCalls) {
                    it_ = intChain(ut_, code_, e, it_, res);
                } else {
                    if (!cr)
                        cr = &(local = codeRef());
                    bool threw = false;
                    it_ = InlineChain
                        ? callChainInline<true>(ut_, cr, e, it_, end_, res, &threw)
                        : callChain(ut_, cr, e, it_, end_, res, &threw);
                    if (threw) {
                        last_ = it_;
                        return false;
                    }
                }
                if (it_ == end_)
                    return true;
            }
            if (!cr)
                cr = &(local = codeRef());
            return walkAll<true>(ut_, cr, &it_, end_, res, &last_);
        }
    }
    begin(blkC);
    // Only a walk with a form takes the way above.
    if (cr && code_)
        *cr = codeRef();
    return run(res);
}

bool ZephelWalk::runAgain(const UCell* blkC, UCell* res)
{
    return again<false>(blkC, res, nullptr);
}

template <bool InlineChain>
__attribute__((noinline))
bool ZephelWalk::passes(const UCell* blkC, UCell* res, int32_t* count)
{
    // Filled whenever the walk has a form, the only case that reads it.
    ZephelCodeRef cr;
    if (code_)
        cr = codeRef();
    for (int32_t n = *count; n > 0; --n) {
        if (!InlineChain && chain_ && chain_->chainCalls) {
            *count = n;
            return passes<true>(blkC, res, count);
        }
        if (!again<InlineChain>(blkC, res, &cr)) {
            *count = n;
            return false;
        }
    }
    *count = 0;
    return true;
}

bool ZephelWalk::runPasses(const UCell* blkC, UCell* res, int32_t* count)
{
    // The chain inline only where it holds calls: in the loop of a chain
    // of integer expressions alone it would cost registers each pass.  A
    // walk finds its chain once its block's form is made.
    return passes<false>(blkC, res, count);
}

// The tight passes of a while loop.  When the condition and the body are
// each one chain of integer expressions of a trusted form (chain_, without
// call expressions), nothing in a pass runs other code, allocates or
// changes a block, and the only words a pass changes are its set-words'.
// If none of those is a word whose native the chains call (or a cell of
// either block), what again() checks at every pass (the blocks, their
// trust, the limits, the natives' words) holds for every pass once it
// holds for the first, and every cell the steps read or write stays where
// it is.  So the passes run on those cells directly, each set-word's word
// written as its expression ends; only the values are checked (an int!
// where one must be) and the ops' success.  At the first expression that
// does not pass, its walk stops at it, all before it done as the usual way
// does it, and the usual way goes on from there: it makes the same result,
// error and trace as it would have without these passes.

namespace {

// A step of a tight pass: a value at cell (an int! to be), or with op set
// the call of that integer native on the top two values.
struct TightStep {
    const UCell* cell;
    int op;
};

struct TightExpr {
    const UCell* at;    // its first cell in the block
    uint16_t first;     // its steps in TightLoop::steps
    uint16_t count;
    uint16_t setFirst;  // its set-words' cells in TightLoop::sets
    uint16_t sets;
};

struct TightLoop {
    static const int exprsMax = 16;
    static const int stepsMax = 64;
    static const int setsMax = 16;
    static const int nativesMax = 24;
    TightExpr exprs[exprsMax];
    TightStep steps[stepsMax];
    UCell* sets[setsMax];
    const UCell* natives[nativesMax];   // the words' cells of the natives called
    int nExprs = 0, nSteps = 0, nSets = 0, nNatives = 0;

    // Adds the chain of integer expressions from e at it; false when a
    // word holds no longer what the usual way needs (a native's word
    // something else, an argument outside its call) or the chain is too
    // long.
    bool add(UThread* ut, const ZephelCode* code, const ZephelIntExpr* e,
             const UCell* it)
    {
        UDataBuffer* bufs = ut->store.ptr.buf;
        for (;;) {
#ifndef NDEBUG
            checkTrusted(code, *e, it);
#endif
            if (nExprs == exprsMax || nSteps + e->count > stepsMax ||
                nSets + e->sets > setsMax)
                return false;
            TightExpr& x = exprs[nExprs++];
            x.at = it;
            x.first = (uint16_t) nSteps;
            x.count = (uint16_t) e->count;
            x.setFirst = (uint16_t) nSets;
            x.sets = (uint16_t) e->sets;
            for (int32_t i = 0; i < e->sets; ++i)
                sets[nSets++] = bufs[it[i].word.ctx].ptr.cell + it[i].word.index;
            const ZephelIntStep* s = code->steps.data() + e->steps;
            for (int32_t i = 0; i < e->count; ++i) {
                TightStep& t = steps[nSteps++];
                t.op = 0;
                switch (s[i].kind) {
                case ZINT_CONST:
                    t.cell = it + s[i].at;
                    break;
                case ZINT_WORD:
                    t.cell = ur_buffer(s[i].word.ctx)->ptr.cell + s[i].word.index;
                    break;
                case ZINT_ENV_WORD:
                    t.cell = ur_bufferEnvHot(ut, s[i].word.ctx)->ptr.cell + s[i].word.index;
                    break;
                case ZINT_ARG:
                    if (!(t.cell = frameCell(ut, s[i].word.ctx, s[i].word.index)))
                        return false;
                    break;
                case ZINT_OP:
                    if (!keptNative(ut, code, s[i]) || nNatives == nativesMax)
                        return false;
                    natives[nNatives++] = (s[i].word.binding == UR_BIND_THREAD)
                        ? ur_buffer(s[i].word.ctx)->ptr.cell + s[i].word.index
                        : ur_bufferEnvHot(ut, s[i].word.ctx)->ptr.cell + s[i].word.index;
                    t.cell = nullptr;
                    t.op = s[i].op;
                    break;
                default:
                    return false;
                }
            }
            it += e->span;
            if (e->next < 0)
                return true;
            e = code->exprs.data() + e->next;
        }
    }

    // Whether no set-word's word is a native's word or a cell of either
    // block (blocks: the first and end cell of each).
    bool apart(const UCell* const* blocks) const
    {
        for (int i = 0; i < nSets; ++i) {
            const UCell* c = sets[i];
            for (int j = 0; j < nNatives; ++j)
                if (c == natives[j])
                    return false;
            for (int j = 0; j < 4; j += 2)
                if (c >= blocks[j] && c < blocks[j + 1])
                    return false;
        }
        return true;
    }

    // Works out x into res and its set-words' words; false, with nothing
    // changed, when a value is no int! or an op fails.
    bool run(const TightExpr& x, UCell* res) const
    {
        const TightStep* s = steps + x.first;
        int64_t a, b;
        int op;
        if (x.count == 3) {
            if (!ur_is(s[0].cell, UT_INT) || !ur_is(s[1].cell, UT_INT))
                return false;
            a = ur_int(s[0].cell);
            b = ur_int(s[1].cell);
            op = s[2].op;
        } else {
            int64_t st[ZEPHEL_INT_STACK];
            int sp = 0;
            const TightStep* last = s + x.count - 1;
            for (; s != last; ++s) {
                if (!s->op) {
                    if (!ur_is(s->cell, UT_INT))
                        return false;
                    st[sp++] = ur_int(s->cell);
                    continue;
                }
                if (!zephel_intArith(s->op, st[sp - 2], st[sp - 1], &st[sp - 2]))
                    return false;
                --sp;
            }
            a = st[0];
            b = st[1];
            op = last->op;
        }
        if (!zephel_intOp(op, a, b, res))
            return false;
        if (x.sets) {
            const UCell val = *res;
            UCell* const* c = sets + x.setFirst;
            for (uint16_t i = 0; i < x.sets; ++i)
                *c[i] = val;
        }
        return true;
    }
};

} // namespace

// Whether the walk is where again() would work it out as its chain of
// integer expressions alone.
bool ZephelWalk::chainReady() const
{
    const ZephelIntExpr* e = chain_;
    if (!e || e->chainCalls || !code_ || code_->detached)
        return false;
    const UDataBuffer* blk = ur_bufferEnv(ut_, blkN_);
    return blk->ptr.cell == base_ && blk->used == used_ &&
           (blkN_ < 0 || (blk->flags & UR_BUF_CODE)) &&
           ut_->stack.used + e->chainPushes <= ZEPHEL_STACK_LIMIT &&
           ZT(ut_)->evalDepth + e->chainNest <= ZEPHEL_EVAL_DEPTH_MAX;
}

// Passes of the while loop of cond and body (both begun, with chains) at
// the start of a pass, in tight passes where they qualify, with *count
// passes left (count null: without end).  A WhileEnd when the loop ends;
// -1 at the start of a pass (*count passes left, at least one) that the
// usual way must take.
__attribute__((noinline))
int ZephelWalk::tightWhile(ZephelWalk& cond, ZephelWalk& body, const UCell* bodyC,
                           UCell* res, int32_t* count)
{
    if (!cond.chainReady() || !body.chainReady())
        return -1;
    TightLoop t;
    if (!t.add(cond.ut_, cond.code_, cond.chain_, cond.first_))
        return -1;
    const int condExprs = t.nExprs;
    if (!t.add(body.ut_, body.code_, body.chain_, body.first_))
        return -1;
    const UCell* blocks[4] = {cond.base_, cond.base_ + cond.used_,
                              body.base_, body.base_ + body.used_};
    if (!t.apart(blocks))
        return -1;
    const TightExpr* condFirst = t.exprs;
    const TightExpr* condEnd = t.exprs + condExprs;
    const TightExpr* bodyEnd = t.exprs + t.nExprs;
    const TightExpr* x;
    for (;;) {
        for (x = condFirst; x != condEnd; ++x)
            if (!t.run(*x, res))
                goto condStopped;
        if (!ur_true(res)) {
            cond.it_ = cond.end_;
            return WHILE_DONE;
        }
        for (; x != bodyEnd; ++x)
            if (!t.run(*x, res))
                goto bodyStopped;
        if (count && --*count == 0) {
            cond.it_ = cond.end_;
            body.it_ = body.end_;
            return WHILE_COUNTED;
        }
    }
condStopped:
    cond.it_ = x->at;
    if (!cond.run(res))
        return WHILE_COND_THREW;
    if (!ur_true(res))
        return WHILE_DONE;
    if (!body.again<false>(bodyC, res, nullptr))
        return WHILE_BODY_THREW;
    return (count && --*count == 0) ? WHILE_COUNTED : -1;
bodyStopped:
    body.it_ = x->at;
    if (!body.run(res))
        return WHILE_BODY_THREW;
    return (count && --*count == 0) ? WHILE_COUNTED : -1;
}

// runWhile, Counted: with a count of passes (else without end).
template <bool Counted>
ZEPHEL_INLINE ZephelWalk::WhileEnd ZephelWalk::whileOf(ZephelWalk& cond, ZephelWalk& body,
                                                       const UCell* condC,
                                                       const UCell* bodyC, UCell* res,
                                                       int32_t* count)
{
    WhileEnd end = WHILE_COUNTED;
    int32_t n = Counted ? *count : 1;
    // The tight passes are tried once, when both walks have their chains.
    bool tight = true;
    for (; n > 0; n -= Counted) {
        if (tight && cond.chain_ && body.chain_) {
            tight = false;
            int t = tightWhile(cond, body, bodyC, res, Counted ? &n : nullptr);
            if (t >= 0) {
                end = (WhileEnd) t;
                break;
            }
        }
        if (!cond.again<false>(condC, res, nullptr)) {
            end = WHILE_COND_THREW;
            break;
        }
        if (!ur_true(res)) {
            end = WHILE_DONE;
            break;
        }
        if (!body.again<false>(bodyC, res, nullptr)) {
            end = WHILE_BODY_THREW;
            break;
        }
    }
    if (Counted)
        *count = n;
    return end;
}

ZephelWalk::WhileEnd ZephelWalk::runWhile(ZephelWalk& cond, ZephelWalk& body,
                                          const UCell* condC,
                                          const UCell* bodyC, UCell* res,
                                          int32_t* count)
{
    return count ? whileOf<true>(cond, body, condC, bodyC, res, count)
                 : whileOf<false>(cond, body, condC, bodyC, res, nullptr);
}

void ZephelWalk::trace()
{
    if (last_)
        zephel_trace(ut_, blkN_, (UIndex) (last_ - base_));
}

// The walk inline: either, if and the loops run their blocks through this,
// one C frame fewer for each.
int zephel_doBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    return walkSlice<true>(ut, blkC->series.buf, blkC->series.it,
                           blkC->series.end, res, true);
}

int zephel_doVoid(UThread* ut, const UCell* blkC)
{
    UCell blk = *blkC;
    int32_t slot = ut->stack.used;
    ur_push(ut, UT_UNSET);
    int ok = walkSlice<false>(ut, blk.series.buf, blk.series.it, blk.series.end,
                              ut->stack.ptr.cell + slot, true);
    ut->stack.used = slot;
    return ok;
}

// The most cells a reduced block is made with before its values are known.
static const int32_t reduceReserve = 64;

UCell* zephel_reduceBlock(UThread* ut, const UCell* blkC, UCell* res)
{
    UCell blk = *blkC;
    // Each cell gives at most one value: a short block's result is made
    // with room for all of them.
    UIndex first = blk.series.it;
    UIndex end = blk.series.end;
    clampSlice(ur_bufferEnv(ut, blk.series.buf)->used, &first, &end);
    int32_t cells = end - first;
    UIndex n = ur_makeBlock(ut, cells < reduceReserve ? cells : reduceReserve);
    if (n < 0)
        return nullptr;
    ur_initSeries(res, UT_BLOCK, n);

    // The slice again: making the new block may have moved the store.
    const UDataBuffer* src = ur_bufferEnv(ut, blk.series.buf);
    first = blk.series.it;
    end = blk.series.end;
    clampSlice(src->used, &first, &end);
    const UCell* it = src->ptr.cell + first;
    const UCell* stop = src->ptr.cell + end;
    UPinScope pin(ut, it, stop);
    // Each value goes into a stack cell first: appending may move the new
    // block's cells while an expression runs.
    int32_t slot = ut->stack.used;
    ur_push(ut, UT_UNSET);
    while (it < stop) {
        UCell* val = ut->stack.ptr.cell + slot;
        ur_setId(val, UT_UNSET);
        const UCell* next = evalExpr<false>(ut, nullptr, it, stop, val);
        if (!next) {
            ut->stack.used = slot;
            return nullptr;
        }
        UDataBuffer* out = ur_buffer(n);
        if (out->used < ur_testAvail(out)) {
            out->ptr.cell[out->used++] = *val;
        } else if (!ur_blkPush(out, val)) {
            ut->stack.used = slot;
            return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
        }
        it = next;
    }
    ut->stack.used = slot;
    return res;
}

//----------------------------------------------------------------------------
// Words of functions

// The newest call frame of the function block whose words these are: its
// frame base, or -1.
static int32_t frameBase(UThread* ut, UIndex blkN)
{
    const ZephelThread* zt = ZT(ut);
    const ZephelFrame* first = (const ZephelFrame*) zt->frames.ptr.v;
    for (const ZephelFrame* f = zt->frame; f != first; --f)
        if (f->blk == blkN)
            return f->base;
    return -1;
}

static UCell* noFrame(UThread* ut, const UCell* word)
{
    ur_error(ut, UR_ERR_SCRIPT, "word '%s of a function is used outside its call",
             ur_atomCStr(ut, ur_atom(word)));
    return nullptr;
}

UCell* zephel_wordCell(UThread* ut, const UCell* word)
{
    int32_t base = frameBase(ut, word->word.ctx);
    if (base < 0)
        return noFrame(ut, word);
    UCell* stack = ut->stack.ptr.cell;
    switch (word->word.binding) {
    case ZEPHEL_BIND_ARG:
        if (base + word->word.index >= ut->stack.used)
            return noFrame(ut, word);
        return stack + base + word->word.index;
    case ZEPHEL_BIND_OPTION: {
        UCell* tmp = &ZT(ut)->tmpCell;
        ur_setId(tmp, UT_LOGIC);
        ur_logic(tmp) = (base > 0 && (stack[base - 1].id.ext >> word->word.index) & 1);
        return tmp;
    }
    case ZEPHEL_BIND_OPTARG: {
        int opt = word->word.index;
        if (base > 0 && opt < 8 && ((stack[base - 1].id.ext >> opt) & 1)) {
            int32_t n = base + stack[base - 1].bytes[15 - opt] + word->word.sel;
            if (n < ut->stack.used)
                return stack + n;
        }
        UCell* tmp = &ZT(ut)->tmpCell;
        ur_setId(tmp, UT_NONE);
        return tmp;
    }
    default:
        ur_error(ut, UR_ERR_SCRIPT, "unbound word '%s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    }
}

UCell* zephel_wordCellM(UThread* ut, const UCell* word)
{
    switch (word->word.binding) {
    case ZEPHEL_BIND_ARG:
        return zephel_wordCell(ut, word);
    case ZEPHEL_BIND_OPTION:
    case ZEPHEL_BIND_OPTARG:
        ur_error(ut, UR_ERR_SCRIPT, "cannot modify local option %s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    default:
        ur_error(ut, UR_ERR_SCRIPT, "unbound word '%s",
                 ur_atomCStr(ut, ur_atom(word)));
        return nullptr;
    }
}

int zephel_copyWordValue(UThread* ut, const UCell* word, UCell* res)
{
    const UCell* val = ur_wordCell(ut, word);
    if (!val)
        return 0;
    *res = *val;
    return 1;
}

int zephel_throwWord(UThread* ut, UAtom atom, int stackIndex)
{
    UCell* c = ut->stack.ptr.cell;
    ur_setId(c, UT_WORD);
    c->word.binding = stackIndex ? UR_BIND_STACK : UR_BIND_UNBOUND;
    c->word.ctx = 0;
    c->word.index = (uint16_t) stackIndex;
    c->word.atom = atom;
    c->word.sel = 0;
    return 0;
}

int zephel_catchWord(UThread* ut, UAtom atom)
{
    const UCell* c = ut->stack.ptr.cell;
    return ur_is(c, UT_WORD) && ur_atom(c) == atom;
}

void zephel_reset(UThread* ut)
{
    ut->stack.used = 3;
    for (int i = 0; i < 3; ++i)
        ur_setId(ut->stack.ptr.cell + i, UT_UNSET);
    ZT(ut)->frame = (ZephelFrame*) ZT(ut)->frames.ptr.v;
    ZT(ut)->evalDepth = 0;
}
