// Evaluates arbitrary script text twice, in an environment that compiles
// every block it walks and in one that compiles none, and checks that both
// give the same result or error (with its trace) and print the same.
//
// Both environments run the same replacements of the natives that could
// run without end, wait, start threads, reach the file system or the clock:
// while, forever and loop stop after a few passes, the series loops and the
// others throw, and every file access is refused.  try and catch throw
// once called kCatches times in a run: a body that calls itself under try
// and again after it takes time exponential in the nesting limit.
//
// A function or block that runs itself twice under a branch takes time
// exponential in its argument.  The plain environment counts its branches
// (if, ifn, either, switch, case, all, any), which throw once called
// kBranches times together in a run; the compiled one keeps the natives
// themselves, so that its compiled calls of either, if and ifn take their
// branches from the compiled block, as they do outside the fuzzer, without
// calling the native.  Both evaluations do the same work, so an input is
// evaluated compiled only when its plain run stayed within kBranches: the
// plain run bounds both.
//
// Words an input sets keep their values into the inputs after it, so both
// environments are made anew every kInputsPerEnv inputs, and sooner when
// what earlier inputs left grows past kKeptBytes (an input that doubles a
// word would otherwise double it again in every input after it), when
// their atoms nearly fill the table, or after an input only the plain one
// ran.  Making them for every input would cost more than the evaluations.

#include "fuzz/script/fuzz_env.h"
#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_hashmap.h"
#include "script/core/ur_string.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const int kPasses = 12;
const int kCatches = 64;
const int kBranches = 4096;
const int kInputsPerEnv = 128;
const int64_t kKeptBytes = 1 << 20;

struct Side {
    UThread* ut = nullptr;
    std::string printed;
    int catches = 0;        // calls of try and catch in this run
    int branches = 0;       // calls of the branches in this run (plain side)
};

Side sides[2];
Side* current;
int inputsSinceMade;

int denyAccess(UThread*, const char*)
{
    return ZEPHEL_ACCESS_DENY;
}

CFUNC(refuse)
{
    return ur_error(ut, UR_ERR_SCRIPT, "not here");
}

// print and prin: the value's text into the side's output.
void printTo(UThread* ut, const UCell* val, bool line)
{
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    if (ur_is(val, UT_BLOCK)) {
        // The reduced block lives in a stack cell, where the collector
        // sees it.
        UCell blk = *val;
        int32_t slot = ut->stack.used;
        UCell* tmp = ur_push(ut, UT_NONE);
        if (zephel_reduceBlock(ut, &blk, tmp))
            ur_toText(ut, ut->stack.ptr.cell + slot, &str);
        ut->stack.used = slot;
    } else {
        ur_toText(ut, val, &str);
    }
    current->printed.append(str.ptr.v ? str.ptr.c : "", (size_t) str.used);
    if (line)
        current->printed += '\n';
    ur_arrFree(&str);
}

CFUNC(printLine)
{
    printTo(ut, a1, true);
    ur_setId(res, UT_UNSET);
    return ur_checkMemory(ut);
}

CFUNC(printText)
{
    printTo(ut, a1, false);
    ur_setId(res, UT_UNSET);
    return ur_checkMemory(ut);
}

// What a pass that threw gives: 1 to go on (continue), 2 after break, 0
// after a throw.
int thrown(ZephelWalk& walk, UThread* ut)
{
    walk.trace();
    if (zephel_catchWord(ut, UR_ATOM_BREAK))
        return 2;
    return zephel_catchWord(ut, UR_ATOM_CONTINUE) ? 1 : 0;
}

// One pass of a body: 1 to go on, 2 after break, 0 after a throw.  The
// loop keeps the walk from pass to pass, as the loops of the language do.
int pass(ZephelWalk& walk, UThread* ut, const UCell* body, UCell* res)
{
    walk.begin(body);
    return walk.run(res) ? 1 : thrown(walk, ut);
}

// n passes of a body (fewer after break or a throw) through runPasses, as
// the language's loop does: 1, or 0 after a throw.
int passes(ZephelWalk& walk, UThread* ut, const UCell* body, UCell* res,
           int32_t n)
{
    while (!walk.runPasses(body, res, &n)) {
        int p = thrown(walk, ut);
        if (p != 1)
            return p ? 1 : 0;
        --n;
    }
    return 1;
}

// while exp block! body block!: through runWhile, as the language's while
// runs.
CFUNC(fewWhile)
{
    UCell cond = a1[0];
    UCell body = a1[1];
    ZephelWalk condWalk(ut);
    ZephelWalk walk(ut);
    int32_t n = kPasses;
    for (;;) {
        switch (ZephelWalk::runWhile(condWalk, walk, &cond, &body, res, &n)) {
        case ZephelWalk::WHILE_COUNTED:
        case ZephelWalk::WHILE_DONE:
            return 1;
        case ZephelWalk::WHILE_COND_THREW:
            condWalk.trace();
            return 0;
        case ZephelWalk::WHILE_BODY_THREW: {
            int p = thrown(walk, ut);
            if (p != 1)
                return p ? 1 : 0;
            --n;
            break;
        }
        }
    }
}

// forever body block!
CFUNC(fewForever)
{
    UCell body = a1[0];
    ZephelWalk walk(ut);
    return passes(walk, ut, &body, res, kPasses);
}

// loop n int!/block! body block!: a count above kPasses is cut to it; a
// range block counts as kPasses passes of its word, from its first number.
CFUNC(fewLoop)
{
    UCell body = a1[1];
    ZephelWalk walk(ut);
    if (ur_is(a1, UT_INT)) {
        int64_t n = ur_int(a1);
        return passes(walk, ut, &body, res, (int32_t) (n < 0 ? 0 : n < kPasses ? n : kPasses));
    }
    UBlockIt bi;
    ur_blockIt(ut, &bi, a1);
    UCell word;
    ur_setId(&word, UT_UNSET);
    int64_t start = 1;
    bool number = false;
    for (; bi.it != bi.end; ++bi.it) {
        if (ur_is(bi.it, UT_WORD))
            word = *bi.it;
        else if (ur_is(bi.it, UT_INT) && !number) {
            start = ur_int(bi.it);
            number = true;
        }
    }
    int32_t slot = ut->stack.used;
    ur_pushCell(ut, &word);
    int ok = 1;
    for (int i = 0; ok && i < kPasses; ++i) {
        if (ur_is(&word, UT_WORD)) {
            UCell* cell = ur_wordCellM(ut, ut->stack.ptr.cell + slot);
            if (!cell) {
                ok = 0;
                break;
            }
            ur_setId(cell, UT_INT);
            ur_int(cell) = start + i;
        }
        int p = pass(walk, ut, &body, res);
        if (p != 1) {
            ok = p ? 1 : 0;
            break;
        }
    }
    ut->stack.used = slot;
    return ok;
}

// The native F until the calls it shares a count with reach the limit in
// the run.
template <UNativeFunc F, int Side::*count, int limit>
CFUNC(few)
{
    if (++(current->*count) > limit)
        return ur_error(ut, UR_ERR_SCRIPT, "not here");
    return F(ut, a1, res);
}

CFUNC(fixedNow)
{
    ur_setId(res, UT_INT);
    ur_int(res) = 0;
    return 1;
}

// A new environment for the side; the plain one counts its branches.
void makeSide(Side& s, bool plain)
{
    fuzzZephelEnv(&s.ut);
    zephel_setAccessFunc(s.ut, denyAccess);
    zephel_randomSeed(s.ut, 1);
    static const char* const refused[] = {
        "foreach", "remove-each", "forall", "map", "wait", "sleep", "thread",
        "cpu-cycles", "change-dir", "current-dir", "getenv", "setenv",
    };
    for (const char* name : refused)
        zephel_overrideCFunc(s.ut, name, refuse);
    zephel_overrideCFunc(s.ut, "while", fewWhile);
    zephel_overrideCFunc(s.ut, "forever", fewForever);
    zephel_overrideCFunc(s.ut, "loop", fewLoop);
    zephel_overrideCFunc(s.ut, "try", few<cfunc_try, &Side::catches, kCatches>);
    zephel_overrideCFunc(s.ut, "catch", few<cfunc_catch, &Side::catches, kCatches>);
    if (plain) {
        zephel_overrideCFunc(s.ut, "if", few<cfunc_if, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "ifn", few<cfunc_ifn, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "either", few<cfunc_either, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "switch", few<cfunc_switch, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "case", few<cfunc_case, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "all", few<cfunc_all, &Side::branches, kBranches>);
        zephel_overrideCFunc(s.ut, "any", few<cfunc_any, &Side::branches, kBranches>);
    }
    zephel_overrideCFunc(s.ut, "print", printLine);
    zephel_overrideCFunc(s.ut, "prin", printText);
    zephel_overrideCFunc(s.ut, "probe", printLine);
    zephel_overrideCFunc(s.ut, "now", fixedNow);
    s.printed.clear();
}

// What an evaluation gave: the molded result, or the thrown value's text.
std::string run(Side& s, const uint8_t* data, size_t size, int compileAfter)
{
    current = &s;
    s.printed.clear();
    s.catches = 0;
    s.branches = 0;
    ZT(s.ut)->compileAfter = compileAfter;
    zephel_reset(s.ut);
    UCell* res = zephel_evalUtf8(s.ut, (const char*) data, (int) size);
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    std::string out;
    if (res) {
        ur_toStr(s.ut, res, &str, 0);
        out = "= ";
    } else {
        const UCell* thrown = s.ut->stack.ptr.cell;
        if (ur_is(thrown, UT_ERROR))
            ur_toText(s.ut, thrown, &str);
        else
            ur_toStr(s.ut, thrown, &str, 0);
        out = "! ";
    }
    out.append(str.ptr.v ? str.ptr.c : "", (size_t) str.used);
    ur_arrFree(&str);
    out += "\n";
    out += s.printed;
    zephel_reset(s.ut);
    return out;
}

// Bytes the live buffers of the thread hold, reserved room included: after
// a collection, what the words set by earlier inputs keep.  A map table
// counts its slots and its array of int! keys.
int64_t keptBytes(const UThread* ut)
{
    int64_t n = 0;
    const UDataBuffer* it = ut->store.ptr.buf;
    const UDataBuffer* end = it + ut->store.used;
    for (; it != end; ++it) {
        // A port's buffer holds its device, not an array.
        if (!it->type || !it->ptr.v || it->type == UT_PORT || it->used < 0)
            continue;
        if (it->type == UT_HASHMAP) {
            n += UR_MAP_HEADER_SIZE + (int64_t) it->used * 2 * sizeof(UMapSlot) +
                 (int64_t) ur_mapHeader(it)->denseLen * sizeof(int32_t);
            continue;
        }
        int64_t room = ur_testAvail(it);
        n += (room > it->used ? room : it->used) * (int64_t) it->elemSize;
    }
    return n;
}

bool wornOut(const Side& s)
{
    return fuzzAtomsNearlyFull(s.ut) || keptBytes(s.ut) > kKeptBytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    // Both sides start alike: made together, anew together.
    if (!sides[0].ut || inputsSinceMade >= kInputsPerEnv ||
        wornOut(sides[0]) || wornOut(sides[1])) {
        makeSide(sides[0], true);
        makeSide(sides[1], false);
        inputsSinceMade = 0;
    }
    ++inputsSinceMade;
    std::string plain = run(sides[0], data, size, -1);
    if (sides[0].branches > kBranches) {
        // Cut short: the compiled side, which counts nothing, is not run,
        // and what this input left on the plain side goes with it.
        inputsSinceMade = kInputsPerEnv;
        return 0;
    }
    std::string compiled = run(sides[1], data, size, 0);
    if (plain != compiled) {
        std::fprintf(stderr, "plain:\n%s\ncompiled:\n%s\n", plain.c_str(),
                     compiled.c_str());
        std::abort();
    }
    ur_recycle(sides[0].ut);
    ur_recycle(sides[1].ut);
    return 0;
}
