// The natives of the file system: file names, file status, directories,
// deleting and renaming, and loading and saving script data.  (What they
// ask of the system is in script/core/ur_host.cpp and platform/.)
//
// Index:
//   Names and text
//   File status natives
//   Directory and file natives
//   Loading and saving

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"
#include "platform/osfile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

//----------------------------------------------------------------------------
// Names and text

int zephel_nameArg(UThread* ut, const UCell* nameC, std::string* out,
                   bool stripSlash)
{
    UDataBuffer bin;
    ur_binInit(&bin, 0);
    const char* text = zephel_cstr(ut, nameC, &bin);
    if (text)
        out->assign(text, (size_t) bin.used);
    ur_binFree(&bin);
    if (!text)
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    if (stripSlash && out->size() > 1 && out->back() == '/')
        out->pop_back();
    return 1;
}

int zephel_textCell(UThread* ut, const char* text, int type, UCell* res)
{
    UIndex n = ur_makeStringText(ut, text);
    if (n < 0)
        return 0;
    ur_initSeries(res, type, n);
    return 1;
}

int zephel_accessError(UThread* ut, int err)
{
    return ur_error(ut, UR_ERR_ACCESS, "%s", plat::errorText(err));
}

static void setUnset(UCell* res)
{
    ur_setId(res, UT_UNSET);
}

//----------------------------------------------------------------------------
// File status natives

static const char* const fileTypeNames[5] = {
    "file", "link", "dir", "socket", "other"
};

// The block of info?: kind, size, modification date, name, permissions.
static int infoBlock(UThread* ut, const UCell* nameC, const UFileInfo& info,
                     UCell* res)
{
    const char* kind = fileTypeNames[info.type < 5 ? info.type : 4];
    UAtom atom = ur_intern(ut, kind, (int) std::strlen(kind));
    if (atom == UR_INVALID_ATOM)
        return 0;
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 5, res);
    if (!blk)
        return 0;
    UCell cells[5];
    std::memset(cells, 0, sizeof cells);
    ur_setId(cells, UT_WORD);
    cells[0].word.atom = atom;
    ur_setId(cells + 1, UT_INT);
    ur_int(cells + 1) = info.size;
    ur_setId(cells + 2, UT_DATE);
    ur_double(cells + 2) = info.modified;
    cells[3] = *nameC;
    ur_setId(cells + 4, UT_COORD);
    cells[4].coord.len = 4;
    for (int i = 0; i < 4; ++i)
        cells[4].coord.n[i] = (int16_t) info.perm[i];
    if (!ur_blkAppendCells(blk, cells, 5))
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    return 1;
}

// exists? file string!/file! 0, dir? ... 1, info? ... 2
CFUNC(cfunc_infoQ)
{
    std::string name;
    if (!zephel_nameArg(ut, a1, &name, true))
        return 0;
    int which = (int) ur_int(a1 + 1);
    UFileInfo info = {};
    int mask = (which == 2) ? UR_INFO_SIZE | UR_INFO_TIME | UR_INFO_TYPE
                            : UR_INFO_TYPE;
    bool found = ur_fileInfo(name.c_str(), &info, mask);
    if (which == 0 || (which == 1 && found)) {
        ur_setId(res, UT_LOGIC);
        ur_logic(res) = which == 0 ? found : info.type == UR_FILE_DIR;
        return 1;
    }
    if (!found) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    UCell nameC = *a1;
    return infoBlock(ut, &nameC, info, res);
}

//----------------------------------------------------------------------------
// Directory and file natives

// Makes every missing directory on the way to name, then name itself.
static int makeDirAll(UThread* ut, const std::string& name)
{
    for (size_t i = 1; i < name.size(); ++i) {
        if (name[i] != '/' || name[i - 1] == '/')
            continue;
        std::string prefix = name.substr(0, i);
        UFileInfo info = {};
        if (!ur_fileInfo(prefix.c_str(), &info, 0) &&
            !ur_makeDir(ut, prefix.c_str()))
            return 0;
    }
    return ur_makeDir(ut, name.c_str());
}

// make-dir path string!/file! /all
CFUNC(cfunc_make_dir)
{
    std::string name;
    if (!zephel_nameArg(ut, a1, &name, true) ||
        !zephel_requestAccess(ut, "Make directory \"%s\"", name.c_str()))
        return 0;
    int ok = (CFUNC_OPTIONS & 1) ? makeDirAll(ut, name)
                                 : ur_makeDir(ut, name.c_str());
    setUnset(res);
    return ok;
}

// change-dir path string!/file!
CFUNC(cfunc_change_dir)
{
    std::string name;
    if (!zephel_nameArg(ut, a1, &name, false))
        return 0;
    if (int err = plat::changeDirectory(name.c_str()))
        return zephel_accessError(ut, err);
    setUnset(res);
    return 1;
}

// current-dir
CFUNC(cfunc_current_dir)
{
    std::string dir;
    if (int err = plat::currentDirectory(&dir))
        return zephel_accessError(ut, err);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return zephel_textCell(ut, dir.c_str(), UT_FILE, res);
}

// delete file string!/file!
CFUNC(cfunc_delete)
{
    std::string name;
    if (!zephel_nameArg(ut, a1, &name, false) ||
        !zephel_requestAccess(ut, "Delete file \"%s\"", name.c_str()))
        return 0;
    if (int err = plat::removeFile(name.c_str()))
        return zephel_accessError(ut, err);
    setUnset(res);
    return 1;
}

// rename a string!/file! b string!/file!
//
// The system replaces an existing file b in the same step as the rename, so
// b is never lost when the rename fails; since b is replaced, the host is
// asked about it as about a deletion.  A directory b is not replaced.
CFUNC(cfunc_rename)
{
    std::string a, b;
    if (!zephel_nameArg(ut, a1, &a, false) ||
        !zephel_nameArg(ut, a1 + 1, &b, false) ||
        !zephel_requestAccess(ut, "Rename file \"%s\"", a.c_str()))
        return 0;
    UFileInfo info = {};
    if (ur_fileInfo(b.c_str(), &info, UR_INFO_TYPE)) {
        if (info.type == UR_FILE_DIR)
            return zephel_accessError(ut, EISDIR);
        if (!zephel_requestAccess(ut, "Delete file \"%s\"", b.c_str()))
            return 0;
    }
    if (int err = plat::renameFile(a.c_str(), b.c_str()))
        return zephel_accessError(ut, err);
    setUnset(res);
    return 1;
}

//----------------------------------------------------------------------------
// Loading and saving

// The block of script data in a binary: source text (after a "#!" line) or
// the serialized form.  The binary is held while the block is made.
static int loadBytes(UThread* ut, const UCell* binC, bool serializedOnly,
                     UCell* res)
{
    UBinarySlice bs;
    ur_binSlice(ut, &bs, binC);
    const uint8_t* it = bs.it;
    const uint8_t* end = bs.end;
    int hold = (binC->series.buf >= 0) ? ur_holdBuffer(ut, binC->series.buf) : -1;
    int ok;
    size_t len = (size_t) (end - it);
    if (serializedOnly) {
        ok = ur_unserialize(ut, it, end, res);
    } else if (len >= 2 && it[0] == '#' && it[1] == '!') {
        const void* nl = std::memchr(it, '\n', len);
        if (nl)
            it = (const uint8_t*) nl;
        ok = ur_tokenize(ut, (const char*) it, (const char*) end, res) != 0;
    } else if (len <= 0x7fffffff && ur_serializedHeader(it, (int) len)) {
        ok = ur_unserialize(ut, it, end, res);
    } else {
        ok = ur_tokenize(ut, (const char*) it, (const char*) end, res) != 0;
    }
    if (hold >= 0)
        ur_releaseBuffer(ut, hold);
    if (ok && ur_is(res, UT_BLOCK)) {
        ur_ctxSortU(ur_threadContext(ut), 16);
        zephel_bindDefault(ut, res->series.buf);
    }
    return ok;
}

// The source read whole through the environment's reader, as read without
// options would.
static int readSource(UThread* ut, const UCell* src, UCell* res)
{
    int32_t slot = ut->stack.used;
    UCell* opts = ur_push(ut, UT_UNSET);
    std::memset(opts, 0, sizeof *opts);
    UCell* arg = ur_pushCell(ut, src);
    int ok = ZENV(ut)->readFunc(ut, arg, res);
    ut->stack.used = slot;
    return ok;
}

// load from
CFUNC(cfunc_load)
{
    UCell src = *a1;
    if (ur_is(&src, UT_BINARY))
        return loadBytes(ut, &src, true, res);
    if (!readSource(ut, &src, res))
        return 0;
    if (ur_is(res, UT_NONE))
        return 1;
    if (!ur_is(res, UT_BINARY))
        return ur_error(ut, UR_ERR_SCRIPT, "load expected file data, not %s",
                        ur_atomCStr(ut, ur_type(res)));
    UCell bin = *res;
    UBinarySlice bs;
    ur_binSlice(ut, &bs, &bin);
    if (bs.it == bs.end) {
        ur_setId(res, UT_NONE);
        return 1;
    }
    return loadBytes(ut, &bin, false, res);
}

// The loadable text of data without its outer brackets, ending with a line
// feed, as a new UTF-8 string in res.
static int saveText(UThread* ut, const UCell* data, UCell* res)
{
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    ur_toStr(ut, data, &str, -1);
    if (str.used && str.ptr.c[str.used - 1] != '\n')
        ur_strAppendChar(&str, '\n');
    return ur_makeStringFromLocal(ut, &str, res);
}

// save to data
CFUNC(cfunc_save)
{
    UCell data = a1[1];
    if (!ur_is(a1, UT_PORT) && !ur_isStringType(ur_type(a1)))
        return ur_error(ut, UR_ERR_DATATYPE, "write expected file!/string!/port! dest");
    if (!saveText(ut, &data, res))
        return 0;
    if (ur_is(a1, UT_PORT))
        return zephel_writePort(ut, a1, res);
    if (!zephel_writeFile(ut, a1, res, false))
        return 0;
    setUnset(res);
    return 1;
}
