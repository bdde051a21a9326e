// Helpers for tests of the datatype methods: value cells, dispatch by the
// larger datatype id (as the natives do) and both text forms as UTF-8.
#ifndef TESTS_SCRIPT_TYPES_FIXTURE_H
#define TESTS_SCRIPT_TYPES_FIXTURE_H

#include "script_fixture.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_string.h"

#include <cstring>
#include <initializer_list>
#include <string>

inline UCell noneCell()
{
    UCell c;
    ur_setId(&c, UT_NONE);
    return c;
}

inline UCell unsetCell()
{
    UCell c;
    ur_setId(&c, UT_UNSET);
    return c;
}

inline UCell logicCell(int v)
{
    UCell c;
    ur_setId(&c, UT_LOGIC);
    ur_logic(&c) = (uint16_t) v;
    return c;
}

inline UCell intCell(int64_t n, int type = UT_INT)
{
    UCell c;
    ur_setId(&c, type);
    ur_int(&c) = n;
    return c;
}

inline UCell charCell(int64_t n) { return intCell(n, UT_CHAR); }

inline UCell hexCell(int64_t n)
{
    UCell c = intCell(n);
    ur_setFlags(&c, UR_FLAG_INT_HEX);
    return c;
}

inline UCell realCell(double d, int type = UT_DOUBLE)
{
    UCell c;
    ur_setId(&c, type);
    ur_double(&c) = d;
    return c;
}

inline UCell doubleCell(double d) { return realCell(d, UT_DOUBLE); }
inline UCell timeCell(double d) { return realCell(d, UT_TIME); }
inline UCell dateCell(double d) { return realCell(d, UT_DATE); }

inline UCell vec3Cell(float x, float y, float z)
{
    UCell c;
    ur_setId(&c, UT_VEC3);
    c.vec3.xyz[0] = x;
    c.vec3.xyz[1] = y;
    c.vec3.xyz[2] = z;
    return c;
}

inline UCell coordCell(std::initializer_list<int> elems)
{
    UCell c;
    std::memset(&c, 0, sizeof c);
    ur_setId(&c, UT_COORD);
    int i = 0;
    for (int e : elems)
        c.coord.n[i++] = (int16_t) e;
    c.coord.len = (uint16_t) i;
    return c;
}

inline UCell datatypeCell(std::initializer_list<int> ids)
{
    UCell c;
    auto it = ids.begin();
    ur_makeDatatype(&c, *it);
    for (++it; it != ids.end(); ++it)
        ur_datatypeAddType(&c, *it);
    return c;
}

class TypesTest : public ScriptCore {
protected:
    // The record that runs for two operands: that of the larger id.
    const UTypeMethods* higher(const UCell& a, const UCell& b)
    {
        int t = (ur_type(&a) > ur_type(&b)) ? ur_type(&a) : ur_type(&b);
        return ut->types[t];
    }

    int operate(const UCell& a, const UCell& b, int op, UCell* res)
    {
        return higher(a, b)->operate(ut, &a, &b, res, op);
    }

    int compare(const UCell& a, const UCell& b, int test)
    {
        return higher(a, b)->compare(ut, &a, &b, test);
    }

    int make(int type, const UCell& from, UCell* res)
    {
        return ut->types[type]->make(ut, &from, res);
    }

    // Text forms written into a fresh string buffer of the given encoding,
    // returned as UTF-8.
    std::string text(const UCell& c, bool loadable, int encoding = UR_ENC_UTF8,
                     int depth = 0)
    {
        UDataBuffer str;
        ur_strInit(&str, encoding, 0);
        const UTypeMethods* dt = ut->types[ur_type(&c)];
        if (loadable)
            dt->toString(ut, &c, &str, depth);
        else
            dt->toText(ut, &c, &str, depth);
        std::string out = utf8(&str);
        ur_arrFree(&str);
        return out;
    }

    std::string mold(const UCell& c, int encoding = UR_ENC_UTF8)
    {
        return text(c, true, encoding);
    }

    std::string form(const UCell& c, int encoding = UR_ENC_UTF8)
    {
        return text(c, false, encoding);
    }

    static std::string utf8(const UDataBuffer* str)
    {
        UDataBuffer bin;
        ur_binInit(&bin, 0);
        const char* s = ur_cstring(str, &bin, 0, -1);
        std::string out = s ? std::string(s, bin.used) : "<no memory>";
        ur_binFree(&bin);
        return out;
    }

    // A string! on the data stack (so the collector keeps it) holding the
    // UTF-8 text in the narrowest encoding, or in the encoding given.
    UCell* pushString(const std::string& text, int encoding = -1)
    {
        UCell* cell = ur_push(ut, UT_NONE);
        const uint8_t* p = (const uint8_t*) text.data();
        if (encoding < 0) {
            UIndex n = ur_makeStringUtf8(ut, p, p + text.size());
            EXPECT_GE(n, 0);
            ur_initSeries(cell, UT_STRING, n);
        } else {
            UDataBuffer* buf = ur_makeStringCell(ut, encoding, 0, cell);
            EXPECT_TRUE(buf);
            ur_strAppendCStr(buf, text.c_str());
        }
        return cell;
    }

    // A string! holding the given character codes in the encoding given.
    UCell* pushChars(std::initializer_list<int> chars, int encoding)
    {
        UCell* cell = ur_push(ut, UT_NONE);
        UDataBuffer* buf = ur_makeStringCell(ut, encoding, 0, cell);
        EXPECT_TRUE(buf);
        for (int c : chars)
            ur_strAppendChar(buf, c);
        return cell;
    }

    // A block! on the data stack holding the cells.
    UCell* pushBlock(std::initializer_list<UCell> cells)
    {
        UCell* cell = ur_push(ut, UT_NONE);
        UDataBuffer* buf = ur_makeBlockCell(ut, UT_BLOCK, 0, cell);
        EXPECT_TRUE(buf);
        for (const UCell& c : cells)
            ur_blkPush(buf, &c);
        return cell;
    }

    UCell wordCell(const char* name, int type = UT_WORD)
    {
        UCell c;
        std::memset(&c, 0, sizeof c);
        ur_setId(&c, type);
        c.word.atom = atom(name);
        return c;
    }

    // Runs fn and returns the error text it threw, or "" when it did not
    // throw.
    template <typename Fn>
    std::string thrown(Fn fn)
    {
        ur_setId(ut->stack.ptr.cell, UT_UNSET);
        if (fn())
            return "";
        return errorText();
    }
};

#endif
