// The tokenizer: the whole source grammar of Zephel.
//
// One pass over the text with one character of look-ahead.  Each token
// handler appends at most one cell to the block on top of the block stack
// and returns the position after the token, which the main loop reads as
// the next first character, so 12abc is the integer 12 and the word abc.
//
// Blocks are addressed by buffer id throughout: making a string, block or
// binary may run the collector and move the store.

#include "script/core/ur_tokenize.h"
#include "script/core/ur_numtext.h"
#include "script/core/ur_string.h"
#include "script/core/ur_datatypes.h"

#include <cstring>
#include <vector>

//----------------------------------------------------------------------------
// Character classes


// NUL, tab, line feed, carriage return, space, " ( ) ; [ ] { }
static bool isDelimiter(int c)
{
    switch (c) {
    case 0: case '\t': case '\n': case '\r': case ' ': case '"':
    case '(': case ')': case ';': case '[': case ']': case '{': case '}':
        return true;
    default:
        return false;
    }
}

static inline bool isWordChar(int c) { return ur_bitIsSet(charset_word, c); }
static inline bool isDigit(int c) { return c >= '0' && c <= '9'; }

//----------------------------------------------------------------------------
// Tokenizer state

namespace {

struct Tokenizer {
    UThread* ut;
    const char* start;      // of the whole text, for line numbers
    const char* end;
    int utf8;
    std::vector<UIndex> stack;
    int pendingKind = 0;    // UT_LITWORD, UT_GETWORD, UT_OPTION or 0
    bool eol = false;
    bool anyCell = false;   // the first value of the text never has EOL
    // Open vector literal: its cell's block and the block's used count just
    // after the vector cell.
    UIndex vecBlk = -1;
    UIndex vecBuf = -1;
    int32_t vecUsed = 0;
    // Where the last token ended, and the block and index of its cell, so a
    // '#' prefix can find the token it follows.
    const char* lastEnd = nullptr;
    UIndex lastBlk = -1;
    int32_t lastIndex = -1;

    UDataBuffer* top() { return ur_storeBuffer(ut, stack.back()); }

    int lineAt(const char* pos) const
    {
        int line = 1;
        for (const char* p = start; p < pos && p < end; ++p)
            if (*p == '\n')
                ++line;
        return line;
    }

    int error(const char* msg, const char* pos)
    {
        return ur_error(ut, UR_ERR_SYNTAX, "%s (line %d)", msg, lineAt(pos));
    }

    // Errors that quote the source: from tokStart up to and including the
    // first delimiter, at most 31 characters.
    int errorExcerpt(const char* msg, const char* tokStart)
    {
        char buf[32];
        int n = 0;
        for (const char* p = tokStart; p < end && n < 31; ++p) {
            if (*p == '\0')
                break;
            buf[n++] = *p;
            if (isDelimiter((uint8_t) *p))
                break;
        }
        buf[n] = '\0';
        return ur_error(ut, UR_ERR_SYNTAX, "%s \"%s\" (line %d)", msg, buf,
                        lineAt(tokStart));
    }

    UCell* append(int type, const char* tokEnd)
    {
        UDataBuffer* blk = top();
        UCell* cell = ur_blkAppendNew(blk, type);
        if (!cell) {
            ur_error(ut, UR_ERR_INTERNAL, "Out of memory");
            return nullptr;
        }
        if (eol && anyCell)
            ur_setFlags(cell, UR_FLAG_EOL);
        eol = false;
        anyCell = true;
        lastEnd = tokEnd;
        lastBlk = stack.back();
        lastIndex = blk->used - 1;
        return cell;
    }

    // Atom names are UTF-8 on every path, so Latin-1 source is converted.
    UAtom intern(const char* s, const char* e)
    {
        char utf[2 * UR_ATOM_NAME_MAX];
        if (!utf8) {
            int n = 0;
            for (const char* p = s; p < e && n < UR_ATOM_NAME_MAX; ++p)
                if ((uint8_t) *p >= 0x80)
                    n = UR_ATOM_NAME_MAX;
            if (n == UR_ATOM_NAME_MAX) {
                int len = (int) (e - s);
                if (len > UR_ATOM_NAME_MAX)
                    len = UR_ATOM_NAME_MAX;
                int out = copyLatin1ToUtf8((uint8_t*) utf, (const uint8_t*) s, len);
                s = utf;
                e = utf + out;
            }
        }
        if (__atomic_load_n(&ut->env->threadCount, __ATOMIC_RELAXED) > 0)
            return ur_internAtom(ut, s, e);
        return ur_internAtomUnlocked(ut, s, e);
    }

    const char* run();
    const char* token(const char* it);
    const char* unprintable(const char* it);
    const char* plainWord(const char* it);
    const char* lineComment(const char* it);
    const char* slash(const char* it);
    const char* brace(const char* it);
    const char* openBlock(const char* it);
    const char* closeBlock(const char* it);
    const char* quote(const char* it);
    const char* sign(const char* it);
    const char* word(const char* it, int firstLen);
    const char* path(const char* slash, UIndex blkN, int32_t firstIndex,
                     bool firstLit);
    const char* number(const char* it);
    const char* quotedString(const char* it);
    const char* bracedString(const char* it);
    const char* heredoc(const char* it, int braces, const char* textStart,
                        bool* matched);
    const char* file(const char* it);
    const char* hash(const char* it);
    const char* charLiteral(const char* it, bool* made);
    bool makeString(const char* s, const char* e, int type, bool asUtf8,
                    const char* tokEnd, UIndex* bufOut);
    bool vectorTakes(const UCell* cell);
};

} // namespace

//----------------------------------------------------------------------------
// Words and paths

// Finishes a word whose name runs from it for nameLen characters (the name
// already ends where the scan stopped).
const char* Tokenizer::word(const char* it, int nameLen)
{
    const char* nameEnd = it + nameLen;
    int type;
    const char* next = nameEnd;
    if (next < end && *next == ':' && !pendingKind) {
        type = UT_SETWORD;
        ++next;
    } else {
        type = pendingKind ? pendingKind : UT_WORD;
        if (pendingKind && next < end && *next == ':')
            ++next;         // dropped
    }
    bool lit = (pendingKind == UT_LITWORD);
    pendingKind = 0;

    UAtom atom = intern(it, nameEnd);
    if (atom == UR_INVALID_ATOM)
        return nullptr;
    UCell* cell = append(type, next);
    if (!cell)
        return nullptr;
    ur_setUnboundWord(cell, atom);

    if (type != UT_SETWORD && next == nameEnd && next < end && *next == '/')
        return path(next, stack.back(), top()->used - 1, lit);
    return next;
}

// The segments of a path whose first element is the last cell of block blkN.
const char* Tokenizer::path(const char* slash, UIndex blkN, int32_t firstIndex,
                            bool firstLit)
{
    const char* it = slash;
    int type = UT_PATH;
    while (it < end && *it == '/') {
        const char* seg = it++;
        if (it >= end)
            return errorExcerpt("Invalid path segment", seg), nullptr;
        int c = (uint8_t) *it;
        UCell* cell;
        if (isDigit(c) || c == '-') {
            const char* next;
            int64_t n = str_toInt64(it, end, &next);
            if (next == it)         // a lone minus sign
                next = it + 1;
            if (!(cell = ur_blkAppendNew(ur_storeBuffer(ut, blkN), UT_INT)))
                return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
            ur_int(cell) = n;
            it = next;
        } else {
            int wtype = UT_WORD;
            if (c == ':' || c == '\'') {
                wtype = (c == ':') ? UT_GETWORD : UT_LITWORD;
                ++it;
            }
            const char* ws = it;
            while (it < end && isWordChar((uint8_t) *it))
                ++it;
            if (it == ws)
                return errorExcerpt("Invalid path segment", seg), nullptr;
            UAtom atom = intern(ws, it);
            if (atom == UR_INVALID_ATOM)
                return nullptr;
            if (!(cell = ur_blkAppendNew(ur_storeBuffer(ut, blkN), wtype)))
                return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
            ur_setUnboundWord(cell, atom);
        }
    }
    if (it < end && *it == ':') {
        type = UT_SETPATH;
        ++it;
    }
    if (firstLit)
        type = UT_LITPATH;

    UDataBuffer* blk = ur_storeBuffer(ut, blkN);
    int32_t count = blk->used - firstIndex;
    UCell* elem = blk->ptr.cell + firstIndex;

    // All words naming datatypes: one datatype! holding that set.
    bool types = true;
    for (int32_t i = 0; i < count; ++i) {
        if (!ur_is(elem + i, UT_WORD) || ur_atom(elem + i) >= UT_MAX) {
            types = false;
            break;
        }
    }
    if (types) {
        UCell dt;
        ur_makeDatatype(&dt, ur_atom(elem));
        for (int32_t i = 1; i < count; ++i)
            ur_datatypeAddType(&dt, ur_atom(elem + i));
        dt.id.flags = elem->id.flags;
        *elem = dt;
        blk->used = firstIndex + 1;
        lastEnd = it;
        return it;
    }

    UIndex pathN = ur_makeBlock(ut, count);
    if (pathN < 0)
        return nullptr;
    UDataBuffer* pb = ur_storeBuffer(ut, pathN);
    blk = ur_storeBuffer(ut, blkN);
    elem = blk->ptr.cell + firstIndex;
    if (!ur_blkAppendCells(pb, elem, count))
        return ur_error(ut, UR_ERR_INTERNAL, "Out of memory"), nullptr;
    pb->type = (uint8_t) type;
    UCell* first = pb->ptr.cell;
    uint8_t flags = first->id.flags;
    first->id.flags = 0;
    if (ur_is(first, UT_LITWORD))
        first->id.type = UT_WORD;

    ur_initSeries(elem, type, pathN);
    elem->id.flags = flags;
    blk->used = firstIndex + 1;
    lastEnd = it;
    return it;
}

//----------------------------------------------------------------------------
// Numbers

// A decimal integer or real while a vector literal is open goes into the
// vector instead of the block.
bool Tokenizer::vectorTakes(const UCell* cell)
{
    if (vecBuf < 0 || stack.back() != vecBlk)
        return false;
    UDataBuffer* vec = ur_storeBuffer(ut, vecBuf);
    if (ur_is(cell, UT_DOUBLE) && vec->form == UR_ATOM_I32 && vec->used == 0)
        vec->form = UR_ATOM_F32;
    ur_seriesMethods(ut, UT_VECTOR)->append(ut, vec, cell);
    return true;
}

const char* Tokenizer::number(const char* it)
{
    const char* tok = it;
    const char* p = it;
    UCell val;

    if (*p == '+' || *p == '-')
        ++p;
    if (*p == '0' && p + 1 < end && p[1] == 'x' && p == tok) {
        const char* next;
        p += 2;
        int64_t n = str_hexToInt64(p, end, &next);
        if (next == p)
            n = 0;
        UCell* cell = append(UT_INT, next);
        if (!cell)
            return nullptr;
        ur_int(cell) = n;
        ur_setFlags(cell, UR_FLAG_INT_HEX);
        return next;
    }

    while (p < end && isDigit((uint8_t) *p))
        ++p;
    int c = (p < end) ? (uint8_t) *p : 0;
    bool real = false;
    if (c == '.') {
        real = true;
        ++p;
        while (p < end && isDigit((uint8_t) *p))
            ++p;
        c = (p < end) ? (uint8_t) *p : 0;
    }
    if (c == 'e' || c == 'E') {
        real = true;
        ++p;
        while (p < end && (isDigit((uint8_t) *p) || *p == '+' || *p == '-'))
            ++p;
        c = (p < end) ? (uint8_t) *p : 0;
    }

    const char* next = p;
    if (real) {
        if (c == ',') {
            ur_setId(&val, UT_VEC3);
            next = str_toVec3(&val, tok, end);
        } else {
            ur_setId(&val, UT_DOUBLE);
            const char* stop;
            ur_double(&val) = str_toDouble(tok, p, &stop);
        }
    } else if (c == ':') {
        ur_setId(&val, UT_TIME);
        ur_double(&val) = str_toTime(tok, end, &next);
    } else if (c == '-') {
        double d = ur_stringToDate(tok, end, &next);
        if (next == tok)
            return errorExcerpt("Invalid date", tok), nullptr;
        ur_setId(&val, UT_DATE);
        ur_double(&val) = d;
    } else if (c == ',') {
        ur_setId(&val, UT_COORD);
        next = str_toCoord(&val, tok, end);
    } else {
        ur_setId(&val, UT_INT);
        const char* stop;
        ur_int(&val) = str_toInt64(tok, p, &stop);
    }

    if ((ur_is(&val, UT_INT) || ur_is(&val, UT_DOUBLE)) && vectorTakes(&val)) {
        eol = false;
        lastEnd = nullptr;
        return next;
    }
    UCell* cell = append(ur_type(&val), next);
    if (!cell)
        return nullptr;
    uint8_t flags = cell->id.flags;
    *cell = val;
    cell->id.flags = flags;
    return next;
}

//----------------------------------------------------------------------------
// Strings and files

bool Tokenizer::makeString(const char* s, const char* e, int type, bool asUtf8,
                           const char* tokEnd, UIndex* bufOut)
{
    UIndex n = asUtf8
        ? ur_makeStringUtf8(ut, (const uint8_t*) s, (const uint8_t*) e)
        : ur_makeStringLatin1(ut, (const uint8_t*) s, (const uint8_t*) e);
    if (n < 0)
        return false;
    UCell* cell = append(type, tokEnd);
    if (!cell)
        return false;
    uint8_t flags = cell->id.flags;
    ur_initSeries(cell, type, n);
    cell->id.flags = flags;
    if (bufOut)
        *bufOut = n;
    return true;
}

const char* Tokenizer::quotedString(const char* it)
{
    const char* s = it + 1;
    const char* p = s;
    while (p < end) {
        int c = (uint8_t) *p;
        if (c == '"')
            break;
        if (c == '\n' || c == 0)
            return error("String not terminated", p + 1), nullptr;
        if (c == '^') {
            // The escaped character belongs to the text, whatever it is.
            ++p;
            if (p < end && *p == 0)
                return error("String not terminated", p + 1), nullptr;
        }
        ++p;
    }
    if (p >= end)
        return error("String not terminated", end), nullptr;
    if (!makeString(s, p, UT_STRING, utf8, p + 1, nullptr))
        return nullptr;
    return p + 1;
}

const char* Tokenizer::bracedString(const char* it)
{
    const char* s = it + 1;
    const char* p = s;
    int depth = 1;
    for (; p < end; ++p) {
        int c = (uint8_t) *p;
        if (c == 0)
            break;
        if (c == '^') {
            if (++p >= end || *p == 0)
                break;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                break;
        }
    }
    if (p >= end || *p != '}')
        return error("String not terminated", p < end ? p : end), nullptr;
    if (!makeString(s, p, UT_STRING, utf8, p + 1, nullptr))
        return nullptr;
    return p + 1;
}

// A heredoc opened by braces '{' at it, its text starting at textStart (after
// the line end).  *matched is false when no closing run exists.
const char* Tokenizer::heredoc(const char* it, int braces, const char* textStart,
                               bool* matched)
{
    *matched = false;
    const char* p = textStart;
    while (p < end) {
        if (*p != '}') {
            ++p;
            continue;
        }
        const char* run = p;
        while (p < end && *p == '}')
            ++p;
        if (p - run == braces && p < end && (*p == '\n' || *p == '\r')) {
            // The text ends after the last line feed before the run.
            const char* textEnd = run;
            while (textEnd > textStart && textEnd[-1] != '\n')
                --textEnd;
            UIndex bufN;
            if (!makeString(textStart, textEnd, UT_STRING, utf8, p, &bufN))
                return nullptr;
            UDataBuffer* str = ur_storeBuffer(ut, bufN);
            if (str->ptr.v && str->used) {
                int removed = (str->elemSize == 2)
                    ? trim_indent_u16(str->ptr.u16, str->ptr.u16 + str->used)
                    : trim_indent_char(str->ptr.b, str->ptr.b + str->used);
                str->used -= removed;
            }
            *matched = true;
            (void) it;
            return p;
        }
    }
    return it;
}

const char* Tokenizer::file(const char* it)
{
    const char* p = it + 1;
    if (p < end && *p == '"') {
        const char* s = ++p;
        while (p < end && *p != '"' && *p != 0) {
            if (*p == '\n')
                return error("File has no closing quote", p + 1), nullptr;
            ++p;
        }
        const char* next = (p < end) ? p + 1 : p;
        if (!makeString(s, p, UT_FILE, true, next, nullptr))
            return nullptr;
        return next;
    }
    const char* s = p;
    while (p < end && !isDelimiter((uint8_t) *p))
        ++p;
    if (!makeString(s, p, UT_FILE, true, p, nullptr))
        return nullptr;
    return p;
}

//----------------------------------------------------------------------------
// Char literals

// After the quote at it: a character and a closing quote make a char!.
const char* Tokenizer::charLiteral(const char* it, bool* made)
{
    *made = false;
    const char* p = it + 1;
    if (p >= end)
        return p;
    int c = (uint8_t) *p;
    int code;
    if (c == '^') {
        code = ur_caretChar(p + 1, end, &p);
    } else if (c < 0x80) {
        code = c;
        ++p;
    } else if (c >= 0xC2 && c <= 0xDF && p + 1 < end &&
               ((uint8_t) p[1] & 0xC0) == 0x80) {
        code = ((c & 0x1F) << 6) | ((uint8_t) p[1] & 0x3F);
        p += 2;
    } else if (c >= 0xE0 && c <= 0xEF && p + 2 < end &&
               ((uint8_t) p[1] & 0xC0) == 0x80 &&
               ((uint8_t) p[2] & 0xC0) == 0x80) {
        code = ((c & 0x0F) << 12) | (((uint8_t) p[1] & 0x3F) << 6) |
               ((uint8_t) p[2] & 0x3F);
        p += 3;
    } else {
        return it + 1;
    }
    if (p >= end || *p != '\'')
        return it + 1;
    UCell* cell = append(UT_CHAR, p + 1);
    if (!cell)
        return nullptr;
    ur_char(cell) = code;
    *made = true;
    return p + 1;
}

//----------------------------------------------------------------------------
// '#' forms: binaries, vectors and the word #

const char* Tokenizer::hash(const char* it)
{
    const char* p = it + 1;
    // The token this '#' directly follows, when it ends in a digit.
    bool prefixed = (it > start && it == lastEnd && isDigit((uint8_t) it[-1]) &&
                     lastBlk == stack.back());

    if (p < end && *p == '{') {
        const char* s = p + 1;
        const char* e = s;
        while (e < end && *e != '}' && *e != 0)
            ++e;
        if (e >= end || *e != '}')
            return error("Invalid binary", e), nullptr;
        int base = UR_BASE16;
        if (prefixed) {
            const UCell* prev = top()->ptr.cell + lastIndex;
            int64_t n = ur_is(prev, UT_INT) ? ur_int(prev) : 0;
            if (n == 16)
                base = UR_BASE16;
            else if (n == 2)
                base = UR_BASE2;
            else if (n == 64)
                base = UR_BASE64;
            else
                return error("Invalid binary", it), nullptr;
        }
        UIndex binN = ur_makeBinary(ut, 0);
        if (binN < 0)
            return nullptr;
        UDataBuffer* bin = ur_storeBuffer(ut, binN);
        bin->form = (uint8_t) base;
        if (ur_binAppendBase(bin, s, e, base) != e) {
            // Keep the binary reachable until the error is thrown.
            ur_arrFree(bin);
            return error("Invalid binary", e), nullptr;
        }
        UCell* cell;
        if (prefixed) {
            cell = top()->ptr.cell + lastIndex;
            uint8_t flags = cell->id.flags;
            ur_initSeries(cell, UT_BINARY, binN);
            cell->id.flags = flags;
        } else if (!(cell = append(UT_BINARY, e + 1))) {
            return nullptr;
        } else {
            uint8_t flags = cell->id.flags;
            ur_initSeries(cell, UT_BINARY, binN);
            cell->id.flags = flags;
        }
        lastEnd = e + 1;
        return e + 1;
    }

    if (p < end && *p == '[') {
        if (vecBuf >= 0)
            return error("Invalid vector form", it), nullptr;
        int form = UR_ATOM_I32;
        UCell* cell = nullptr;
        if (prefixed) {
            const UCell* prev = top()->ptr.cell + lastIndex;
            UAtom a = ur_is(prev, UT_WORD) ? ur_atom(prev) : 0;
            if (a < UR_ATOM_I16 || a > UR_ATOM_F64)
                return error("Invalid vector form", it), nullptr;
            form = a;
        }
        UCell vc;
        if (!ur_makeVectorCell(ut, form, 0, &vc))
            return nullptr;
        if (prefixed) {
            cell = top()->ptr.cell + lastIndex;
            uint8_t flags = cell->id.flags;
            *cell = vc;
            cell->id.flags = flags;
        } else {
            if (!(cell = append(UT_VECTOR, p + 1)))
                return nullptr;
            uint8_t flags = cell->id.flags;
            *cell = vc;
            cell->id.flags = flags;
        }
        vecBlk = stack.back();
        vecBuf = vc.series.buf;
        vecUsed = top()->used;
        pendingKind = 0;
        lastEnd = nullptr;
        return p + 1;
    }

    // '#' alone at the end is the word #; before anything else, a word with
    // an empty name.
    const char* nameEnd = (p >= end) ? p : it;
    UAtom atom = intern(it, nameEnd);
    if (atom == UR_INVALID_ATOM)
        return nullptr;
    int type = pendingKind ? pendingKind : UT_WORD;
    pendingKind = 0;
    UCell* cell = append(type, p);
    if (!cell)
        return nullptr;
    ur_setUnboundWord(cell, atom);
    return p;
}

//----------------------------------------------------------------------------
// Main loop

// The first characters that begin a word (besides the sign and slash
// forms, which the run loop tells apart first).
static bool startsWord(int c)
{
    return c == '!' || c == '$' || c == '&' || c == '*' || c == '.' ||
           c == '<' || c == '=' || c == '>' || c == '?' || c == '@' ||
           (c >= 'A' && c <= 'Z') || c == '\\' || c == '^' || c == '_' ||
           c == '`' || (c >= 'a' && c <= 'z') || c == '|' || c == '}' ||
           c == '~';
}

const char* Tokenizer::unprintable(const char* it)
{
    return ur_error(ut, UR_ERR_SYNTAX, "Unprintable/Non-ASCII Input %d (line %d)",
                    (uint8_t) *it, lineAt(it)), nullptr;
}

// A word whose name runs from it over the word characters after its first.
const char* Tokenizer::plainWord(const char* it)
{
    const char* p = it + 1;
    while (p < end && isWordChar((uint8_t) *p))
        ++p;
    return word(it, (int) (p - it));
}

// ';' to the end of the line.
const char* Tokenizer::lineComment(const char* it)
{
    const char* next = it + 1;
    while (next < end && *next != '\n' && *next != 0)
        ++next;
    return next;
}

// "/*" to the next "*/" (or the end), "/name" as an option, else a word.
const char* Tokenizer::slash(const char* it)
{
    if (it + 1 < end && it[1] == '*') {
        const char* next = it + 2;
        while (next < end && *next != 0 &&
               !(*next == '*' && next + 1 < end && next[1] == '/'))
            ++next;
        return (next < end && *next == '*') ? next + 2 : end;
    }
    if (it + 1 < end && isWordChar((uint8_t) it[1])) {
        pendingKind = UT_OPTION;
        return it + 1;
    }
    return word(it, 1);
}

// '{': a heredoc when two or more braces end their line, else a braced
// string (also when the heredoc has no closing match).
const char* Tokenizer::brace(const char* it)
{
    int braces = 1;
    while (it + braces < end && it[braces] == '{')
        ++braces;
    const char* after = it + braces;
    const char* text = nullptr;
    if (braces >= 2 && after < end) {
        if (*after == '\n')
            text = after + 1;
        else if (*after == '\r' && after + 1 < end && after[1] == '\n')
            text = after + 2;
    }
    if (!text)
        return bracedString(it);
    bool matched;
    const char* next = heredoc(it, braces, text, &matched);
    return (next && !matched) ? bracedString(it) : next;
}

// '(' or '[': a new block or paren, which the following tokens go into.
const char* Tokenizer::openBlock(const char* it)
{
    if (vecBuf >= 0)
        return error("Invalid vector form", it), nullptr;
    int type = (*it == '[') ? UT_BLOCK : UT_PAREN;
    UIndex n = ur_makeBlock(ut, 0);
    if (n < 0)
        return nullptr;
    ur_storeBuffer(ut, n)->type = (uint8_t) type;
    UCell* cell = append(type, it + 1);
    if (!cell)
        return nullptr;
    uint8_t flags = cell->id.flags;
    ur_initSeries(cell, type, n);
    cell->id.flags = flags;
    stack.push_back(n);
    pendingKind = 0;
    lastEnd = nullptr;
    return it + 1;
}

// ')' or ']': the end of a vector form or of the innermost block.
const char* Tokenizer::closeBlock(const char* it)
{
    eol = false;
    lastEnd = nullptr;
    if (vecBuf >= 0) {
        ur_storeBuffer(ut, vecBlk)->used = vecUsed;
        vecBuf = -1;
        return it + 1;
    }
    pendingKind = 0;
    if (stack.size() < 2)
        return ur_error(ut, UR_ERR_SYNTAX,
                        "End of block '%c' has no opening match (line %d)",
                        *it, lineAt(it)), nullptr;
    stack.pop_back();
    return it + 1;
}

// '\'': a character literal, else a lit-word.
const char* Tokenizer::quote(const char* it)
{
    bool made;
    const char* next = charLiteral(it, &made);
    if (next && !made) {
        if (it + 1 >= end)
            return end;         // a quote at the end yields nothing
        pendingKind = UT_LITWORD;
    }
    return next;
}

// '+' or '-': a signed number before a digit, else a word.
const char* Tokenizer::sign(const char* it)
{
    if (it + 1 < end && isDigit((uint8_t) it[1]))
        return number(it);
    return plainWord(it);
}

// The token that begins with the character at it; where the next one
// begins, or null after throwing.
const char* Tokenizer::token(const char* it)
{
    int c = (uint8_t) *it;
    switch (c) {
    case 7: case '\t': case '\r': case ' ':
        return it + 1;
    case '\n':
        eol = true;
        pendingKind = 0;
        return it + 1;
    case ';':
        return lineComment(it);
    case '/':
        return slash(it);
    case '"':
        return quotedString(it);
    case '{':
        return brace(it);
    case '(': case '[':
        return openBlock(it);
    case ')': case ']':
        return closeBlock(it);
    case '\'':
        return quote(it);
    case '+': case '-':
        return sign(it);
    case '%':
        return file(it);
    case ':':
        pendingKind = UT_GETWORD;
        return it + 1;
    case '#':
        return hash(it);
    default:
        if (isDigit(c))
            return number(it);
        if (startsWord(c))
            return plainWord(it);
        return unprintable(it);
    }
}

const char* Tokenizer::run()
{
    const char* it = start;
    while (it < end) {
        int c = (uint8_t) *it;
        if (c == 0)
            break;
        const char* next = (c > 126) ? unprintable(it) : token(it);
        if (!next)
            return nullptr;
        it = next;
    }
    if (stack.size() > 1)
        return error("Block or paren not closed", it), nullptr;
    return it;
}

int ur_tokenizeB(UThread* ut, UIndex blkN, int utf8, const char* start,
                 const char* end)
{
    Tokenizer tok;
    tok.ut = ut;
    tok.start = start;
    tok.end = end;
    tok.utf8 = utf8;
    tok.stack.reserve(32);
    tok.stack.push_back(blkN);
    // The last cell may become the first of a path.
    ur_blkTouch(ur_storeBuffer(ut, blkN));
    int hold = ur_holdBuffer(ut, blkN);
    const char* res = tok.run();
    ur_releaseBuffer(ut, hold);
    if (res && !ur_checkMemory(ut))
        return 0;
    return res ? 1 : 0;
}

UIndex ur_tokenize(UThread* ut, const char* start, const char* end, UCell* res)
{
    UDataBuffer* blk = ur_makeBlockCell(ut, UT_BLOCK, 0, res);
    if (!blk)
        return 0;
    UIndex n = res->series.buf;
    return ur_tokenizeB(ut, n, 1, start, end) ? n : 0;
}
