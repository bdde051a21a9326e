// Arrays, binaries and blocks: the growable storage behind every buffer.
//
// One allocation holds a 32-bit capacity followed by the elements; the
// buffer's data pointer points at the first element.  Elements of 5 bytes or
// more start 8 bytes into the allocation so that they are 8-byte aligned.

#include "script/core/ur.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

//----------------------------------------------------------------------------
// Storage

// Bytes of header before the elements.
static inline size_t headerSize(int elemSize)
{
    // Either way the capacity sits in the four bytes just before the first element, so index -1 of
    // an int32_t view reaches it whatever the element size.
    return (elemSize >= 5) ? 8 : 4;
}

static inline size_t unitSize(int elemSize)
{
    return elemSize ? (size_t) elemSize : 1;    // binaries count bytes
}

// Largest capacity accepted, so that sizes stay within signed 32 bits.
static const int32_t maxCapacity = 0x7fffffff;

//----------------------------------------------------------------------------
// Pinned cells
//
// Pins live per OS thread (each script thread runs on its own); each records
// the thread it belongs to so that only that thread's collector marks it.
// Cell memory that is reallocated or freed while a pin lies inside it is
// set aside and freed once no pin lies inside it any more.

namespace {
// lo and hi span the whole capacity, not just the used cells, so a pin in the unused tail counts
// too. mem is the address to free, since the header lies before lo.
struct SetAside {
    uint8_t* mem;       // the allocation
    const uint8_t* lo;  // its cells
    const uint8_t* hi;
};
}

// A plain record, so reaching it costs no thread-local initialisation
// check.  The list is freed whenever it empties, so no thread leaves one
// behind; setAside points at a std::vector<SetAside> while memory waits.
__thread UPinStack ur_pinStack;

static std::vector<SetAside>* setAsideList()
{
    return static_cast<std::vector<SetAside>*>(ur_pinStack.setAside);
}

// Tests the start of each pin against the half-open range, so a pin that starts at hi does not
// hold this memory.
static bool pinnedWithin(const uint8_t* lo, const uint8_t* hi)
{
    const UPinStack& pins = ur_pinStack;
    for (int i = 0; i < pins.count; ++i) {
        const uint8_t* a = (const uint8_t*) pins.items[i].it;
        if (a >= lo && a < hi)
            return true;
    }
    return false;
}

// Appends a pin and returns its index, which ur_repinCells and ur_unpinCellsFree take. Running out
// of memory aborts the process, so there is no failure result to check.
int ur_pinCellsGrow(UThread* ut, const UCell* it, const UCell* end)
{
    UPinStack& pins = ur_pinStack;
    if (pins.count == pins.capacity) {
        // The array starts at 64 pins and then doubles. realloc accepts the null pointer of a
        // thread that has no pins yet.
        int cap = pins.capacity ? pins.capacity * 2 : 64;
        UPin* items = (UPin*) std::realloc(pins.items, cap * sizeof(UPin));
        if (!items) {
            std::fputs("zephel: out of memory for pinned cells\n", stderr);
            std::abort();
        }
        pins.items = items;
        pins.capacity = cap;
    }
    pins.items[pins.count] = {ut, it, end};
    return pins.count++;
}

// Frees the cell memory set aside that no pin holds any more.
static void freeSetAside()
{
    std::vector<SetAside>* list = setAsideList();
    if (!list)
        return;
    std::vector<SetAside>& sa = *list;
    // After a removal the index stays put, because the last record has moved into slot i and has
    // yet to be tested.
    for (size_t i = 0; i < sa.size();) {
        if (!pinnedWithin(sa[i].lo, sa[i].hi)) {
            ur_memFree(sa[i].mem);
            sa[i] = sa.back();
            sa.pop_back();
        } else {
            ++i;
        }
    }
    if (sa.empty()) {
        delete list;
        ur_pinStack.setAside = nullptr;
    }
}

// Pins are released as a stack: cutting the count back to pin drops that pin and those taken after
// it. With five pins held, releasing pin 3 leaves pins 0 to 2.
void ur_unpinCellsFree(UThread*, int pin)
{
    UPinStack& pins = ur_pinStack;
    if (pin < 0 || pin > pins.count)
        return;
    pins.count = pin;
    // The count has to drop first, because this tests the pins still counted. With none left it
    // frees whatever memory is waiting.
    freeSetAside();
    if (pins.count == 0) {
        std::free(pins.items);
        pins.items = nullptr;
        pins.capacity = 0;
    }
}

void ur_repinCells(UThread* ut, int pin, const UCell* it, const UCell* end)
{
    UPinStack& pins = ur_pinStack;
    if (pin < 0 || pin >= pins.count)
        return;
    pins.items[pin] = {ut, it, end};
    // The old position may have been the last pin inside some memory set aside, so the check
    // follows the overwrite.
    freeSetAside();
}

// Reads the cells through the pinned pointers themselves, so cells in memory set aside are still
// marked after their buffer has moved elsewhere.
void ur_markPinned(UThread* ut)
{
    const UPinStack& pins = ur_pinStack;
    for (int i = 0; i < pins.count; ++i) {
        const UPin& p = pins.items[i];
        if (p.ut != ut)
            continue;
        for (const UCell* c = p.it; c < p.end; ++c) {
            int t = ur_type(c);
            if (t > UR_MAX_SCALAR_TYPE && ut->types[t])
                ut->types[t]->mark(ut, (UCell*) c);
        }
    }
}

// Whether the cell memory of buf has a pin inside it.
static bool cellsPinned(const UDataBuffer* buf)
{
    if (!ur_pinStack.count || buf->elemSize != sizeof(UCell) || !buf->ptr.v)
        return false;
    const uint8_t* lo = buf->ptr.b;
    return pinnedWithin(lo, lo + (size_t) ur_avail(buf) * sizeof(UCell));
}

// Must run while buf still points at the old memory and its header holds the old capacity, as both
// give the cell range. The list takes over ownership of mem.
static void setAsideCells(UDataBuffer* buf, uint8_t* mem)
{
    const uint8_t* lo = buf->ptr.b;
    std::vector<SetAside>* list = setAsideList();
    if (!list) {
        list = new std::vector<SetAside>;
        ur_pinStack.setAside = list;
    }
    list->push_back({mem, lo, lo + (size_t) ur_avail(buf) * sizeof(UCell)});
}

// Give the buffer room for exactly cap elements, keeping the used ones.
static int reallocTo(UDataBuffer* buf, int32_t cap)
{
    size_t hdr = headerSize(buf->elemSize);
    // The block size is not stored. Later calls and ur_arrFree work it out again from the capacity
    // and element size, so these places must share one formula.
    size_t bytes = ur_memSmallSize(hdr + (size_t) cap * unitSize(buf->elemSize));
    uint8_t* mem = buf->ptr.v ? (uint8_t*) buf->ptr.v - hdr : nullptr;
    if (!mem) {
        mem = (uint8_t*) ur_memAllocSmall(bytes);
        if (!mem)
            return 0;
    } else if (cellsPinned(buf)) {
        // Move to new memory and leave the pinned cells where they are.
        uint8_t* fresh = (uint8_t*) ur_memAllocSmall(bytes);
        // On failure here the buffer still points at its old block, with contents and capacity
        // unchanged.
        if (!fresh)
            return 0;
        // With cap below used, just the first cap cells are copied; used itself is not adjusted
        // here.
        int32_t keep = buf->used < cap ? buf->used : cap;
        std::memcpy(fresh + hdr, buf->ptr.b, (size_t) keep * sizeof(UCell));
        setAsideCells(buf, mem);
        mem = fresh;
    } else {
        size_t had = ur_memSmallSize(hdr + (size_t) ur_avail(buf) *
                                           unitSize(buf->elemSize));
        if (had <= UR_MEM_SMALL_MAX && bytes <= UR_MEM_SMALL_MAX) {
            // Between small blocks: the cache serves both ends.
            uint8_t* fresh = (uint8_t*) ur_memAllocSmall(bytes);
            if (!fresh)
                return 0;
            // Header and elements are copied together, up to the smaller of the two block sizes,
            // before the old block is given back.
            std::memcpy(fresh, mem, had < bytes ? had : bytes);
            ur_memFreeSmall(mem, had);
            mem = fresh;
        } else {
            mem = (uint8_t*) ur_memRealloc(mem, bytes);
            if (!mem)
                return 0;
        }
    }
    // The pointer is set first because the capacity is written relative to it.
    buf->ptr.b = mem + hdr;
    ((int32_t*) buf->ptr.v)[-1] = cap;
    return 1;
}

// The growth rule: double, or the need itself, but at least 8.
static int32_t grownCapacity(int32_t avail, int32_t n)
{
    // Worked in 64 bits, since doubling a capacity above 0x3fffffff would overflow int32_t. From
    // 8, a need of 9 gives 16 and a need of 40 gives 40; from 0, a need of 3 gives 8.
    int64_t cap = (int64_t) avail * 2;
    if (cap < n)
        cap = (n < 8) ? 8 : n;
    if (cap > maxCapacity)
        cap = maxCapacity;
    return (int32_t) cap;
}

//----------------------------------------------------------------------------
// Arrays of fixed-size elements

void ur_arrInit(UDataBuffer* buf, int elemSize, int32_t capacity)
{
    buf->type = 0;
    buf->elemSize = (uint8_t) elemSize;
    buf->form = 0;
    buf->flags = 0;
    buf->used = 0;
    // An earlier pointer is overwritten without being freed, so buf must own no storage on entry.
    // With a capacity of zero, or if the allocation fails, the pointer stays null.
    buf->ptr.v = nullptr;
    if (capacity > 0)
        reallocTo(buf, capacity);
}

// Type and element size are kept, so the buffer can be filled again. A second call finds a null
// pointer and frees nothing.
void ur_arrFree(UDataBuffer* buf)
{
    if (buf->ptr.v) {
        size_t hdr = headerSize(buf->elemSize);
        uint8_t* mem = (uint8_t*) buf->ptr.v - hdr;
        if (cellsPinned(buf))
            setAsideCells(buf, mem);
        else
            ur_memFreeSmall(mem, ur_memSmallSize(
                hdr + (size_t) ur_avail(buf) * unitSize(buf->elemSize)));
    }
    buf->ptr.v = nullptr;
    buf->used = 0;
}

// Makes room for n elements in total, not n more, and leaves used alone. Growth may move the
// storage, so pointers into it must be fetched again afterwards.
int ur_arrReserve(UDataBuffer* buf, int32_t n)
{
    int32_t avail = ur_testAvail(buf);
    if (avail >= n)
        return 1;
    if (n < 0)
        return 0;
    return reallocTo(buf, grownCapacity(avail, n));
}

void ur_arrErase(UDataBuffer* buf, int32_t start, int32_t count)
{
    // A start before the first element trims the count by the part outside: start -2 with count 5
    // becomes start 0 with count 3.
    if (start < 0) {
        count += start;
        start = 0;
    }
    if (start >= buf->used || count <= 0)
        return;
    ur_blkTouch(buf);
    // The sum is taken in 64 bits so that a huge count cannot wrap. A range that reaches the end
    // needs no move, just a shorter used.
    if ((int64_t) start + count < buf->used) {
        size_t unit = unitSize(buf->elemSize);
        std::memmove(buf->ptr.b + start * unit,
                     buf->ptr.b + (start + count) * unit,
                     (buf->used - start - count) * unit);
        buf->used -= count;
    } else {
        buf->used = start;
    }
}

// Opens a gap of count elements at index and leaves its contents for the caller to fill. An index
// at or past the end just lengthens the buffer.
int ur_arrExpand(UDataBuffer* buf, int32_t index, int32_t count)
{
    if (count <= 0)
        return 1;
    // Keeps the 32-bit sum passed to ur_arrReserve from overflowing.
    if ((int64_t) buf->used + count > maxCapacity)
        return 0;
    if (!ur_arrReserve(buf, buf->used + count))
        return 0;
    if (index < 0)
        index = 0;
    if (index < buf->used) {
        ur_blkTouch(buf);
        size_t unit = unitSize(buf->elemSize);
        // The two ranges can overlap, hence memmove. With 5 used, index 1 and count 2, elements 1
        // to 4 move to 3 to 6.
        std::memmove(buf->ptr.b + (index + count) * unit,
                     buf->ptr.b + index * unit,
                     (buf->used - index) * unit);
    }
    buf->used += count;
    return 1;
}

// Returns the index of the new element, or -1 if the storage cannot grow. The element size is not
// checked, so buf must hold 4-byte elements.
int32_t ur_arrAppendInt32(UDataBuffer* buf, int32_t n)
{
    if (!ur_arrReserve(buf, buf->used + 1))
        return -1;
    buf->ptr.i32[buf->used] = n;
    return buf->used++;
}

int32_t ur_arrAppendFloat(UDataBuffer* buf, float n)
{
    if (!ur_arrReserve(buf, buf->used + 1))
        return -1;
    buf->ptr.f[buf->used] = n;
    return buf->used++;
}

//----------------------------------------------------------------------------
// Binaries

void ur_binInit(UDataBuffer* buf, int32_t capacity)
{
    // Element size 0 marks a binary; unitSize turns it into one byte per element.
    ur_arrInit(buf, 0, capacity);
    buf->type = UT_BINARY;
}

void ur_binFree(UDataBuffer* buf)
{
    ur_arrFree(buf);
}

int ur_binReserve(UDataBuffer* buf, int32_t n)
{
    return ur_arrReserve(buf, n);
}

void ur_binErase(UDataBuffer* buf, int32_t start, int32_t count)
{
    ur_arrErase(buf, start, count);
}

int ur_binExpand(UDataBuffer* buf, int32_t index, int32_t count)
{
    return ur_arrExpand(buf, index, count);
}

int ur_binAppendData(UDataBuffer* buf, const uint8_t* data, int32_t n)
{
    if (n <= 0)
        return 1;
    if ((int64_t) buf->used + n > maxCapacity ||
        !ur_binReserve(buf, buf->used + n))
        return 0;
    std::memcpy(buf->ptr.b + buf->used, data, n);
    buf->used += n;
    return 1;
}

// Appends the low bytes of n and returns their address, which holds until the binary's storage
// next moves. A width other than the three atoms adds nothing but still returns a pointer.
uint8_t* ur_binAppendInt(UDataBuffer* bin, uint32_t n, int width, int bigEndian)
{
    int bytes = (width == UR_ATOM_U8) ? 1 : (width == UR_ATOM_U16) ? 2
              : (width == UR_ATOM_U32) ? 4 : 0;
    if (!ur_binReserve(bin, bin->used + 4))
        return nullptr;
    uint8_t* out = bin->ptr.b + bin->used;
    for (int i = 0; i < bytes; ++i) {
        // For 0x1234 as two bytes, big-endian shifts by 8 then 0 and writes 12 34; little-endian
        // shifts by 0 then 8 and writes 34 12.
        int shift = bigEndian ? (bytes - 1 - i) * 8 : i * 8;
        out[i] = (uint8_t) (n >> shift);
    }
    bin->used += bytes;
    return out;
}

// Copies the slice as raw memory in the machine's own byte order: three 4-byte elements add 12
// bytes.
int ur_binAppendArray(UDataBuffer* buf, const USeriesSlice* si)
{
    int64_t n = (int64_t) (si->end - si->it) * unitSize(si->buf->elemSize);
    if (n <= 0)
        return 1;
    if (n > maxCapacity)
        return 0;
    return ur_binAppendData(buf, si->buf->ptr.b +
                            si->it * unitSize(si->buf->elemSize), (int32_t) n);
}

UIndex ur_makeBinary(UThread* ut, int32_t capacity)
{
    UIndex n;
    UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
    if (!buf)
        return -1;
    ur_binInit(buf, capacity);
    return n;
}

// The cell is written after the buffer exists, so on a null return it keeps what it held.
UDataBuffer* ur_makeBinaryCell(UThread* ut, int32_t capacity, UCell* cell)
{
    UIndex n = ur_makeBinary(ut, capacity);
    if (n < 0)
        return nullptr;
    ur_initSeries(cell, UT_BINARY, n);
    return ur_buffer(n);
}

UDataBuffer* ur_makeBitsetCell(UThread* ut, int32_t bits, UCell* cell)
{
    if (bits < 0)
        bits = 0;
    // Rounds up to whole bytes: 10 bits give 17 / 8 = 2. The 64-bit sum keeps a count near the
    // limit from overflowing.
    int32_t bytes = (int32_t) (((int64_t) bits + 7) / 8);
    UIndex n = ur_makeBinary(ut, bytes);
    if (n < 0)
        return nullptr;
    UDataBuffer* buf = ur_buffer(n);
    buf->type = UT_BITSET;
    // Each bit starts clear. With zero bits, or after a failed allocation, there is no storage and
    // used stays 0.
    if (buf->ptr.v) {
        std::memset(buf->ptr.b, 0, bytes);
        buf->used = bytes;
    }
    ur_initSeries(cell, UT_BITSET, n);
    return buf;
}

// Relabels the buffer in place without converting or checking its bytes, so they must already be
// in the given encoding.
void ur_binToStr(UDataBuffer* buf, int encoding)
{
    buf->type = UT_STRING;
    buf->form = (uint8_t) encoding;
    if (encoding == UR_ENC_UCS2) {
        // Same allocation, counted in 16-bit units; the header layout of 1-
        // and 2-byte elements is the binary's own.
        buf->elemSize = 2;
        // An odd last byte is no longer counted: 7 bytes become 3 units.
        buf->used /= 2;
        if (buf->ptr.v)
            ((int32_t*) buf->ptr.v)[-1] /= 2;
    } else {
        buf->elemSize = 1;
    }
}

//----------------------------------------------------------------------------
// Base-2, base-16 and base-64 text

static inline bool isBaseWhite(int c)
{
    // NUL counts as white space, so zero bytes between digits are skipped.
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

static inline int hexValue(int c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

static inline int base64Value(int c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Decodes up to end or the first character foreign to the base, and returns where it stopped. A
// failed reservation returns start and appends nothing.
const char* ur_binAppendBase(UDataBuffer* buf, const char* start,
                             const char* end, int base)
{
    int64_t chars = end - start;
    // An upper bound on the output, so the loop can write without checking. Nine binary digits
    // reserve 2 bytes; base 64 reserves one byte per character, though four characters yield
    // three.
    int64_t room = (base == UR_BASE2) ? (chars + 7) / 8
                 : (base == UR_BASE64) ? chars : (chars + 1) / 2;
    if (chars <= 0)
        return start;
    if (buf->used + room > maxCapacity || !ur_binReserve(buf, (int32_t) (buf->used + room)))
        return start;

    uint8_t* out = buf->ptr.b + buf->used;
    uint32_t acc = 0;
    int pending = 0;        // bits, digits or values of the current group
    const char* cp = start;

    for (; cp != end; ++cp) {
        int c = (uint8_t) *cp;
        int v;
        if (base == UR_BASE2) {
            if (c == '0' || c == '1') {
                acc = (acc << 1) | (c - '0');
                if (++pending == 8) {
                    *out++ = (uint8_t) acc;
                    acc = 0;
                    pending = 0;
                }
                continue;
            }
        } else if (base == UR_BASE64) {
            // Padding is skipped wherever it occurs; the number of values left over decides the
            // final bytes.
            if (c == '=')
                continue;
            if ((v = base64Value(c)) >= 0) {
                acc = (acc << 6) | v;
                if (++pending == 4) {
                    *out++ = (uint8_t) (acc >> 16);
                    *out++ = (uint8_t) (acc >> 8);
                    *out++ = (uint8_t) acc;
                    acc = 0;
                    pending = 0;
                }
                continue;
            }
        } else {
            if ((v = hexValue(c)) >= 0) {
                acc = (acc << 4) | v;
                if (++pending == 2) {
                    *out++ = (uint8_t) acc;
                    acc = 0;
                    pending = 0;
                }
                continue;
            }
        }
        if (!isBaseWhite(c))
            break;
    }

    if (base == UR_BASE64) {
        // Two values hold 12 bits, of which the top 8 are data: TQ gives 19 * 64 + 16 = 1232, and
        // 1232 >> 4 is 77, the letter M. Three values hold 18 bits and give two bytes.
        if (pending == 2) {
            *out++ = (uint8_t) (acc >> 4);
            pending = 0;
        } else if (pending == 3) {
            *out++ = (uint8_t) (acc >> 10);
            *out++ = (uint8_t) (acc >> 2);
            pending = 0;
        }
    }

    buf->used = (int32_t) (out - buf->ptr.b);
    // An unfinished group moves the result back one character, so it differs from end. Hex text
    // ABC appends 0xAB and returns the address of C, whose digit is not stored.
    if (pending && cp != start)
        --cp;
    return cp;
}

// Writes eight digits, highest bit first, with no terminator, and returns the position after them:
// 5 becomes 00000101.
char* base2_encodeByte(uint8_t byte, char* out)
{
    for (int mask = 0x80; mask; mask >>= 1)
        *out++ = (byte & mask) ? '1' : '0';
    return out;
}

// Needs n of at least 1, as the first byte is read regardless. The single byte 77 gives indexes 19
// and 16, then padding: TQ==. No terminator is written.
char* base64_encodeTriplet(const uint8_t* bytes, int n, char* out)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t v = (uint32_t) bytes[0] << 16;
    if (n > 1)
        v |= (uint32_t) bytes[1] << 8;
    if (n > 2)
        v |= bytes[2];
    out[0] = alphabet[(v >> 18) & 63];
    out[1] = alphabet[(v >> 12) & 63];
    out[2] = (n > 1) ? alphabet[(v >> 6) & 63] : '=';
    out[3] = (n > 2) ? alphabet[v & 63] : '=';
    return out + 4;
}

//----------------------------------------------------------------------------
// Blocks

UIndex ur_makeBlock(UThread* ut, int32_t capacity)
{
    UIndex n;
    UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
    if (!buf)
        return -1;
    ur_blkInit(buf, UT_BLOCK, capacity);
    return n;
}

UDataBuffer* ur_makeBlockCell(UThread* ut, int type, int32_t capacity,
                              UCell* cell)
{
    UIndex n;
    UDataBuffer* buf = ur_genBuffers(ut, 1, &n);
    if (!buf)
        return nullptr;
    ur_blkInit(buf, type, capacity);
    ur_initSeries(cell, type, n);
    return buf;
}

void ur_blkInit(UDataBuffer* buf, int type, int32_t capacity)
{
    ur_arrInit(buf, sizeof(UCell), capacity);
    buf->type = (uint8_t) type;
}

// The caller fills in the value. The pointer holds until the block's storage next moves.
UCell* ur_blkAppendNew(UDataBuffer* buf, int type)
{
    if (!ur_arrReserve(buf, buf->used + 1))
        return nullptr;
    UCell* cell = buf->ptr.cell + buf->used++;
    ur_setId(cell, type);
    return cell;
}

int ur_blkAppendCells(UDataBuffer* buf, const UCell* cells, int32_t n)
{
    if (n <= 0)
        return 1;
    if (!ur_arrReserve(buf, buf->used + n))
        return 0;
    std::memmove(buf->ptr.cell + buf->used, cells, sizeof(UCell) * n);
    buf->used += n;
    return 1;
}

int ur_blkPush(UDataBuffer* buf, const UCell* cell)
{
    if (!ur_arrReserve(buf, buf->used + 1))
        return 0;
    buf->ptr.cell[buf->used++] = *cell;
    return 1;
}

int ur_blkInsert(UDataBuffer* buf, int32_t index, const UCell* cells,
                 int32_t n)
{
    if (n <= 0)
        return 1;
    // The source cells may lie inside this buffer; copy them first.
    std::vector<UCell> tmp(cells, cells + n);
    // ur_arrExpand would take a larger index but add the room at the old end, and the copy below
    // would then miss it.
    if (index > buf->used)
        index = buf->used;
    if (!ur_arrExpand(buf, index, n))
        return 0;
    // ur_arrExpand makes this same adjustment, but on its own copy of index.
    if (index < 0)
        index = 0;
    std::memcpy(buf->ptr.cell + index, tmp.data(), sizeof(UCell) * n);
    return 1;
}

// The returned cell lies just past the used ones, so it must be read before the next append
// overwrites it.
UCell* ur_blkPop(UDataBuffer* buf)
{
    if (buf->used <= 0)
        return nullptr;
    ur_blkTouch(buf);
    return buf->ptr.cell + --buf->used;
}

const UCell* ur_findCell(UThread* ut, const UCell* first, const UCell* last,
                         const UCell* val)
{
    for (; first != last; ++first) {
        if (ur_equal(ut, val, first))
            return first;
    }
    return nullptr;
}

// Walks nested block! and paren! cells with an explicit stack and by index,
// so that deep or cyclic data and appends to the walked block are safe.  A
// block already on the walk's path is not entered again.
int ur_blkCollectType(UThread* ut, const UCell* blkCell, uint32_t mask,
                      UDataBuffer* out, int unique)
{
    // end is fixed when the block is entered, so cells appended to it during the walk are not
    // visited.
    struct Frame { UIndex buf; int32_t it; int32_t end; };
    std::vector<Frame> stack;
    UBlockIt bi;
    const UDataBuffer* blk = ur_blockIt(ut, &bi, blkCell);
    stack.push_back({blkCell->series.buf,
                     (int32_t) (bi.it - blk->ptr.cell),
                     (int32_t) (bi.end - blk->ptr.cell)});

    while (!stack.empty()) {
        Frame& fr = stack.back();
        blk = ur_bufferEnv(ut, fr.buf);
        // The block may have become shorter since its frame was pushed.
        int32_t end = (fr.end < blk->used) ? fr.end : blk->used;
        if (fr.it >= end) {
            stack.pop_back();
            continue;
        }
        // Copied out because ur_blkPush may move this storage when out is the walked block. The
        // index advances now, since pushing a nested frame may move the stack and leave fr
        // dangling.
        UCell cell = blk->ptr.cell[fr.it++];
        int type = ur_type(&cell);
        if (mask & (1u << (type & 31))) {
            if (unique) {
                const UCell* o = out->ptr.cell;
                // Searches the whole of out, including cells it held before the call.
                if (ur_findCell(ut, o, o + out->used, &cell))
                    continue;
            }
            if (!ur_blkPush(out, &cell))
                return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
        }
        if (type == UT_BLOCK || type == UT_PAREN) {
            // Just the blocks now being walked count. One that appears twice side by side is
            // walked twice, as its first frame has been popped by then.
            bool onPath = false;
            for (const Frame& f : stack)
                if (f.buf == cell.series.buf) {
                    onPath = true;
                    break;
                }
            if (onPath)
                continue;
            const UDataBuffer* sub = ur_blockIt(ut, &bi, &cell);
            stack.push_back({cell.series.buf,
                             (int32_t) (bi.it - sub->ptr.cell),
                             (int32_t) (bi.end - sub->ptr.cell)});
        }
    }
    return 1;
}

// Equal sizes count as the second not being larger.
void ur_sizeOrder(USizeOrder* so, int32_t a, int32_t b)
{
    if (a < b) {
        so->minSize = a;
        so->maxSize = b;
        so->secondLarger = 1;
    } else {
        so->minSize = b;
        so->maxSize = a;
        so->secondLarger = 0;
    }
}
