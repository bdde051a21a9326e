// Builders and readers of script values for the datatype tests.  Every
// value made here is kept on the data stack, so collections leave it alone.
#ifndef TESTS_SCRIPT_VALUES_FIXTURE_H
#define TESTS_SCRIPT_VALUES_FIXTURE_H

#include "script_fixture.h"
#include "script/core/ur_string.h"

#include <initializer_list>
#include <string>
#include <vector>

class Values : public ScriptCore {
protected:
    // Scalars (cells without buffers).
    static UCell i(int64_t n) { UCell c; ur_setId(&c, UT_INT); ur_int(&c) = n; return c; }
    static UCell ch(int64_t n) { UCell c; ur_setId(&c, UT_CHAR); ur_char(&c) = n; return c; }
    static UCell d(double x) { UCell c; ur_setId(&c, UT_DOUBLE); ur_double(&c) = x; return c; }
    static UCell none() { UCell c; ur_setId(&c, UT_NONE); return c; }
    static UCell logic(bool v) { UCell c; ur_setId(&c, UT_LOGIC); ur_logic(&c) = v; return c; }
    static UCell eol(UCell c) { ur_setFlags(&c, UR_FLAG_EOL); return c; }

    UCell w(const char* name, int type = UT_WORD)
    {
        UCell c;
        ur_setId(&c, type);
        c.word.binding = UR_BIND_UNBOUND;
        c.word.ctx = 0;
        c.word.index = 0;
        c.word.atom = atom(name);
        c.word.sel = 0;
        return c;
    }

    // Drops what a loop body pushed when it ends (the data stack holds 512
    // cells).
    struct StackLevel {
        UThread* ut;
        int32_t used;
        explicit StackLevel(UThread* t) : ut(t), used(t->stack.used) {}
        ~StackLevel() { ut->stack.used = used; }
    };

    UCell* keep(const UCell& c) { return ur_pushCell(ut, &c); }
    // A stack cell for a method's result.
    UCell* slot() { return ur_push(ut, UT_NONE); }

    // A string! (or file!) of the encoding holding UTF-8 text.
    UCell* str(const char* utf8, int enc = UR_ENC_LATIN1, int type = UT_STRING)
    {
        UCell* c = slot();
        UDataBuffer* buf = ur_makeStringCell(ut, enc, 0, c);
        ur_strAppendCStr(buf, utf8);
        c->id.type = (uint8_t) type;
        return c;
    }
    UCell* file(const char* utf8) { return str(utf8, UR_ENC_LATIN1, UT_FILE); }

    // A string! of raw elements (bytes, or 16-bit units for UCS-2).
    UCell* strUnits(const std::vector<int>& units, int enc = UR_ENC_LATIN1)
    {
        UCell* c = slot();
        UDataBuffer* buf = ur_makeStringCell(ut, enc, (int) units.size(), c);
        for (int u : units) {
            if (enc == UR_ENC_UCS2)
                buf->ptr.u16[buf->used++] = (uint16_t) u;
            else
                buf->ptr.b[buf->used++] = (uint8_t) u;
        }
        return c;
    }

    UCell* bin(const std::vector<uint8_t>& bytes, int form = UR_BASE16,
               int type = UT_BINARY)
    {
        UCell* c = slot();
        UDataBuffer* buf = ur_makeBinaryCell(ut, (int32_t) bytes.size(), c);
        ur_binAppendData(buf, bytes.data(), (int32_t) bytes.size());
        buf->form = (uint8_t) form;
        buf->type = (uint8_t) type;
        c->id.type = (uint8_t) type;
        return c;
    }

    UCell* block(std::initializer_list<UCell> cells, int type = UT_BLOCK)
    {
        UCell* c = slot();
        UDataBuffer* buf = ur_makeBlockCell(ut, type, (int32_t) cells.size(), c);
        for (const UCell& v : cells)
            ur_blkPush(buf, &v);
        return c;
    }

    UDataBuffer* buf(const UCell* c) { return ur_bufferSeries(ut, c); }

    // The slice's bytes of a binary! or bitset!.
    std::vector<uint8_t> bytes(const UCell* c)
    {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, c);
        return std::vector<uint8_t>(si.buf->ptr.b + si.it, si.buf->ptr.b + si.end);
    }

    // The slice of a string! or file! as UTF-8.
    std::string text(const UCell* c)
    {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, c);
        UDataBuffer out;
        ur_binInit(&out, 0);
        const char* s = ur_cstring(si.buf, &out, si.it, si.end);
        std::string r = s ? std::string(s, out.used) : std::string("<no memory>");
        ur_binFree(&out);
        return r;
    }

    // The loadable (mold) and plain (form) text, as UTF-8.
    std::string mold(const UCell* c, int depth = 0)
    {
        UDataBuffer out;
        ur_strInit(&out, UR_ENC_UTF8, 0);
        ur_toStr(ut, c, &out, depth);
        std::string r(out.ptr.c ? out.ptr.c : "", out.used);
        ur_arrFree(&out);
        return r;
    }
    std::string form(const UCell* c)
    {
        UDataBuffer out;
        ur_strInit(&out, UR_ENC_UTF8, 0);
        ur_toText(ut, c, &out);
        std::string r(out.ptr.c ? out.ptr.c : "", out.used);
        ur_arrFree(&out);
        return r;
    }

    const USeriesTypeMethods* series(int type) { return ur_seriesMethods(ut, type); }
    int make(int type, const UCell* from, UCell* res)
    {
        return ut->types[type]->make(ut, from, res);
    }
    int convert(int type, const UCell* from, UCell* res)
    {
        return ut->types[type]->convert(ut, from, res);
    }
    int compare(const UCell* a, const UCell* b, int test)
    {
        int t = (ur_type(a) > ur_type(b)) ? ur_type(a) : ur_type(b);
        return ut->types[t]->compare(ut, a, b, test);
    }
    // An iterator over a series cell's slice, for change and remove.
    USeriesSlice iter(const UCell* c, UIndex at)
    {
        USeriesSlice si;
        ur_seriesSlice(ut, &si, c);
        si.it = at;
        return si;
    }
};

#endif
