// Environment set-up and the host interface.

#include "script/lang/zephel.h"
#include "script/lang/zephel_argprog.h"
#include "script/lang/zephel_code.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"
#include "script/core/ur_walk.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// The serialized boot definitions (boot.zep), made at build time.
static const uint8_t bootData[] = {
#include "zephel_boot.inc"
};

//----------------------------------------------------------------------------
// Datatypes of the language layer

void func_copy(UThread*, const UCell*, UCell*);
int  func_compare(UThread*, const UCell*, const UCell*, int);
void func_toString(UThread*, const UCell*, UDataBuffer*, int);
void func_mark(UThread*, UCell*);
void func_destroy(UDataBuffer*);
void func_toShared(UCell*);
void func_bind(UThread*, UCell*, const UBindRequest*);
int  cfunc_compare(UThread*, const UCell*, const UCell*, int);
void cfunc_mark(UThread*, UCell*);
void cfunc_toShared(UCell*);

// The collector's call after marking: compiled forms of blocks about to
// be destroyed go (zephel_code.h).
static void func_recycle(UThread* ut, int phase)
{
    // Phases other than 1 need nothing here. The forms can be dropped only once marking is
    // complete, since before that it is not known which blocks survive.
    if (phase == 1)
        zephel_codeDropUnmarked(ut);
}

// The entries go by position, so a slot may not be left out. Where the two native records below
// use unset_copy, unset_destroy and unset_bind, a func! has functions of its own.
static const UTypeMethods dt_func = {
    "func!", unset_make, unset_make, func_copy, func_compare, unset_operate,
    nullptr, func_toString, func_toString, func_recycle, func_mark, func_destroy,
    nullptr, func_toShared, func_bind
};

static const UTypeMethods dt_cfunc = {
    "cfunc!", unset_make, unset_make, unset_copy, cfunc_compare, unset_operate,
    nullptr, unset_toString, unset_toString, nullptr, cfunc_mark, unset_destroy,
    nullptr, cfunc_toShared, unset_bind
};

// Shares compare, mark and toShared with cfunc!, so a change to one of those functions affects
// both datatypes.
static const UTypeMethods dt_afunc = {
    "afunc!", unset_make, unset_make, unset_copy, cfunc_compare, unset_operate,
    unset_select, unset_toString, unset_toString, nullptr, cfunc_mark,
    unset_destroy, nullptr, cfunc_toShared, unset_bind
};

// The order here fixes the datatype ids: zephel_makeEnv puts these four ahead of the host's types,
// so moving an entry gives its datatype another id.
const UTypeMethods* const zephel_types[4] = {
    &dt_func, &dt_cfunc, &dt_afunc, &dt_port
};

// context! as the language layer has it: make from a block also evaluates
// the block, with the new context's words bound in it.
static int contextMakeEval(UThread* ut, const UCell* from, UCell* res)
{
    // A copy, so that the source can still be read after context_make has written res, even when
    // both are the same cell.
    UCell src = *from;
    if (!context_make(ut, &src, res))
        return 0;
    if (!ur_is(&src, UT_BLOCK))
        return 1;
    int32_t slot = ut->stack.used;
    ur_pushCell(ut, res);               // keeps the new context alive
    // The block's own value is dropped: zephel_doVoid evaluates into a stack cell of its own, so
    // res still holds the context afterwards.
    int ok = zephel_doVoid(ut, &src);
    ut->stack.used = slot;
    return ok;
}

static const UTypeMethods* contextEvalRecord()
{
    // Built once, at the first call, as a copy of the core's record with one entry replaced.
    // dt_context itself stays as it is.
    static const UTypeMethods record = [] {
        UTypeMethods r = dt_context;
        r.make = contextMakeEval;
        return r;
    }();
    return &record;
}

extern const UDeviceOps port_thread;
void* zephel_newThreadList();
void  zephel_joinThreads(UEnvironment*);

//----------------------------------------------------------------------------
// Thread events

void zephel_threadMethod(UThread* ut, int event)
{
    ZephelThread* zt = ZT(ut);
    switch (event) {
    case UR_THREAD_INIT:
        ut->wordCell = zephel_wordCell;
        ut->wordCellM = zephel_wordCellM;
        ur_binInit(&zt->tbin, 0);
        zt->accessFunc = nullptr;
        // The array gets its full size at once and must not grow later, because frame and
        // framesEnd are plain pointers into it. pushFrame refuses a call when it reaches
        // framesEnd.
        ur_arrInit(&zt->frames, sizeof(ZephelFrame), ZEPHEL_EVAL_DEPTH_MAX + 2);
        zt->frame = (ZephelFrame*) zt->frames.ptr.v;
        // Entry 0 stands for no call at all: frameBase stops its search before it, and
        // zephel_reset returns to it.
        zt->frame->blk = ZEPHEL_NO_FRAME;
        zt->frame->base = 0;
        zt->framesEnd = zt->frame + ZEPHEL_EVAL_DEPTH_MAX + 2;
        // Reserved before stackLimit is taken from its cells. The evaluator pushes slots after
        // checking the limit but not the capacity, so this reserve has to reach beyond
        // ZEPHEL_STACK_LIMIT.
        ur_arrReserve(&ut->stack, ZEPHEL_STACK_SIZE);
        zt->stackLimit = ut->stack.ptr.cell + ZEPHEL_STACK_LIMIT;
        zt->evalDepth = 0;
        zt->codes = nullptr;
        zt->compileAfter = 1;
        zephel_seedThread(ut);
        ut->stack.used = 0;
        // These three cells stay at the bottom of the stack. Cell 0 carries thrown values,
        // setUpThreadContext reads the boot definitions into cell 2, and zephel_reset goes back to
        // exactly these three.
        for (int i = 0; i < 3; ++i)
            ur_push(ut, UT_UNSET);
        break;
    case UR_THREAD_FREE:
        zephel_codeDropAll(ut);
        ur_arrFree(&zt->frames);
        ur_binFree(&zt->tbin);
        break;
    case UR_THREAD_FREEZE:
        // The store's buffers move to the shared store under new ids.
        zephel_codeDropAll(ut);
        // Leaves three unset cells and no call frame, so nothing on the stack still names a buffer
        // by its old id.
        zephel_reset(ut);
        break;
    }
}

UEnvironmentParams* zephel_envParam(UEnvironmentParams* par)
{
    // The core fills in its values first. The assignments after it replace them, so this call
    // cannot be moved down.
    ur_envParam(par);
    par->envSize = sizeof(ZephelEnv);
    par->threadSize = sizeof(ZephelThread);
    par->threadMethod = zephel_threadMethod;
    return par;
}

//----------------------------------------------------------------------------
// Defining natives

int zephel_defineCFunc(UThread* ut, UIndex ctxN, const UNativeFunc* funcs,
                       const char* spec, int len)
{
    // The text becomes one block in which each line defines a native: its name, then its argument
    // spec. The functions are matched to the lines by order alone.
    UCell blkC;
    UIndex blkN = ur_tokenize(ut, spec, spec + len, &blkC);
    if (!blkN)
        return 0;
    // Both buffers are held because compiling the lines may allocate, and no cell refers to them
    // yet. Each exit below has to release what is held by then.
    int holdBlk = ur_holdBuffer(ut, blkN);
    UIndex binN = ur_makeBinary(ut, 256);
    if (binN < 0) {
        ur_releaseBuffer(ut, holdBlk);
        return 0;
    }
    int holdBin = ur_holdBuffer(ut, binN);
    // An extra cell that starts a line of its own, so that the last real line ends like the
    // others. For "int? a 5" and "to-int a 5" the cells are 0 to 5 and this one is 6: the lines
    // are 0 to 3 and 3 to 6, and the loop stops at 6, which is count - 1.
    UCell* endCell = ur_blkAppendNew(ur_buffer(blkN), UT_UNSET);
    if (!endCell) {
        ur_releaseBuffer(ut, holdBin);
        ur_releaseBuffer(ut, holdBlk);
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    }
    ur_setFlags(endCell, UR_FLAG_EOL);

    int ok = 1;
    int32_t count = ur_buffer(blkN)->used;
    int32_t line = 0;
    while (ok && line < count - 1) {
        int32_t next = line + 1;
        // Looked up anew for each line, since compiling the line before may have moved the
        // buffers.
        const UCell* cells = ur_buffer(blkN)->ptr.cell;
        while (next < count && !(ur_flags(cells + next) & UR_FLAG_EOL))
            ++next;
        const UCell* first = cells + line;
        if (ur_is(first, UT_WORD)) {
            UAtom name = ur_atom(first);
            UDataBuffer* bin = ur_buffer(binN);
            int32_t offset = bin->used;
            // The programs of one definition share a binary, and a native keeps its program's
            // start in 16 bits. The limit is on where a program starts, so the last one may run
            // past 65535.
            if (offset > 0xFFFF) {
                ok = ur_error(ut, UR_ERR_INTERNAL, "Too many natives in one definition");
                break;
            }
            UCell spec;
            ur_initSeries(&spec, UT_BLOCK, blkN);
            // The slice leaves out the name: for a line in cells 3 to 6 the argument spec is cells
            // 4 and 5.
            spec.series.it = line + 1;
            spec.series.end = next;
            int flags = 0;
            ok = zephel_compileArgProgram(ut, &spec, bin, 0, &flags);
            if (!ok)
                break;
            // Fetched after the compile, not before the loop, so that the pointer is not one from
            // before an allocation.
            UDataBuffer* ctx = ur_bufferEnv(ut, ctxN);
            UCell* val = ur_ctxAddWord(ctx, name);
            if (!val) {
                ok = ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
                break;
            }
            ur_setId(val, UT_CFUNC);
            UCellFunc* f = zephel_cfunc(val);
            f->argProgOffset = (uint16_t) offset;
            f->argProgBin = binN;
            // Advanced only for a line that starts with a word and compiled. A line that starts
            // with anything else takes no function.
            f->func = *funcs++;
            // The two plain fields tell callNative how many arguments it may evaluate directly,
            // without running the program.
            ur_setFlags(val, flags & (ZEPHEL_FLAG_NO_TRACE | ZEPHEL_FLAG_PLAIN_MASK |
                                      ZEPHEL_FLAG_PLAIN_OPT_MASK));
        }
        line = next;
    }
    // Success and failure both end here. Natives defined before a line that failed stay in the
    // context.
    ur_releaseBuffer(ut, holdBin);
    ur_releaseBuffer(ut, holdBlk);
    return ok;
}

int zephel_defineNatives(UThread* ut, UIndex ctxN, const ZephelNative* table,
                         int count)
{
    std::string spec;
    std::vector<UNativeFunc> funcs;
    funcs.reserve((size_t) count);
    // Each spec has to be a single line starting with the native's name. A second such line within
    // one entry would take the function of the next entry and shift those after it.
    for (int i = 0; i < count; ++i) {
        spec += table[i].spec;
        spec += '\n';
        funcs.push_back(table[i].func);
    }
    return zephel_defineCFunc(ut, ctxN, funcs.data(), spec.data(), (int) spec.size());
}

void zephel_overrideCFunc(UThread* ut, const char* name, UNativeFunc func)
{
    // Does nothing when the name is unknown or its word does not hold a native in this thread's
    // context. The argument program and flags are kept, so the new function receives its arguments
    // just as the old one did.
    UAtom atom = ur_intern(ut, name, (int) std::strlen(name));
    if (atom == UR_INVALID_ATOM)
        return;
    UDataBuffer* ctx = ur_threadContext(ut);
    int i = ur_ctxLookup(ctx, atom);
    if (i < 0 || !ur_is(ctx->ptr.cell + i, UT_CFUNC))
        return;
    UCellFunc* f = zephel_cfunc(ctx->ptr.cell + i);
    // The environment keeps a read function of its own, which has to follow. It belongs to the
    // whole environment, whereas the cell changed below is this thread's.
    if (std::strcmp(name, "read") == 0)
        ZENV(ut)->readFunc = func;
    f->func = func;
}

//----------------------------------------------------------------------------
// Default binding

static void bindDefaultCell(UThread* ut, UCell* c)
{
    UDataBuffer* ctx = ur_threadContext(ut);
    UAtom atom = ur_atom(c);
    int i = ur_ctxLookup(ctx, atom);
    if (i < 0) {
        const UDataBuffer* env = ur_envContext(ut);
        int e = env ? ur_ctxLookup(env, atom) : -1;
        // A word that is merely read may share the environment's value. A set-word must not write
        // there, and an unset value is no use, so both get a word in the thread's context.
        if (!ur_is(c, UT_SETWORD) && e >= 0 && !ur_is(env->ptr.cell + e, UT_UNSET)) {
            c->word.binding = UR_BIND_ENV;
            c->word.ctx = -1;
            c->word.index = (uint16_t) e;
            return;
        }
        i = ur_ctxAppendWord(ctx, atom);
        if (i < 0)
            return;     // no room: the word stays as it was
        // The new word starts with the environment's value. If the environment holds x as 5, then
        // "x: x + 1" gives the thread an x of 5 and binds both words to it, so the result is 6.
        if (ur_is(c, UT_SETWORD) && e >= 0)
            ur_threadContext(ut)->ptr.cell[i] = ur_envContext(ut)->ptr.cell[e];
    }
    c->word.binding = UR_BIND_THREAD;
    // The thread's context is buffer 1 of its store, the same id that setUpThreadContext passes
    // when it defines natives.
    c->word.ctx = 1;
    c->word.index = (uint16_t) i;
}

void zephel_bindDefault(UThread* ut, UIndex blkN)
{
    ur_ctxSortU(ur_threadContext(ut), 16);
    ur_walkBlocks(ut, blkN, [](int t) { return ur_isBlockType(t); },
                  [ut](UCell* c) {
                      if (ur_isWordType(ur_type(c)))
                          bindDefaultCell(ut, c);
                  });
}

//----------------------------------------------------------------------------
// Evaluating text

UCell* zephel_evalUtf8(UThread* ut, const char* text, int len)
{
    if (len < 0)
        len = (int) std::strlen(text);
    UCell blkC;
    UIndex blkN = ur_tokenize(ut, text, text + len, &blkC);
    if (!blkN)
        return nullptr;
    int hold = ur_holdBuffer(ut, blkN);
    ur_ctxSortU(ur_threadContext(ut), 16);
    zephel_bindDefault(ut, blkN);

    // Each expression writes over this one cell, so the last value remains. The caller gets a
    // pointer into the stack and should copy the cell before evaluating anything else.
    UCell* res = ur_stackTop(ut);
    int ok = 1;
    ZephelWalk walk(ut, &blkC);
    while (!walk.atEnd()) {
        if (!walk.step(res)) {
            // After a failed step the walk still knows the expression it began, and that position
            // goes into the error's trace.
            walk.trace();
            ok = 0;
            break;
        }
    }
    ur_releaseBuffer(ut, hold);
    return ok ? res : nullptr;
}

int zephel_load(UThread* ut, const char* text, UCell* res)
{
    UIndex n = ur_makeStringUtf8(ut, (const uint8_t*) text,
                                 (const uint8_t*) text + std::strlen(text));
    if (n < 0)
        return 0;
    int32_t slot = ut->stack.used;
    // The new string goes on the stack, where it is kept alive and serves as the native's first
    // argument.
    UCell* strC = ur_push(ut, UT_STRING);
    ur_initSeries(strC, UT_STRING, n);
    int ok = cfunc_load(ut, strC, res);
    ut->stack.used = slot;
    return ok;
}

//----------------------------------------------------------------------------
// Host helpers

UDataBuffer* zephel_tempBinary(UThread* ut)
{
    return &ZT(ut)->tbin;
}

const char* zephel_cstr(UThread* ut, const UCell* strC, UDataBuffer* bin)
{
    // Without a binary of the caller's, the thread's single temporary one is used, so a later call
    // that also uses it may overwrite the text.
    if (!bin)
        bin = &ZT(ut)->tbin;
    const UDataBuffer* str = ur_bufferSeries(ut, strC);
    return ur_cstring(str, bin, strC->series.it, strC->series.end);
}

const char* zephel_cpath(UThread* ut, const UCell* strC, UDataBuffer* bin)
{
    if (!bin)
        bin = &ZT(ut)->tbin;
    const char* s = zephel_cstr(ut, strC, bin);
    // Takes off one trailing separator of either kind: "dir/" becomes "dir". The text is shortened
    // in place in the binary.
    if (s && bin->used) {
        char c = bin->ptr.c[bin->used - 1];
        if (c == '/' || c == '\\')
            bin->ptr.c[--bin->used] = '\0';
    }
    return s;
}

UIndex zephel_seriesEnd(UThread* ut, const UCell* series)
{
    const UDataBuffer* buf = ur_bufferSeries(ut, series);
    UIndex end = series->series.end;
    // A negative end means up to the buffer's end, and an end past it is cut. With 5 used, -1 and
    // 9 both give 5, and 3 gives 3.
    return (end >= 0 && end < buf->used) ? end : buf->used;
}

const UAtom* zephel_compileAtoms(UEnvironment* env)
{
    return static_cast<ZephelEnv*>(env)->compileAtoms;
}

void zephel_setAccessFunc(UThread* ut, ZephelAccessFunc func)
{
    ZT(ut)->accessFunc = func;
}

int zephel_requestAccess(UThread* ut, const char* fmt, ...)
{
    ZephelThread* zt = ZT(ut);
    // Without an access function each request is granted.
    if (!zt->accessFunc)
        return 1;
    // The whole message, however long: a prompt cut short could hide the
    // part of a file name that matters.
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The arguments are read twice, to measure and then to write, and a va_list cannot be reused
    // after the first reading.
    va_copy(again, args);
    int len = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string msg(len > 0 ? (size_t) len : 0, '\0');
    // The size passed counts the terminating null, which falls on the string's own terminator.
    std::vsnprintf(&msg[0], msg.size() + 1, fmt, again);
    va_end(again);
    switch (zt->accessFunc(ut, msg.c_str())) {
    case ZEPHEL_ACCESS_ALLOW:
        return 1;
    case ZEPHEL_ACCESS_ALWAYS:
        // Clearing the function grants this thread's later requests without asking. Other threads
        // hold their own copy and go on asking.
        zt->accessFunc = nullptr;
        return 1;
    default:
        return ur_error(ut, UR_ERR_ACCESS, "User denied access");
    }
}

int threadRoutine(UThread* ut)
{
    // The script arrives in the temporary binary. It is copied out first because code run by the
    // script may use that binary for other text.
    std::string text(ZT(ut)->tbin.ptr.c ? ZT(ut)->tbin.ptr.c : "",
                     ZT(ut)->tbin.used);
    // A thrown quit ends the thread silently. Anything else that was thrown is in cell 0 and is
    // printed as text.
    if (!zephel_evalUtf8(ut, text.data(), (int) text.size()) &&
        !zephel_catchWord(ut, UR_ATOM_QUIT)) {
        UDataBuffer str;
        ur_strInit(&str, UR_ENC_UTF8, 0);
        ur_toText(ut, ut->stack.ptr.cell, &str);
        std::fwrite(str.ptr.v ? str.ptr.c : "", 1, str.used, stdout);
        std::fputc('\n', stdout);
        ur_arrFree(&str);
    }
    ur_destroyThread(ut);
    return 0;
}

//----------------------------------------------------------------------------
// Datatype natives

// type? tests: a1 the value, a1 + 1 the datatype id.
CFUNC(cfunc_datatypeQ)
{
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = ((int64_t) ur_type(a1) == ur_int(a1 + 1)) ? 1 : 0;
    return 1;
}

CFUNC(cfunc_to_type)
{
    int t = (int) ur_int(a1 + 1);
    UCell val = *a1;
    return ut->types[t]->convert(ut, &val, res);
}

// Spec lines of the datatype natives: "int? a  5" and "to-int a  5".
static std::string datatypeSpecs(UThread* ut, std::vector<UNativeFunc>& funcs)
{
    std::string spec;
    int count = ur_datatypeCount(ut);
    for (int t = 0; t < count; ++t) {
        std::string name = ur_atomCStr(ut, (UAtom) t);
        // The datatype's id doubles as the atom of its name. Ids without a usable name get no
        // natives, but still count, so the ids after them are unchanged.
        if (name.empty() || name[0] == ':')
            continue;
        std::string base = name.substr(0, name.size() - 1);
        std::string id = (t < 10 ? " " : "") + std::to_string(t);
        spec += base + "? a " + id + "\n";
        spec += "to-" + base + " a " + id + "\n";
        // Pushed in the order of the two spec lines above, as zephel_defineCFunc pairs them by
        // position.
        funcs.push_back(cfunc_datatypeQ);
        funcs.push_back(cfunc_to_type);
    }
    return spec;
}

//----------------------------------------------------------------------------
// Making and freeing environments

// The setup script, which names the platform the program runs on.
#if defined(__x86_64__)
#define ZEPHEL_ARCH "x86_64"
#elif defined(__aarch64__)
#define ZEPHEL_ARCH "aarch64"
#else
#define ZEPHEL_ARCH "unknown"
#endif
static const char setupScript[] =
    "do bind [os: 'Linux arch: '" ZEPHEL_ARCH " big-endian: false] environs\n";

// A thread's context as every thread starts with it: none, true, false and
// every datatype, the datatype natives, the built-in natives and the boot
// definitions, then the setup script.  0 after a failure.
static int setUpThreadContext(UThread* ut)
{
    UDataBuffer* ctx = ur_threadContext(ut);
    // The results of the ur_ctxAddWord calls below are used directly, relying on the room made
    // here.
    if (!ur_ctxReserve(ctx, 512))
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    UCell* c = ur_ctxAddWord(ctx, UR_ATOM_NONE);
    ur_setId(c, UT_NONE);
    c = ur_ctxAddWord(ctx, UR_ATOM_TRUE);
    ur_setId(c, UT_LOGIC);
    ur_logic(c) = 1;
    c = ur_ctxAddWord(ctx, UR_ATOM_FALSE);
    ur_setId(c, UT_LOGIC);
    ur_logic(c) = 0;
    for (int t = 0; t < ur_datatypeCount(ut); ++t)
        ur_makeDatatype(ur_ctxAddWord(ctx, (UAtom) t), t);

    std::vector<UNativeFunc> typeFuncs;
    std::string typeSpecs = datatypeSpecs(ut, typeFuncs);
    zephel_defineCFunc(ut, 1, typeFuncs.data(), typeSpecs.data(),
                       (int) typeSpecs.size());
    ur_ctxSort(ur_threadContext(ut));

    if (!zephel_defineNatives(ut, 1, zephel_nativeTable, zephel_nativeCount))
        return 0;

    // The boot definitions.
    UCell* boot = ut->stack.ptr.cell + 2;
    if (!ur_unserialize(ut, bootData, bootData + sizeof bootData, boot) ||
        !ur_is(boot, UT_BLOCK))
        return 0;
    ur_ctxSortU(ur_threadContext(ut), 16);
    zephel_bindDefault(ut, boot->series.buf);
    if (!zephel_doVoid(ut, boot))
        return 0;
    ur_setId(boot, UT_UNSET);

    return zephel_evalUtf8(ut, setupScript, (int) sizeof setupScript - 1) != nullptr;
}

// For failures after the environment exists. It takes the main thread, since zephel_freeEnv
// ignores any other.
static UThread* failMake(UThread* ut)
{

    zephel_freeEnv(ut);
    return nullptr;
}

UThread* zephel_makeEnv(UEnvironmentParams* par)
{
    // The language's datatypes take ids 31 to 34; the host's follow.
    uint32_t hostCount = par->dtCount;
    if (hostCount > UT_MAX - ZEPHEL_TYPE_COUNT)
        return nullptr;
    std::vector<const UTypeMethods*> types(zephel_types, zephel_types + 4);
    for (uint32_t i = 0; i < hostCount; ++i)
        types.push_back(par->dtTable[i]);
    UEnvironmentParams p = *par;
    p.dtCount = (uint32_t) types.size();
    p.dtTable = types.data();
    // A host may ask for larger structures to hold data of its own, so sizes are only ever raised.
    // The changes go into a copy and leave the caller's parameters alone.
    if (p.envSize < (int32_t) sizeof(ZephelEnv))
        p.envSize = sizeof(ZephelEnv);
    if (p.threadSize < (int32_t) sizeof(ZephelThread))
        p.threadSize = sizeof(ZephelThread);
    UThread* ut = ur_makeEnv(&p);
    if (!ut)
        return nullptr;
    ZephelEnv* env = ZENV(ut);

    // Replaced before setUpThreadContext runs, so the boot definitions already make contexts this
    // way.
    env->types[UT_CONTEXT] = contextEvalRecord();
    env->readFunc = cfunc_read;

    UAtom atoms[12];
    ur_internAtoms(ut, "none true false file udp tcp thread "
                       "func | local extern no-trace", atoms);
    // Atoms 0 to 6 are "none" to "thread", so the copy starts at "func". Adding a name before it
    // in the list would shift this offset and the device atoms used below.
    std::memcpy(env->compileAtoms, atoms + 7, sizeof env->compileAtoms);

    // Port devices by name (udp and tcp are known names without a device);
    // the thread device joins the file device here.
    ur_ctxInit(&env->devices, 4);
    zephel_addPortDevice(ut, &port_file, atoms[3]);
    zephel_addPortDevice(ut, &port_thread, atoms[6]);

    env->threads = zephel_newThreadList();
    if (!env->threads || !setUpThreadContext(ut))
        return failMake(ut);
    return ut;
}

UThread* zephel_makeThread(UThread* ut)
{
    UThread* nt = ur_makeThread(ut);
    if (!nt)
        return nullptr;
    if (!setUpThreadContext(nt)) {
        ur_destroyThread(nt);
        return nullptr;
    }
    // Handed over after the set-up, which therefore runs without an access function.
    ZT(nt)->accessFunc = ZT(ut)->accessFunc;
    return nt;
}

void zephel_freeEnv(UThread* ut)
{
    // Threads other than the main one end through ur_destroyThread. Only the main thread may take
    // the environment down.
    if (!ut || ut->env->mainThread != ut)
        return;
    // Closing the main thread's ports asks the threads on their other ends
    // to quit; the environment then waits for every thread it started.
    UDataBuffer* it = ut->store.ptr.buf;
    for (int32_t i = 0; i < ut->store.used; ++i)
        if (it[i].type == UT_PORT)
            ut->types[UT_PORT]->destroy(it + i);
    // The wait comes before anything shared is freed, since running threads still use the
    // environment and its device table.
    zephel_joinThreads(ut->env);
    ur_ctxFree(&ZENV(ut)->devices);
    ur_freeEnv(ut);
}
