// The compiled form of blocks (zephel_code.h): the cache of a thread's
// forms and the compiler that finds a block's integer expressions.
//
// Index:
//   Integer natives
//   Compiler
//   Cache

#include "script/lang/zephel_code.h"
#include "script/lang/zephel_argprog.h"
#include "script/lang/zephel_natives.h"

#include <algorithm>
#include <cstring>

//----------------------------------------------------------------------------
// Integer natives

namespace {

struct IntNative {
    UNativeFunc func;
    uint8_t op;         // ZephelIntOp
};

const IntNative intNatives[] = {
    {cfunc_add, ZEPHEL_INT_ADD}, {cfunc_sub, ZEPHEL_INT_SUB},
    {cfunc_mul, ZEPHEL_INT_MUL}, {cfunc_div, ZEPHEL_INT_DIV},
    {cfunc_mod, ZEPHEL_INT_MOD}, {cfunc_and, ZEPHEL_INT_AND},
    {cfunc_or, ZEPHEL_INT_OR}, {cfunc_xor, ZEPHEL_INT_XOR},
    {cfunc_ltQ, ZEPHEL_INT_LT}, {cfunc_gtQ, ZEPHEL_INT_GT},
    {cfunc_leQ, ZEPHEL_INT_LE}, {cfunc_geQ, ZEPHEL_INT_GE},
    {cfunc_equalQ, ZEPHEL_INT_EQ}, {cfunc_neQ, ZEPHEL_INT_NE},
};

} // namespace

// The program every integer native has: header (main ops at 4, no
// options), two evaluated arguments, end.
static const uint8_t intProgram[8] = {4, 0, 0, 0, OP_EVAL, OP_EVAL, OP_END, OP_END};

// The buffer of id n when it is a live one of the thread's store or of
// the shared store, else null.
static const UDataBuffer* liveBuffer(UThread* ut, UIndex n)
{
    if (n >= 0 ? n >= ut->store.used : -n >= ut->env->sharedStore.used)
        return nullptr;
    const UDataBuffer* buf = ur_bufferEnv(ut, n);
    return (buf->type && buf->ptr.v) ? buf : nullptr;
}

// The ZephelIntOp of a native cell, or 0: its C function must be one of
// the integer natives and its program the one of their specs ("name a b").
static int intOpOf(UThread* ut, const UCell* cell)
{
    const UCellFunc* fn = zephel_cfunc(cell);
    const IntNative* found = nullptr;
    for (const IntNative& n : intNatives)
        if (n.func == fn->func)
            found = &n;
    if (!found)
        return 0;
    const UDataBuffer* bin = liveBuffer(ut, fn->argProgBin);
    if (!bin || bin->type != UT_BINARY || bin->used < fn->argProgOffset + 8)
        return 0;
    return std::memcmp(bin->ptr.b + fn->argProgOffset, intProgram, 8) ? 0 : found->op;
}

// The ZephelBranchOp or ZephelMapOp of a native cell of n arguments, or 0:
// its C function must be either's (of three), if's or ifn's (of two),
// pick's (of two) or poke's (of three).
static int callOpOf(const UCell* cell, int n)
{
    UNativeFunc f = zephel_cfunc(cell)->func;
    if (f == cfunc_either)
        return (n == 3) ? ZINT_EITHER : 0;
    if (f == cfunc_if || f == cfunc_ifn)
        return (n == 2) ? (f == cfunc_if ? ZINT_IF : ZINT_IFN) : 0;
    if (f == cfunc_pick)
        return (n == 2) ? ZINT_PICK : 0;
    if (f == cfunc_poke)
        return (n == 3) ? ZINT_POKE : 0;
    return 0;
}

//----------------------------------------------------------------------------
// Compiler

// The value a word of kind 1 or 2 holds now, or null.
static const UCell* valueNow(UThread* ut, const UCell* w)
{
    const UDataBuffer* ctx = liveBuffer(ut, w->word.ctx);
    if (!ctx || ctx->type != UT_CONTEXT || w->word.index >= ctx->used)
        return nullptr;
    return ctx->ptr.cell + w->word.index;
}

// The word cell c kept in step: the value it holds now when it is of kind
// 1 or 2, else null, with step made a ZINT_ARG when c is an argument or a
// local of a function, which may stand anywhere but at the top.
static const UCell* readWord(UThread* ut, const UCell* c, ZephelIntStep& step,
                             bool top)
{
    int kind = c->word.binding;
    step.word.ctx = c->word.ctx;
    step.word.index = c->word.index;
    step.word.binding = (uint8_t) kind;
    if (kind == ZEPHEL_BIND_ARG && !top) {
        step.kind = ZINT_ARG;
        return nullptr;
    }
    if (kind != UR_BIND_THREAD && kind != UR_BIND_ENV)
        return nullptr;
    return valueNow(ut, c);
}

int zephel_codeIntOp(UThread* ut, const UCell* cell)
{
    return intOpOf(ut, cell);
}

const UCell* zephel_codeWordValue(UThread* ut, const UCell* word)
{
    if (word->word.binding != UR_BIND_THREAD && word->word.binding != UR_BIND_ENV)
        return nullptr;
    return valueNow(ut, word);
}

namespace {

struct IntParser {
    UThread* ut;
    ZephelCode* code;
    const UCell* cells;
    int32_t count;
    int32_t first;                      // the expression's first cell
    std::vector<ZephelIntStep> steps;
    int32_t pushes = 0;
    int32_t nest = 0;
    int32_t values = 0;                 // on the stack now
    int32_t deepest = 0;

    void push(ZephelIntStep s)
    {
        steps.push_back(s);
        if (s.kind == ZINT_OP) {
            --values;
        } else if (++values > deepest) {
            deepest = values;
        }
    }

    // The expression at p, met having pushed cells and nested calls deep in
    // the usual evaluation; the offset after it, or -1.  Only a call may
    // stand at the top, and only an arithmetic one below it.
    int32_t parse(int32_t p, int32_t pushed, int32_t nested, bool top)
    {
        if (p >= count)
            return -1;
        const UCell* c = cells + p;
        ZephelIntStep step{ZINT_CONST, 0, 0, p - first, {0}};
        if (ur_is(c, UT_INT) && !top) {
            step.value = ur_int(c);
            push(step);
            return p + 1;
        }
        if (!ur_is(c, UT_WORD))
            return -1;
        const UCell* val = readWord(ut, c, step, top);
        if (step.kind == ZINT_ARG) {
            push(step);
            return p + 1;
        }
        if (!val)
            return -1;
        if (ur_is(val, UT_CFUNC)) {
            int op = intOpOf(ut, val);
            if (!op || (!top && op > ZEPHEL_INT_XOR) ||
                code->callees.size() >= 0xFFFF)
                return -1;
            step.kind = ZINT_OP;
            step.op = (uint8_t) op;
            step.callee = (uint16_t) code->callees.size();
            code->callees.push_back(*val);
            // The usual way pushes the two arguments and counts one level.
            if (pushed + 2 > pushes)
                pushes = pushed + 2;
            if (nested + 1 > nest)
                nest = nested + 1;
            int32_t q = parse(p + 1, pushed + 1, nested + 1, false);
            if (q >= 0)
                q = parse(q, pushed + 2, nested + 1, false);
            if (q >= 0)
                push(step);
            return q;
        }
        int t = ur_type(val);
        if (top || t == UT_FUNC || t == UT_CFUNC || t == UT_UNSET)
            return -1;
        step.kind = (step.word.binding == UR_BIND_THREAD) ? ZINT_WORD : ZINT_ENV_WORD;
        push(step);
        return p + 1;
    }
};

// The steps of a call expression (ZephelIntExpr::calls) in prefix order,
// with the usual evaluation's deepest stack and nesting, as IntParser's.
struct CallParser {
    UThread* ut;
    ZephelCode* code;
    const UCell* cells;
    int32_t count;
    int32_t first;
    std::vector<ZephelIntStep> steps;
    int32_t pushes = 0;
    int32_t nest = 0;
    bool plainCall = false;             // a call of a native not an integer one
                                        // or of a func!
    bool funcs = false;                 // a call of a func!
    bool reads = false;                 // an argument that is no value

    // The deepest calls within calls compiled: the evaluator recurses once
    // for each.
    static const int32_t nestMax = 32;

    int32_t parse(int32_t p, int32_t pushed, int32_t nested, bool top)
    {
        if (p >= count)
            return -1;
        const UCell* c = cells + p;
        ZephelIntStep step{ZINT_CELL, 0, 0, p - first, {0}};
        int t = ur_type(c);
        if (!ur_is(c, UT_WORD)) {
            if (top || t == UT_LITWORD || t == UT_SETWORD || t == UT_GETWORD ||
                t == UT_PAREN || t == UT_PATH || t == UT_LITPATH ||
                t == UT_SETPATH || t == UT_FUNC || t == UT_CFUNC)
                return -1;
            steps.push_back(step);
            return p + 1;
        }
        if (!top)
            reads = true;
        const UCell* val = readWord(ut, c, step, top);
        if (step.kind == ZINT_ARG) {
            steps.push_back(step);
            return p + 1;
        }
        if (!val)
            return -1;
        bool func = ur_is(val, UT_FUNC);
        if (func || ur_is(val, UT_CFUNC)) {
            // A func! is called as a native is when it only evaluates its
            // arguments: the same pushes and one level of nesting.
            int flags = func ? ur_flags(val) : zephel_cfunc(val)->flags;
            int plain = (flags & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT;
            if (!plain || nested >= nestMax || code->callees.size() >= 0xFFFF)
                return -1;
            int op = func ? 0 : intOpOf(ut, val);
            if (!op) {
                plainCall = true;
                if (!func)
                    op = callOpOf(val, plain - 1);
            }
            funcs = funcs || func;
            step.kind = func ? ZINT_FUNC : ZINT_CALL;
            step.op = (uint8_t) op;
            step.word.args = (uint8_t) (plain - 1);
            step.callee = (uint16_t) code->callees.size();
            code->callees.push_back(*val);
            if (nested + 1 > nest)
                nest = nested + 1;
            steps.push_back(step);
            int32_t q = p + 1;
            for (int i = 0; i < plain - 1 && q >= 0; ++i) {
                if (pushed + i + 1 > pushes)
                    pushes = pushed + i + 1;
                q = argument(q, pushed + i + 1, nested + 1);
            }
            return q;
        }
        t = ur_type(val);
        if (top || t == UT_UNSET)
            return -1;
        step.kind = (step.word.binding == UR_BIND_THREAD) ? ZINT_WORD : ZINT_ENV_WORD;
        steps.push_back(step);
        return p + 1;
    }

    // An argument at p: an integer expression (worked out on its own
    // stack of values) where there is one, else as parse.
    int32_t argument(int32_t p, int32_t pushed, int32_t nested)
    {
        IntParser ip{ut, code, cells, count, p, {}};
        size_t callees = code->callees.size();
        int32_t q = ip.parse(p, 0, 0, true);
        if (q < 0 || ip.deepest > ZEPHEL_INT_STACK || code->inner.size() >= 0xFFFF) {
            code->callees.resize(callees);
            return parse(p, pushed, nested, false);
        }
        ZephelIntStep step{ZINT_INT, 0, (uint16_t) code->inner.size(), p - first, {0}};
        code->inner.push_back({p, q - p, 0, (int32_t) code->steps.size(),
                               (int32_t) ip.steps.size(), ip.pushes, ip.nest,
                               -1, q, ip.pushes, ip.nest, false, false, false, false});
        code->steps.insert(code->steps.end(), ip.steps.begin(), ip.steps.end());
        steps.push_back(step);
        reads = true;
        // The usual way evaluates it in the argument's slot.
        pushes = std::max(pushes, pushed + ip.pushes);
        nest = std::max(nest, nested + ip.nest);
        return q;
    }
};

} // namespace

// The block's integer expressions; null when it has none.
static ZephelCode* compile(UThread* ut, UIndex blkN, const UCell* cells,
                           int32_t used)
{
    // The flag that keeps a form trusted is a block's.
    if (blkN >= 0 && !ur_isBlockType(ur_buffer(blkN)->type))
        return nullptr;
    ZephelCode* code = new ZephelCode;
    code->blkN = blkN;
    code->exprAt.assign((size_t) used, -1);
    for (int32_t p = 0; p < used; ++p) {
        // A run of set-words of kind 1, then the expression.
        int32_t q = p;
        while (q < used && ur_is(cells + q, UT_SETWORD) &&
               cells[q].word.binding == UR_BIND_THREAD)
            ++q;
        if (q < used && (ur_is(cells + q, UT_SETPATH) || ur_is(cells + q, UT_SETWORD)))
            continue;       // the usual way for other set-words and set-paths
        // The expression from p to end that parser made, as its own chain
        // until the chains are linked below.
        auto keep = [&](const auto& parser, int32_t end, bool calls, bool funcs) {
            bool values = calls && q == p;
            for (size_t i = 1; i < parser.steps.size() && values; ++i)
                values = parser.steps[i].kind != ZINT_CALL && parser.steps[i].kind != ZINT_FUNC;
            code->exprAt[p] = (int32_t) code->exprs.size();
            code->exprs.push_back({p, end - p, q - p, (int32_t) code->steps.size(),
                                   (int32_t) parser.steps.size(), parser.pushes,
                                   parser.nest, -1, end, parser.pushes, parser.nest,
                                   calls, calls, funcs, values});
            code->steps.insert(code->steps.end(), parser.steps.begin(),
                               parser.steps.end());
        };
        IntParser ip{ut, code, cells, used, p, {}};
        size_t callees = code->callees.size();
        int32_t end = ip.parse(q, 0, 0, true);
        if (end < 0 || ip.deepest > ZEPHEL_INT_STACK) {
            code->callees.resize(callees);
            // Else a call expression, after one set-word at most.
            CallParser cp{ut, code, cells, used, p, {}};
            size_t steps = code->steps.size(), inner = code->inner.size();
            end = (q - p <= 1) ? cp.parse(q, 0, 0, true) : -1;
            // Calls of values alone are left to the usual way.
            if (end < 0 || !cp.plainCall || !cp.reads) {
                code->callees.resize(callees);
                code->steps.resize(steps);
                code->inner.resize(inner);
                continue;
            }
            keep(cp, end, true, cp.funcs);
            continue;
        }
        keep(ip, end, false, false);
    }
    if (code->exprs.empty()) {
        delete code;
        return nullptr;
    }
    // The chains, from the last expression back.
    for (size_t k = code->exprs.size(); k-- > 0;) {
        ZephelIntExpr& e = code->exprs[k];
        int32_t after = e.at + e.span;
        if (after >= used || code->exprAt[(size_t) after] < 0)
            continue;
        e.next = code->exprAt[(size_t) after];
        const ZephelIntExpr& n = code->exprs[(size_t) e.next];
        e.reach = n.reach;
        e.chainPushes = std::max(e.pushes, n.chainPushes);
        e.chainNest = std::max(e.nest, n.chainNest);
        e.chainCalls = e.calls || n.chainCalls;
    }
    // A function block: its program, its spec, then its body.
    if (blkN >= 0 && used > 2 && ur_is(cells, UT_BINARY) && ur_is(cells + 1, UT_BLOCK))
        code->intFunc = zephel_intFuncCompile(ut, code, cells, used, 2);
    // Trusted from now until the block's cells change.
    if (blkN >= 0)
        ur_buffer(blkN)->flags |= UR_BUF_CODE;
    return code;
}

//----------------------------------------------------------------------------
// Cache

// Failed checks after which a form is dropped.
static const int32_t missLimit = 16;

static ZephelCodeCache::Entry* entryOf(ZephelCodeCache* cc, UIndex blkN)
{
    std::vector<ZephelCodeCache::Entry>& v = (blkN >= 0) ? cc->own : cc->shared;
    size_t i = (blkN >= 0) ? (size_t) blkN : (size_t) -(int64_t) blkN;
    if (i >= v.size())
        v.resize(i + 1 + i / 2);
    return &v[i];
}

// Takes a form out of the cache; it is freed once unused.
static void detach(ZephelCode* code)
{
    code->detached = true;
    // The walks still using it find nothing in it.
    std::fill(code->exprAt.begin(), code->exprAt.end(), -1);
    if (!code->users)
        delete code;
}

static void resetEntry(ZephelCodeCache::Entry& e)
{
    if (e.code)
        detach(e.code);
    e = ZephelCodeCache::Entry();
}

ZephelCode* zephel_codeBeginSlow(UThread* ut, UIndex blkN, const UCell* cells,
                                 int32_t used)
{
    ZephelCodeCache*& cc = ZT(ut)->codes;
    if (!cc)
        cc = new ZephelCodeCache;
    ZephelCodeCache::Entry* e = entryOf(cc, blkN);
    if (!e->code) {
        // The first walks only count.
        int32_t after = ZT(ut)->compileAfter;
        if (e->none || after < 0 || (int32_t) ++e->hits <= after || !used)
            return nullptr;
        e->code = compile(ut, blkN, cells, used);
        if (!e->code) {
            e->none = true;
            return nullptr;
        }
    }
    ++e->code->users;
    return e->code;
}

void zephel_codeMiss(UThread* ut, ZephelCode* code)
{
    if (++code->misses < missLimit || code->detached || !ZT(ut)->codes)
        return;
    // The block changed: compile it afresh when it is walked again.
    ZephelCodeCache::Entry* e = entryOf(ZT(ut)->codes, code->blkN);
    if (e->code == code)
        resetEntry(*e);
}

// Whether a native the form calls has its program in a buffer that the
// collector is about to destroy.
static bool calleeDies(UThread* ut, const ZephelCode* code)
{
    for (const UCell& c : code->callees) {
        // A func! is called from its cell alone.
        if (!ur_is(&c, UT_CFUNC))
            continue;
        UIndex bin = zephel_cfunc(&c)->argProgBin;
        if (bin >= 0 && (bin >= ut->store.used || !ur_isMarked(ut, bin)))
            return true;
    }
    return false;
}

void zephel_codeDropUnmarked(UThread* ut)
{
    ZephelCodeCache* cc = ZT(ut)->codes;
    if (!cc)
        return;
    int32_t limit = ut->store.used;
    for (size_t i = 0; i < cc->own.size(); ++i) {
        ZephelCodeCache::Entry& e = cc->own[i];
        if ((e.code || e.hits || e.none) &&
            ((int32_t) i >= limit || !ur_isMarked(ut, (UIndex) i) ||
             (e.code && calleeDies(ut, e.code))))
            resetEntry(e);
    }
    for (ZephelCodeCache::Entry& e : cc->shared)
        if (e.code && calleeDies(ut, e.code))
            resetEntry(e);
}

void zephel_codeDropAll(UThread* ut)
{
    ZephelCodeCache* cc = ZT(ut)->codes;
    if (!cc)
        return;
    for (ZephelCodeCache::Entry& e : cc->own)
        resetEntry(e);
    for (ZephelCodeCache::Entry& e : cc->shared)
        resetEntry(e);
    delete cc;
    ZT(ut)->codes = nullptr;
}
