// The serialized "ZEP2" form.
//
// Layout: "ZEP2", the offset of the atom-name section and the record count
// (both 32-bit big-endian), the buffer records in order of first reference
// (the root block first), then the atom names separated by spaces and ended
// by a NUL.  Integers inside records are packed (1, 2, 3 or 5 bytes).
//
// Module packages carry their configuration in this form, so the reader
// treats its input as hostile: every count, index, form byte and reference
// is checked before it is used.

#include "script/core/ur_serialize.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_hashmap.h"
#include "script/core/ur_string.h"

#include <cstring>
#include <unordered_map>
#include <vector>


// Turns a block and the buffers it leads to into one flat binary, and back. The writer works
// through a growing list: writing a cell adds the buffers it names, and their positions in the
// list, not their store ids, go into the data. The reader loads the names, makes a store buffer
// for each record so that references resolve before their targets are read, fills the records in
// order, checks the references once the types are known and builds hash tables last. Writer and
// Reader mirror each other, so an encoding has to be changed in both.
#define HEADER_SIZE 12

//----------------------------------------------------------------------------
// Writing

namespace {

// Holds the state of one run: the output, the lists whose positions are written as references, and
// a map beside each list to find an entry again. Appending to bufs is what schedules a buffer for
// writing.
struct Writer {
    UThread* ut;
    UIndex binN;
    std::vector<UIndex> bufs;
    std::unordered_map<UIndex, uint32_t> bufIndex;
    std::vector<UAtom> atoms;
    std::unordered_map<UAtom, uint32_t> atomIndex;
    std::unordered_map<UIndex, UIndex> mapPairs;    // map id -> pair block id
    // Turns false at the first failed append and stays false. Later writes then do nothing, so the
    // encoders need no checks and ur_serialize tests once at the end.
    bool ok = true;

    UDataBuffer* out() { return ur_storeBuffer(ut, binN); }

    void bytes(const void* p, size_t n)
    {
        if (ok && !ur_binAppendData(out(), (const uint8_t*) p, (int32_t) n))
            ok = false;
    }
    void byte(uint8_t b) { bytes(&b, 1); }

    // The top two bits of the first byte give the length: 00, 01, 10 and 11 stand for 1, 2, 3 and
    // 5 bytes, the rest being big-endian. 63 is 3F, 300 is 41 2C, 0x4000 is 80 40 00 and 0x400000
    // is C0 00 40 00 00.
    void packed(uint32_t v)
    {
        uint8_t b[5];
        if (v < 0x40) {
            b[0] = (uint8_t) v;
            bytes(b, 1);
        } else if (v < 0x4000) {
            b[0] = (uint8_t) (0x40 | (v >> 8));
            b[1] = (uint8_t) v;
            bytes(b, 2);
        } else if (v < 0x400000) {
            b[0] = (uint8_t) (0x80 | (v >> 16));
            b[1] = (uint8_t) (v >> 8);
            b[2] = (uint8_t) v;
            bytes(b, 3);
        } else {
            b[0] = 0xC0;
            b[1] = (uint8_t) (v >> 24);
            b[2] = (uint8_t) (v >> 16);
            b[3] = (uint8_t) (v >> 8);
            b[4] = (uint8_t) v;
            bytes(b, 5);
        }
    }

    void littleEndian(const void* p, size_t n)
    {
        // The host is little-endian (checked below), so memory order is
        // the stored order.
        bytes(p, n);
    }

    // Gives the buffer's position in the list, adding it on first sight. As a known buffer is not
    // added again, shared buffers are written once and cycles end: a block that contains itself is
    // simply a reference to position 0.
    uint32_t buffer(UIndex id)
    {
        auto it = bufIndex.find(id);
        if (it != bufIndex.end())
            return it->second;
        uint32_t n = (uint32_t) bufs.size();
        bufs.push_back(id);
        bufIndex[id] = n;
        return n;
    }

    // Same scheme as buffer(). The position is the place of the name in the atom section, so the
    // names must be written in the order of this list.
    uint32_t atom(UAtom a)
    {
        auto it = atomIndex.find(a);
        if (it != atomIndex.end())
            return it->second;
        uint32_t n = (uint32_t) atoms.size();
        atoms.push_back(a);
        atomIndex[a] = n;
        return n;
    }

    void datatype(const UCell* c);
    void integer(const UCell* c);
    void coord(const UCell* c);
    void vec3(const UCell* c);
    void word(const UCell* c);
    void series(const UCell* c);
    int cell(const UCell* c);
    int record(UIndex id);
};

} // namespace

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the serialized form stores elements in little-endian order");

// Puts the sign in the lowest bit so that small negative numbers stay short: 3 becomes 6, -1
// becomes 1 and -3 becomes 5. The doubling is done unsigned, where wrapping is defined.
static uint64_t zigzag(int64_t v)
{
    return (v >= 0) ? (uint64_t) v * 2 : ~((uint64_t) v * 2);
}

void Writer::datatype(const UCell* c)
{
    byte(c->datatype.n);
    if (c->datatype.n == UT_TYPESET) {
        uint32_t m = c->datatype.mask0;
        uint8_t b[4] = {(uint8_t) (m >> 24), (uint8_t) (m >> 16),
                        (uint8_t) (m >> 8), (uint8_t) m};
        bytes(b, 4);
        packed(c->datatype.mask1);
    }
}

// The zigzag form of the integer: its low 32 bits packed, after a byte
// 0xC0 + high for high 32 bits up to 62, or after 0xFF and the packed high
// 32 bits.
void Writer::integer(const UCell* c)
{
    uint64_t z = zigzag(ur_int(c));
    uint32_t high = (uint32_t) (z >> 32);
    // A high part of zero gets no prefix. The byte 0xC0 is left free for packed(), whose five-byte
    // form starts with it, so prefixes begin at 0xC1. For 4294967296 the zigzag value is 2^33, so
    // high is 2 and the bytes are C2 00.
    if (high == 0) {
        packed((uint32_t) z);
    } else if (high <= 62) {
        byte((uint8_t) (0xC0 + high));
        packed((uint32_t) z);
    } else {
        byte(0xFF);
        packed(high);
        packed((uint32_t) z);
    }
}

void Writer::coord(const UCell* c)
{
    // Limits the length to what the reader accepts; Reader::coord refuses a longer one.
    int len = c->coord.len > UR_COORD_MAX ? UR_COORD_MAX : c->coord.len;
    byte((uint8_t) len);
    for (int i = 0; i < len; ++i)
        packed((uint32_t) zigzag(c->coord.n[i]));
}

void Writer::vec3(const UCell* c)
{
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        // The float's bit pattern is copied, not its value converted, so it returns unchanged. 0.0
        // takes one byte, while 1.0 (0x3F800000) takes five: C0 3F 80 00 00.
        std::memcpy(&bits, &c->vec3.xyz[i], 4);
        packed(bits);
    }
}

// A word bound to a context other than the thread's or the environment's
// own names that context's record and the word's index in it.
void Writer::word(const UCell* c)
{
    int kind = c->word.binding;
    UIndex ctx = c->word.ctx;
    // The excluded contexts are not queued, and such a word is written like an unbound one, by
    // name alone.
    if ((kind == UR_BIND_THREAD || kind == UR_BIND_ENV) &&
        ctx != -1 && ctx != 0 && ctx != 1) {
        byte(1);
        // Naming the context here also queues it, so it gets a record of its own together with its
        // values.
        packed(buffer(ctx));
        packed(c->word.index);
    } else {
        byte(0);
    }
    packed(atom(ur_atom(c)));
}

// The record, then 0 for the whole buffer, 1 and the start, or 2, the
// start and the end.
void Writer::series(const UCell* c)
{
    packed(buffer(c->series.buf));
    UIndex it = c->series.it < 0 ? 0 : c->series.it;
    // A negative end means an open end and is kept as such, so the slice still follows the
    // buffer's length after reading. Start 3 with an open end is 01 03; start 2 with end 5 is 02
    // 02 05.
    if (c->series.end < 0) {
        if (it <= 0) {
            byte(0);
        } else {
            byte(1);
            packed((uint32_t) it);
        }
    } else {
        byte(2);
        packed((uint32_t) it);
        packed((uint32_t) c->series.end);
    }
}

// The first byte holds the type in its low six bits, the end-of-line flag in 0x80, and in 0x40
// either a true logic! or the hex display of an int!. Returns 0 once an error has been raised for
// a type without a serialized form.
int Writer::cell(const UCell* c)
{
    int type = ur_type(c);
    uint8_t first = (uint8_t) type;
    if (ur_flags(c) & UR_FLAG_EOL)
        first |= 0x80;
    if ((type == UT_LOGIC && ur_logic(c)) ||
        (type == UT_INT && (ur_flags(c) & UR_FLAG_INT_HEX)))
        first |= 0x40;

    switch (type) {
    case UT_UNSET: case UT_NONE: case UT_LOGIC: case UT_ERROR:
        byte(first);
        break;
    case UT_DATATYPE:
        byte(first);
        datatype(c);
        break;
    case UT_CHAR:
        byte(first);
        packed((uint32_t) ur_char(c));
        break;
    case UT_INT:
        byte(first);
        integer(c);
        break;
    case UT_DOUBLE: case UT_TIME: case UT_DATE:
        byte(first);
        littleEndian(&c->number.d, 8);
        break;
    case UT_COORD:
        byte(first);
        coord(c);
        break;
    case UT_VEC3:
        byte(first);
        vec3(c);
        break;
    case UT_WORD: case UT_LITWORD: case UT_SETWORD: case UT_GETWORD:
    case UT_OPTION:
        byte(first);
        word(c);
        break;
    case UT_BINARY: case UT_STRING: case UT_FILE: case UT_VECTOR:
    case UT_BLOCK: case UT_PAREN: case UT_PATH: case UT_LITPATH:
    case UT_SETPATH:
        byte(first);
        series(c);
        break;
    case UT_BITSET: case UT_CONTEXT:
        byte(first);
        packed(buffer(c->series.buf));
        break;
    case UT_HASHMAP:
        byte(first);
        // The pair block must be queued before the map: Reader::hashMapRecord accepts only a pair
        // record at a lower position than the map's own.
        packed(buffer(c->hashmap.pairBuf));
        packed(buffer(c->hashmap.mapBuf));
        mapPairs[c->hashmap.mapBuf] = c->hashmap.pairBuf;
        break;
    default:
        return ur_error(ut, UR_ERR_SCRIPT, "Cannot serialize data type %d", type);
    }
    return 1;
}

// Writes one buffer of the list: its type byte, then its contents. Cells written here can append
// to bufs, and ur_serialize reaches those entries later.
int Writer::record(UIndex id)
{
    const UDataBuffer* buf = ur_bufferEnv(ut, id);
    int type = buf->type;
    switch (type) {
    case UT_BINARY:
        byte(UT_BINARY);
        packed(buf->used);
        bytes(buf->ptr.b, buf->used);
        break;
    case UT_BITSET:
        byte(UT_BITSET);
        byte(0);
        packed(buf->used);
        bytes(buf->ptr.b, buf->used);
        break;
    case UT_STRING: case UT_FILE: case UT_VECTOR:
        byte((uint8_t) type);
        byte(buf->form);
        packed(buf->used);
        littleEndian(buf->ptr.b, (size_t) buf->used * buf->elemSize);
        break;
    case UT_BLOCK: case UT_PAREN: case UT_PATH: case UT_LITPATH:
    case UT_SETPATH: {
        byte((uint8_t) type);
        int32_t used = buf->used;
        packed(used);
        // Writing cells only adds to the lists; the record stays put.
        for (int32_t i = 0; i < used; ++i)
            if (!cell(ur_bufferEnv(ut, id)->ptr.cell + i))
                return 0;
        break;
    }
    case UT_CONTEXT: {
        byte(UT_CONTEXT);
        int32_t used = buf->used;
        packed(used);
        // The names come out by word index, so the n-th atom belongs to the n-th value. The reader
        // relies on this when it numbers the entries.
        std::vector<UAtom> names(used);
        if (used)
            ur_ctxWordAtoms(buf, names.data());
        for (UAtom a : names)
            packed(atom(a));
        for (int32_t i = 0; i < used; ++i)
            if (!cell(ur_bufferEnv(ut, id)->ptr.cell + i))
                return 0;
        break;
    }
    case UT_HASHMAP:
        // Listed by a hash-map! cell, together with its pair block, which
        // the cell names first.
        byte(UT_HASHMAP);
        // Both lookups succeed because cell() fills mapPairs and lists the pair block when it
        // lists the map, before this record is reached. The contents of the table are not written;
        // the reader rebuilds it from the pairs.
        packed(bufIndex[mapPairs[id]]);
        break;
    default:
        return ur_error(ut, UR_ERR_SCRIPT, "Invalid serialized buffer type (%d)",
                        type);
    }
    return 1;
}

static void storeBE32(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t) (v >> 24);
    p[1] = (uint8_t) (v >> 16);
    p[2] = (uint8_t) (v >> 8);
    p[3] = (uint8_t) v;
}

// Serializes block blkN into a new binary in res. Returns 0 after an error has been raised.
int ur_serialize(UThread* ut, UIndex blkN, UCell* res)
{
    UDataBuffer* bin = ur_makeBinaryCell(ut, 256, res);
    if (!bin)
        return 0;
    Writer w;
    w.ut = ut;
    w.binN = res->series.buf;
    // The new binary is held until the writing is over and released on success and failure alike.
    int hold = ur_holdBuffer(ut, w.binN);

    // The other eight bytes are zero for now. The offset and the count are known only after the
    // records are written and are filled in at bytes 4 and 8.
    static const uint8_t header[HEADER_SIZE] = {'Z', 'E', 'P', '2'};
    w.bytes(header, HEADER_SIZE);
    w.buffer(blkN);

    int ok = 1;
    // The list grows while it is walked, so its size is read again on each turn and entries are
    // reached by index; an iterator would be invalidated when the vector reallocates.
    for (size_t i = 0; ok && i < w.bufs.size(); ++i)
        ok = w.record(w.bufs[i]);

    // Without atoms the offset stays 0, which the reader takes to mean that there is no name
    // section.
    if (ok && !w.atoms.empty()) {
        uint32_t offset = (uint32_t) w.out()->used;
        for (size_t i = 0; i < w.atoms.size(); ++i) {
            const char* name = ur_atomCStr(ut, w.atoms[i]);
            w.bytes(name, std::strlen(name));
            // A space goes between names and a NUL after the last one, so "a" and "b" are stored
            // as 61 20 62 00.
            w.byte(i + 1 < w.atoms.size() ? ' ' : '\0');
        }
        if (w.ok)
            storeBE32(w.out()->ptr.b + 4, offset);
    }
    if (ok && w.ok)
        storeBE32(w.out()->ptr.b + 8, (uint32_t) w.bufs.size());
    ur_releaseBuffer(ut, hold);
    // A script error raised by record() takes precedence. Memory failure is reported only when
    // nothing else went wrong, because the writes themselves just record it in w.ok.
    if (ok && !w.ok) {
        ur_memTakeFailure();
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    }
    return ok;
}

// The length must exceed the header since data[12], the type byte of the first record, is read as
// well. That record is the root, so anything but a block is refused.
int ur_serializedHeader(const uint8_t* data, int len)
{
    return len > HEADER_SIZE && std::memcmp(data, "ZEP2", 4) == 0 &&
           data[12] == UT_BLOCK;
}

//----------------------------------------------------------------------------
// Reading

namespace {

// Reads forward through it, with end as a hard limit. Its methods return false, or a message,
// instead of raising an error, because raising must wait until the records are in a safe state.
struct Reader {
    UThread* ut;
    const uint8_t* it;
    const uint8_t* end;
    std::vector<UAtom> atoms;
    std::vector<UIndex> ids;        // buffer list: position -> store id
    std::unordered_map<UIndex, UIndex> mapPairs;    // map id -> pair block id

    // Compares with the bytes left rather than advancing the pointer, so a huge n can neither
    // overflow nor form a pointer past the end.
    bool avail(size_t n) const { return (size_t) (end - it) >= n; }

    bool u8(uint8_t* v)
    {
        if (it >= end)
            return false;
        *v = *it++;
        return true;
    }

    // The inverse of Writer::packed. The top two bits choose the length, and the remaining bytes
    // are tested before they are read: 41 2C gives (1 << 8) | 0x2C = 300. False means that the
    // data ended too soon.
    bool packed(uint32_t* v)
    {
        if (it >= end)
            return false;
        uint8_t b = *it;
        switch (b >> 6) {
        case 0:
            *v = b;
            it += 1;
            return true;
        case 1:
            if (!avail(2)) return false;
            *v = ((uint32_t) (b & 0x3F) << 8) | it[1];
            it += 2;
            return true;
        case 2:
            if (!avail(3)) return false;
            *v = ((uint32_t) (b & 0x3F) << 16) | ((uint32_t) it[1] << 8) | it[2];
            it += 3;
            return true;
        default:
            if (!avail(5)) return false;
            *v = ((uint32_t) it[1] << 24) | ((uint32_t) it[2] << 16) |
                 ((uint32_t) it[3] << 8) | it[4];
            it += 5;
            return true;
        }
    }

    // A buffer position of the list, checked against the count.
    bool bufferRef(UIndex* id)
    {
        // The store ids exist before the first record is read, so a reference to a later record,
        // or to the one being read, resolves too. Whether the target has a fitting type is left to
        // refersToSuitable.
        uint32_t n;
        if (!packed(&n) || n >= ids.size())
            return false;
        *id = ids[n];
        return true;
    }

    bool datatype(UCell* c);
    bool integer(UCell* c);
    bool coord(UCell* c);
    bool vec3(UCell* c);
    bool word(UCell* c);
    bool series(UCell* c);
    bool cell(UCell* c);
    const char* bytesRecord(UDataBuffer* buf, int type);
    const char* elementsRecord(UDataBuffer* buf, int type);
    const char* cells(UDataBuffer* buf, uint32_t count);
    const char* blockRecord(UDataBuffer* buf, int type);
    const char* contextRecord(UDataBuffer* buf);
    const char* hashMapRecord(UDataBuffer* buf, size_t i);
    // Reads record i; null, or the message of what is wrong (thrown by the
    // caller once the records are safe again).
    const char* record(size_t i);
    int badType = 0;
};

} // namespace

// The low bit is the sign: 6 gives 3, and 5 gives ~2 = -3.
static int64_t unzigzag(uint64_t z)
{
    return (z & 1) ? (int64_t) ~(z >> 1) : (int64_t) (z >> 1);
}

bool Reader::datatype(UCell* c)
{
    uint8_t id;
    if (!u8(&id))
        return false;
    // cell() has already set the end-of-line flag, so the flags are saved here and put back after
    // ur_makeDatatype has filled the cell.
    uint8_t flags = c->id.flags;
    if (id == UT_TYPESET) {
        if (!avail(4))
            return false;
        uint32_t m0 = ((uint32_t) it[0] << 24) | ((uint32_t) it[1] << 16) |
                      ((uint32_t) it[2] << 8) | it[3];
        it += 4;
        uint32_t m1;
        if (!packed(&m1))
            return false;
        c->datatype.n = UT_TYPESET;
        c->datatype.mask0 = m0;
        c->datatype.mask1 = m1;
        c->datatype.mask2 = 0;
    } else {
        // An id beyond the known datatypes is refused before a datatype is made from it.
        if (id >= ur_datatypeCount(ut))
            return false;
        ur_makeDatatype(c, id);
    }
    c->id.flags = flags;
    return true;
}

bool Reader::integer(UCell* c)
{
    if (it >= end)
        return false;
    uint8_t b = *it;
    uint64_t high = 0;
    // 0xC0 is left out on purpose: it starts a five-byte packed number and has to reach packed()
    // unread. C2 00 gives high 2 and low 0, which is 2^33 before unzigzag and 4294967296 after it.
    if (b >= 0xC1 && b <= 0xFE) {
        high = b - 0xC0;
        ++it;
    } else if (b == 0xFF) {
        ++it;
        uint32_t h;
        if (!packed(&h))
            return false;
        high = h;
    }
    uint32_t low;
    if (!packed(&low))
        return false;
    ur_int(c) = unzigzag((high << 32) | low);
    return true;
}

bool Reader::coord(UCell* c)
{
    uint8_t len;
    if (!u8(&len) || len > UR_COORD_MAX)
        return false;
    c->coord.len = len;
    // Clears the full array first, so elements beyond len have a definite value.
    for (int i = 0; i < UR_COORD_MAX; ++i)
        c->coord.n[i] = 0;
    for (int i = 0; i < len; ++i) {
        uint32_t z;
        if (!packed(&z))
            return false;
        c->coord.n[i] = (int16_t) unzigzag(z);
    }
    return true;
}

bool Reader::vec3(UCell* c)
{
    for (int i = 0; i < 3; ++i) {
        uint32_t bits;
        if (!packed(&bits))
            return false;
        std::memcpy(&c->vec3.xyz[i], &bits, 4);
    }
    return true;
}

bool Reader::word(UCell* c)
{
    uint8_t bound;
    if (!u8(&bound) || bound > 1)
        return false;
    // Starts as an unbound word, so the fields are defined whichever form follows.
    c->word.binding = UR_BIND_UNBOUND;
    c->word.ctx = 0;
    c->word.index = 0;
    c->word.sel = 0;
    if (bound) {
        // The index field has 16 bits, so a larger value is refused rather than cut down: 0x10000
        // would otherwise turn into 0. Whether the context has that many words is checked after
        // the records are read.
        uint32_t index;
        if (!bufferRef(&c->word.ctx) || !packed(&index) || index > 0xFFFF)
            return false;
        c->word.binding = UR_BIND_THREAD;
        c->word.index = (uint16_t) index;
    }
    uint32_t a;
    if (!packed(&a) || a >= atoms.size())
        return false;
    c->word.atom = atoms[a];
    return true;
}

bool Reader::series(UCell* c)
{
    // These defaults describe the whole buffer, which is form 0. Form 1 replaces the start, and
    // form 2 both start and end.
    c->series.it = 0;
    c->series.end = -1;
    uint8_t slice;
    if (!bufferRef(&c->series.buf) || !u8(&slice) || slice > 2)
        return false;
    uint32_t v;
    if (slice >= 1) {
        // A value above 0x7fffffff would become negative as a UIndex, and a negative end means an
        // open one.
        if (!packed(&v) || v > 0x7fffffff)
            return false;
        c->series.it = (UIndex) v;
    }
    if (slice == 2) {
        if (!packed(&v) || v > 0x7fffffff)
            return false;
        c->series.end = (UIndex) v;
    }
    return true;
}

// Reads one cell as Writer::cell lays it out. It checks ranges and reference positions but not
// what a reference leads to, as that record may still be unread.
bool Reader::cell(UCell* c)
{
    uint8_t first;
    if (!u8(&first))
        return false;
    int type = first & 0x3F;
    if (type > UT_ERROR || type == UT_TYPE07 || type == UT_TYPE12)
        return false;
    // The id is set before the flags, which are then added to it. datatype() depends on them being
    // there already.
    ur_setId(c, type);
    if (first & 0x80)
        c->id.flags |= UR_FLAG_EOL;

    switch (type) {
    case UT_UNSET: case UT_NONE:
        return true;
    case UT_LOGIC:
        ur_logic(c) = (first & 0x40) ? 1 : 0;
        return true;
    case UT_ERROR:
        // Only the datatype is kept: an error without message or trace.
        c->error.errorType = UR_ERR_SCRIPT;
        c->error.messageStr = 0;
        c->error.traceBlk = -1;
        return true;
    case UT_DATATYPE:
        return datatype(c);
    case UT_CHAR: {
        uint32_t v;
        if (!packed(&v))
            return false;
        ur_char(c) = v;
        return true;
    }
    case UT_INT:
        if (first & 0x40)
            c->id.flags |= UR_FLAG_INT_HEX;
        return integer(c);
    case UT_DOUBLE: case UT_TIME: case UT_DATE:
        if (!avail(8))
            return false;
        // Copied bytewise because the position in the data need not be aligned for a double.
        std::memcpy(&c->number.d, it, 8);
        it += 8;
        return true;
    case UT_COORD:
        return coord(c);
    case UT_VEC3:
        return vec3(c);
    case UT_WORD: case UT_LITWORD: case UT_SETWORD: case UT_GETWORD:
    case UT_OPTION:
        return word(c);
    case UT_BINARY: case UT_STRING: case UT_FILE: case UT_VECTOR:
    case UT_BLOCK: case UT_PAREN: case UT_PATH: case UT_LITPATH:
    case UT_SETPATH:
        return series(c);
    case UT_BITSET: case UT_CONTEXT:
        c->series.it = 0;
        c->series.end = -1;
        return bufferRef(&c->series.buf);
    case UT_HASHMAP:
        c->hashmap._pad0 = 0;
        return bufferRef(&c->hashmap.pairBuf) && bufferRef(&c->hashmap.mapBuf);
    default:
        return false;
    }
}

// ur_unserialize tells these messages apart by pointer, not by text, so failures must return these
// very constants. msgType contains %d and is used as a format with badType, while the others are
// passed through "%s".
static const char* const msgEnd = "Unexpected end of serialized data";
static const char* const msgType = "Invalid serialized buffer type (%d)";
static const char* const msgBlock = "Invalid serialized block";
static const char* const msgMemory = "Out of memory";

static const char* outOfMemory()
{
    ur_memTakeFailure();
    return msgMemory;
}

// A binary! or bitset! record: (bitset: a 0 byte,) the count and the bytes.
const char* Reader::bytesRecord(UDataBuffer* buf, int type)
{
    if (type == UT_BITSET) {
        uint8_t zero;
        if (!u8(&zero))
            return msgBlock;
    }
    uint32_t count;
    // As the count cannot exceed the bytes left, and the input is limited to 0x7fffffff bytes, the
    // casts to int32_t below keep their value.
    if (!packed(&count) || !avail(count))
        return msgBlock;
    ur_binInit(buf, (int32_t) count);
    buf->type = (uint8_t) type;
    if (count && !buf->ptr.v)
        return outOfMemory();
    if (count)
        std::memcpy(buf->ptr.b, it, count);
    buf->used = (int32_t) count;
    it += count;
    return nullptr;
}

// A string!, file! or vector! record: its form, the count and the
// elements in little-endian order.
const char* Reader::elementsRecord(UDataBuffer* buf, int type)
{
    uint8_t form;
    uint32_t count;
    if (!u8(&form) || !packed(&count))
        return msgBlock;
    int elemSize;
    if (type == UT_VECTOR) {
        static const int sizes[6] = {2, 2, 4, 4, 4, 8};
        // Also keeps the index into sizes between 0 and 5.
        if (form < UR_ATOM_I16 || form > UR_ATOM_F64)
            return msgBlock;
        elemSize = sizes[form - UR_ATOM_I16];
    } else {
        if (form > UR_ENC_UCS2)
            return msgBlock;
        elemSize = (form == UR_ENC_UCS2) ? 2 : 1;
    }
    // Computed in 64 bits: 0x20000000 elements of 8 bytes would wrap to 0 in 32 bits and pass the
    // test. The size is compared with the data left before memory is reserved for it.
    uint64_t bytes = (uint64_t) count * elemSize;
    if (count > 0x7fffffff || !avail(bytes))
        return msgBlock;
    if (type == UT_VECTOR)
        ur_vecInit(buf, form, 0, (int) count);
    else
        ur_strInit(buf, form, (int) count);
    if (count && !buf->ptr.v)
        return outOfMemory();
    if (count)
        std::memcpy(buf->ptr.b, it, bytes);
    buf->used = (int32_t) count;
    it += bytes;
    return nullptr;
}

// count cells into a buffer made to hold them; used counts the cells read.
const char* Reader::cells(UDataBuffer* buf, uint32_t count)
{
    for (uint32_t n = 0; n < count; ++n) {
        if (!cell(buf->ptr.cell + n)) {
            // A failed cell may be half filled, so the buffer is made empty. Otherwise used is
            // raised only after a cell is complete, so it covers no unread cell.
            buf->used = 0;
            return msgBlock;
        }
        buf->used = (int32_t) n + 1;
    }
    return nullptr;
}

const char* Reader::blockRecord(UDataBuffer* buf, int type)
{
    uint32_t count;
    // Every cell takes at least one byte.
    if (!packed(&count) || !avail(count))
        return msgBlock;
    // The count was limited to the bytes left, so a short input cannot ask for a huge block.
    ur_blkInit(buf, type, (int32_t) count);
    if (count && !buf->ptr.v)
        return outOfMemory();
    return cells(buf, count);
}

// A context! record: the count, the words' atoms, then the values.
const char* Reader::contextRecord(UDataBuffer* buf)
{
    uint32_t count;
    // Entry indexes have 16 bits, hence the limit on the count.
    if (!packed(&count) || count > 0xFFFF || !avail(count))
        return msgBlock;
    ur_ctxInit(buf, (int32_t) count);
    if (count && !buf->ptr.v)
        return outOfMemory();
    UWordEntry* ent = ur_ctxEntries(buf);
    for (uint32_t n = 0; n < count; ++n) {
        uint32_t a;
        if (!packed(&a) || a >= atoms.size())
            return msgBlock;
        // The entry's index ties the name to value cell n, matching the order in which
        // Writer::record lists the names.
        ent[n].atom = atoms[a];
        ent[n].index = (uint16_t) n;
    }
    if (const char* msg = cells(buf, count))
        return msg;
    // Sorting waits until both the names and the values are in place.
    ur_ctxSort(buf);
    return nullptr;
}

// A hash-map! record names its pair block, an earlier record; the table
// is built once every record is read, when the keys' own buffers exist.
const char* Reader::hashMapRecord(UDataBuffer* buf, size_t i)
{
    uint32_t pairs;
    // The pair record must come before this one because later records are still empty binaries, so
    // their type says nothing yet. With pairs < i the type being compared is the one that was
    // read.
    if (!packed(&pairs) || pairs >= i ||
        ur_storeBuffer(ut, ids[pairs])->type != UT_BLOCK)
        return msgBlock;
    std::memset(buf, 0, sizeof(UDataBuffer));
    buf->type = UT_HASHMAP;
    // Keyed by store id, as cells hold store ids. refersToSuitable uses it to check cells, and
    // ur_unserialize to build the tables.
    mapPairs[ids[i]] = ids[pairs];
    return nullptr;
}

// Fills the store buffer made for position i. Failures come back as one of the shared messages,
// with badType set for an unknown record type.
const char* Reader::record(size_t i)
{
    UDataBuffer* buf = ur_storeBuffer(ut, ids[i]);
    uint8_t type;
    if (!u8(&type))
        return msgEnd;
    if (type < UT_BINARY || type > UT_HASHMAP) {
        badType = type;
        return msgType;
    }
    switch (type) {
    case UT_BINARY: case UT_BITSET:
        return bytesRecord(buf, type);
    case UT_STRING: case UT_FILE: case UT_VECTOR:
        return elementsRecord(buf, type);
    case UT_BLOCK: case UT_PAREN: case UT_PATH: case UT_LITPATH:
    case UT_SETPATH:
        return blockRecord(buf, type);
    case UT_CONTEXT:
        return contextRecord(buf);
    case UT_HASHMAP:
        return hashMapRecord(buf, i);
    }
    return nullptr;
}

// The record types a cell may name.
static bool refersToSuitable(UThread* ut, const UCell* c,
                             const std::unordered_map<UIndex, UIndex>& mapPairs)
{
    int type = ur_type(c);
    auto typeOf = [&](UIndex n) { return ur_storeBuffer(ut, n)->type; };
    switch (type) {
    case UT_WORD: case UT_LITWORD: case UT_SETWORD: case UT_GETWORD:
    case UT_OPTION:
        // The word's index must lie inside the context it names, or later use would reach beyond
        // the values. A word without a context needs no check.
        if (c->word.binding == UR_BIND_THREAD) {
            const UDataBuffer* ctx = ur_storeBuffer(ut, c->word.ctx);
            return ctx->type == UT_CONTEXT && c->word.index < ctx->used;
        }
        return true;
    case UT_BINARY:
        return typeOf(c->series.buf) == UT_BINARY;
    case UT_BITSET:
        return typeOf(c->series.buf) == UT_BITSET;
    case UT_STRING: case UT_FILE:
        return typeOf(c->series.buf) == UT_STRING;
    case UT_VECTOR:
        return typeOf(c->series.buf) == UT_VECTOR;
    case UT_BLOCK: case UT_PAREN: case UT_PATH: case UT_LITPATH:
    case UT_SETPATH:
        // Block types are interchangeable here: a path cell may name a block record and the
        // reverse, as both hold cells.
        return ur_isBlockType(typeOf(c->series.buf));
    case UT_CONTEXT:
        return typeOf(c->series.buf) == UT_CONTEXT;
    case UT_HASHMAP: {
        // The cell must name the same pair block as the map's own record, or its table would be
        // built from other pairs than the cell shows. A buffer that is not a map is missing from
        // mapPairs and is refused.
        auto it = mapPairs.find(c->hashmap.mapBuf);
        return it != mapPairs.end() && it->second == c->hashmap.pairBuf;
    }
    default:
        return true;
    }
}

// Turns records into empty binaries, which a collection destroys safely.
static void emptyRecords(UThread* ut, const std::vector<UIndex>& ids, size_t from)
{
    for (size_t i = from; i < ids.size(); ++i) {
        UDataBuffer* buf = ur_storeBuffer(ut, ids[i]);
        // What a record already owns is released before the buffer is set up anew.
        if (buf->type && ut->types[buf->type])
            ut->types[buf->type]->destroy(buf);
        ur_binInit(buf, 0);
    }
}

static uint32_t loadBE32(const uint8_t* p)
{
    // The bytes are widened before the shift, because p[0] << 24 as a signed int could overflow.
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) |
           ((uint32_t) p[2] << 8) | p[3];
}

static bool isNameSeparator(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Builds the block stored between start and end and puts it in res, which is written only on
// success. Returns 0 after raising an error. The order matters: names, buffers, records,
// references, then tables.
int ur_unserialize(UThread* ut, const uint8_t* start, const uint8_t* end,
                   UCell* res)
{
    size_t len = (size_t) (end - start);
    // The length is limited first because ur_serializedHeader takes it as an int.
    if (len > 0x7fffffff || !ur_serializedHeader(start, (int) len))
        return ur_error(ut, UR_ERR_SCRIPT, "Invalid serialized data header");

    Reader r;
    r.ut = ut;
    // These reads stay inside the data, as the header check has ensured more than 12 bytes.
    uint32_t atomOffset = loadBE32(start + 4);
    uint32_t count = loadBE32(start + 8);
    const uint8_t* recEnd = end;

    if (atomOffset) {
        // Names follow the records and end with a NUL inside the data.
        if (atomOffset <= HEADER_SIZE || atomOffset >= len)
            return ur_error(ut, UR_ERR_SCRIPT, "Invalid serialized data header");
        // Names are loaded before the records although they are stored after them, since words and
        // contexts turn name positions into atoms as they are read.
        const uint8_t* names = start + atomOffset;
        const uint8_t* nul = (const uint8_t*) std::memchr(names, 0, end - names);
        if (!nul)
            return ur_error(ut, UR_ERR_SCRIPT, "Invalid serialized data header");
        // Each separator ends one name, so an empty name survives too.
        const uint8_t* s = names;
        for (const uint8_t* p = names; p <= nul; ++p) {
            // The NUL ends the last name just as a separator ends the others. For "a b" the atoms
            // become 0 for a and 1 for b, the positions the writer handed out.
            if (p == nul || isNameSeparator(*p)) {
                UAtom a = ur_intern(ut, (const char*) s, (int) (p - s));
                if (a == UR_INVALID_ATOM)
                    return 0;
                r.atoms.push_back(a);
                s = p + 1;
            }
        }
        // Records must end where the names begin, so a record cannot read into the name section.
        recEnd = names;
    }

    // Every record takes at least a byte, so a count the data cannot hold
    // is refused before anything is reserved.
    size_t recBytes = (size_t) (recEnd - (start + HEADER_SIZE));
    // A count of 0 is refused too, because position 0 has to be the root block.
    if (count == 0 || count > 0x7fffffff || count > recBytes)
        return ur_error(ut, UR_ERR_SCRIPT, "Invalid serialized data header");

    r.ids.resize(count);
    if (!ur_genBuffers(ut, (int) count, r.ids.data()))
        return 0;
    // No reservation happens from here on, so no collection sees these
    // records; they start as empty binaries so that any failure below
    // leaves them safe to destroy.
    for (UIndex id : r.ids)
        ur_binInit(ur_storeBuffer(ut, id), 0);

    r.it = start + HEADER_SIZE;
    r.end = recEnd;
    // Every record is made safe before the error is thrown: throwing
    // reserves buffers, which may collect and reuse the records read.
    for (size_t i = 0; i < count; ++i) {
        if (const char* msg = r.record(i)) {
            // Record i may be half read, and those after it are still empty; the earlier ones are
            // complete and keep their contents.
            emptyRecords(ut, r.ids, i);
            // With the root emptied, its cells no longer lead to records that have been turned
            // into binaries.
            ur_storeBuffer(ut, r.ids[0])->used = 0;
            if (msg == msgMemory)
                return ur_error(ut, UR_ERR_INTERNAL, "%s", msg);
            if (msg == msgType)
                return ur_error(ut, UR_ERR_SCRIPT, msgType, r.badType);
            return ur_error(ut, UR_ERR_SCRIPT, "%s", msg);
        }
    }

    // References could name later records; check them all now.  Every
    // record is whole by now, so a refusal leaves them to the collector.
    for (size_t i = 0; i < count; ++i) {
        const UDataBuffer* buf = ur_storeBuffer(ut, r.ids[i]);
        // Only blocks and contexts hold cells; other records have nothing to follow.
        if (!ur_isBlockType(buf->type) && buf->type != UT_CONTEXT)
            continue;
        for (int32_t n = 0; n < buf->used; ++n) {
            if (!refersToSuitable(ut, buf->ptr.cell + n, r.mapPairs)) {
                // The root is emptied before the error is raised, so the refused reference cannot
                // be reached through it.
                ur_storeBuffer(ut, r.ids[0])->used = 0;
                return ur_error(ut, UR_ERR_SCRIPT, "%s", msgBlock);
            }
        }
    }

    // Building the tables may throw: hold the root meanwhile.
    int hold = ur_holdBuffer(ut, r.ids[0]);
    int ok = 1;
    // This comes after the reference check, because the keys may refer to buffers whose types have
    // to be right first.
    for (const auto& mp : r.mapPairs) {
        if (!ur_mapInitV(ut, ur_storeBuffer(ut, mp.first),
                         ur_storeBuffer(ut, mp.second))) {
            ok = 0;
            break;
        }
    }
    // Released on both paths, so a failed table does not leave the root held.
    ur_releaseBuffer(ut, hold);
    if (!ok)
        return 0;
    ur_initSeries(res, UT_BLOCK, r.ids[0]);
    return ur_checkMemory(ut);
}
