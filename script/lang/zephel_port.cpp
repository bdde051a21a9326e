// Ports: the port! datatype, the table of named devices, the file device,
// and the natives open, read, write and wait.
//
// Index:
//   port! datatype and the device table
//   File device
//   Read destinations
//   Natives

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"
#include "platform/osfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// port! datatype and the device table

const UTypeMethods dt_port = {
    "port!", port_make, unset_make, unset_copy, port_compare, unset_operate,
    unset_select, unset_toString, unset_toString, nullptr, binary_mark,
    port_destroy, nullptr, binary_toShared, unset_bind
};

// The device table is a context outside every store: its cells are never
// marked or evaluated, so each holds a device pointer in its last 8 bytes.
static void setDeviceCell(UCell* c, const UDeviceOps* dev)
{
    ur_setId(c, UT_UNSET);
    // The pointer is copied as raw bytes because the cell has no member of that type, and memcpy
    // breaks no aliasing rule. deviceOfCell reads back from the same offset 8, so the two must
    // change together.
    std::memcpy(c->bytes + 8, &dev, sizeof dev);
}

static const UDeviceOps* deviceOfCell(const UCell* c)
{
    const UDeviceOps* dev;
    std::memcpy(&dev, c->bytes + 8, sizeof dev);
    return dev;
}

// Adds or sets one name in the device table. The cell is filled while i is still the index just
// returned, and the sort comes last so that the table is in order when zephel_findPortDevice calls
// ur_ctxLookup on it.
void zephel_addPortDevice(UThread* ut, const UDeviceOps* dev, UAtom name)
{
    UDataBuffer* table = &ZENV(ut)->devices;
    int i = ur_ctxAddWordI(table, name);
    if (i < 0)
        return;     // no memory: the device stays unknown
    setDeviceCell(table->ptr.cell + i, dev);
    ur_ctxSort(table);
}

// Returns null for an unknown name without throwing. The callers raise the script error
// themselves, since they have the name in printable form.
const UDeviceOps* zephel_findPortDevice(UThread* ut, UAtom name)
{
    const UDataBuffer* table = &ZENV(ut)->devices;
    int i = ur_ctxLookup(table, name);
    return (i < 0) ? nullptr : deviceOfCell(table->ptr.cell + i);
}

// Makes a port buffer and points res at it. With owned, the first pointer-sized slot of that
// memory is overwritten with dev, so an owned structure must begin with a device pointer. On
// failure the result is null, res is not set and owned is not freed, so it stays with the caller.
UDataBuffer* zephel_makePort(UThread* ut, const UDeviceOps* dev, void* owned,
                             UCell* res)
{
    UIndex n;
    if (!ur_genBuffers(ut, 1, &n))
        return nullptr;
    UDataBuffer* buf = ur_buffer(n);
    std::memset(buf, 0, sizeof *buf);
    buf->type = UT_PORT;
    // The device may use this field for its own state. The file device keeps its descriptor here,
    // and -1 means that there is none yet.
    buf->used = -1;
    // form tells zephel_portDevice how to read ptr: 1 means owned memory whose first slot is the
    // device, and 0, left by the memset, means the device itself.
    if (owned) {
        buf->form = 1;
        buf->ptr.v = owned;
        *(const UDeviceOps**) owned = dev;
    } else {
        buf->ptr.v = (void*) dev;
    }
    ur_setId(res, UT_PORT);
    res->series.buf = n;
    res->series.it = 0;
    // An end of -1 stands for an open slice that follows the used count of the buffer.
    res->series.end = -1;
    return buf;
}

// Finds the device of a port in either layout. Null means a closed port, because port_destroy
// clears ptr, so callers must test the result before calling through it.
const UDeviceOps* zephel_portDevice(const UDataBuffer* port)
{
    if (!port->ptr.v)
        return nullptr;
    if (port->form == 1)
        return *(const UDeviceOps* const*) port->ptr.v;
    return (const UDeviceOps*) port->ptr.v;
}

// Closes the device first, while ptr still leads to it and to any owned memory. Clearing ptr
// afterwards marks the port closed, so a second call does nothing. Owned memory is not freed here,
// which leaves that to the close method of the device.
void port_destroy(UDataBuffer* port)
{
    if (const UDeviceOps* dev = zephel_portDevice(port))
        dev->close(port);
    port->ptr.v = nullptr;
}

// Two port cells are equal when they share one buffer; their positions are not looked at. A test
// above UR_COMPARE_EQUAL_CASE gives 0.
int port_compare(UThread*, const UCell* a, const UCell* b, int test)
{
    if (test > UR_COMPARE_EQUAL_CASE)
        return 0;
    return ur_type(a) == ur_type(b) && a->series.buf == b->series.buf;
}

// The device named by the text before "://" in a string.
static const UDeviceOps* urlDevice(UThread* ut, const UCell* from)
{
    const char* text = zephel_cstr(ut, from, nullptr);
    if (!text)
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
    const char* sep = std::strstr(text, "://");
    if (!sep) {
        ur_error(ut, UR_ERR_SCRIPT, "make port! expected URL");
        return nullptr;
    }
    std::string name(text, sep);
    UAtom atom = ur_intern(ut, name.data(), (int) name.size());
    if (atom == UR_INVALID_ATOM)
        return nullptr;
    const UDeviceOps* dev = zephel_findPortDevice(ut, atom);
    if (!dev)
        ur_error(ut, UR_ERR_SCRIPT, "Port type %s does not exist", name.c_str());
    return dev;
}

// Picks the device by the type of the source value alone. Integers and files go straight to the
// file device without a table lookup, while strings and blocks name a device that must have been
// added first. Null means that an error has been thrown.
static const UDeviceOps* chooseDevice(UThread* ut, const UCell* from)
{
    switch (ur_type(from)) {
    case UT_INT:
    case UT_FILE:
        return &port_file;
    case UT_STRING:
        return urlDevice(ut, from);
    case UT_BLOCK: {
        UBlockIt bi;
        ur_blockIt(ut, &bi, from);
        // The first value of the block must be a literal word, and an empty block fails the same
        // test. The rest of the block is not examined here; the device gets the whole of it
        // through from.
        if (bi.it == bi.end || !ur_is(bi.it, UT_WORD)) {
            ur_error(ut, UR_ERR_SCRIPT, "make port! expected device word in block");
            return nullptr;
        }
        const UDeviceOps* dev = zephel_findPortDevice(ut, ur_atom(bi.it));
        if (!dev)
            ur_error(ut, UR_ERR_SCRIPT, "Port type %s does not exist",
                     ur_atomCStr(ut, ur_atom(bi.it)));
        return dev;
    }
    default:
        ur_error(ut, UR_ERR_DATATYPE, "make port! expected int!/string!/file!/block!");
        return nullptr;
    }
}

// Common path of make and open: choose the device, then let its open method build the port in res.
// The device is passed to its own open, which hands it on to zephel_makePort.
int port_makeOpt(UThread* ut, const UCell* from, int opt, UCell* res)
{
    const UDeviceOps* dev = chooseDevice(ut, from);
    if (!dev)
        return 0;
    return dev->open(ut, dev, from, opt, res);
}

// Making a port without options passes 0, which openFlags turns into reading and writing, with the
// file created if it does not exist.
int port_make(UThread* ut, const UCell* from, UCell* res)
{
    return port_makeOpt(ut, from, 0, res);
}

// Gives the raw memory of a binary or string slice and returns its size in bytes, not elements.
// Other types return 0 and leave *data unset, so the pointer may be used only when the result is
// positive.
int zephel_sliceMem(UThread* ut, const UCell* cell, const void** data)
{
    int t = ur_type(cell);
    if (t != UT_BINARY && !ur_isStringType(t))
        return 0;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, cell);
    // An element size of 0 counts as one byte. With 2-byte elements, a slice from 3 to 8 starts at
    // byte 6 and is 10 bytes long.
    int elem = si.buf->elemSize ? si.buf->elemSize : 1;
    *data = si.buf->ptr.b ? si.buf->ptr.b + (size_t) si.it * elem : nullptr;
    return (si.end - si.it) * elem;
}

//----------------------------------------------------------------------------
// File device

static int accessError(UThread* ut, int err)
{
    return ur_error(ut, UR_ERR_ACCESS, "%s", plat::errorText(err));
}

// The open flags of the option bits.  /read wins over /write; /new (empty
// the file) is ignored with /read, whose intent is to keep the contents.
static int openFlags(int opt)
{
    bool isNew = opt & ZEPHEL_OPEN_NEW;
    if (opt & ZEPHEL_OPEN_READ)
        return plat::kOpenRead;
    // Without /read the file is always created when absent, and /new adds emptying it. So /new
    // alone gives create, truncate, read and write, while /write /new leaves out read.
    int flags = plat::kOpenCreate | (isNew ? plat::kOpenTruncate : 0);
    if (opt & ZEPHEL_OPEN_WRITE)
        return flags | plat::kOpenWrite;
    return flags | plat::kOpenRead | plat::kOpenWrite;
}

// Opens a file by name or wraps one of the three standard descriptors. An integer asks for no
// access and ignores the option bits, since nothing is opened; a file name must pass the access
// request before the file is touched.
static int file_open(UThread* ut, const UDeviceOps* dev, const UCell* from,
                     int opt, UCell* res)
{
    int fd;
    if (ur_is(from, UT_INT)) {
        int64_t n = ur_int(from);
        // The range is tested on the 64-bit value, before the cast to int could turn a large
        // number into a small one.
        if (n < 0 || n > 2)
            return ur_error(ut, UR_ERR_SCRIPT, "Cannot open std file %lld",
                            (long long) n);
        fd = (int) n;
    } else if (ur_is(from, UT_FILE)) {
        std::string name;
        if (!zephel_nameArg(ut, from, &name, false) ||
            !zephel_requestAccess(ut, "Open file \"%s\"", name.c_str()))
            return 0;
        fd = plat::openFile(name.c_str(), openFlags(opt));
        // A failed open returns the error code negated, hence the sign change for accessError.
        if (fd < 0)
            return accessError(ut, -fd);
    } else {
        return ur_error(ut, UR_ERR_SCRIPT, "File port expected int!/file!");
    }
    UDataBuffer* buf = zephel_makePort(ut, dev, nullptr, res);
    // With no port to own the descriptor, it has to be closed here or it would leak. Descriptors 0
    // to 2 stay open, as in file_close.
    if (!buf) {
        if (fd > 2)
            plat::closeFile(fd);
        return 0;
    }
    // From here on the port owns the descriptor, and file_close gives it back.
    buf->used = fd;
    return 1;
}

// Descriptors 0 to 2 belong to the process: a port on one only lets go of
// it, so that a collected port never closes standard output.
static void file_close(UDataBuffer* port)
{
    if (port->used > 2)
        plat::closeFile(port->used);
    // A descriptor number can be reused by the system after closing, so the old one must not stay
    // in the port.
    port->used = -1;
}

// Reads at most n bytes into the string or binary buffer at its used end,
// within its capacity.  The count read, or -errno.
static int64_t readIntoBuffer(int fd, UDataBuffer* buf, int64_t n)
{
    int elem = buf->elemSize ? buf->elemSize : 1;
    // Room is counted in bytes: capacity 100 with 40 used and 2-byte elements leaves 120. The cast
    // comes before the product so that it is computed in 64 bits.
    int64_t room = ((int64_t) ur_testAvail(buf) - buf->used) * elem;
    if (n > room)
        n = room;
    // Asks for whole elements only, so 7 bytes become 6 for a 2-byte element.
    n -= n % elem;
    // A full buffer also returns 0, just like the end of the file, so callers have to reserve room
    // beforehand.
    if (n <= 0)
        return 0;
    int64_t got = plat::readFile(fd, buf->ptr.b + (size_t) buf->used * elem,
                                 (size_t) n);
    if (got > 0)
        buf->used += (int32_t) (got / elem);
    return got;
}

// Adds at most n bytes to the buffer of dest, which readBuffer has prepared. When nothing arrives,
// dest becomes none!, which is how a script sees the end of the file.
static int file_read(UThread* ut, UDataBuffer* port, UCell* dest, int n)
{
    UDataBuffer* buf = ur_bufferSeriesM(ut, dest);
    if (!buf)
        return 0;
    int64_t got = readIntoBuffer(port->used, buf, n);
    if (got < 0)
        return accessError(ut, (int) -got);
    if (got == 0)
        ur_setId(dest, UT_NONE);
    return 1;
}

// Output written through descriptors 1 and 2 keeps its place after what
// print has buffered.
static void flushStdio(int fd)
{
    if (fd == 1)
        std::fflush(stdout);
    else if (fd == 2)
        std::fflush(stderr);
}

// Sends the bytes of a slice as they are stored, without the text conversion that fileBytes does
// for named files.
static int file_write(UThread* ut, UDataBuffer* port, const UCell* data)
{
    const void* bytes;
    int n = zephel_sliceMem(ut, data, &bytes);
    // An empty slice, or a value zephel_sliceMem has no memory for, writes nothing and counts as
    // success.
    if (n <= 0)
        return 1;
    flushStdio(port->used);
    int err = plat::writeAll(port->used, bytes, (size_t) n);
    return err ? accessError(ut, -err) : 1;
}

// Moves the file position. The modes are those that head (0), tail (1) and skip (2) pass; a mode
// other than 0 or 1 is taken as relative to the current position. The new position is not
// reported, only failure.
static int file_seek(UThread* ut, UDataBuffer* port, UCell* pos, int where)
{
    if (!ur_is(pos, UT_INT))
        return ur_error(ut, UR_ERR_DATATYPE, "file seek expected int!");
    plat::SeekFrom from = (where == 0) ? plat::kSeekStart
                        : (where == 1) ? plat::kSeekEnd : plat::kSeekCurrent;
    int64_t r = plat::seekFile(port->used, ur_int(pos), from);
    return (r < 0) ? accessError(ut, (int) -r) : 1;
}

// Hands the descriptor to wait. The result -1 keeps a port without a descriptor out of the wait
// list.
static int file_waitFD(UDataBuffer* port, int* handle)
{
    if (port->used < 0)
        return -1;
    *handle = port->used;
    return ZEPHEL_WAIT_NOT_SOCKET;
}

// The device behind integer and file sources. Its read size is positive, so readPort prepares the
// destination with readBuffer before calling file_read.
const UDeviceOps port_file = {
    file_open, file_close, file_read, file_write, file_seek, file_waitFD,
    2048        // a read of a file port takes this many bytes at most
};

//----------------------------------------------------------------------------
// Read destinations

enum ReadOption { READ_TEXT = 1, READ_INTO = 2, READ_APPEND = 4, READ_PART = 8 };

// Room of a buffer for n more elements; 0 after throwing.
static int reserveRoom(UThread* ut, UDataBuffer* buf, int64_t need)
{
    // The count is checked in 64 bits before the cast: 2147483000 elements used plus 2048 more is
    // above 2147483647 and throws instead of wrapping to a negative size.
    if (need > 0x7fffffff || !ur_arrReserve(buf, (int32_t) need))
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    return 1;
}

// Makes res the destination of a read of `read` (a1 its arguments) that
// asks for n bytes; /part asks for its own count, at most limit.  The byte
// count to read (0: nothing), or -1 after throwing.
static int64_t readBuffer(UThread* ut, const UCell* a1, int64_t n,
                          int64_t limit, UCell* res)
{
    int opt = CFUNC_OPTIONS;
    if (opt & READ_PART) {
        int64_t part = ur_int(CFUNC_OPT_ARG(3));
        // Clamps the count to 0 through limit. With a limit of 100, a /part of 250 reads 100 and
        // one of -5 reads nothing.
        n = (part < 0) ? 0 : (part > limit) ? limit : part;
    }
    if (n > 0x7fffffff)
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), -1;

    // Without a destination option a new buffer with room for n is made, a string for /text and a
    // binary otherwise.
    if (!(opt & (READ_INTO | READ_APPEND))) {
        UDataBuffer* buf = (opt & READ_TEXT)
            ? ur_makeStringCell(ut, UR_ENC_UTF8, (int) n, res)
            : ur_makeBinaryCell(ut, (int32_t) n, res);
        if (!buf)
            return -1;
        // The cell can exist without its memory, so the data pointer is tested too. For n of 0 a
        // null pointer is acceptable, as nothing will be stored.
        if (n && !buf->ptr.v)
            return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), -1;
        return n;
    }

    const UCell* dest = (opt & READ_APPEND) ? CFUNC_OPT_ARG(2) : CFUNC_OPT_ARG(1);
    int t = ur_type(dest);
    if (t != UT_BINARY && t != UT_STRING)
        return ur_error(ut, UR_ERR_DATATYPE,
                        "read /into expected binary!/string! buffer"), -1;
    UDataBuffer* buf = ur_bufferSeriesM(ut, dest);
    if (!buf)
        return -1;
    // /into discards the old contents before anything is read, so they are gone even when the read
    // then fails or finds no data.
    if (opt & READ_INTO)
        buf->used = 0;
    // The total capacity wanted, not the growth. With 100 used and 2048 asked, /append needs 2148
    // and /into 2048.
    int64_t need = (opt & READ_INTO) ? n : buf->used + n;
    if (ur_testAvail(buf) < need) {
        if (t == UT_STRING && ur_strIsUcs2(buf))
            return ur_error(ut, UR_ERR_DATATYPE, "cannot read /into UCS2 string!"), -1;
        if (!reserveRoom(ut, buf, need))
            return -1;
    }
    *res = *dest;
    // /part is an exact upper bound. Without it all the spare capacity is offered, which can be
    // more than n: a capacity of 4096 with 100 used gives 3996 for /append.
    if (opt & READ_PART)
        return n;
    int64_t avail = ur_testAvail(buf);
    return (opt & READ_APPEND) ? avail - buf->used : avail;
}

//----------------------------------------------------------------------------
// Natives

static UDataBuffer* portBuffer(UThread* ut, const UCell* portC)
{
    return ur_bufferEnv(ut, portC->series.buf);
}

// Reads from an open port. A device with a positive read size gets a destination made by
// readBuffer; one with zero or less is called directly and has to fill res itself, so the options
// of read play no part there.
static int readPort(UThread* ut, const UCell* a1, UCell* res)
{
    const UDeviceOps* dev = zephel_portDevice(portBuffer(ut, a1));
    if (!dev)
        return ur_error(ut, UR_ERR_SCRIPT, "cannot read from closed port");
    if (dev->defaultReadSize <= 0)
        return dev->read(ut, portBuffer(ut, a1), res, dev->defaultReadSize);
    int64_t n = readBuffer(ut, a1, dev->defaultReadSize, 0x7fffffff, res);
    // Zero is a success with nothing to read, and a negative count means readBuffer has already
    // thrown.
    if (n <= 0)
        return n == 0;
    // The port is looked up afresh because readBuffer may have made a buffer, after which an
    // earlier buffer pointer need not be valid.
    UDataBuffer* port = portBuffer(ut, a1);
    dev = zephel_portDevice(port);
    if (!dev)
        return ur_error(ut, UR_ERR_SCRIPT, "cannot read from closed port");
    return dev->read(ut, port, res, (int) n);
}

// Files at this size or more do not fit a buffer: they are read only in
// parts.
static const int64_t maxReadSize = 0x7fffffff - 64;

// Reads up to n bytes of the file into the destination that res names.
static int readFileInto(UThread* ut, const std::string& name, int64_t n,
                        UCell* res)
{
    int fd = plat::openFile(name.c_str(), plat::kOpenRead);
    if (fd < 0)
        return ur_error(ut, UR_ERR_ACCESS, "could not open file %s", name.c_str());
    // Relies on readBuffer having stored the destination in res, with room already reserved; the
    // loop below never grows the buffer.
    UDataBuffer* buf = ur_buffer(res->series.buf);
    int64_t total = 0;
    // One system read may return less than asked, so the loop goes on until n bytes are in or a
    // read gives 0. A file that has become shorter since its size was taken simply ends the loop
    // early.
    while (total < n) {
        int64_t got = readIntoBuffer(fd, buf, n - total);
        if (got < 0) {
            // The descriptor belongs to this function alone, so it is closed before the error
            // leaves.
            plat::closeFile(fd);
            return ur_error(ut, UR_ERR_ACCESS, "fread error %s",
                            plat::errorText((int) -got));
        }
        if (got == 0)
            break;
        total += got;
    }
    plat::closeFile(fd);
    // The string is flattened once, after the last piece, since a UTF-8 character may be split
    // between two reads.
    if (total == 0)
        ur_setId(res, UT_NONE);
    else if (ur_is(res, UT_STRING))
        ur_strFlatten(buf);
    return 1;
}

// read from /text /into b /append a /part size int!
CFUNC(cfunc_read)
{
    if (ur_is(a1, UT_PORT))
        return readPort(ut, a1, res);
    if (!ur_isStringType(ur_type(a1)))
        return ur_error(ut, UR_ERR_DATATYPE, "read expected file!/string!/port! source");
    std::string name;
    // The access request comes before the file is even examined, so a refusal reveals nothing
    // about its size or type.
    if (!zephel_nameArg(ut, a1, &name, true) ||
        !zephel_requestAccess(ut, "Open file \"%s\"", name.c_str()))
        return 0;
    UFileInfo info = {};
    if (!ur_fileInfo(name.c_str(), &info, UR_INFO_SIZE | UR_INFO_TYPE))
        return ur_error(ut, UR_ERR_ACCESS, "could not access file %s", name.c_str());
    if (info.type == UR_FILE_DIR)
        return ur_readDir(ut, name.c_str(), res);
    // /part is exempt because its count, not the file size, decides how much memory is needed;
    // readBuffer still refuses a count above 0x7fffffff.
    if (info.size >= maxReadSize && !(CFUNC_OPTIONS & READ_PART))
        return ur_error(ut, UR_ERR_ACCESS, "file too large to read %s", name.c_str());
    // The file size serves both as the default count and as the limit for /part, so no more memory
    // is asked for than the file can fill.
    int64_t n = readBuffer(ut, a1, info.size, info.size, res);
    if (n < 0)
        return 0;
    // An empty file or a /part of 0 gives none!, whatever destination was prepared.
    if (n == 0) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    return readFileInto(ut, name, n, res);
}

// The bytes that write sends to a file: UTF-8 text for strings.
static const uint8_t* fileBytes(UThread* ut, const UCell* data, UDataBuffer* tmp,
                                int64_t* n)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, data);
    if (ur_is(data, UT_STRING)) {
        bool convert = ur_strIsUcs2(si.buf);
        // Latin-1 and UTF-8 agree up to 0x7F, so a pure ASCII slice can be written in place. The
        // first byte above that, such as 0xE9, stops the scan and forces a conversion, because
        // UTF-8 needs two bytes for it.
        if (si.buf->form == UR_ENC_LATIN1)
            for (UIndex i = si.it; i < si.end && !convert; ++i)
                convert = si.buf->ptr.b[i] > 0x7F;
        // The converted text lives in tmp, so the returned pointer is good only until the caller
        // frees tmp.
        if (convert) {
            if (!ur_cstring(si.buf, tmp, si.it, si.end))
                return nullptr;
            *n = tmp->used;
            return tmp->ptr.b;
        }
    }
    *n = si.end - si.it;
    // An empty series may have no memory. Pointing at this byte keeps null free to mean one thing,
    // a failed conversion.
    static const uint8_t none = 0;
    return si.buf->ptr.b ? si.buf->ptr.b + si.it : &none;
}

// Opens, writes and closes in one go. The file is created if absent, and its old contents are
// either kept or dropped by the flags of the open itself.
static int writeBytes(UThread* ut, const std::string& name, const uint8_t* bytes,
                      int64_t n, bool append)
{
    int flags = plat::kOpenWrite | plat::kOpenCreate |
                (append ? plat::kOpenAppend : plat::kOpenTruncate);
    int fd = plat::openFile(name.c_str(), flags);
    if (fd < 0)
        return ur_error(ut, UR_ERR_ACCESS, "could not open %s", name.c_str());
    // With no bytes the write is skipped, but the open has already emptied the file unless append
    // was asked for.
    int err = n ? plat::writeAll(fd, bytes, (size_t) n) : 0;
    // Closes before looking at err, so a failed write does not leak the descriptor. The write
    // error is reported first; a close error counts only when the write went well, as it can mean
    // that data was not stored.
    int closeErr = plat::closeFile(fd);
    if (err)
        return accessError(ut, -err);
    return closeErr ? accessError(ut, closeErr) : 1;
}

// Writes binary or string data to a named file. The caller must have checked the type of data,
// since fileBytes takes whatever is not a string as plain bytes.
int zephel_writeFile(UThread* ut, const UCell* dest, const UCell* data,
                     bool append)
{
    std::string name;
    if (!zephel_nameArg(ut, dest, &name, false) ||
        !zephel_requestAccess(ut, "Write file \"%s\"", name.c_str()))
        return 0;
    UDataBuffer tmp;
    ur_binInit(&tmp, 0);
    int64_t n;
    const uint8_t* bytes = fileBytes(ut, data, &tmp, &n);
    int ok = bytes ? writeBytes(ut, name, bytes, n, append)
                   : ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    // Freed only after writeBytes, because bytes may point into tmp.
    ur_binFree(&tmp);
    return ok;
}

// Passes data to the device unchanged; what types it takes is up to the write method of the
// device.
int zephel_writePort(UThread* ut, const UCell* portC, const UCell* data)
{
    UDataBuffer* port = portBuffer(ut, portC);
    const UDeviceOps* dev = zephel_portDevice(port);
    if (!dev)
        return ur_error(ut, UR_ERR_SCRIPT, "cannot write to closed port");
    return dev->write(ut, port, data);
}

// The plain text of a context as a new string in res.
static int contextText(UThread* ut, const UCell* ctxC, UCell* res)
{
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    ur_toText(ut, ctxC, &str);
    return ur_makeStringFromLocal(ut, &str, res);
}

enum WriteOption { WRITE_APPEND = 1, WRITE_TEXT = 2 };

// write to data /append /text
CFUNC(cfunc_write)
{
    UCell* data = a1 + 1;
    // Ports branch off before the checks below, so a context! reaches the device as it is and is
    // not turned into text.
    if (ur_is(a1, UT_PORT))
        return zephel_writePort(ut, a1, data);
    if (!ur_isStringType(ur_type(a1)))
        return ur_error(ut, UR_ERR_DATATYPE, "write expected file!/string!/port! dest");
    // The text replaces the context in the argument cell, so that the type check and the write
    // below see an ordinary string.
    if (ur_is(data, UT_CONTEXT)) {
        if (!contextText(ut, data, res))
            return 0;
        *data = *res;
    }
    if (!ur_is(data, UT_BINARY) && !ur_is(data, UT_STRING))
        return ur_error(ut, UR_ERR_DATATYPE,
                        "write expected binary!/string!/context! data");
    if (!zephel_writeFile(ut, a1, data, CFUNC_OPTIONS & WRITE_APPEND))
        return 0;
    ur_setId(res, UT_UNSET);
    return 1;
}

// open from /read /write /new /nowait
CFUNC(cfunc_open)
{
    return port_makeOpt(ut, a1, CFUNC_OPTIONS, res);
}

// A time-out in seconds as milliseconds, within what poll takes.
static int timeoutMs(double seconds)
{
    double ms = seconds * 1000.0;
    // Written as a negated test so that NaN also gives 0, along with zero and negative times. For
    // example, 2.5 seconds become 2500.
    if (!(ms > 0.0))
        return 0;
    return (ms >= 2147483647.0) ? 2147483647 : (int) ms;
}

namespace {
struct WaitList {
    int timeout = -1;           // milliseconds; -1 waits without end
    // fds and ports run in parallel: entry i of one belongs to entry i of the other, and
    // cfunc_wait depends on this to turn an index into a port.
    std::vector<int> fds;
    std::vector<UCell> ports;
};
}

static void waitOnPort(UThread* ut, const UCell* portC, WaitList* wl)
{
    UDataBuffer* port = portBuffer(ut, portC);
    const UDeviceOps* dev = zephel_portDevice(port);
    int handle;
    // A closed port, or one whose device has no handle to give, is left out without an error.
    if (dev && dev->waitFD(port, &handle) >= 0) {
        wl->fds.push_back(handle);
        wl->ports.push_back(*portC);
    }
}

// Takes one value of the wait list; 0 after throwing.
static int waitValue(UThread* ut, const UCell* val, WaitList* wl)
{
    switch (ur_type(val)) {
    case UT_INT:
        wl->timeout = timeoutMs((double) ur_int(val));
        break;
    case UT_DOUBLE:
    case UT_TIME:
        wl->timeout = timeoutMs(ur_double(val));
        break;
    case UT_WORD: {
        // A word is looked up, but only a port found there counts; a word that holds a number does
        // not set the time-out.
        const UCell* v = ur_wordCell(ut, val);
        if (!v)
            return 0;
        if (ur_is(v, UT_PORT))
            waitOnPort(ut, v, wl);
        break;
    }
    case UT_PORT:
        waitOnPort(ut, val, wl);
        break;
    default:
        break;
    }
    return 1;
}

// wait b
CFUNC(cfunc_wait)
{
    WaitList wl;
    if (ur_is(a1, UT_BLOCK)) {
        UBlockIt bi;
        ur_blockIt(ut, &bi, a1);
        // Values are taken in order without evaluation, and a later time-out replaces an earlier
        // one: a block with 5, a port and 2 waits 2000 milliseconds at most.
        for (; bi.it != bi.end; ++bi.it)
            if (!waitValue(ut, bi.it, &wl))
                return 0;
    } else if (!waitValue(ut, a1, &wl)) {
        return 0;
    }

    if (wl.fds.empty()) {
        // With neither a port nor a time-out nothing could ever end the wait, so this throws.
        if (wl.timeout < 0)
            return ur_error(ut, UR_ERR_SCRIPT, "wait expected a port or a time-out");
        plat::sleepMs(wl.timeout);
        ur_setId(res, UT_NONE);
        return 1;
    }
    // The result is the index of a ready port, -1 when the time ran out, or a lower value that
    // carries an error code: -6 stands for code 4, since -2 - (-6) is 4.
    int r = plat::waitReadable(wl.fds.data(), (int) wl.fds.size(), wl.timeout);
    if (r == -1) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    if (r < -1)
        return ur_error(ut, UR_ERR_INTERNAL, "poll error - %s",
                        plat::errorText(-2 - r));
    *res = wl.ports[(size_t) r];
    return 1;
}
