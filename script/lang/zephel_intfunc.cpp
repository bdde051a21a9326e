// Integer functions: a func! whose body is one integer expression tree
// (ZephelIntFunc, zephel_code.h) is worked out, its calls of itself and of
// other such functions included, on cells alone: no frames, pushes, pins or
// checks at each call.
//
// The usual way checks at every step that the body's block is unchanged,
// that each word still holds the native or function it held and what each
// value is.  Nothing in such a tree runs other code, allocates, changes a
// block or changes what a word holds, so the checks of the blocks and the
// words are made once, when a call from outside enters the tree, for every
// tree it reaches.  The values are checked as they come.  Whatever the tree
// meets that the usual way would not go through alike (a value that is no
// int! where one must be, an arithmetic failure, a nesting that comes near
// a limit of the usual way) gives the call back, nothing changed: the work
// was pure, so the usual way run from the start makes exactly its result,
// errors and traces included.
//
// Results are the cells the usual way makes: an argument's or a word's cell
// as it stands, an int!'s cell of the block, a native's result as
// zephel_intOp makes it.

#include "script/lang/zephel.h"
#include "script/lang/zephel_code.h"
#include "script/lang/zephel_natives.h"

#include <algorithm>
#include <cstring>

enum ZephelIntNodeKind {
    ZIF_CONST,          // an int! of the block
    ZIF_ARG,            // an argument of the function
    ZIF_WORD,           // a word of kind 1
    ZIF_ENV_WORD,       // a word of kind 2
    ZIF_OP,             // a call of an integer native: two trees follow
    ZIF_EITHER,         // either: the condition's tree, then the branches'
    ZIF_CALL            // a call of a func!: its arguments' trees follow
};

// The most arguments a func! of plain arguments has.
static const int argsMax = (ZEPHEL_FLAG_PLAIN_MASK >> ZEPHEL_FLAG_PLAIN_SHIFT) - 1;

// Entries given back after which a tree is no longer entered.
static const int32_t missLimit = 64;


//----------------------------------------------------------------------------
// Compiler

namespace {

struct TreeParser {
    UThread* ut;
    ZephelCode* code;
    ZephelIntFunc* f;
    int32_t level = 0;

    // Bounds of the parser's and the evaluator's recursion and the tree.
    static const int32_t levelMax = 48;
    static const size_t nodesMax = 1024;

    // The word at c, which holds val, kept for the entry's check.
    uint32_t keep(const UCell* c, const UCell* val)
    {
        f->kept.push_back({*c, *val});
        // The collector drops the form when the native's program dies.
        code->callees.push_back(*val);
        return (uint32_t) f->kept.size() - 1;
    }

    // The tree of the expression at cells[p], of count cells, into the
    // nodes; *s and *d the most it pushes on the data stack and nests on
    // the usual way.  The offset after it, or -1.
    int32_t parse(const UCell* cells, int32_t p, int32_t count, int32_t* s, int32_t* d)
    {
        if (p >= count || f->nodes.size() >= nodesMax || level >= levelMax)
            return -1;
        const UCell* c = cells + p;
        size_t at = f->nodes.size();
        f->nodes.push_back({ZIF_CONST, 0, 0, 1, *c});
        *s = 0;
        *d = 0;
        if (ur_is(c, UT_INT))
            return p + 1;
        if (!ur_is(c, UT_WORD))
            return -1;
        int kind = c->word.binding;
        if (kind == ZEPHEL_BIND_ARG) {
            // Of this function only: the newest frame's.
            if (c->word.ctx != code->blkN || c->word.index >= argsMax)
                return -1;
            f->nodes[at].kind = ZIF_ARG;
            f->nodes[at].ref = c->word.index;
            f->argsUsed = std::max(f->argsUsed, (int32_t) c->word.index + 1);
            return p + 1;
        }
        if (kind != UR_BIND_THREAD && kind != UR_BIND_ENV)
            return -1;
        const UCell* val = zephel_codeWordValue(ut, c);
        if (!val)
            return -1;
        if (!zephel_codeCalls(val)) {
            f->nodes[at].kind = (kind == UR_BIND_THREAD) ? ZIF_WORD : ZIF_ENV_WORD;
            return p + 1;
        }
        ++level;
        int32_t q = call(cells, p, count, at, val, s, d);
        --level;
        if (q >= 0)
            f->nodes[at].size = (uint32_t) (f->nodes.size() - at);
        return q;
    }

    // The call at cells[p] of the native or function val, its node at.
    int32_t call(const UCell* cells, int32_t p, int32_t count, size_t at,
                 const UCell* val, int32_t* s, int32_t* d)
    {
        int32_t s1 = 0, d1 = 0, s2 = 0, d2 = 0;
        if (ur_is(val, UT_CFUNC)) {
            const UCellFunc* fn = zephel_cfunc(val);
            int plain = (fn->flags & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT;
            if (int op = zephel_codeIntOp(ut, val)) {
                f->nodes[at].kind = ZIF_OP;
                f->nodes[at].op = (uint8_t) op;
                f->nodes[at].ref = 0;
                keep(cells + p, val);
                int32_t q = parse(cells, p + 1, count, &s1, &d1);
                if (q >= 0)
                    q = parse(cells, q, count, &s2, &d2);
                // Its two arguments pushed, one level.
                *s = std::max(1 + s1, 2 + s2);
                *d = 1 + std::max(d1, d2);
                return q;
            }
            if (fn->func != cfunc_either || plain != 4)
                return -1;
            f->nodes[at].kind = ZIF_EITHER;
            keep(cells + p, val);
            int32_t q = parse(cells, p + 1, count, &s1, &d1);
            // Its branches pushed after the condition, taken then.
            int32_t sb = 0, db = 0;
            for (int i = 0; i < 2 && q >= 0; ++i, ++q) {
                if (q >= count || !branch(cells + q, &s2, &d2))
                    return -1;
                sb = std::max(sb, s2);
                db = std::max(db, d2);
            }
            *s = std::max(1 + s1, 3 + sb);
            *d = 1 + std::max(d1, db);
            return q;
        }
        if (!ur_is(val, UT_FUNC) || val->series.it == 0 || f->calls.size() >= 0xFFFF)
            return -1;
        int plain = (ur_flags(val) & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT;
        if (!plain)
            return -1;
        f->nodes[at].kind = ZIF_CALL;
        f->nodes[at].ref = (uint16_t) f->calls.size();
        f->calls.push_back({keep(cells + p, val), nullptr});
        int n = plain - 1;
        // Its arguments pushed one by one, then its frame.
        int32_t q = p + 1;
        *s = n;
        *d = 0;
        for (int i = 0; i < n && q >= 0; ++i) {
            q = parse(cells, q, count, &s1, &d1);
            *s = std::max(*s, i + 1 + s1);
            *d = std::max(*d, d1);
        }
        *d += 1;
        return q;
    }

    // A branch of either: a block of the thread's store whose slice is one
    // tree, kept to be checked at each entry.
    bool branch(const UCell* c, int32_t* s, int32_t* d)
    {
        if (!ur_is(c, UT_BLOCK) || c->series.buf < 0 || c->series.buf >= ut->store.used)
            return false;
        const UDataBuffer* blk = ur_buffer(c->series.buf);
        if (!ur_isBlockType(blk->type) || !blk->ptr.v)
            return false;
        // The slice as the walk clamps it.
        UBlockIt bi;
        ur_blockIt(ut, &bi, c);
        int32_t it = (int32_t) (bi.it - blk->ptr.cell);
        int32_t end = (int32_t) (bi.end - blk->ptr.cell);
        if (it >= end)
            return false;
        f->branches.push_back({c->series.buf, blk->used, (int32_t) f->cells.size(), it, end});
        f->cells.insert(f->cells.end(), bi.it, bi.end);
        ++level;
        int32_t q = parse(blk->ptr.cell, it, end, s, d);
        --level;
        return q == end;
    }
};

} // namespace

std::unique_ptr<ZephelIntFunc> zephel_intFuncCompile(UThread* ut, ZephelCode* code,
                                                     const UCell* cells, int32_t used,
                                                     int32_t start)
{
    std::unique_ptr<ZephelIntFunc> f(new ZephelIntFunc);
    f->start = start;
    f->argsUsed = 0;
    size_t callees = code->callees.size();
    TreeParser tp{ut, code, f.get()};
    int32_t s, d;
    // One tree covering the body, calling a function: a tree of natives
    // alone gains nothing over the usual compiled way.
    if (tp.parse(cells, start, used, &s, &d) != used || f->calls.empty()) {
        code->callees.resize(callees);
        return nullptr;
    }
    // A margin for each level.
    f->stackPer = s + 2;
    f->depthPer = d + 1;
    return f;
}

//----------------------------------------------------------------------------
// Entry

// The value cell of a word of kind 1 or 2.
static inline const UCell* wordCell(UThread* ut, const UCell* w)
{
    return (w->word.binding == UR_BIND_THREAD)
        ? ur_buffer(w->word.ctx)->ptr.cell + w->word.index
        : ur_bufferEnv(ut, w->word.ctx)->ptr.cell + w->word.index;
}

// The tree of the function fn when its body block has a trusted form with
// one, which reads no argument beyond its n; null otherwise.
static ZephelIntFunc* treeOf(UThread* ut, const ZephelCodeCache* cc, const UCell* fn)
{
    UIndex blkN = fn->series.buf;
    if (blkN < 0 || (size_t) blkN >= cc->own.size())
        return nullptr;
    ZephelCode* code = cc->own[(size_t) blkN].code;
    if (!code || !(ur_buffer(blkN)->flags & UR_BUF_CODE) || !code->intFunc)
        return nullptr;
    ZephelIntFunc* f = code->intFunc.get();
    int n = ((ur_flags(fn) & ZEPHEL_FLAG_PLAIN_MASK) >> ZEPHEL_FLAG_PLAIN_SHIFT) - 1;
    if (f->start != fn->series.it || f->argsUsed > n || f->misses >= missLimit)
        return nullptr;
    return f;
}

// Whether tree f (of a trusted form) and every tree it calls hold as
// compiled: its words hold what they held, its branch blocks are
// unchanged, the functions it calls have trees.  Each tree is checked once
// an entry (epoch); the callees' trees are noted in its calls.
static bool holds(UThread* ut, const ZephelCodeCache* cc, ZephelIntFunc* f,
                  uint64_t epoch, int level)
{
    f->epoch = epoch;
    for (const ZephelIntFunc::Kept& k : f->kept)
        if (!zephel_codeSameCell(wordCell(ut, &k.word), &k.value))
            return false;
    for (const ZephelIntFunc::Branch& b : f->branches) {
        const UDataBuffer* blk = ur_buffer(b.blkN);
        if (blk->used != b.used ||
            std::memcmp(blk->ptr.cell + b.it, f->cells.data() + b.at,
                        sizeof(UCell) * (size_t) (b.end - b.it)))
            return false;
    }
    for (ZephelIntFunc::Call& c : f->calls) {
        ZephelIntFunc* t = treeOf(ut, cc, &f->kept[c.kept].value);
        if (!t || level >= 16)
            return false;
        c.target = t;
        if (t->epoch != epoch && !holds(ut, cc, t, epoch, level + 1))
            return false;
    }
    return true;
}

namespace {

// What the usual way may still push and nest before a limit, less what
// the calls entered so far may use.
struct Room {
    UThread* ut;
    int32_t stack;
    int32_t depth;
};

} // namespace

static bool evalTree(Room& r, const ZephelIntFunc* f, const ZephelIntNode* n,
                     const UCell* args, UCell* out);

// The value of a leaf at n (ZIF_CONST to ZIF_ENV_WORD), its cell itself;
// null when the usual way must take it.
static inline const UCell* leafOf(UThread* ut, const ZephelIntNode* n, const UCell* args)
{
    const UCell* v;
    if (n->kind == ZIF_ARG)
        return args + n->ref;
    if (n->kind == ZIF_CONST)
        return &n->cell;
    if (n->kind == ZIF_WORD)
        v = ur_buffer(n->cell.word.ctx)->ptr.cell + n->cell.word.index;
    else
        v = ur_bufferEnv(ut, n->cell.word.ctx)->ptr.cell + n->cell.word.index;
    return zephel_codeCalls(v) ? nullptr : v;
}

// The value of the tree at n: the cell itself for a leaf, else worked out
// into tmp (an integer native of two leaves at once); null when the usual
// way must take it.
static inline const UCell* valueOf(Room& r, const ZephelIntFunc* f, const ZephelIntNode* n,
                                   const UCell* args, UCell* tmp)
{
    if (n->kind <= ZIF_ENV_WORD)
        return leafOf(r.ut, n, args);
    if (n->kind == ZIF_OP && n->size == 3) {
        const UCell* x = leafOf(r.ut, n + 1, args);
        const UCell* y = leafOf(r.ut, n + 2, args);
        return (x && y && ur_is(x, UT_INT) && ur_is(y, UT_INT) &&
                zephel_intOp(n->op, ur_int(x), ur_int(y), tmp)) ? tmp : nullptr;
    }
    return evalTree(r, f, n, args, tmp) ? tmp : nullptr;
}

// The tree at n of f, whose function's arguments are args, into out;
// false when the usual way must take it.  The branch taken and the body of
// a function called are worked out in this frame.
static bool evalTree(Room& r, const ZephelIntFunc* f, const ZephelIntNode* n,
                     const UCell* args, UCell* out)
{
    // The frames of the functions called here: the newest, and the one
    // its arguments are worked out in.
    UCell frame[argsMax];
    UCell next[argsMax];
    int32_t stack = 0, depth = 0;
    bool ok;
    for (;;) {
        if (n->kind == ZIF_OP) {
            UCell ta, tb;
            const ZephelIntNode* b = n + 1 + n[1].size;
            const UCell* x = valueOf(r, f, n + 1, args, &ta);
            const UCell* y = x ? valueOf(r, f, b, args, &tb) : nullptr;
            ok = y && ur_is(x, UT_INT) && ur_is(y, UT_INT) &&
                 zephel_intOp(n->op, ur_int(x), ur_int(y), out);
            break;
        }
        if (n->kind == ZIF_EITHER) {
            UCell tc;
            const UCell* c = valueOf(r, f, n + 1, args, &tc);
            if (!c) {
                ok = false;
                break;
            }
            const ZephelIntNode* yes = n + 1 + n[1].size;
            n = ur_true(c) ? yes : yes + yes->size;
            continue;
        }
        if (n->kind == ZIF_CALL) {
            const ZephelIntFunc* t = f->calls[n->ref].target;
            r.stack -= t->stackPer;
            r.depth -= t->depthPer;
            stack += t->stackPer;
            depth += t->depthPer;
            if (r.stack < 0 || r.depth < 0) {
                ok = false;
                break;
            }
            // Its arguments, then its body in their frame.
            const ZephelIntNode* a = n + 1;
            const ZephelIntNode* end = n + n->size;
            UCell* to = next;
            ok = true;
            for (; a != end; a += a->size, ++to) {
                const UCell* v = valueOf(r, f, a, args, to);
                if (!v) {
                    ok = false;
                    break;
                }
                if (v != to)
                    *to = *v;
            }
            if (!ok)
                break;
            for (UCell* c = next; c != to; ++c)
                frame[c - next] = *c;
            args = frame;
            f = t;
            n = t->nodes.data();
            continue;
        }
        const UCell* v = valueOf(r, f, n, args, out);
        if ((ok = v != nullptr))
            *out = *v;
        break;
    }
    r.stack += stack;
    r.depth += depth;
    return ok;
}

int zephel_intFuncRun(UThread* ut, ZephelCode* code, int32_t start, UCell* res)
{
    ZephelIntFunc* f = code->intFunc.get();
    ZephelCodeCache* cc = ZT(ut)->codes;
    if (f->start != start || f->misses >= missLimit)
        return 0;
    // Its arguments: the newest frame's, which is its call's.
    const ZephelFrame* fr = ZT(ut)->frame;
    const UCell* args = ut->stack.ptr.cell + fr->base;
    Room r{ut, ZEPHEL_STACK_LIMIT - 2 - ut->stack.used - f->stackPer,
           ZEPHEL_EVAL_DEPTH_MAX - 1 - ZT(ut)->evalDepth - f->depthPer};
    bool ok = !f->argsUsed ||
              (fr->blk == code->blkN && fr->base + f->argsUsed <= ut->stack.used);
    // An argument that holds a function is called, unset is an error: the
    // values worked out from the others never are either.
    for (int32_t i = 0; ok && i < f->argsUsed; ++i)
        ok = !zephel_codeCalls(args + i);
    UCell out;
    if (!ok || r.stack < 0 || r.depth < 0 || !holds(ut, cc, f, ++cc->epoch, 0) ||
        !evalTree(r, f, f->nodes.data(), args, &out)) {
        ++f->misses;
        return 0;
    }
    *res = out;
    return 1;
}
