// Functions: the compiler of argument programs (zephel_argprog.h gives
// their layout), func and does, and the function datatypes' methods.  The
// calls that run the programs are the evaluator's (zephel_eval.cpp).
//
// Index:
//   Spec compiler
//   func and does
//   Datatype methods

#include "script/lang/zephel.h"
#include "script/lang/zephel_argprog.h"
#include "script/core/ur_blockmatch.h"
#include "script/core/ur_walk.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_depth.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>
#include <vector>

//----------------------------------------------------------------------------
// Spec compiler

enum { CA_FUNC, CA_BAR, CA_LOCAL, CA_EXTERN, CA_NOTRACE };

// The rules of the spec dialect: some of the alternatives below, each
// ending with a call of its handler (codes in the right column).  The
// numbers on the left are each row's offset, which the UR_BM_ALT operands
// (relative) and the set operand SET_WLS (from the start) count in.
#define SET_WLS 64      // word!, lit-word!, set-word!
static const uint8_t argRules[] = {
    /* 0  */ UR_BM_SOME_RULE, 4, UR_BM_SUCCESS, 0,
    /* 4  */ UR_BM_ALT, 8, UR_BM_WORD, CA_BAR,                     // | locals...
             UR_BM_ANY_SET, SET_WLS, UR_BM_HANDLE_DONE, 4,
    /* 12 */ UR_BM_ALT, 8, UR_BM_WORD, CA_LOCAL,                   // local locals...
             UR_BM_ANY_SET, SET_WLS, UR_BM_HANDLE_DONE, 4,
    /* 20 */ UR_BM_ALT, 6, UR_BM_TYPE, UT_WORD, UR_BM_HANDLE_DONE, 0,
    /* 26 */ UR_BM_ALT, 6, UR_BM_TYPE, UT_DATATYPE, UR_BM_HANDLE_DONE, 1,
    /* 32 */ UR_BM_ALT, 6, UR_BM_TYPE, UT_LITWORD, UR_BM_HANDLE_DONE, 2,
    /* 38 */ UR_BM_ALT, 8, UR_BM_TYPE, UT_OPTION,                  // option words...
             UR_BM_ANY_SET, SET_WLS, UR_BM_HANDLE_DONE, 3,
    /* 46 */ UR_BM_ALT, 6, UR_BM_TYPE, UT_INT, UR_BM_HANDLE_DONE, 5,
    /* 52 */ UR_BM_ALT, 6, UR_BM_TYPE, UT_GETWORD, UR_BM_HANDLE_DONE, 6,
    /* 58 */ UR_BM_TYPE, UT_STRING, UR_BM_SUCCESS,                 // documentation
    /* 61 */ 0, 0, 0,
    /* 64 SET_WLS: ids 13 to 15 are bits 5 to 7 of byte 1 */
    0, (1 << (UT_WORD & 7)) | (1 << (UT_LITWORD & 7)) | (1 << (UT_SETWORD & 7)),
    0, 0, 0, 0, 0, 0,
};
static_assert(UT_WORD >= 8 && UT_SETWORD < 16, "word ids lie in set byte 1");
static_assert(sizeof(argRules) == SET_WLS + 8, "rule offsets");

namespace {

struct OptionRecord {
    UAtom atom;
    uint8_t argCount;
    int argOffset;      // from the program start; 0 when none
};

struct ArgCompiler : UBlockMatcher {
    UDataBuffer* bin;
    UIndex binN;
    int32_t progStart;
    UIndex localN;          // temporary context of bindings to give, or -1
    UIndex funcBlkN;        // 0 for a native
    int argCount = 0;
    bool optionSeen = false;
    int endPos = -1;        // position of the "8 8" ending the main ops
    std::vector<OptionRecord> options;
    std::vector<UAtom> locals;
    std::vector<UAtom> externs;
    int flags = 0;
    const char* error = nullptr;

    UDataBuffer* out() { return ur_storeBuffer(ut, binN); }

    void emit(uint8_t b)
    {
        if (!ur_binAppendData(out(), &b, 1) && !error)
            error = "Out of memory";
    }

    int pos() { return out()->used - progStart; }

    // A word of the function that the body's same-named words take the
    // binding of.
    void bindLocal(UAtom atom, int kind, int index, int sel)
    {
        if (localN < 0)
            return;
        UDataBuffer* ctx = ur_storeBuffer(ut, localN);
        int i = ur_ctxAddWordI(ctx, atom);
        if (i < 0) {
            if (!error)
                error = "Too many words in function spec";
            return;
        }
        UCell* c = ur_storeBuffer(ut, localN)->ptr.cell + i;
        ur_setId(c, UT_WORD);
        c->word.binding = (uint8_t) kind;
        c->word.ctx = funcBlkN;
        c->word.index = (uint16_t) index;
        c->word.atom = atom;
        c->word.sel = (uint16_t) sel;
    }

    int localCount()
    {
        return (localN < 0) ? 0 : ur_storeBuffer(ut, localN)->used;
    }

    void argument(const UCell* w)
    {
        if (optionSeen) {
            // An argument written after an option would never be read.
            if (!error)
                error = "Function argument after an option";
            return;
        }
        ++argCount;
        bindLocal(ur_atom(w), ZEPHEL_BIND_ARG, localCount(), 0);
    }

    void typeset(const UCell* dt)
    {
        uint16_t masks[3] = {
            (uint16_t) dt->datatype.mask0, (uint16_t) (dt->datatype.mask0 >> 16),
            (uint16_t) dt->datatype.mask1
        };
        uint8_t fl = 0;
        int n = 0;
        for (int i = 0; i < 3; ++i)
            if (masks[i]) {
                fl |= (uint8_t) (1 << i);
                ++n;
            }
        emit(OP_TYPESET);
        // The masks start after the flags byte; pad to an even position.
        bool pad = ((pos() + 1) & 1) != 0;
        if (pad)
            fl |= 0x10;
        emit(fl);
        if (pad)
            emit(0);
        for (int i = 0; i < 3; ++i)
            if (masks[i]) {
                emit((uint8_t) masks[i]);
                emit((uint8_t) (masks[i] >> 8));
            }
        (void) n;
    }

    void option(const UCell* it, const UCell* end)
    {
        UAtom name = ur_atom(it);
        ++it;
        if (name == ZENV(ut)->compileAtoms[CA_EXTERN]) {
            for (; it != end; ++it)
                externs.push_back(ur_atom(it));
            return;
        }
        if (name == ZENV(ut)->compileAtoms[CA_NOTRACE]) {
            flags |= ZEPHEL_FLAG_NO_TRACE;
            return;
        }
        if (options.size() >= 8)
            return;
        int number = (int) options.size();
        bindLocal(name, ZEPHEL_BIND_OPTION, number, 0);
        if (!optionSeen) {
            optionSeen = true;
            endPos = pos();
            emit(OP_END);
            emit(OP_END);
        }
        OptionRecord rec{name, 0, 0};
        if (it != end) {
            rec.argOffset = pos();
            int argNo = 0;
            for (; it != end; ++it) {
                if (ur_is(it, UT_WORD) && ur_atom(it) < UT_MAX) {
                    emit(OP_TYPE);
                    emit((uint8_t) ur_atom(it));
                } else if (ur_is(it, UT_LITWORD)) {
                    emit(OP_LIT);
                    bindLocal(ur_atom(it), ZEPHEL_BIND_OPTARG, number, argNo++);
                } else {
                    emit(OP_EVAL);
                    bindLocal(ur_atom(it), ZEPHEL_BIND_OPTARG, number, argNo++);
                }
            }
            emit(OP_END);
            rec.argCount = (uint8_t) argNo;
        }
        options.push_back(rec);
    }
};

} // namespace

static void argRuleHandler(UBlockMatcher* m, int code, const UCell* start,
                           const UCell* pos)
{
    ArgCompiler* ac = static_cast<ArgCompiler*>(m);
    switch (code) {
    case 0:     // word!
        if (ur_atom(start) < UT_MAX) {
            ac->emit(OP_TYPE);
            ac->emit((uint8_t) ur_atom(start));
        } else {
            ac->emit(OP_EVAL);
            ac->argument(start);
        }
        break;
    case 1:     // datatype!
        if (start->datatype.n == UT_TYPESET) {
            ac->typeset(start);
        } else {
            ac->emit(OP_TYPE);
            ac->emit(start->datatype.n);
        }
        break;
    case 2:     // lit-word!
        ac->emit(OP_LIT);
        ac->argument(start);
        break;
    case 3:     // option! and its words
        ac->option(start, pos);
        break;
    case 4:     // | or local, then locals
        for (const UCell* it = start + 1; it != pos; ++it)
            ac->locals.push_back(ur_atom(it));
        break;
    case 5:     // int!
        ac->emit(OP_SELECTOR);
        ac->emit((uint8_t) ur_int(start));
        break;
    case 6:     // get-word!
        ac->emit(OP_RAWPOS);
        break;
    }
}

// The set-words of the function block at any depth of its blocks and parens.
static void appendSetWords(UThread* ut, UIndex blkN, std::vector<UAtom>& atoms)
{
    ur_walkBlocks(ut, blkN, [](int t) { return t == UT_BLOCK || t == UT_PAREN; },
                  [&atoms](UCell* c) {
                      if (ur_is(c, UT_SETWORD))
                          atoms.push_back(ur_atom(c));
                  });
}

// Runs the spec rules over the spec; locals after | or local are read
// apart, so an option's words never take them.
static void readSpec(ArgCompiler& ac, const UBlockIt& bi)
{
    const UCell* split = bi.end;
    for (const UCell* it = bi.it; it != bi.end; ++it) {
        if (ur_isWordType(ur_type(it)) && (ur_atom(it) == ac.atoms[CA_BAR] ||
                                           ur_atom(it) == ac.atoms[CA_LOCAL])) {
            split = it;
            break;
        }
    }
    ac.end = split;
    ur_parseBlockI(&ac, argRules, bi.it);
    if (split != bi.end) {
        ac.end = bi.end;
        ur_parseBlockI(&ac, argRules, split);
    }
}

// The locals of a func!: those of the spec and the body's set-words that
// name no argument; of equal atoms the last stays, and externs are
// dropped.  Null, or the message of a failure.
static const char* gatherLocals(ArgCompiler& ac)
{
    UThread* ut = ac.ut;
    std::vector<UAtom> setWords;
    appendSetWords(ut, ac.funcBlkN, setWords);
    for (UAtom a : setWords)
        if (ur_ctxLookup(ur_storeBuffer(ut, ac.localN), a) < 0)
            ac.locals.push_back(a);
    std::vector<UAtom> kept;
    for (size_t i = 0; i < ac.locals.size(); ++i) {
        UAtom a = ac.locals[i];
        bool later = false;
        for (size_t j = i + 1; j < ac.locals.size(); ++j)
            if (ac.locals[j] == a) {
                later = true;
                break;
            }
        for (UAtom e : ac.externs)
            if (e == a)
                later = true;
        if (!later && ur_ctxLookup(ur_storeBuffer(ut, ac.localN), a) < 0)
            kept.push_back(a);
    }
    ac.locals.swap(kept);
    // The count of locals is one byte of the program.
    if (ac.locals.size() > 255)
        return "Too many locals in function";
    for (size_t i = 0; i < ac.locals.size(); ++i)
        ac.bindLocal(ac.locals[i], ZEPHEL_BIND_ARG, ac.argCount + (int) i, 0);
    return nullptr;
}

// Ends the main ops: with options, the option table and the 5 go in after
// the header (and the locals op, if any, where the main ops ended); else
// the locals op or the end.  Null, or the message of a failure.
static const char* endMainOps(ArgCompiler& ac)
{
    int nLocals = (int) ac.locals.size();
    if (ac.options.empty()) {
        if (nLocals) {
            ac.emit(OP_LOCALS);
            ac.emit((uint8_t) nLocals);
        } else {
            ac.emit(OP_END);
        }
        return nullptr;
    }
    int shift = 8 * (int) ac.options.size() + 1;
    for (OptionRecord& r : ac.options) {
        if (r.argOffset) {
            r.argOffset += shift;
            if (r.argOffset > 255)
                return "Function spec is too large";
        }
    }
    if (nLocals) {
        UDataBuffer* b = ac.out();
        b->ptr.b[ac.progStart + ac.endPos] = OP_LOCALS;
        b->ptr.b[ac.progStart + ac.endPos + 1] = (uint8_t) nLocals;
    }
    if (!ur_binExpand(ac.out(), ac.progStart + 4, shift))
        return "Out of memory";
    uint8_t* p = ac.out()->ptr.b + ac.progStart + 4;
    for (const OptionRecord& r : ac.options) {
        uint32_t a = r.atom;
        std::memcpy(p, &a, 4);
        p[4] = (uint8_t) (&r - &ac.options[0] + 1);
        p[5] = r.argCount;
        p[6] = (uint8_t) r.argOffset;
        p[7] = 0;
        p += 8;
    }
    *p = OP_OPTIONS;
    return nullptr;
}

// The ops of a non-empty spec after the header; null, or the message of a
// failure.
static const char* compileOps(ArgCompiler& ac, const UBlockIt& bi)
{
    UThread* ut = ac.ut;
    readSpec(ac, bi);
    if (ac.funcBlkN) {
        if (const char* msg = gatherLocals(ac))
            return msg;
    }
    if (ac.localN >= 0 && ac.localCount()) {
        UDataBuffer* ctx = ur_ctxSort(ur_storeBuffer(ut, ac.localN));
        UDataBuffer* fb = ur_storeBuffer(ut, ac.funcBlkN);
        ur_blkTouch(fb);
        ur_bindCopy(ut, ctx, fb->ptr.cell, fb->ptr.cell + fb->used);
    }
    return endMainOps(ac);
}

// Pads the program to a multiple of 4 and writes its header.
static void finishProgram(ArgCompiler& ac)
{
    while ((ac.out()->used - ac.progStart) & 3)
        ac.emit(OP_END);
    if (ac.error)
        return;
    uint8_t* h = ac.out()->ptr.b + ac.progStart;
    uint16_t mainOff = (uint16_t) (4 + 8 * ac.options.size());
    uint16_t optCount = (uint16_t) ac.options.size();
    std::memcpy(h, &mainOff, 2);
    std::memcpy(h + 2, &optCount, 2);
}

// The plain-arguments flag bits of the program at prog: 1 + n when its
// main ops only evaluate n arguments, after pushing the options cell or
// not; 0 when they do more or the count does not fit.
static int plainFlags(const uint8_t* prog)
{
    uint16_t mainOff;
    std::memcpy(&mainOff, prog, 2);
    const uint8_t* pc = prog + mainOff;
    bool opts = *pc == OP_OPTIONS;
    if (opts)
        ++pc;
    int n = 0;
    while (pc[n] == OP_EVAL)
        ++n;
    if (pc[n] < OP_END)
        return 0;
    int mask = opts ? ZEPHEL_FLAG_PLAIN_OPT_MASK : ZEPHEL_FLAG_PLAIN_MASK;
    int shift = opts ? ZEPHEL_FLAG_PLAIN_OPT_SHIFT : ZEPHEL_FLAG_PLAIN_SHIFT;
    if (n + 1 > (mask >> shift))
        return 0;
    return (n + 1) << shift;
}

int zephel_compileArgProgram(UThread* ut, const UCell* specC, UDataBuffer* bin,
                             UIndex funcBlkN, int* flagsOut)
{
    ArgCompiler ac;
    ac.ut = ut;
    ac.atoms = ZENV(ut)->compileAtoms;
    ac.rules = argRules;
    ac.handler = argRuleHandler;
    ac.flags = 0;
    ac.binN = (UIndex) (bin - ut->store.ptr.buf);
    ac.funcBlkN = funcBlkN;
    ac.localN = -1;
    ac.progStart = bin->used;
    ac.UBlockMatcher::flags = 0;

    int holdLocal = -1;
    if (funcBlkN) {
        ac.localN = ur_makeContext(ut, 8);
        if (ac.localN < 0)
            return 0;
        holdLocal = ur_holdBuffer(ut, ac.localN);
    }

    for (int i = 0; i < 4; ++i)
        ac.emit(0);
    UBlockIt bi;
    ur_blockIt(ut, &bi, specC);
    UPinScope pin(ut, bi.it, bi.end);
    const char* msg = nullptr;
    if (bi.it == bi.end)
        ac.emit(OP_END);
    else
        msg = compileOps(ac, bi);
    if (!msg && !ac.error)
        finishProgram(ac);
    if (!msg)
        msg = ac.error;

    if (holdLocal >= 0)
        ur_releaseBuffer(ut, holdLocal);
    if (msg)
        return ur_error(ut, UR_ERR_SCRIPT, "%s", msg);
    if (flagsOut)
        *flagsOut = ac.flags | plainFlags(ac.out()->ptr.b + ac.progStart);
    return 1;
}

//----------------------------------------------------------------------------
// Argument errors

int zephel_badArg(UThread* ut, int type, int argIndex)
{
    return ur_error(ut, UR_ERR_DATATYPE, "Unexpected %s for argument %d",
                    ur_atomCStr(ut, type), argIndex + 1);
}

//----------------------------------------------------------------------------
// func and does

// func spec block! body block!
CFUNC(cfunc_func)
{
    UCell* spec = a1;
    UCell* body = a1 + 1;
    int32_t bodyUsed = ur_bufferSeries(ut, body)->used;

    UIndex blkN = ur_makeBlock(ut, bodyUsed + 2);
    if (blkN < 0)
        return 0;
    int hold = ur_holdBuffer(ut, blkN);
    UIndex binN = ur_makeBinary(ut, 32);
    if (binN < 0) {
        ur_releaseBuffer(ut, hold);
        return 0;
    }
    UDataBuffer* blk = ur_buffer(blkN);
    UCell* c = ur_blkAppendNew(blk, UT_BINARY);
    if (c)
        ur_initSeries(c, UT_BINARY, binN);
    int ok = c && ur_blkPush(blk, spec);
    if (ok) {
        const UDataBuffer* src = ur_bufferSeries(ut, body);
        ok = ur_blkAppendCells(ur_buffer(blkN), src->ptr.cell, src->used);
    }
    if (!ok) {
        ur_releaseBuffer(ut, hold);
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    }

    int flags = 0;
    ok = zephel_compileArgProgram(ut, spec, ur_buffer(binN), blkN, &flags);
    ur_releaseBuffer(ut, hold);
    if (!ok)
        return 0;
    ur_setId(res, UT_FUNC);
    res->series.buf = blkN;
    res->series.it = 2;
    res->series.end = -1;
    ur_setFlags(res, flags & (ZEPHEL_FLAG_NO_TRACE | ZEPHEL_FLAG_PLAIN_MASK));
    return 1;
}

// does body block!
CFUNC(cfunc_does)
{
    UIndex blkN = ur_blkClone(ut, a1->series.buf);
    if (blkN < 0)
        return 0;
    ur_setId(res, UT_FUNC);
    res->series.buf = blkN;
    res->series.it = 0;
    res->series.end = -1;
    return 1;
}

//----------------------------------------------------------------------------
// Datatype methods of func!, cfunc! and afunc!

// Words of a copied function's arguments and locals name the copy.
static void rebindFunc(UThread* ut, UIndex blkN, UIndex oldN)
{
    ur_walkBlocks(ut, blkN, [](int t) { return ur_isBlockType(t); },
                  [blkN, oldN](UCell* c) {
                      if (ur_isWordType(ur_type(c)) &&
                          c->word.binding == ZEPHEL_BIND_ARG && c->word.ctx == oldN)
                          c->word.ctx = blkN;
                  });
}

void func_copy(UThread* ut, const UCell* from, UCell* res)
{
    UCell fn = *from;
    *res = fn;
    UIndex n = ur_blkClone(ut, fn.series.buf);
    if (n < 0)
        return;
    res->series.buf = n;
    rebindFunc(ut, n, fn.series.buf);
}

int func_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    switch (test) {
    case UR_COMPARE_SAME:
        return a->series.buf == b->series.buf;
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return ur_type(a) == ur_type(b) && a->series.buf == b->series.buf;
    default:
        return 0;
    }
}

void func_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int depth)
{
    const UDataBuffer* blk = ur_bufferSeries(ut, cell);
    UCell body;
    ur_initSeries(&body, UT_BLOCK, cell->series.buf);
    if (cell->series.it == 0) {
        ur_strAppendCStr(str, "does ");
    } else {
        ur_strAppendCStr(str, "func ");
        if (blk->used > 1)
            ur_toStr(ut, blk->ptr.cell + 1, str, depth);
        ur_strAppendChar(str, ' ');
        body.series.it = cell->series.it;
    }
    ur_toStr(ut, &body, str, depth);
}

void func_mark(UThread* ut, UCell* cell)
{
    UIndex n = cell->series.buf;
    if (n > 0 && ur_markBuffer(ut, n))
        ur_markCellsLater(ut, n);
}

void func_destroy(UDataBuffer* buf)
{
    ur_arrFree(buf);
    buf->elemSize = 0;
}

void func_toShared(UCell* cell)
{
    if (cell->series.buf > 0)
        cell->series.buf = -cell->series.buf;
}

void func_bind(UThread* ut, UCell* cell, const UBindRequest* br)
{
    UIndex n = cell->series.buf;
    if (n < 0)
        return;
    UDataBuffer* blk = ur_storeBuffer(ut, n);
    ur_blkTouch(blk);
    ur_bindCells(ut, blk->ptr.cell, blk->ptr.cell + blk->used, br);
}

int cfunc_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    const UCellFunc* fa = zephel_cfunc(a);
    const UCellFunc* fb = zephel_cfunc(b);
    bool same = fa->argProgBin == fb->argProgBin &&
                fa->argProgOffset == fb->argProgOffset && fa->func == fb->func;
    switch (test) {
    case UR_COMPARE_SAME:
        return same;
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE:
        return ur_type(a) == ur_type(b) && same;
    default:
        return 0;
    }
}

void cfunc_mark(UThread* ut, UCell* cell)
{
    UIndex n = zephel_cfunc(cell)->argProgBin;
    if (n > 0)
        ur_markBuffer(ut, n);
}

void cfunc_toShared(UCell* cell)
{
    UCellFunc* f = zephel_cfunc(cell);
    if (f->argProgBin > 0)
        f->argProgBin = -f->argProgBin;
}
