// Fuzzes the parse dialect: random rule blocks against random input.
//
// Input: one byte of mode, then the rules as source text, a NUL byte, and
// the input.  Mode bits 0-2 choose the input: 0 Latin-1 text, 1 UTF-8 text,
// 2 UCS-2 text (byte pairs), 3 binary, 4 and up a block (the text
// tokenized); bit 3 sets /case.  The rules' words are bound to a context of
// their own holding a few helper values; parens run a stand-in evaluator
// that changes the input (n cuts it to n elements, text appends to it) and
// runs the collector, so every rule meets moved, grown and shrunk input.

#include "fuzz/script/fuzz_env.h"
#include "script/lang/zephel.h"
#include "script/core/ur_string.h"
#include "script/core/ur_tokenize.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

// Input never grows past this, so rules that append in a loop end.
static const int32_t kMaxInput = 4096;

static const char kHelpers[] =
    "digit: make bitset! \"0123456789\" "
    "alpha: make bitset! \"abcdefghijklmnopqrstuvwxyz\" "
    "ab: [\"a\" | \"b\"] iw: [int! | word!] two: 2 cx: 'x' sab: \"ab\" b0: #{00}";

static UThread* ut = nullptr;
static UIndex helpersN;         // the helpers as a held context
static UIndex inputN;
static bool inputIsBlock;

static void makeEnv()
{
    fuzzZephelEnv(&ut);
    UCell* c = zephel_evalUtf8(ut, (std::string("context [") + kHelpers + "]").c_str(), -1);
    if (!c || !ur_is(c, UT_CONTEXT))
        std::abort();
    helpersN = c->series.buf;
    ur_holdBuffer(ut, helpersN);
}

// A context of every word in the rules (helpers keep their values).
static void collectAtoms(UIndex blkN, std::unordered_set<UIndex>& seen,
                         std::vector<UAtom>& atoms)
{
    if (blkN < 0 || !seen.insert(blkN).second)
        return;
    const UDataBuffer* blk = ur_buffer(blkN);
    for (int32_t i = 0; i < blk->used; ++i) {
        const UCell* c = ur_buffer(blkN)->ptr.cell + i;
        if (ur_isWordType(ur_type(c)))
            atoms.push_back(ur_atom(c));
        else if (ur_isBlockType(ur_type(c)))
            collectAtoms(c->series.buf, seen, atoms);
    }
}

static bool bindRules(UCell* rules)
{
    std::unordered_set<UIndex> seen;
    std::vector<UAtom> atoms;
    collectAtoms(rules->series.buf, seen, atoms);
    UCell* ctxC = ur_push(ut, UT_UNSET);
    UDataBuffer* ctx = ur_ctxClone(ut, ur_buffer(helpersN), ctxC);
    if (!ctx)
        return false;
    ctx = ur_bufferSeries(ut, ctxC);
    for (UAtom a : atoms)
        if (ur_ctxAddWordI(ctx, a) < 0)
            return false;
    ur_ctxSort(ctx);
    ur_bind(ut, ur_buffer(rules->series.buf), ctx, UR_BIND_TYPE_THREAD);
    return true;
}

static void appendTo(UDataBuffer* in, const UCell* val)
{
    if (inputIsBlock) {
        if (in->used < kMaxInput)
            ur_blkPush(in, val);
        return;
    }
    if (!ur_isStringType(ur_type(val)) && !ur_is(val, UT_BINARY))
        return;
    USeriesSlice si;
    ur_seriesSlice(ut, &si, val);
    if (in->used + (si.end - si.it) > kMaxInput)
        return;
    if (in->type == UT_BINARY || si.buf->type == UT_BINARY) {
        // Raw elements: bytes into a binary, whole units into a string.
        int inElem = in->elemSize ? in->elemSize : 1;
        int srcElem = si.buf->elemSize ? si.buf->elemSize : 1;
        int32_t units = (si.end - si.it) * srcElem / inElem;
        if (units && ur_arrReserve(in, in->used + units)) {
            std::memcpy(in->ptr.b + (size_t) in->used * inElem,
                        si.buf->ptr.b + (size_t) si.it * srcElem,
                        (size_t) units * inElem);
            in->used += units;
        }
        return;
    }
    ur_strAppend(in, si.buf, si.it, si.end);
}

// The stand-in evaluator of parens.
static int evalParen(UThread* t, const UCell* paren)
{
    UBlockIt bi;
    ur_blockIt(t, &bi, paren);
    if (bi.it != bi.end) {
        UCell first = *bi.it;
        UDataBuffer* in = ur_buffer(inputN);
        if (ur_is(&first, UT_INT)) {
            if (ur_int(&first) >= 0 && ur_int(&first) < in->used)
                in->used = (int32_t) ur_int(&first);
        } else if (ur_is(&first, UT_WORD) && ur_atom(&first) == UR_ATOM_QUIT) {
            return ur_error(t, UR_ERR_SCRIPT, "stop");
        } else {
            appendTo(in, &first);
        }
    }
    ur_recycle(t);
    return 1;
}

static bool makeInput(int kind, const uint8_t* it, const uint8_t* end, UCell* res)
{
    int32_t n = (int32_t) (end - it);
    inputIsBlock = kind >= 4;
    if (inputIsBlock) {
        if (!ur_tokenize(ut, (const char*) it, (const char*) end, res)) {
            if (!ur_makeBlockCell(ut, UT_BLOCK, 0, res))
                return false;
        }
        return true;
    }
    if (kind == 3) {
        UDataBuffer* b = ur_makeBinaryCell(ut, n, res);
        return b && ur_binAppendData(b, it, n);
    }
    if (kind == 2) {
        UDataBuffer* s = ur_makeStringCell(ut, UR_ENC_UCS2, n / 2, res);
        if (!s || (n / 2 && !s->ptr.v))
            return false;
        if (n / 2)
            std::memcpy(s->ptr.u16, it, (size_t) (n / 2) * 2);
        s->used = n / 2;
        return true;
    }
    UDataBuffer* s = ur_makeStringCell(ut, kind == 1 ? UR_ENC_UTF8 : UR_ENC_LATIN1, n, res);
    if (!s || (n && !s->ptr.v))
        return false;
    if (n)
        std::memcpy(s->ptr.b, it, (size_t) n);
    s->used = n;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    if (!ut || fuzzAtomsNearlyFull(ut))
        makeEnv();
    zephel_reset(ut);
    int mode = data[0];
    const uint8_t* rulesText = data + 1;
    const uint8_t* end = data + size;
    const uint8_t* sep = (const uint8_t*) std::memchr(rulesText, 0, (size_t) (end - rulesText));
    const uint8_t* inputText = sep ? sep + 1 : end;
    if (!sep)
        sep = end;

    UCell* rules = ur_push(ut, UT_UNSET);
    UCell* input = ur_push(ut, UT_UNSET);
    if (ur_tokenize(ut, (const char*) rulesText, (const char*) sep, rules) &&
        bindRules(rules) && makeInput(mode & 7, inputText, end, input)) {
        inputN = input->series.buf;
        UIndex pos;
        if (ur_is(input, UT_BLOCK))
            zephel_parseBlock(ut, inputN, 0, -1, &pos, rules->series.buf, evalParen);
        else
            zephel_parseString(ut, inputN, 0, -1, &pos, rules->series.buf, evalParen,
                           mode & 8);
    }
    zephel_reset(ut);
    ur_recycle(ut);
    return 0;
}
