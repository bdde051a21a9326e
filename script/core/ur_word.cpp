// Methods of the word datatypes: word!, lit-word!, set-word!, get-word! and
// option!.  They share compare and the collector methods (ur_gc.cpp) and
// differ only in make and in their loadable text forms.
//
// Atom names are UTF-8 on every path: a word made from a string of any
// encoding is interned as the UTF-8 text of its characters, which is what
// the tokenizer interns for the same name in source text.

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>

// Codes 33, 38, 42-43, 45-46, 48-57, 60-63, 65-90, 92, 94-122, 124, 126 and
// 128-255: letters, digits, ! & * + - . < = > ? \ ^ _ ` | ~ and every code
// from 128 up.
const uint8_t charset_word[32] = {
    0x00, 0x00, 0x00, 0x00, 0x42, 0x6C, 0xFF, 0xF3,
    0xFE, 0xFF, 0xFF, 0xD7, 0xFF, 0xFF, 0xFF, 0x57,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
};

static inline bool isWordChar(int c)
{
    // Characters above 255 stand for themselves and are all allowed.
    return c > 255 || (charset_word[c >> 3] & (1 << (c & 7)));
}

static void setWord(UCell* res, int type, UAtom atom)
{
    ur_setId(res, type);
    ur_setUnboundWord(res, atom);
}

static bool validWordText(const UDataBuffer* str, UIndex it, UIndex end)
{
    for (; it < end; ++it) {
        int c = (str->elemSize == 2) ? str->ptr.u16[it] : str->ptr.b[it];
        if (!isWordChar(c))
            return false;
    }
    return true;
}

static int wordFromString(UThread* ut, const UCell* from, UCell* res, int type)
{
    USeriesSlice si;
    ur_seriesSlice(ut, &si, from);
    if (!validWordText(si.buf, si.it, si.end))
        return ur_error(ut, UR_ERR_SCRIPT, "make word! found invalid chars");

    UDataBuffer utf8;
    ur_binInit(&utf8, 0);
    const char* name = ur_cstring(si.buf, &utf8, si.it, si.end);
    if (!name) {
        ur_binFree(&utf8);
        ur_memTakeFailure();
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
    }
    UAtom atom = ur_intern(ut, name, utf8.used);
    ur_binFree(&utf8);
    if (atom == UR_INVALID_ATOM)
        return 0;
    setWord(res, type, atom);
    return 1;
}

int word_makeType(UThread* ut, const UCell* from, UCell* res, int type)
{
    int t = ur_type(from);
    if (ur_isWordType(t)) {
        *res = *from;
        res->id.type = (uint8_t) type;
        return 1;
    }
    if (t == UT_STRING)
        return wordFromString(ut, from, res, type);
    if (t == UT_DATATYPE && from->datatype.n < UT_MAX) {
        setWord(res, type, from->datatype.n);
        return 1;
    }
    return ur_error(ut, UR_ERR_DATATYPE, "make word! expected word!/string!");
}

int word_make(UThread* ut, const UCell* from, UCell* res)
{
    return word_makeType(ut, from, res, UT_WORD);
}

int litword_make(UThread* ut, const UCell* from, UCell* res)
{
    return word_makeType(ut, from, res, UT_LITWORD);
}

int setword_make(UThread* ut, const UCell* from, UCell* res)
{
    return word_makeType(ut, from, res, UT_SETWORD);
}

int getword_make(UThread* ut, const UCell* from, UCell* res)
{
    return word_makeType(ut, from, res, UT_GETWORD);
}

// The atom an operand stands for in an equality test: a word's own, or a
// single datatype's name.
static bool equalityAtom(const UCell* c, UAtom* atom)
{
    int t = ur_type(c);
    if (ur_isWordType(t)) {
        *atom = ur_atom(c);
        return true;
    }
    if (t == UT_DATATYPE && c->datatype.n < UT_MAX) {
        *atom = c->datatype.n;
        return true;
    }
    return false;
}

static int orderNames(UThread* ut, const UCell* a, const UCell* b, bool matchCase)
{
    const uint8_t* x = (const uint8_t*) ur_atomCStr(ut, ur_atom(a));
    const uint8_t* y = (const uint8_t*) ur_atomCStr(ut, ur_atom(b));
    const uint8_t* xEnd = x + std::strlen((const char*) x);
    const uint8_t* yEnd = y + std::strlen((const char*) y);
    return matchCase ? compare_uint8_t(x, xEnd, y, yEnd)
                     : compare_ic_uint8_t(x, xEnd, y, yEnd);
}

int word_compare(UThread* ut, const UCell* a, const UCell* b, int test)
{
    switch (test) {
    case UR_COMPARE_SAME:
        return ur_isWordType(ur_type(a)) && ur_isWordType(ur_type(b)) &&
               ur_atom(a) == ur_atom(b) && ur_binding(a) == ur_binding(b) &&
               a->word.ctx == b->word.ctx;
    case UR_COMPARE_EQUAL:
    case UR_COMPARE_EQUAL_CASE: {
        UAtom x, y;
        return equalityAtom(a, &x) && equalityAtom(b, &y) && x == y;
    }
    case UR_COMPARE_ORDER:
    case UR_COMPARE_ORDER_CASE:
        if (ur_type(a) != ur_type(b))
            return 0;
        return orderNames(ut, a, b, test == UR_COMPARE_ORDER_CASE);
    default:
        return 0;
    }
}

static void appendName(UThread* ut, const UCell* cell, UDataBuffer* str,
                       const char* before, const char* after)
{
    if (*before)
        ur_strAppendCStr(str, before);
    ur_strAppendCStr(str, ur_atomCStr(ut, ur_atom(cell)));
    if (*after)
        ur_strAppendCStr(str, after);
}

void word_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendName(ut, cell, str, "", "");
}

void litword_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendName(ut, cell, str, "'", "");
}

void setword_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendName(ut, cell, str, "", ":");
}

void getword_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendName(ut, cell, str, ":", "");
}

void option_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendName(ut, cell, str, "/", "");
}
