// Zephel language layer: functions and natives, the evaluator, ports and the
// host interface, on top of the data layer (ur.h).
//
// A host makes an environment with zephel_envParam and zephel_makeEnv,
// defines natives of its own with zephel_defineCFunc, binds its data with
// zephel_bindDefault, evaluates with zephel_doBlock or zephel_evalUtf8, reads
// a thrown value from data-stack cell 0 after a failure (then calls
// zephel_reset), and frees everything with zephel_freeEnv.
//
// Index:
//   Datatypes and cells
//   Environment and thread records
//   Host interface
//   Evaluator
//   Functions and argument programs
//   Paths
//   Natives
//   Ports
//   Random numbers

#ifndef ZEPHEL_H
#define ZEPHEL_H

#include "script/core/ur.h"
#include "script/core/ur_host.h"

#include <string>

//----------------------------------------------------------------------------
// Datatypes and cells

// Method records of the language's datatypes, in id order.
extern const UTypeMethods* const zephel_types[4];
extern const UTypeMethods dt_port;

enum ZephelDatatypeId {
    UT_FUNC = UT_BI_COUNT,  // 31
    UT_CFUNC,               // 32
    UT_AFUNC,               // 33
    UT_PORT,                // 34
    ZEPHEL_TYPE_COUNT       // first datatype id free for the host
};

// A native: (thread, first argument cell, result cell) -> 1 to go on, or 0
// after throwing into data-stack cell 0.  The arguments are data-stack cells
// in spec order; a spec with options puts the options cell just before the
// first argument.
typedef int (*UNativeFunc)(UThread*, UCell* a1, UCell* res);

#define CFUNC(name)     int name([[maybe_unused]] UThread* ut, \
                             [[maybe_unused]] UCell* a1, \
                             [[maybe_unused]] UCell* res)
#define CFUNC_OPTIONS   (a1 - 1)->id.ext
// The first argument of option n (from 0), when that option was given.
#define CFUNC_OPT_ARG(n) (a1 + ((const uint8_t*) (a1 - 1))[15 - (n)])

// Binding kinds of the words of a function: arguments and locals (index:
// position from the call's frame base), option flags (index: option number)
// and option arguments (index: option number, sel: argument number).
enum ZephelBindingKind {
    ZEPHEL_BIND_ARG = 6,
    ZEPHEL_BIND_OPTION = 7,
    ZEPHEL_BIND_OPTARG = 8
};

// Flag bit 0 of func! and cfunc! cells.
#define ZEPHEL_FLAG_NO_TRACE 0x01
// Flag bits 1 to 3 of a cfunc! or func! cell: 1 + n when its program only
// evaluates n arguments (n up to 6), else 0.  Bits 5 and 6 of a cfunc!
// cell: 1 + n when its program only pushes the options cell and evaluates
// n arguments (n up to 2), else 0.  A call without options then skips the
// program.
#define ZEPHEL_FLAG_PLAIN_SHIFT 1
#define ZEPHEL_FLAG_PLAIN_MASK 0x0E
#define ZEPHEL_FLAG_PLAIN_OPT_SHIFT 5
#define ZEPHEL_FLAG_PLAIN_OPT_MASK 0x60

// func! (datatype 31): series.buf is the function block, series.it 2 for a
// function made by func (cell 0 the program binary, cell 1 the spec) or 0
// for one made by does, series.end -1.

// cfunc! and afunc! (datatypes 32 and 33).
struct UCellFunc {
    uint8_t  type;
    uint8_t  flags;
    uint16_t argProgOffset;     // program start in the program binary
    UIndex   argProgBin;        // binary! buffer of the argument programs
    UNativeFunc func;
};
static_assert(sizeof(UCellFunc) == 16, "cfunc! cell must fit a UCell");

#define zephel_cfunc(c)     ((UCellFunc*) (c))

// The cell a native of a spec with a get-word (":eval") receives: the cells
// left in the calling block and the position.  The native stores the
// position where evaluation goes on back into it.
struct UCellRawPos {
    uint8_t  type;          // unset!
    uint8_t  flags;
    uint16_t ext;
    int32_t  count;         // cells left in the block
    const UCell* pos;
};
static_assert(sizeof(UCellRawPos) == 16, "raw position must fit a UCell");
#define zephel_rawPos(c)    ((UCellRawPos*) (c))

// Bounds of the data stack: room for 512 cells is reserved once, so cell
// pointers stay valid while evaluation pushes and pops.  No function
// argument is placed above cell 504; the cells above are headroom for the
// other pushes.
#define ZEPHEL_STACK_SIZE   512
#define ZEPHEL_STACK_LIMIT  504

// Deepest nesting of evaluation (calls within calls) before the Script
// error "Stack overflow": calls that push no argument are not bounded by the
// data stack, and the C stack must not run out first.
#define ZEPHEL_EVAL_DEPTH_MAX 2000
// The block id of a thread's frame 0 (ZephelThread::frames): no block's.
#define ZEPHEL_NO_FRAME INT32_MIN

//----------------------------------------------------------------------------
// Environment and thread records

struct UDeviceOps;

struct Well512State {
    uint32_t index;
    uint32_t state[16];
};

// The language layer's environment: the data layer's record followed by
// the language fields.
struct ZephelEnv : UEnvironment {
    UDataBuffer devices;        // context of device-name atoms -> UDeviceOps*
    UNativeFunc readFunc;       // what the load native reads a source with
    UAtom compileAtoms[5];      // func | local extern no-trace
    void* threads;              // OS threads started by the thread native
};

typedef int (*ZephelAccessFunc)(UThread*, const char* message);

// The language layer's thread.
struct ZephelThread : UThread {
    UDataBuffer tbin;           // scratch text: C strings of series
    ZephelAccessFunc accessFunc;
    UCell* stackLimit;          // data-stack cell ZEPHEL_STACK_LIMIT
    // The frames of the func! calls running, one a nesting level at most,
    // above frame 0, which no block has: frame is the newest, framesEnd
    // past the last that fits.
    UDataBuffer frames;
    struct ZephelFrame* frame;
    const struct ZephelFrame* framesEnd;
    UCell tmpCell;              // option flags and missing option arguments
    Well512State rand;
    int32_t evalDepth;          // nesting of zephel_eval1 / calls
    struct ZephelCodeCache* codes;  // compiled forms of blocks (zephel_code.h)
    // The walks a block gets before it is compiled (1; tests set 0 to
    // compile every block at once, -1 to compile none).
    int32_t compileAfter;
};

// The frame of a call of a func!: its function block and the stack index
// of its arguments and locals.
struct ZephelFrame {
    UIndex blk;
    int32_t base;
};

#define ZT(ut)      (static_cast<ZephelThread*>(ut))
#define ZENV(ut)    (static_cast<ZephelEnv*>((ut)->env))

//----------------------------------------------------------------------------
// Host interface

UEnvironmentParams* zephel_envParam(UEnvironmentParams*);
UThread* zephel_makeEnv(UEnvironmentParams*);
void     zephel_freeEnv(UThread*);
void     zephel_threadMethod(UThread*, int event);
int      zephel_defineCFunc(UThread*, UIndex ctxN, const UNativeFunc* funcs,
                            const char* spec, int len);
void     zephel_overrideCFunc(UThread*, const char* name, UNativeFunc func);
void     zephel_bindDefault(UThread*, UIndex blkN);
UCell*   zephel_evalUtf8(UThread*, const char* text, int len);
int      zephel_load(UThread*, const char* text, UCell* res);
const char* zephel_cstr(UThread*, const UCell* strC, UDataBuffer* bin);
const char* zephel_cpath(UThread*, const UCell* strC, UDataBuffer* bin);
UDataBuffer* zephel_tempBinary(UThread*);
UIndex   zephel_seriesEnd(UThread*, const UCell* series);
const UAtom* zephel_compileAtoms(UEnvironment*);
void     zephel_setAccessFunc(UThread*, ZephelAccessFunc);
int      zephel_requestAccess(UThread*, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
int      threadRoutine(UThread*);
// A new script thread on ut's environment, set up as a new environment's
// main thread is (the natives, the boot definitions), with ut's access
// callback; null when it could not be made.
UThread* zephel_makeThread(UThread* ut);

// Answers of an access callback.
enum ZephelAccess {
    ZEPHEL_ACCESS_DENY = 0,
    ZEPHEL_ACCESS_ALLOW = 1,
    ZEPHEL_ACCESS_ALWAYS = 2
};

//----------------------------------------------------------------------------
// Evaluator

const UCell* zephel_eval1(UThread*, const UCell* it, const UCell* end, UCell* res);
int     zephel_doBlock(UThread*, const UCell* blkC, UCell* res);
int     zephel_doVoid(UThread*, const UCell* blkC);
UCell*  zephel_reduceBlock(UThread*, const UCell* blkC, UCell* res);
UCell*  zephel_wordCell(UThread*, const UCell* word);
UCell*  zephel_wordCellM(UThread*, const UCell* word);
int     zephel_copyWordValue(UThread*, const UCell* word, UCell* res);
int     zephel_throwWord(UThread*, UAtom atom, int stackIndex);
int     zephel_catchWord(UThread*, UAtom atom);
void    zephel_reset(UThread*);

// Walks the slice of a block or paren expression by expression.  The cells
// are pinned for the walk's life, so the code it runs may change or free the
// block.  A native that evaluates a block itself uses this:
//
//     ZephelWalk w(ut, blkC);
//     while (!w.atEnd())
//         if (!w.step(res)) { w.trace(); return 0; }
//
// A loop that runs a block again and again keeps one walk and begins it
// afresh each time; that is the same as a new walk, only cheaper.
class ZephelWalk {
public:
    ZephelWalk(UThread*, const UCell* blkC);
    // A walk of no block yet: begin() starts it.
    explicit ZephelWalk(UThread* ut) : ut_(ut) {}
    ~ZephelWalk();
    // Starts the walk on the slice of blkC from its first cell, as a new
    // walk would; a walk begun before must be given the same slice.
    void begin(const UCell* blkC);
    // begin(blkC), then run(res).
    bool runAgain(const UCell* blkC, UCell* res);
    // Passes of runAgain(blkC, res) while *count > 0, each counted down
    // once it ends; false after a throw (*count still counts that pass).
    bool runPasses(const UCell* blkC, UCell* res, int32_t* count);
    // What ends runWhile.
    enum WhileEnd { WHILE_DONE, WHILE_COUNTED, WHILE_COND_THREW, WHILE_BODY_THREW };
    // The passes of a while loop while *count > 0 (count null: without
    // end): cond.runAgain(condC, res), and while res is true
    // body.runAgain(bodyC, res), each pass of the body counted down once it
    // ends; until one throws (*count still counts the pass that threw), res
    // is false or *count is 0.
    static WhileEnd runWhile(ZephelWalk& cond, ZephelWalk& body,
                             const UCell* condC, const UCell* bodyC, UCell* res,
                             int32_t* count);
    ZephelWalk(const ZephelWalk&) = delete;
    ZephelWalk& operator=(const ZephelWalk&) = delete;

    bool atEnd() const { return it_ >= end_; }
    // Evaluates the next expression into res; false after a throw.
    bool step(UCell* res);
    // Evaluates every expression left, each into res; false after a throw
    // (trace() then names the expression that threw).
    bool run(UCell* res);
    // Adds the trace entry for the expression that failed (an error! in
    // cell 0 whose skip flag is clear; the flag is cleared otherwise).
    void trace();
    // The cell the next step starts at, and the end.
    const UCell* pos() const { return it_; }
    const UCell* end() const { return end_; }
    void skip(int n) { it_ = (it_ + n < end_) ? it_ + n : end_; }

private:
    void start(const UDataBuffer* blk, const UCell* blkC);
    // The form, cell 0 and form entries of a walk with a form, for
    // again(): kept by a loop of passes, made anew whenever begin() takes
    // another form.
    struct ZephelCodeRef codeRef() const;
    template <bool InlineChain>
    bool again(const UCell* blkC, UCell* res, struct ZephelCodeRef* cr);
    template <bool InlineChain>
    bool passes(const UCell* blkC, UCell* res, int32_t* count);
    // Whether again() would work the walk out as its chain alone.
    bool chainReady() const;
    // runWhile's passes on the cells of chains of integer expressions
    // alone (zephel_eval.cpp): a WhileEnd, or -1 for the usual way.
    static int tightWhile(ZephelWalk& cond, ZephelWalk& body, const UCell* bodyC,
                          UCell* res, int32_t* count);
    template <bool Counted>
    static WhileEnd whileOf(ZephelWalk& cond, ZephelWalk& body,
                            const UCell* condC, const UCell* bodyC, UCell* res,
                            int32_t* count);

    UThread* ut_;
    UIndex blkN_ = 0;
    const UCell* base_ = nullptr;   // cell 0 of the block when the walk began
    const UCell* it_ = nullptr;
    const UCell* end_ = nullptr;
    const UCell* first_ = nullptr;  // where it began
    const UCell* last_ = nullptr;   // start of the expression that threw
    int32_t used_ = 0;              // cells of the block when it began
    int pin_ = -1;                  // -1: not begun
    struct ZephelCode* code_ = nullptr; // the block's compiled form, or null
    // The expression of code_ whose chain is the whole walk, or null.
    const struct ZephelIntExpr* chain_ = nullptr;
};

// Adds a trace entry for position index of block blkN to the error in
// cell 0, unless its skip flag is set (which it then clears).
void zephel_trace(UThread*, UIndex blkN, UIndex index);

//----------------------------------------------------------------------------
// Functions and argument programs

const UCell* zephel_call(UThread*, const UCell* funC, UBlockIt* options,
                         const UCell* it, const UCell* end, UCell* res);
const UCell* zephel_callC(UThread*, const UCell* funC, UBlockIt* options,
                          const UCell* it, const UCell* end, UCell* res);
// flags gets the program's flag bits: no-trace and plain arguments (with
// the options cell).
int  zephel_compileArgProgram(UThread*, const UCell* specC, UDataBuffer* bin,
                              UIndex funcBlkN, int* flags);
int  zephel_badArg(UThread*, int type, int argIndex);

//----------------------------------------------------------------------------
// Natives

// A native as a table gives it: its spec line (name, then arguments) and
// its C function.
struct ZephelNative {
    const char* spec;
    UNativeFunc func;
};

// The built-in natives, in the order they are defined.
extern const ZephelNative zephel_nativeTable[];
extern const int zephel_nativeCount;

// Defines the count natives of the table in the context ctxN, as
// zephel_defineCFunc does with their spec lines joined; 1, or 0 after
// throwing.
int zephel_defineNatives(UThread*, UIndex ctxN, const ZephelNative* table,
                         int count);

//----------------------------------------------------------------------------
// Ports (zephel_port.cpp)
//
// A port buffer (datatype port!, in the thread's own store) names its
// device: with form 0 its data pointer is the UDeviceOps itself; with form 1
// it points at a record the device owns whose first member points at the
// UDeviceOps.  A null data pointer (or device pointer) marks a closed port.
// A file port keeps its descriptor in the used count (-1 once closed); a
// two-ended port keeps its end in the element-size byte.

struct UDeviceOps {
    // Makes the port value in res from the source cell; opt holds the open
    // option bits (ZEPHEL_OPEN_*).
    int  (*open)(UThread*, const UDeviceOps*, const UCell* from, int opt,
                 UCell* res);
    // Releases what the port holds; called at most once per port.
    void (*close)(UDataBuffer* port);
    // Reads at most n bytes into the binary! or string! that dest names (or
    // delivers a value into dest).  A device that reserves buffers must
    // fetch the port record again afterwards.
    int  (*read)(UThread*, UDataBuffer* port, UCell* dest, int n);
    int  (*write)(UThread*, UDataBuffer* port, const UCell* data);
    // where: 0 from the start, 1 from the end, others from the current
    // position.
    int  (*seek)(UThread*, UDataBuffer* port, UCell* pos, int where);
    // Stores what wait can poll for the port (a descriptor); returns
    // ZEPHEL_WAIT_NOT_SOCKET, or a negative value when it cannot be waited on.
    int  (*waitFD)(UDataBuffer* port, int* handle);
    // Bytes one read of the port asks for; 0 or less: the device decides.
    int  defaultReadSize;
};

enum ZephelOpenOption {
    ZEPHEL_OPEN_READ = 1,
    ZEPHEL_OPEN_WRITE = 2,
    ZEPHEL_OPEN_NEW = 4,
    ZEPHEL_OPEN_NOWAIT = 8
};

#define ZEPHEL_WAIT_NOT_SOCKET 0x7FFFFFFF

// The file device: descriptors 0 to 2 and files by name.
extern const UDeviceOps port_file;

// Registers a device under a name (a second registration replaces it).
void zephel_addPortDevice(UThread*, const UDeviceOps*, UAtom name);

// The device registered under a name, or null.
const UDeviceOps* zephel_findPortDevice(UThread*, UAtom name);

// A new open port of the device in res: owned (which may be null) is the
// device's own record, whose first member receives the device pointer.  The
// buffer, or null after throwing; the caller fills its used count or end.
UDataBuffer* zephel_makePort(UThread*, const UDeviceOps*, void* owned,
                             UCell* res);

// The device of a port buffer, or null when the port is closed.
const UDeviceOps* zephel_portDevice(const UDataBuffer* port);

// The port! methods.  port_destroy closes an open port; free and the
// collector reach it.
int  port_make(UThread*, const UCell* from, UCell* res);
int  port_makeOpt(UThread*, const UCell* from, int opt, UCell* res);
int  port_compare(UThread*, const UCell* a, const UCell* b, int test);
void port_destroy(UDataBuffer* port);

// The bytes of a binary!, string! or file! slice: *data receives the first
// byte; the length in bytes (two per UCS-2 character), or 0 for any other
// datatype (*data untouched).
int zephel_sliceMem(UThread*, const UCell* series, const void** data);

// What write does with a port or a file name: the port's device write, or
// the whole file written (UTF-8 for text) after asking the host.  1, or 0
// after throwing.
int zephel_writePort(UThread*, const UCell* port, const UCell* data);
int zephel_writeFile(UThread*, const UCell* name, const UCell* data,
                     bool append);

//----------------------------------------------------------------------------
// Helpers of the file and system natives (zephel_file.cpp)

// A string! or file! argument as a file name (UTF-8); with stripSlash one
// trailing '/' is removed unless the name is only that.  1, or 0 after
// throwing.
int zephel_nameArg(UThread*, const UCell* name, std::string* out,
                   bool stripSlash);

// res becomes a new string or file! (type) of plain UTF-8 text; 1, or 0
// after throwing.
int zephel_textCell(UThread*, const char* text, int type, UCell* res);

// Throws an Access error with the system's text for errno value err; 0.
int zephel_accessError(UThread*, int err);

//----------------------------------------------------------------------------
// Parse dialect (zephel_parse.cpp)

// Evaluates a paren of the rules; 1, or 0 after throwing.
typedef int (*UParseEval)(UThread*, const UCell* paren);

// Matches the rules block rulesN against the input buffer from start to
// end (an end at the buffer's used count follows the buffer as it grows).
// 0 after throwing; otherwise 1, with *pos where matching stopped, or start
// when the rules did not match.
int zephel_parseBlock(UThread*, UIndex inputN, UIndex start, UIndex end,
                  UIndex* pos, UIndex rulesN, UParseEval eval);
// The same over a string! or binary!; matchCase non-zero makes text
// comparisons respect letter case.
int zephel_parseString(UThread*, UIndex inputN, UIndex start, UIndex end,
                   UIndex* pos, UIndex rulesN, UParseEval eval, int matchCase);

//----------------------------------------------------------------------------
// Random numbers

void     well512_init(Well512State*, uint32_t seed);
uint32_t well512_genU32(Well512State*);
void     zephel_randomSeed(UThread*, uint32_t seed);
uint32_t zephel_random(UThread*);
// Seeds a new thread's state from the clock (every thread gets its own).
void     zephel_seedThread(UThread*);

#endif // ZEPHEL_H
