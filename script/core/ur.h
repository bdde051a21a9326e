// Zephel data layer: values, buffers, environments, threads and atoms.
//
// Every script value is one 16-byte UCell.  Variable-sized data lives in
// UDataBuffer records held in a thread's buffer store (ids 0 and up) or in
// the environment's read-only shared store (negative ids).  Operations that
// depend on a value's datatype go through the environment's table of method
// records (UTypeMethods / USeriesTypeMethods).
//
// Error convention: functions that can throw return 1 for success and 0
// after putting an error! (or another thrown value) into cell 0 of the
// thread's data stack.  Functions returning pointers return null instead.
//
// Index:
//   Datatype ids and fixed atoms
//   Cells
//   Buffers and slices
//   Method records
//   Environment and threads
//   Memory
//   Arrays, binaries and blocks
//   Environment, threads, atoms, store, errors
//   Contexts and binding
//   Collector
//   Generic dispatch

#ifndef UR_H
#define UR_H

#include <cstddef>
#include <cstdint>

// Always inline where optimized: the script's large evaluating functions
// would otherwise call these small functions.  Builds without optimization
// call them: each copy inline there takes stack slots of its own, in the
// evaluator's frames that nest once for each call.
#ifdef NDEBUG
#define UR_HOT_INLINE inline __attribute__((always_inline))
#else
#define UR_HOT_INLINE inline
#endif

//----------------------------------------------------------------------------
// Datatype ids and fixed atoms

enum UDatatypeId {
    UT_UNSET = 0,
    UT_DATATYPE,
    UT_NONE,
    UT_LOGIC,
    UT_CHAR,
    UT_INT,
    UT_DOUBLE,
    UT_TYPE07,          // no datatype
    UT_TIME,
    UT_DATE,
    UT_COORD,
    UT_VEC3,
    UT_TYPE12,          // no datatype
    UT_WORD,
    UT_LITWORD,
    UT_SETWORD,
    UT_GETWORD,
    UT_OPTION,
    UT_BINARY,
    UT_BITSET,
    UT_STRING,
    UT_FILE,
    UT_VECTOR,
    UT_BLOCK,
    UT_PAREN,
    UT_PATH,
    UT_LITPATH,
    UT_SETPATH,
    UT_CONTEXT,
    UT_HASHMAP,
    UT_ERROR,
    UT_BI_COUNT,        // 31: first extension datatype id
    UT_MAX = 64,        // size of the datatype table
    UT_TYPESET = 99     // datatype! id byte of a set of datatypes
};

// Cells of these ids never refer to a buffer; the collector and the move to
// shared storage skip them.
#define UR_MAX_SCALAR_TYPE  12

// Atoms 64 to 122, interned by ur_makeEnv in this order.
enum UFixedAtom {
    UR_ATOM_I8 = 64, UR_ATOM_U8, UR_ATOM_I16, UR_ATOM_U16, UR_ATOM_I32,
    UR_ATOM_U32, UR_ATOM_F32, UR_ATOM_F64, UR_ATOM_I64, UR_ATOM_U64,
    UR_ATOM_NONE = 74, UR_ATOM_TRUE, UR_ATOM_FALSE, UR_ATOM_ON, UR_ATOM_OFF,
    UR_ATOM_YES, UR_ATOM_NO,
    UR_ATOM_QUIT = 81, UR_ATOM_HALT, UR_ATOM_RETURN, UR_ATOM_BREAK,
    UR_ATOM_CONTINUE, UR_ATOM_EXTERN, UR_ATOM_LOCAL, UR_ATOM_SELF,
    UR_ATOM_LATIN1 = 89, UR_ATOM_UTF8, UR_ATOM_UCS2, UR_ATOM_URL,
    UR_ATOM_PLUS = 93, UR_ATOM_MINUS, UR_ATOM_SLASH, UR_ATOM_ASTERISK,
    UR_ATOM_EQUAL, UR_ATOM_LESS, UR_ATOM_GREATER, UR_ATOM_LESS_EQ,
    UR_ATOM_GREATER_EQ,
    UR_ATOM_X = 102, UR_ATOM_Y, UR_ATOM_Z, UR_ATOM_R, UR_ATOM_G, UR_ATOM_B,
    UR_ATOM_A,
    UR_ATOM_BAR = 109, UR_ATOM_OPT, UR_ATOM_SOME, UR_ATOM_ANY, UR_ATOM_SKIP,
    UR_ATOM_SET, UR_ATOM_COPY, UR_ATOM_TO, UR_ATOM_THRU, UR_ATOM_INTO,
    UR_ATOM_PLACE, UR_ATOM_BITS,
    UR_ATOM_BIG_ENDIAN = 121, UR_ATOM_LITTLE_ENDIAN,
    UR_FIXED_ATOM_COUNT = 123
};

typedef uint16_t UAtom;
typedef int32_t  UIndex;

// Error types (the error! cell's type field).
enum UErrorType {
    UR_ERR_DATATYPE = 0,
    UR_ERR_SCRIPT,
    UR_ERR_SYNTAX,
    UR_ERR_ACCESS,
    UR_ERR_INTERNAL
};

// Compare test codes.
enum UCompareTest {
    UR_COMPARE_SAME = 0,
    UR_COMPARE_EQUAL,
    UR_COMPARE_EQUAL_CASE,
    UR_COMPARE_ORDER,
    UR_COMPARE_ORDER_CASE
};

// Operator codes.
enum UOperator {
    UR_OP_ADD = 0, UR_OP_SUB, UR_OP_MUL, UR_OP_DIV, UR_OP_MOD,
    UR_OP_AND, UR_OP_OR, UR_OP_XOR
};
extern const char* const operatorNames[8];

// Find option bits.
enum UFindOption { UR_FIND_LAST = 1, UR_FIND_CASE = 2 };

// Word binding kinds.
enum UBindingKind {
    UR_BIND_UNBOUND = 0,
    UR_BIND_THREAD,
    UR_BIND_ENV,
    UR_BIND_STACK,
    UR_BIND_SELF,
    UR_BIND_USER         // 5 and above: host-defined, reached through hooks
};

// ur_bind types.
enum UBindType {
    UR_BIND_TYPE_THREAD = 1,
    UR_BIND_TYPE_ENV = 2,
    UR_BIND_TYPE_SELF = 4,
    UR_BIND_TYPE_SECURE = 5
};

// String encodings (form byte of a string buffer).
enum UEncoding { UR_ENC_LATIN1 = 0, UR_ENC_UTF8, UR_ENC_UCS2 };

// Cell flag bits.
#define UR_FLAG_EOL      0x80   // value began a new line in its source text
#define UR_FLAG_INT_HEX  0x01   // int! written in hexadecimal
#define UR_FLAG_ERROR_SKIP_TRACE 0x01

//----------------------------------------------------------------------------
// Cells

struct UCellId {
    uint8_t  type;
    uint8_t  flags;
    uint16_t ext;       // zeroed when a cell is pushed or appended
    uint32_t _pad0;
    uint64_t _pad1;
};

struct UCellDatatype {
    uint8_t  type;
    uint8_t  flags;
    uint8_t  n;         // the datatype id, or UT_TYPESET
    uint8_t  _pad0;
    uint32_t mask0;     // ids 0..31
    uint32_t mask1;     // ids 32..63
    uint32_t mask2;     // ids 64..95
};

struct UCellLogic {
    uint8_t  type;
    uint8_t  flags;
    uint16_t value;
    uint32_t _pad0;
    uint64_t _pad1;
};

struct UCellNumber {
    uint8_t  type;
    uint8_t  flags;
    uint16_t ext;
    uint32_t _pad0;
    union {
        int64_t i;      // int!, char!
        double  d;      // double!, time!, date!
    };
};

#define UR_COORD_MAX 6
struct UCellCoord {
    uint8_t  type;
    uint8_t  flags;
    uint16_t len;
    int16_t  n[UR_COORD_MAX];
};

struct UCellVec3 {
    uint8_t  type;
    uint8_t  flags;
    uint16_t ext;
    float    xyz[3];
};

struct UCellWord {
    uint8_t  type;
    uint8_t  flags;
    uint8_t  binding;   // UBindingKind
    uint8_t  _pad0;
    UIndex   ctx;       // context buffer id
    uint16_t index;     // value index in that context
    UAtom    atom;
    uint16_t sel;       // binding-specific field of the language layer
    uint16_t _pad1;
};

struct UCellSeries {
    uint8_t  type;
    uint8_t  flags;
    uint16_t ext;
    UIndex   buf;
    UIndex   it;        // start of the slice
    UIndex   end;       // end of the slice; -1 = the buffer's used count
};

struct UCellHashMap {
    uint8_t  type;
    uint8_t  flags;
    uint16_t ext;
    UIndex   mapBuf;    // the integer hash table
    UIndex   pairBuf;   // the block of keys and values
    UIndex   _pad0;
};

struct UCellError {
    uint8_t  type;
    uint8_t  flags;
    uint16_t errorType;
    UIndex   messageStr;
    UIndex   traceBlk;
    UIndex   _pad0;
};

union UCell {
    UCellId       id;
    UCellDatatype datatype;
    UCellLogic    logic;
    UCellNumber   number;
    UCellCoord    coord;
    UCellVec3     vec3;
    UCellWord     word;
    UCellSeries   series;
    UCellHashMap  hashmap;
    UCellError    error;
    uint8_t       bytes[16];
};

static_assert(sizeof(UCell) == 16, "UCell must be 16 bytes");

#define ur_type(c)          (c)->id.type
#define ur_flags(c)         (c)->id.flags
#define ur_setFlags(c,m)    ((c)->id.flags |= (m))
#define ur_clrFlags(c,m)    ((c)->id.flags &= ~(m))
#define ur_is(c,t)          ((c)->id.type == (t))
#define ur_int(c)           (c)->number.i
#define ur_char(c)          (c)->number.i
#define ur_double(c)        (c)->number.d
#define ur_logic(c)         (c)->logic.value
#define ur_atom(c)          (c)->word.atom
#define ur_binding(c)       (c)->word.binding
#define ur_isWordType(t)    ((t) >= UT_WORD && (t) <= UT_OPTION)
#define ur_isSeriesType(t)  ((t) >= UT_BINARY && (t) <= UT_SETPATH)
#define ur_isBlockType(t)   ((t) >= UT_BLOCK && (t) <= UT_SETPATH)
#define ur_isStringType(t)  ((t) == UT_STRING || (t) == UT_FILE)

// Set a cell's datatype with flags and ext cleared; the rest is untouched.
inline void ur_setId(UCell* c, int type)
{
    c->id.type = (uint8_t) type;
    c->id.flags = 0;
    c->id.ext = 0;
}

// Gives a cell the word fields of an unbound word of the atom; its
// datatype and flags stay as they are.
inline void ur_setUnboundWord(UCell* c, UAtom atom)
{
    c->word.binding = UR_BIND_UNBOUND;
    c->word._pad0 = 0;
    c->word.ctx = 0;
    c->word.index = 0;
    c->word.atom = atom;
    c->word.sel = 0;
    c->word._pad1 = 0;
}

// Makes the cell an int! of the value.
inline void ur_setCellI64(UCell* cell, int64_t n)
{
    ur_setId(cell, UT_INT);
    ur_int(cell) = n;
}

// The element that the 1-based index n from a series cell's position
// names; -1 (none) for an n so far below that the sum overflows.
inline int64_t ur_selectIndex(const UCell* c, int64_t n)
{
    int64_t i;
    return __builtin_add_overflow((int64_t) c->series.it - 1, n, &i) ? -1 : i;
}

// Make a cell a series of the given datatype over the whole buffer.
inline void ur_initSeries(UCell* c, int type, UIndex buf)
{
    ur_setId(c, type);
    c->series.buf = buf;
    c->series.it = 0;
    c->series.end = -1;
}

//----------------------------------------------------------------------------
// Buffers and slices

struct UDataBuffer {
    uint8_t type;       // owner datatype; 0 marks a free store record
    uint8_t elemSize;
    uint8_t form;
    uint8_t flags;
    int32_t used;       // in a free record: the next free id (-1 ends)
    union {
        void*     v;
        uint8_t*  b;
        char*     c;
        uint16_t* u16;
        int16_t*  i16;
        uint32_t* u32;
        int32_t*  i32;
        int64_t*  i64;
        float*    f;
        double*   d;
        UCell*    cell;
        struct UDataBuffer* buf;
    } ptr;
};

static_assert(sizeof(UDataBuffer) == 16, "UDataBuffer must be 16 bytes");

// A flag of a block or paren buffer: the evaluator keeps a form of its cells
// worked out in advance and trusts it while the flag stays set.  Everything
// that changes cells of an existing block (not only appends after its last
// cell) clears it through ur_blkTouch.
#define UR_BUF_CODE 0x80

inline void ur_blkTouch(UDataBuffer* buf)
{
    if ((buf->flags & UR_BUF_CODE) && ur_isBlockType(buf->type))
        buf->flags &= (uint8_t) ~UR_BUF_CODE;
}

// Capacity in elements, stored just before the data.
#define ur_avail(buf)   ((buf)->ptr.v ? ((int32_t*) (buf)->ptr.v)[-1] : 0)
#define ur_testAvail(buf) ((buf)->ptr.v ? ur_avail(buf) : 0)

// Sorted word count of a context (form and flags as one 16-bit field).
#define ur_ctxSorted(buf)   (*(uint16_t*) &(buf)->form)

struct USeriesSlice {
    UDataBuffer* buf;
    UIndex       it;
    UIndex       end;
};

struct UBinarySlice {
    UDataBuffer* buf;
    uint8_t*     it;
    uint8_t*     end;
};

struct UBlockIt {
    const UCell* it;
    const UCell* end;
};

struct UCellSlice {
    UDataBuffer* buf;
    UCell*       it;
    UCell*       end;
};

struct USizeOrder {
    int32_t minSize;
    int32_t maxSize;
    int32_t secondLarger;   // 1 when a was below b
};

//----------------------------------------------------------------------------
// Method records

struct UThread;
struct UEnvironment;

struct UBindRequest {
    const UDataBuffer* ctx;
    UIndex  ctxN;       // context id
    int32_t bindType;   // binding kind to write
    int16_t self;       // UR_ATOM_SELF: self mode; 5: secure mode; -1 neither
};

struct UTypeMethods {
    const char* name;
    int  (*make)(UThread*, const UCell* from, UCell* res);
    int  (*convert)(UThread*, const UCell* from, UCell* res);
    void (*copy)(UThread*, const UCell* from, UCell* res);
    int  (*compare)(UThread*, const UCell* a, const UCell* b, int test);
    int  (*operate)(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
    const UCell* (*select)(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
    void (*toString)(UThread*, const UCell* cell, UDataBuffer* str, int depth);
    void (*toText)(UThread*, const UCell* cell, UDataBuffer* str, int depth);
    void (*recycle)(UThread*, int phase);
    void (*mark)(UThread*, UCell* cell);
    void (*destroy)(UDataBuffer* buf);
    void (*markBuf)(UThread*, UDataBuffer* buf);
    void (*toShared)(UCell* cell);
    void (*bind)(UThread*, UCell* cell, const UBindRequest* br);
};

struct USeriesTypeMethods {
    UTypeMethods dt;
    void (*pick)(const UDataBuffer* buf, UIndex n, UCell* res);
    void (*poke)(UDataBuffer* buf, UIndex n, const UCell* val);
    int  (*append)(UThread*, UDataBuffer* buf, const UCell* val);
    int  (*insert)(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
    int  (*change)(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
    void (*remove)(UThread*, USeriesSlice* si, UIndex part);
    void (*reverse)(const USeriesSlice* si);
    int  (*find)(UThread*, const USeriesSlice* si, const UCell* val, int opt);
};

//----------------------------------------------------------------------------
// Environment and threads

struct UAtomEntry {
    uint32_t hash;
    uint16_t nameIndex;
    uint16_t nameLen;
    uint16_t head;      // first atom of bucket n, 0xFFFF when empty
    uint16_t chain;     // next atom in the same bucket, 0xFFFF at the end
};

enum UThreadEvent {
    UR_THREAD_INIT = 0,
    UR_THREAD_FREE,
    UR_THREAD_FREEZE
};

typedef void (*UThreadMethod)(UThread*, int event);

struct UEnvironmentParams {
    int32_t  atomLimit;
    int32_t  atomNameBytes;
    int32_t  envSize;
    int32_t  threadSize;
    uint32_t dtCount;                       // extension datatypes
    const UTypeMethods* const* dtTable;     // extension method records
    UThreadMethod threadMethod;
};

namespace plat { class RecursiveLock; }

struct UEnvironment {
    plat::RecursiveLock* lock;  // guards atom interning and the thread count
    UDataBuffer sharedStore;    // records, element size 16
    UDataBuffer atomNames;
    UDataBuffer atomTable;      // UAtomEntry records
    uint16_t typeCount;
    int16_t  threadCount;
    uint32_t threadSize;
    UThreadMethod threadMethod;
    UThread* mainThread;
    const UTypeMethods* types[UT_MAX];
};

typedef UCell* (*UWordCellHook)(UThread*, const UCell* word);

struct UThread {
    UDataBuffer store;          // buffer records, element size 16
    UDataBuffer stack;          // data stack cells; cell 0 receives throws
    UDataBuffer holds;          // held buffer ids; -1 marks a released slot
    UDataBuffer gcBits;         // one mark bit per store record
    UCell       selfCell;       // value of a self-bound word
    int32_t     freeCount;
    UIndex      freeBufId;      // head of the free list, -1 when none
    UDataBuffer* sharedStoreBuf;// the environment's shared records
    UEnvironment* env;
    const UTypeMethods* const* types;
    UWordCellHook wordCell;
    UWordCellHook wordCellM;
    UDataBuffer gcWork;         // collector work list of buffer ids
    int64_t     gcCells;        // cells the last collection marked
};

UCell* ur_pushSlot(UThread*);

inline UCell* ur_push(UThread* ut, int type)
{
    UDataBuffer* stk = &ut->stack;
    UCell* cell = (stk->ptr.v && stk->used < ur_avail(stk))
                ? stk->ptr.cell + stk->used++ : ur_pushSlot(ut);
    cell->id.type = (uint8_t) type;
    cell->id.flags = 0;
    cell->id.ext = 0;
    return cell;
}

inline UCell* ur_pushCell(UThread* ut, const UCell* src)
{
    UDataBuffer* stk = &ut->stack;
    UCell* cell = (stk->ptr.v && stk->used < ur_avail(stk))
                ? stk->ptr.cell + stk->used++ : ur_pushSlot(ut);
    *cell = *src;
    return cell;
}

#define ur_ptr(T,buf)       ((T*) (buf)->ptr.v)
#define ur_stackTop(ut)     ((ut)->stack.ptr.cell + (ut)->stack.used - 1)
#define ur_pop(ut)          (--(ut)->stack.used)
#define ur_isShared(n)      ((n) < 0)
#define ur_datatypeName(ut,t) ur_atomCStr(ut, t)

//----------------------------------------------------------------------------
// Memory
//
// Every allocation of the run time goes through these, so that tests can
// make the N-th allocation fail.  A failed allocation also raises the
// calling OS thread's out-of-memory flag; evaluating operations turn it into
// the Internal error "Out of memory" (ur_checkMemory).

void* ur_memAlloc(size_t n);
void* ur_memCalloc(size_t n);
void* ur_memRealloc(void* p, size_t n);
void  ur_memFree(void* p);
// Small blocks: a size rounded up to its size class (sizes above the
// classes are kept), and allocation and freeing by that rounded size.  A
// freed small block waits in a per-thread cache for the next allocation of
// its class; every block passed to ur_memFreeSmall must have been allocated
// with at least the rounded size given.
#define UR_MEM_SMALL_UNIT   16
#define UR_MEM_SMALL_MAX    256
inline size_t ur_memSmallSize(size_t n)
{
    if (n > UR_MEM_SMALL_MAX)
        return n;
    return n ? (n + UR_MEM_SMALL_UNIT - 1) & ~(size_t) (UR_MEM_SMALL_UNIT - 1)
             : UR_MEM_SMALL_UNIT;
}
void* ur_memAllocSmall(size_t n);
void  ur_memFreeSmall(void* p, size_t n);
// Test hook: make the allocation that is n calls from now fail (0 disables).
void  ur_memFailAfter(long n);
// True when an allocation failed since the last call; clears the flag.
bool  ur_memTakeFailure();
// Raises the flag as a failed allocation does.
void  ur_memRaiseFailure();
// Throw "Out of memory" when an allocation failed since the last check.
int   ur_checkMemory(UThread*);

//----------------------------------------------------------------------------
// Arrays, binaries and blocks
//
// The growth operations return 1, or 0 when memory could not be had (the
// buffer is then unchanged and nothing is written through a null pointer).

void ur_arrInit(UDataBuffer*, int elemSize, int32_t capacity);
void ur_arrFree(UDataBuffer*);
int  ur_arrReserve(UDataBuffer*, int32_t n);
void ur_arrErase(UDataBuffer*, int32_t start, int32_t count);
int  ur_arrExpand(UDataBuffer*, int32_t index, int32_t count);
int32_t ur_arrAppendInt32(UDataBuffer*, int32_t);
int32_t ur_arrAppendFloat(UDataBuffer*, float);

void ur_binInit(UDataBuffer*, int32_t capacity);
void ur_binFree(UDataBuffer*);
int  ur_binReserve(UDataBuffer*, int32_t n);
void ur_binErase(UDataBuffer*, int32_t start, int32_t count);
int  ur_binExpand(UDataBuffer*, int32_t index, int32_t count);
int  ur_binAppendData(UDataBuffer*, const uint8_t* data, int32_t n);
int  ur_binAppendArray(UDataBuffer*, const USeriesSlice*);
// Appends the low 8, 16 or 32 bits of n for the width atoms UR_ATOM_U8,
// UR_ATOM_U16 and UR_ATOM_U32 (any other atom appends nothing), most
// significant byte first when bigEndian is set.  Returns where the bytes
// went, or null when memory could not be had.
uint8_t* ur_binAppendInt(UDataBuffer* bin, uint32_t n, int width, int bigEndian);
UIndex ur_makeBinary(UThread*, int32_t capacity);
UDataBuffer* ur_makeBinaryCell(UThread*, int32_t capacity, UCell* cell);
UDataBuffer* ur_makeBitsetCell(UThread*, int32_t bits, UCell* cell);
void ur_binToStr(UDataBuffer*, int encoding);
const char* ur_binAppendBase(UDataBuffer*, const char* start, const char* end,
                             int base);
char* base2_encodeByte(uint8_t byte, char* out);
char* base64_encodeTriplet(const uint8_t* bytes, int n, char* out);

enum UBinaryBase { UR_BASE16 = 0, UR_BASE2, UR_BASE64 };

UIndex ur_makeBlock(UThread*, int32_t capacity);
UDataBuffer* ur_makeBlockCell(UThread*, int type, int32_t capacity, UCell* cell);
void   ur_blkInit(UDataBuffer*, int type, int32_t capacity);
UCell* ur_blkAppendNew(UDataBuffer*, int type);
int    ur_blkAppendCells(UDataBuffer*, const UCell* cells, int32_t n);
int    ur_blkPush(UDataBuffer*, const UCell* cell);
int    ur_blkInsert(UDataBuffer*, int32_t index, const UCell* cells, int32_t n);
UCell* ur_blkPop(UDataBuffer*);
UIndex ur_blkClone(UThread*, UIndex blkN);
const UCell* ur_findCell(UThread*, const UCell* first, const UCell* last,
                         const UCell* val);
int    ur_blkCollectType(UThread*, const UCell* blkCell, uint32_t mask,
                         UDataBuffer* out, int unique);
void   ur_sizeOrder(USizeOrder*, int32_t a, int32_t b);

#define ur_blkEnd(buf)  ((buf)->ptr.cell + (buf)->used)

// Pinning the cells of a block that is being walked (evaluated, iterated)
// while the code it runs may grow, shrink or free that block: the pinned
// memory stays allocated and unchanged until it is unpinned (a block that
// grows moves to new memory instead of reallocating in place), and the
// collector keeps what the pinned cells refer to.  Pins nest; ur_unpinCells
// takes the value ur_pinCells returned and removes that pin and every pin
// made after it (both below).
//
// Marks what the pinned cells of this thread refer to (the collector).
void ur_markPinned(UThread*);

// The pins of the calling OS thread (each script thread runs on its own),
// reached from the inline pinning below; ur_array.cpp owns them.
struct UPin {
    UThread* ut;
    const UCell* it;
    const UCell* end;
};
struct UPinStack {
    UPin* items;
    int count;
    int capacity;
    void* setAside;     // cell memory freed while pinned, or null
};
extern __thread UPinStack ur_pinStack;
int  ur_pinCellsGrow(UThread*, const UCell* it, const UCell* end);
void ur_unpinCellsFree(UThread*, int pin);
// Moves pin to other cells in place, leaving the pins after it as they
// are; cell memory set aside that no pin holds any more is freed.
void ur_repinCells(UThread*, int pin, const UCell* it, const UCell* end);

// Pinning and unpinning take no call while the pin list has room and no
// memory waits to be freed.
UR_HOT_INLINE int ur_pinCells(UThread* ut, const UCell* it, const UCell* end)
{
    UPinStack& ps = ur_pinStack;
    if (ps.count < ps.capacity) {
        ps.items[ps.count] = {ut, it, end};
        return ps.count++;
    }
    return ur_pinCellsGrow(ut, it, end);
}

UR_HOT_INLINE void ur_unpinCells(UThread* ut, int pin)
{
    UPinStack& ps = ur_pinStack;
    // 0 < pin <= count in one test.
    if ((unsigned) pin - 1u < (unsigned) ps.count && !ps.setAside)
        ps.count = pin;
    else
        ur_unpinCellsFree(ut, pin);
}

// Holds a pin for the life of a scope.
struct UPinScope {
    UPinScope(UThread* t, const UCell* it, const UCell* end)
        : ut(t), pin(ur_pinCells(t, it, end)) {}
    ~UPinScope() { ur_unpinCells(ut, pin); }
    UPinScope(const UPinScope&) = delete;
    UPinScope& operator=(const UPinScope&) = delete;
    UThread* ut;
    int pin;
};

//----------------------------------------------------------------------------
// Environment, threads, atoms, store, errors

UEnvironmentParams* ur_envParam(UEnvironmentParams*);
UThread* ur_makeEnv(const UEnvironmentParams*);
void     ur_freeEnv(UThread*);
UThread* ur_makeThread(const UThread*);
int      ur_destroyThread(UThread*);
void     ur_freezeEnv(UThread*);
int      ur_datatypeCount(const UThread*);

UAtom ur_internAtom(UThread*, const char* start, const char* end);
UAtom ur_intern(UThread*, const char* name, int len);
UAtom ur_internAtomUnlocked(UThread*, const char* start, const char* end);
// Interns a name while an environment is being made, before any thread
// can use it (no lock is taken).
void  ur_internEnvName(UEnvironment*, const char* name);
UAtom* ur_internAtoms(UThread*, const char* text, UAtom* atoms);
const char* ur_atomCStr(const UThread*, UAtom);
uint32_t ur_hash(const uint8_t* start, const uint8_t* end);
#define UR_INVALID_ATOM 0xFFFF
#define UR_ATOM_NAME_MAX 64

UDataBuffer* ur_genBuffers(UThread*, int n, UIndex* ids);
UDataBuffer* ur_generate(UThread*, int n, UIndex* ids, const uint8_t* types);
void  ur_destroyBuffer(UThread*, UDataBuffer*);
int   ur_holdBuffer(UThread*, UIndex id);
void  ur_releaseBuffer(UThread*, int slot);
UDataBuffer* ur_threadContext(UThread*);
UDataBuffer* ur_envContext(UThread*);

// Pushing onto the data stack; the slow path handles a stack without room.
UCell* ur_pushSlot(UThread*);

int ur_error(UThread*, int errorType, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
void ur_traceError(UThread*, UCell* errC, UIndex blkN, const UCell* pos);
void ur_appendTrace(UThread*, UIndex blkN, UIndex it);
extern const char* const errorTypeNames[5];

// Buffer records by id.  ur_bufferEnvHot is always inline, for the hot
// paths of functions too large for the compiler to inline it by itself.
UR_HOT_INLINE UDataBuffer* ur_bufferEnvHot(UThread* ut, UIndex n)
{
    return (n < 0) ? ut->sharedStoreBuf - n : ut->store.ptr.buf + n;
}
inline UDataBuffer* ur_bufferEnv(UThread* ut, UIndex n)
{
    return ur_bufferEnvHot(ut, n);
}
inline const UDataBuffer* ur_bufferEnvC(const UThread* ut, UIndex n)
{
    return (n < 0) ? ut->sharedStoreBuf - n : ut->store.ptr.buf + n;
}
// Record n of the thread's own store.  A function, so that an argument
// that reserves buffers (and moves the store) is evaluated first.
inline UDataBuffer* ur_storeBuffer(UThread* ut, UIndex n)
{
    return ut->store.ptr.buf + n;
}
#define ur_buffer(n)            ur_storeBuffer(ut, n)
#define ur_bufferSeries(ut,c)   ur_bufferEnv(ut, (c)->series.buf)
UDataBuffer* ur_bufferSeriesM(UThread*, const UCell*);

// Slices (see ur_slice.cpp for the clamping rules).
void ur_seriesSlice(UThread*, USeriesSlice*, const UCell*);
int  ur_seriesSliceM(UThread*, USeriesSlice*, const UCell*);
const UDataBuffer* ur_blockIt(UThread*, UBlockIt*, const UCell*);
void ur_binSlice(UThread*, UBinarySlice*, const UCell*);
int  ur_binSliceM(UThread*, UBinarySlice*, const UCell*);
UCell* ur_blkSlice(UThread*, UCellSlice*, const UCell*);
int  ur_blkSliceM(UThread*, UCellSlice*, const UCell*);

// Datatype values.
void ur_makeDatatype(UCell*, int id);
void ur_datatypeAddType(UCell*, int id);
int  ur_isDatatype(const UCell*, const UCell* datatype);

//----------------------------------------------------------------------------
// Contexts and binding

#define UR_CTX_MIN_CAPACITY 4

struct UWordEntry {
    UAtom    atom;
    uint16_t index;
};

UIndex ur_makeContext(UThread*, int32_t capacity);
UDataBuffer* ur_makeContextCell(UThread*, int32_t capacity, UCell* cell);
void  ur_ctxInit(UDataBuffer*, int32_t capacity);
void  ur_ctxFree(UDataBuffer*);
int   ur_ctxReserve(UDataBuffer*, int32_t n);
int   ur_ctxAppendWord(UDataBuffer*, UAtom atom);
int   ur_ctxAddWordI(UDataBuffer*, UAtom atom);
UCell* ur_ctxAddWord(UDataBuffer*, UAtom atom);
void  ur_ctxSetWords(UDataBuffer*, const UCell* first, const UCell* last);
int   ur_ctxLookup(const UDataBuffer*, UAtom atom);
UDataBuffer* ur_ctxSort(UDataBuffer*);
UDataBuffer* ur_ctxSortU(UDataBuffer*, int limit);
const UDataBuffer* ur_sortedContext(UThread*, const UCell* ctxCell);
void  ur_ctxWordAtoms(const UDataBuffer*, UAtom* atoms);
int   ur_atomsSearch(const UWordEntry* entries, int count, UAtom atom);
void  ur_atomsSort(UWordEntry* entries, int first, int last);
UDataBuffer* ur_ctxClone(UThread*, const UDataBuffer* ctx, UCell* res);
UDataBuffer* ur_ctxMirror(UThread*, const UDataBuffer* ctx, UCell* res);
int   ur_deepCopyCells(UThread*, UCell* dest, const UCell* src, int32_t n);
int   ur_ctxWords(UThread*, const UDataBuffer* ctx, UIndex ctxN, UCell* res);

// Context data layout: capacity cells, then capacity word entries.
#define ur_ctxCells(buf)    (buf)->ptr.cell
#define ur_ctxEntries(buf)  ((UWordEntry*) ((buf)->ptr.cell + ur_avail(buf)))

UCell* ur_wordCell(UThread*, const UCell* word);
UCell* ur_wordCellM(UThread*, const UCell* word);
int    ur_setWord(UThread*, const UCell* word, const UCell* val);

int  ur_bind(UThread*, UDataBuffer* blk, const UDataBuffer* ctx, int bindType);
int  ur_bindCells(UThread*, UCell* first, UCell* last, const UBindRequest*);
int  ur_bindCopy(UThread*, const UDataBuffer* ctx, UCell* first, UCell* last);
int  ur_unbindCells(UThread*, UCell* first, UCell* last, int deep);
int  ur_infuse(UThread*, UCell* first, UCell* last, const UDataBuffer* ctx);

//----------------------------------------------------------------------------
// Collector

void ur_recycle(UThread*);
int  ur_markBuffer(UThread*, UIndex id);
// Queue a marked buffer whose cells must be marked in turn (blocks and
// contexts).  Marking uses this work list instead of recursion, so deeply
// nested and cyclic data never exhausts the C stack.
void ur_markCellsLater(UThread*, UIndex id);
// Mark the used cells of a buffer now (cells above UR_MAX_SCALAR_TYPE).
void ur_markCells(UThread*, const UDataBuffer*);
#define ur_isMarked(ut,n) ((ut)->gcBits.ptr.b[(n) >> 3] & (1 << ((n) & 7)))

//----------------------------------------------------------------------------
// Generic dispatch

#define ur_typeMethods(ut,t)  ((ut)->types[t])
#define ur_seriesMethods(ut,t) ((const USeriesTypeMethods*) (ut)->types[t])

// Whether a value counts as true: every value but false and none!.
inline int ur_true(const UCell* cell)
{
    if (ur_is(cell, UT_LOGIC))
        return ur_logic(cell);
    return ur_is(cell, UT_NONE) ? 0 : 1;
}
int  ur_same(UThread*, const UCell* a, const UCell* b);
int  ur_equal(UThread*, const UCell* a, const UCell* b);
int  ur_equalCase(UThread*, const UCell* a, const UCell* b);
int  ur_compare(UThread*, const UCell* a, const UCell* b);
int  ur_compareCase(UThread*, const UCell* a, const UCell* b);
void ur_toStr(UThread*, const UCell*, UDataBuffer* str, int depth);
void ur_toText(UThread*, const UCell*, UDataBuffer* str);

//----------------------------------------------------------------------------
// Paths (ur_path.cpp)

// Reads the path at path->it: its first word's value, then each node
// selected into it until a value without select (a function, whose options
// the rest are).  *last gets the value reached (possibly tmp) and path->it
// the first node not read; returns the first word's datatype, or 0 after
// throwing.
int ur_pathResolve(UThread*, UBlockIt* path, UCell* tmp, const UCell** last);
int ur_pathCell(UThread*, const UCell* pathC, UCell* res);
int ur_setPath(UThread*, const UCell* pathC, const UCell* val);

#endif // UR_H
