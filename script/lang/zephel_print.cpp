// The two text forms of values, printing and format.

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/core/ur_string.h"

#include <cstdio>
#include <cstring>

// The text form of val into a new string in res.  The text is built in a
// local buffer, so that nothing the text methods do can move it.
static int textForm(UThread* ut, const UCell* a1, bool mold, int depth,
                    UCell* res)
{
    // The cell is copied as well, so the calls below work from this copy and no longer depend on
    // what a1 points to.
    UCell val = *a1;
    int enc = UR_ENC_LATIN1;
    int cap = 12;       // what the smallest block holds: most scalars' text
    // A string starts in its source's own encoding, with room for the whole source buffer even
    // when val covers only part of it. A buffer with 10 characters used gives a cap of 10, or 12
    // when molding.
    if (ur_isStringType(ur_type(&val))) {
        const UDataBuffer* s = ur_bufferSeries(ut, &val);
        enc = s->form;
        cap = s->used + (mold ? 2 : 0);
    }
    UDataBuffer str;
    ur_strInit(&str, enc, cap);
    if (mold) {
        // The flag is on only while ur_toStr runs. It is cleared before the buffer is handed on,
        // so the new string does not carry it.
        str.flags |= UR_STRING_WIDEN;
        ur_toStr(ut, &val, &str, depth);
        str.flags &= ~UR_STRING_WIDEN;
    } else {
        ur_toText(ut, &val, &str);
    }
    return ur_makeStringFromLocal(ut, &str, res);
}

// mold val /contents
CFUNC(cfunc_mold)
{
    // Option bit 0 is /contents, which reaches ur_toStr as a depth of -1 instead of 0.
    return textForm(ut, a1, true, (CFUNC_OPTIONS & 1) ? -1 : 0, res);
}

// to-text val
CFUNC(cfunc_to_text)
{
    return textForm(ut, a1, false, 0, res);
}

// Writes the text form of a value to standard output.
static void writeForm(UThread* ut, const UCell* val, bool mold)
{
    UDataBuffer str;
    // Output is UTF-8 whatever encoding the value has. Its units are single bytes, so str.used can
    // serve directly as the byte count for fwrite.
    ur_strInit(&str, UR_ENC_UTF8, 0);
    if (mold)
        ur_toStr(ut, val, &str, 0);
    else
        ur_toText(ut, val, &str);
    if (str.used)
        std::fwrite(str.ptr.c, 1, str.used, stdout);
    ur_arrFree(&str);
}

// probe val
CFUNC(cfunc_probe)
{
    writeForm(ut, a1, true);
    std::fputc('\n', stdout);
    *res = *a1;
    // writeForm returns no status, so an allocation failure while building the text shows up only
    // here, after the output has been written.
    return ur_checkMemory(ut);
}

// The plain form of val, or of its reduction for a block.
static int printValue(UThread* ut, const UCell* val)
{
    if (ur_is(val, UT_BLOCK)) {
        // The reduced block lives in a stack cell while it is written. Both ways out of this
        // branch put the old stack height back, otherwise each call would leave a cell behind.
        int32_t slot = ut->stack.used;
        UCell* red = ur_push(ut, UT_UNSET);
        UCell blk = *val;
        if (!zephel_reduceBlock(ut, &blk, red)) {
            ut->stack.used = slot;
            return 0;
        }
        writeForm(ut, red, false);
        ut->stack.used = slot;
    } else {
        writeForm(ut, val, false);
    }
    return ur_checkMemory(ut);
}

// prin val
CFUNC(cfunc_prin)
{
    int ok = printValue(ut, a1);
    ur_setId(res, UT_UNSET);
    return ok;
}

// print val
CFUNC(cfunc_print)
{
    int ok = printValue(ut, a1);
    // When reducing or printing fails, no newline follows and the error is passed on through ok.
    if (ok) {
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    ur_setId(res, UT_UNSET);
    return ok;
}

// to-dec n
CFUNC(cfunc_to_dec)
{
    if (!ur_is(a1, UT_INT))
        return zephel_badArg(ut, ur_type(a1), 0);
    *res = *a1;
    // Only the flag on the result cell changes; the number and the argument stay as they were.
    ur_clrFlags(res, UR_FLAG_INT_HEX);
    return 1;
}

// mark-sol val /block /clear
CFUNC(cfunc_mark_sol)
{
    int opts = CFUNC_OPTIONS;
    bool clear = opts & 2;
    *res = *a1;
    // For a block without /block (bit 0), the mark goes on the first cell of its slice, inside the
    // buffer, so other values sharing that buffer see it too. With /block, or for other types,
    // only the result cell is marked.
    if (ur_isBlockType(ur_type(a1)) && !(opts & 1)) {
        UCellSlice cs;
        if (!ur_blkSliceM(ut, &cs, a1))
            return 0;
        if (cs.it) {
            if (clear)
                ur_clrFlags(cs.it, UR_FLAG_EOL);
            else
                ur_setFlags(cs.it, UR_FLAG_EOL);
        }
    } else if (clear) {
        ur_clrFlags(res, UR_FLAG_EOL);
    } else {
        ur_setFlags(res, UR_FLAG_EOL);
    }
    return 1;
}

// Appends text padded to width (left-aligned for a width of 0 or more,
// right-aligned for a negative one) and cut to limit characters.
static void appendField(UDataBuffer* out, const UDataBuffer* text, UIndex start,
                        UIndex end, int width, int limit, int pad)
{
    // Only limit shortens text; text longer than width is written whole. For 5 characters, width
    // -8 and limit 3, len becomes 3, then 5 pads and 3 characters are written.
    int len = end - start;
    if (limit >= 0 && len > limit) {
        len = limit;
        end = start + limit;
    }
    if (width >= 0) {
        ur_strAppend(out, text, start, end);
        for (int i = len; i < width; ++i)
            ur_strAppendChar(out, pad);
    } else {
        for (int i = len; i < -width; ++i)
            ur_strAppendChar(out, pad);
        ur_strAppend(out, text, start, end);
    }
}

// format s block! a
CFUNC(cfunc_format)
{
    UCell fmt = *a1;
    UCell args = a1[1];
    // Every exit restores this height, which drops both the values cell and the output cell pushed
    // below.
    int32_t slot = ut->stack.used;

    // The values to fill the fields with.
    UCell* vals = ur_push(ut, UT_UNSET);
    const UCell* vit;
    const UCell* vend;
    if (ur_is(&args, UT_BLOCK) || ur_is(&args, UT_PAREN)) {
        if (!zephel_reduceBlock(ut, &args, vals)) {
            ut->stack.used = slot;
            return 0;
        }
    } else {
        *vals = args;
    }

    UCell out;
    if (!ur_makeStringCell(ut, UR_ENC_LATIN1, 32, &out)) {
        ut->stack.used = slot;
        return 0;
    }
    // The output string is also put on the stack, since the local cell alone is not part of the
    // thread's state while other values are turned into text.
    ur_pushCell(ut, &out);

    UDataBuffer tmp;
    ur_strInit(&tmp, UR_ENC_LATIN1, 0);
    UAtom padAtom = ur_intern(ut, "pad", 3);
    int pad = ' ';
    int32_t nextVal = 0;

    UBlockIt bi;
    ur_blockIt(ut, &bi, &fmt);
    // The loop walks raw pointers into the format block while ur_toText runs, so the range stays
    // pinned until the scope ends.
    UPinScope pin(ut, bi.it, bi.end);
    for (const UCell* it = bi.it; it < bi.end; ++it) {
        UDataBuffer* dest = ur_bufferSeries(ut, &out);
        int width = 0;
        int limit = -1;
        switch (ur_type(it)) {
        // Characters and strings are copied through literally and use up no value.
        case UT_CHAR:
            ur_strAppendChar(dest, (int) ur_char(it));
            continue;
        case UT_STRING: {
            const UDataBuffer* s = ur_bufferSeries(ut, it);
            ur_strAppend(dest, s, it->series.it, zephel_seriesEnd(ut, it));
            continue;
        }
        case UT_INT:
            width = (int) ur_int(it);
            break;
        // The first number is the width, the second the cut. A negative cut becomes 0 because
        // appendField reads a negative limit as no limit. With 6 and 2, "abcd" gives "ab" and four
        // pads.
        case UT_COORD:
            width = it->coord.n[0];
            limit = it->coord.n[1];
            if (limit < 0)
                limit = 0;
            break;
        case UT_WORD:
            // The word takes the following cell as its argument and the new pad holds for all
            // later fields. An int! is meant as a digit, so 0 pads with '0'. As the last cell, the
            // word ends the formatting.
            if (ur_atom(it) == padAtom) {
                if (++it >= bi.end)
                    goto done;
                if (ur_is(it, UT_CHAR))
                    pad = (int) ur_char(it);
                else if (ur_is(it, UT_INT))
                    pad = '0' + (int) ur_int(it);
            }
            continue;
        default:
            continue;
        }

        // A field: the next value's text.
        const UDataBuffer* text = &tmp;
        UIndex ts = 0;
        UIndex te = 0;
        tmp.used = 0;
        const UCell* v = nullptr;
        // The value block is looked up again for each field, with nextVal as the position that
        // survives between turns. A single value fills the first field only. Once values run out,
        // v stays null and the field is all padding.
        if (ur_is(vals, UT_BLOCK)) {
            const UDataBuffer* vb = ur_bufferSeries(ut, vals);
            vit = vb->ptr.cell;
            vend = vit + vb->used;
            if (vit + nextVal < vend)
                v = vit + nextVal++;
        } else if (nextVal == 0) {
            v = vals;
            ++nextVal;
        }
        if (v) {
            if (ur_isStringType(ur_type(v))) {
                text = ur_bufferSeries(ut, v);
                ts = v->series.it;
                te = zephel_seriesEnd(ut, v);
            } else {
                UCell val = *v;
                ur_toText(ut, &val, &tmp);
                te = tmp.used;
            }
        }
        // The output buffer is fetched again rather than reusing dest, because ur_toText ran in
        // between.
        appendField(ur_bufferSeries(ut, &out), text, ts, te, width, limit, pad);
    }
done:
    ur_arrFree(&tmp);
    ut->stack.used = slot;
    *res = out;
    return ur_checkMemory(ut);
}
