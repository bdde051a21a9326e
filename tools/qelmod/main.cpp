// qelmod: builds a game module package from the Zephel source of its
// configuration and a manifest of its module information and other chunks.
//
// The source is evaluated in a guarded script environment (module sources
// may read files but change nothing); its last value is the CONF context.
// Words none in the data become none! values, the context is checked for
// the traps of writing CONF as source, and it is serialized as the block
// [context] into the "CONF" chunk.  The package is written by qeltool's
// package writer, with the module information "MODI" made from the
// manifest and the file-name table "FNAM" of its named files.

#include "data/cdi.h"
#include "data/config_zephel.h"
#include "script/core/ur_serialize.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"
#include "script/lang/zephel.h"
#include "tools/qelmod/lines.h"
#include "tools/qelmod/lint.h"
#include "tools/qeltool/qeltool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Printed to stdout with status 0 for help, and to stderr with status 1 when the argument count is
// wrong. The text has to be kept in step by hand with the line kinds of readInfo and the argument
// handling in main.
static const char kUsage[] =
    "usage: qelmod [--no-check] CONF MANIFEST OUT\n"
    "       qelmod --help\n"
    "\n"
    "Writes the module package OUT: the configuration from the Zephel source\n"
    "CONF, the module information and the other chunks from MANIFEST.\n"
    "\n"
    "CONF is evaluated with file changes refused; its last value must be the\n"
    "configuration context, whose first 15 values are read by position.  The\n"
    "word none in its data stands for the value none.  The context is checked\n"
    "for the traps of writing the configuration as source (T1 to T21); a\n"
    "refusal names the trap and the line.\n"
    "\n"
    "Manifest lines (blank lines and lines starting with # are skipped):\n"
    "  description TEXT         the module's description\n"
    "  name NAME                a base game module named NAME\n"
    "  extends BASE/VERSION     an extension of version VERSION of BASE\n"
    "  soundtrack BASE/VERSION  a soundtrack for version VERSION of BASE\n"
    "  version TEXT             the module's version\n"
    "  chunk ID PATH            a chunk with this id (as qeltool pack)\n"
    "  file NAME PATH           a named file (as qeltool pack)\n"
    "Exactly one of name, extends and soundtrack is given.\n"
    "\n"
    "  --no-check               skip the checks (to build broken modules for\n"
    "                           tests of the loader)\n";

namespace {

// Filled by readInfo from the manifest. The field based holds a plain module name for a base
// module and BASE/VERSION otherwise, so the slash in it tells the two apart in the finished
// package.
struct ModuleInfo {
    std::string description, based, version;
    bool base = false;
    bool soundtrack = false;
};

// A form-1 string table: the form, the count as 24-bit big-endian, a
// 16-bit offset a string, the strings with their NULs.
Bytes stringTable(const std::vector<std::string>& strings)
{
    // The count goes out high byte first: four strings give the bytes 1, 0, 0, 4.
    Bytes b = {1, uint8_t(strings.size() >> 16), uint8_t(strings.size() >> 8),
               uint8_t(strings.size())};
    // The strings gather apart from the table, so that the size of the area is at each moment the
    // offset of the next string, counted from the first string and not from the table's start.
    Bytes area;
    for (const std::string& s : strings) {
        // Low byte first, unlike the count. The strings "ab", "", "Game" and "1" get the offsets
        // 0, 3, 4 and 9, since each also takes one byte for its NUL.
        b.push_back(uint8_t(area.size()));
        b.push_back(uint8_t(area.size() >> 8));
        area.insert(area.end(), s.begin(), s.end());
        area.push_back(0);
    }
    b.insert(b.end(), area.begin(), area.end());
    return b;
}

// Takes the lines that packReadManifest set aside, in whatever order they come, and returns 0 or
// the 1 of refuse. A repeated description or version line replaces the earlier one.
int readInfo(const std::string& manifest, const std::vector<ManifestLine>& lines,
             ModuleInfo* info)
{
    // A count and not a flag, so that two name lines are refused just as a name line beside an
    // extends line is.
    int kinds = 0;
    // Flags apart from the texts let an empty description pass while a manifest without a
    // description line is refused.
    bool described = false, versioned = false;
    for (const ManifestLine& l : lines) {
        const char* where = manifest.c_str();
        if (l.kind == "description") {
            info->description = l.rest;
            described = true;
        } else if (l.kind == "version") {
            if (l.rest.empty())
                return refuse("%s:%d: the version is empty", where, l.line);
            info->version = l.rest;
            versioned = true;
        } else if (l.kind == "name" || l.kind == "extends" || l.kind == "soundtrack") {
            // A name must have no slash and the other two kinds must have one, with text on both
            // sides: "name Foo" and "extends Foo/2" pass, while "name Foo/2", "extends Foo" and
            // "extends Foo/" are refused.
            bool named = l.kind == "name";
            size_t slash = l.rest.find('/');
            if (l.rest.empty() || named != (slash == std::string::npos) ||
                (!named && (slash == 0 || slash + 1 == l.rest.size())))
                return refuse("%s:%d: %s takes %s", where, l.line, l.kind.c_str(),
                              named ? "a module name without '/'" : "BASE/VERSION");
            info->based = l.rest;
            info->base = named;
            info->soundtrack = l.kind == "soundtrack";
            ++kinds;
        } else {
            return refuse("%s:%d: unknown line kind '%s'", where, l.line, l.kind.c_str());
        }
    }
    if (kinds != 1)
        return refuse("%s: give exactly one of name, extends and soundtrack", manifest.c_str());
    if (!described || !versioned)
        return refuse("%s: give the module's description and version", manifest.c_str());
    return 0;
}

// Reports what a failed evaluation left in cell 0.
int refuseThrown(UThread* ut, const std::string& source)
{
    UDataBuffer str;
    ur_strInit(&str, UR_ENC_UTF8, 0);
    const UCell* thrown = ut->stack.ptr.cell;
    if (ur_is(thrown, UT_ERROR))
        ur_toText(ut, thrown, &str);
    else
        ur_strAppendCStr(&str, "the source threw a value");
    // The length comes from the buffer's count, and a null pointer is replaced because std::string
    // may not be built from one. The copy also lets the buffer be freed before the message is
    // printed.
    std::string text(str.ptr.c ? str.ptr.c : "", size_t(str.used));
    ur_arrFree(&str);
    return refuse("%s: %s", source.c_str(), text.c_str());
}

// Evaluates the source; the tokenized block is kept in *rootN (held) so
// that the checks can name lines.  The CONF context in *ctxN, else 1.
int evaluate(UThread* ut, const std::string& source, const std::string& text,
             UIndex* rootN, UIndex* ctxN)
{
    UCell rootC;
    *rootN = ur_tokenize(ut, text.data(), text.data() + text.size(), &rootC);
    if (!*rootN)
        return refuseThrown(ut, source);
    // Evaluation can run the garbage collector, and main still needs this block afterwards to
    // build the source lines.
    ur_holdBuffer(ut, *rootN);
    ur_ctxSortU(ur_threadContext(ut), 16);
    zephel_bindDefault(ut, *rootN);
    // Each step writes its value into this cell, so when the walk reaches the end it holds the
    // source's last value.
    UCell* res = ur_push(ut, UT_UNSET);
    {
        ZephelWalk walk(ut, &rootC);
        while (!walk.atEnd())
            if (!walk.step(res)) {
                walk.trace();
                return refuseThrown(ut, source);
            }
    }
    res = ur_stackTop(ut);
    // A shared context is refused along with the other types, because main goes on to change the
    // context through confNoneFixup.
    if (!ur_is(res, UT_CONTEXT) || ur_isShared(res->series.buf))
        return refuse("%s: T18: the source's last value must be the configuration context, "
                      "not a %s value", source.c_str(), ur_atomCStr(ut, ur_type(res)));
    *ctxN = res->series.buf;
    // Held before the pop, since the stack cell may be the last thing that refers to the context.
    ur_holdBuffer(ut, *ctxN);
    ur_pop(ut);
    return 0;
}

// The CONF chunk: the block [context] serialized.
int serializeConf(UThread* ut, UIndex ctxN, const std::string& source, Bytes* out)
{
    // The cell on the stack keeps the new block reachable while the serializer allocates. Neither
    // push here is undone, as main frees the whole environment right after this call.
    UCell* blkC = ur_push(ut, UT_UNSET);
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 1, blkC);
    if (!blk)
        return refuseThrown(ut, source);
    UIndex blkN = blkC->series.buf;
    UCell* ctxC = ur_blkAppendNew(blk, UT_CONTEXT);
    ur_initSeries(ctxC, UT_CONTEXT, ctxN);
    UCell* res = ur_push(ut, UT_UNSET);
    if (!ur_serialize(ut, blkN, res))
        return refuseThrown(ut, source);
    res = ur_stackTop(ut);
    USeriesSlice s;
    ur_seriesSlice(ut, &s, res);
    const uint8_t* data = s.buf->ptr.b + s.it;
    int size = s.end - s.it;
    if (!ur_serializedHeader(data, size))
        return refuse("%s: the serialized configuration has no valid header", source.c_str());
    // The bytes are copied out because the environment that owns them is gone before the package
    // is written.
    out->assign(data, data + size);
    return 0;
}

} // namespace

// Reads the source, the manifest and its files first, so that mistakes there show up before any
// script runs. From the evaluation on, status carries the result, so that every later path passes
// the single call that frees the environment.
int main(int argc, char** argv)
{
    // Set before anything can fail, so that messages from the shared manifest reader and package
    // writer also start with "qelmod: ".
    refuseName = "qelmod";
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.size() == 1 && (a[0] == "--help" || a[0] == "-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool check = true;
    // The option counts only as the first argument. Anywhere else it is taken for a file name, and
    // with the three paths makes four arguments, which are refused.
    if (!a.empty() && a[0] == "--no-check") {
        check = false;
        a.erase(a.begin());
    }
    if (a.size() != 3) {
        refuse(a.empty() ? "no arguments given" : "wrong arguments");
        std::fputs(kUsage, stderr);
        return 1;
    }
    const std::string& source = a[0];
    const std::string& manifest = a[1];
    const std::string& out = a[2];

    Bytes text;
    if (!readWhole(source, &text))
        return refuse("cannot read %s", source.c_str());
    std::vector<PackItem> items;
    std::vector<ManifestLine> other;
    ModuleInfo info;
    if (packReadManifest(manifest, &items, &other) || readInfo(manifest, other, &info))
        return 1;
    // Named files are passed over because their ids are not set until packWrite runs.
    for (const PackItem& it : items)
        if (!it.named && (it.id == cdi_id('M', 'O', 'D', 'I') || it.id == cdi_id('C', 'O', 'N', 'F')))
            return refuse("%s:%d: qelmod makes the MODI and CONF chunks itself", manifest.c_str(),
                          it.line);

    UEnvironmentParams params;
    UThread* ut = zephel_makeEnv(zephel_envParam(&params));
    if (!ut)
        return refuse("zephel_makeEnv failed");
    // Must come before evaluate, which runs the source under this guard.
    configGuard(ut);
    std::string src(text.begin(), text.end());
    UIndex rootN = 0, ctxN = 0;
    int status = evaluate(ut, source, src, &rootN, &ctxN);
    Bytes conf;
    if (!status) {
        // Done even with --no-check, since it changes the data that is written and not just what
        // is checked.
        confNoneFixup(ut, ctxN);
        if (check) {
            SourceLines lines;
            lines.build(ut, rootN, src);
            std::string why = confLint({ut, ctxN, &lines, source, info.base});
            if (why.empty()) {
                // Lists the ids in package order before they are final, so each named file stands
                // as FNAM. One chunk MA:1 and two files give MODI, CONF, MA:1, FNAM, FNAM.
                std::vector<uint32_t> ids = {cdi_id('M', 'O', 'D', 'I'), cdi_id('C', 'O', 'N', 'F')};
                for (const PackItem& it : items)
                    ids.push_back(it.named ? cdi_id('F', 'N', 'A', 'M') : it.id);
                std::string chunks = confLintChunks(ids, info.soundtrack);
                if (!chunks.empty())
                    why = manifest + ": " + chunks;
            }
            if (!why.empty())
                status = refuse("%s", why.c_str());
        }
    }
    if (!status)
        status = serializeConf(ut, ctxN, source, &conf);
    zephel_freeEnv(ut);
    if (status)
        return status;

    // The order of the strings is fixed: modiMarksExtension looks for the slash in string 2, and
    // checkModi wants at least four strings, so the empty string 1 has to stay. The manifest
    // stands as the path and 0 as the line, as no manifest line made this chunk.
    PackItem modi{{0, false, {}, cdi_id('M', 'O', 'D', 'I'), manifest},
                  stringTable({info.description, "", info.based, info.version})};
    PackItem confItem{{0, false, {}, cdi_id('C', 'O', 'N', 'F'), source}, conf};
    items.insert(items.begin(), {modi, confItem});
    return packWrite(out, manifest, &items);
}
