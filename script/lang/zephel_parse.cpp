// The parse dialect: a block of rules matched against a block (cells
// compared as values) or against a string or binary (characters or bytes),
// recording positions and values in words, running parens, and reading bit
// fields from binaries.
//
// Positions are indexes into the input buffer.  The buffer is fetched again
// by id whenever it is read, since a paren may grow, shrink or free it; after
// every paren the end follows the buffer and every position is kept within
// the input, so no test ever reads outside it.  Rule blocks are walked
// through pinned cells, so parens may change them too.
//
// Index:
//   Parse state and the rule-block loop
//   Block matcher
//   String matcher
//   Bit fields
//   Entry points and the native

#include "script/lang/zephel.h"
#include "script/lang/zephel_natives.h"
#include "script/lang/zephel_depth.h"
#include "script/core/ur_string.h"

#include <cstring>
#include <vector>

namespace {

//----------------------------------------------------------------------------
// Parse state and the rule-block loop

enum Exception { EX_NONE = 0, EX_ERROR, EX_BREAK };

// Repetitions without an upper limit stop at this count.
const int64_t kNoLimit = 2147483647;

struct ParseState {
    UThread* ut;
    UParseEval eval;
    UIndex inputN;
    int inputType;      // datatype of the input's cells made by set-words
    UIndex start;       // no position goes below this
    UIndex end;
    bool sliced;        // the end is not the buffer's used count
    int exception;
    // String matcher only.
    bool matchCase;
    bool wide;          // UCS-2 input
    bool bigEndian;     // byte order of bit-field words
};

// Holds a buffer of the thread's store against collection for a scope.
struct HoldScope {
    HoldScope(UThread* t, UIndex n) : ut(t), slot(n >= 0 ? ur_holdBuffer(t, n) : -1) {}
    ~HoldScope() { if (slot >= 0) ur_releaseBuffer(ut, slot); }
    HoldScope(const HoldScope&) = delete;
    HoldScope& operator=(const HoldScope&) = delete;
    UThread* ut;
    int slot;
};

inline bool isWord(const UCell* c, UAtom atom)
{
    return ur_is(c, UT_WORD) && ur_atom(c) == atom;
}

// Shared by both matchers (Derived supplies rule() and repeatRule()).
template<class Derived>
class Matcher {
public:
    explicit Matcher(ParseState& ps) : ps_(ps), ut(ps.ut) {}

    // Matches the rules buffer from pos; 1 when matched (pos updated), 0
    // when not (ps.exception tells errors and breaks apart; a break leaves
    // pos at the break position).
    int ruleBlock(UIndex rulesN, UIndex& pos)
    {
        ZephelEvalDepth depth(ut);
        if (depth.tooDeep())
            return err(ur_error(ut, UR_ERR_SCRIPT, "Stack overflow"));
        UCell rulesC;
        ur_initSeries(&rulesC, UT_BLOCK, rulesN);
        UBlockIt bi;
        const UDataBuffer* rb = ur_blockIt(ut, &bi, &rulesC);
        const UCell* base = rb->ptr.cell;
        UPinScope pin(ut, bi.it, bi.end);

        UIndex p0 = pos;
        const UCell* rit = bi.it;
        while (rit < bi.end) {
            if (isWord(rit, UR_ATOM_BAR))
                return 1;
            if (isWord(rit, UR_ATOM_BREAK)) {
                ps_.exception = EX_BREAK;
                return 0;
            }
            const UCell* ruleStart = rit;
            if (self().rule(rit, bi.end, pos))
                continue;
            if (ps_.exception == EX_ERROR) {
                zephel_trace(ut, rulesN, (UIndex) (ruleStart - base));
                return 0;
            }
            ps_.exception = EX_NONE;
            rit = nextAlternative(ruleStart + 1, bi.end);
            if (!rit)
                return 0;
            pos = clamp(p0);
        }
        return 1;
    }

protected:
    Derived& self() { return *static_cast<Derived*>(this); }

    int err(int) { ps_.exception = EX_ERROR; return 0; }

    UIndex clamp(UIndex pos) const
    {
        return (pos < ps_.start) ? ps_.start : (pos > ps_.end) ? ps_.end : pos;
    }

    static const UCell* nextAlternative(const UCell* it, const UCell* end)
    {
        for (; it < end; ++it)
            if (isWord(it, UR_ATOM_BAR))
                return it + 1;
        return nullptr;
    }

    UDataBuffer* input() { return ur_bufferEnv(ut, ps_.inputN); }

    // After code ran: the end follows the buffer (an unsliced input grows and
    // shrinks with it, a sliced one only shrinks) and pos stays inside.
    void refresh(UIndex& pos)
    {
        UIndex used = input()->used;
        if (!ps_.sliced || used < ps_.end)
            ps_.end = used;
        if (ps_.start > ps_.end)
            ps_.start = ps_.end;
        pos = clamp(pos);
    }

    int paren(const UCell* rule, UIndex& pos)
    {
        UCell p = *rule;
        int ok = ps_.eval(ut, &p);
        refresh(pos);
        return ok ? 1 : err(0);
    }

    // A sub-rule block: a break inside it counts as a match at the break.
    int subRule(UIndex blkN, UIndex& pos)
    {
        UIndex p = pos;
        if (ruleBlock(blkN, p)) {
            pos = p;
            return 1;
        }
        if (ps_.exception == EX_BREAK) {
            ps_.exception = EX_NONE;
            pos = p;
            return 1;
        }
        return 0;
    }

    // A block repeated min to max times while the position is before the
    // end.  An iteration that matches without moving would match the same
    // way again, so it ends the repetition and stands for the rest of the
    // minimum.
    int repeatBlock(UIndex blkN, int64_t min, int64_t max, UIndex& pos)
    {
        HoldScope hold(ut, blkN);
        int64_t count = 0;
        while (count < max && pos < ps_.end) {
            UIndex p = pos;
            if (ruleBlock(blkN, p)) {
                ++count;
                bool still = (p == pos);
                pos = p;
                if (still) {
                    if (count < min)
                        count = min;
                    break;
                }
                continue;
            }
            if (ps_.exception == EX_BREAK) {
                ps_.exception = EX_NONE;
                ++count;
                pos = p;
                break;
            }
            if (ps_.exception == EX_ERROR)
                return 0;
            break;
        }
        return count >= min;
    }

    // The value of a word rule, copied; 0 after throwing.
    int wordValue(const UCell* word, UCell* val)
    {
        const UCell* v = ur_wordCell(ut, word);
        if (!v)
            return err(0);
        *val = *v;
        return 1;
    }

    // opt, some, any, or counts: the rule at rit repeated; rit moves past it.
    int repetition(int64_t min, int64_t max, const UCell*& rit,
                   const UCell* end, UIndex& pos)
    {
        if (rit >= end)
            return err(ur_error(ut, UR_ERR_SCRIPT, "Unexpected end of parse rule"));
        UCell rule = *rit;
        if (ur_is(&rule, UT_WORD) && !wordValue(rit, &rule))
            return 0;
        ++rit;
        if (ur_is(&rule, UT_BLOCK))
            return repeatBlock(rule.series.buf, min, max, pos);
        return self().repeatRule(&rule, min, max, pos);
    }

    // n, n m, or n skip at rit (the cell after the first count).
    int countRule(int64_t n, const UCell*& rit, const UCell* end, UIndex& pos)
    {
        int64_t max = n;
        if (rit < end && ur_is(rit, UT_INT)) {
            max = ur_int(rit);
            ++rit;
            return repetition(n, max, rit, end, pos);
        }
        if (rit >= end)
            return 0;
        if (isWord(rit, UR_ATOM_SKIP)) {
            if (n < 0 || n > ps_.end - pos)
                return 0;
            pos += (UIndex) n;
            ++rit;
            return 1;
        }
        return repetition(n, max, rit, end, pos);
    }

    // set-word: the word holds the input from the current position.
    int setWordRule(const UCell* word, UIndex pos)
    {
        UCell v;
        ur_initSeries(&v, ps_.inputType, ps_.inputN);
        v.series.it = pos;
        v.series.end = ps_.end;
        return ur_setWord(ut, word, &v) ? 1 : err(0);
    }

    // get-word: a word holding the input ends its slice here.
    int getWordRule(const UCell* word, UIndex pos)
    {
        UCell* v = ur_wordCellM(ut, word);
        if (!v)
            return err(0);
        if (ur_type(v) == ps_.inputType && v->series.buf == ps_.inputN)
            v->series.end = pos;
        return 1;
    }

    // place word: the position becomes that of the word's series.
    int placeRule(const UCell*& rit, const UCell* end, UIndex& pos,
                  bool (*acceptType)(int))
    {
        const UCell* w = rit + 1;
        UCell v;
        if (w >= end || !ur_is(w, UT_WORD) || !wordValue(w, &v) ||
            !acceptType(ur_type(&v))) {
            if (ps_.exception == EX_ERROR)
                return 0;
            return err(ur_error(ut, UR_ERR_SCRIPT, "place expected series word"));
        }
        if (v.series.buf != ps_.inputN)
            return err(ur_error(ut, UR_ERR_SCRIPT,
                                "place expected a position in the parse input"));
        pos = clamp(v.series.it);
        rit += 2;
        return 1;
    }

    int invalidValue(const UCell* rule)
    {
        return err(ur_error(ut, UR_ERR_SCRIPT, "Invalid parse rule value (%s)",
                            ur_atomCStr(ut, ur_type(rule))));
    }

    ParseState& ps_;
    UThread* ut;
};

//----------------------------------------------------------------------------
// Block matcher

class BlockMatcher : public Matcher<BlockMatcher> {
public:
    using Matcher::Matcher;
    friend class Matcher<BlockMatcher>;

private:
    // The input cell at pos, or null at the end.  Valid until code runs.
    const UCell* cellAt(UIndex pos)
    {
        return (pos < ps_.end) ? input()->ptr.cell + pos : nullptr;
    }

    static bool wordOf(const UCell* c, UAtom atom)
    {
        return (ur_is(c, UT_WORD) || ur_is(c, UT_LITWORD)) && ur_atom(c) == atom;
    }

    static bool isBlockType(int t) { return t == UT_BLOCK; }

    int advanceIf(bool ok, const UCell*& rit, UIndex& pos)
    {
        if (!ok)
            return 0;
        ++pos;
        ++rit;
        return 1;
    }

    int rule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* r = rit;
        const UCell* c = cellAt(pos);
        switch (ur_type(r)) {
        case UT_WORD:
            return wordRule(rit, end, pos);
        case UT_SETWORD:
            ++rit;
            return setWordRule(r, pos);
        case UT_GETWORD:
            ++rit;
            return getWordRule(r, pos);
        case UT_LITWORD:
            return advanceIf(c && wordOf(c, ur_atom(r)), rit, pos);
        case UT_DATATYPE:
            return advanceIf(c && ur_isDatatype(c, r), rit, pos);
        case UT_CHAR:
        case UT_BINARY:
        case UT_STRING:
        case UT_FILE:
            return advanceIf(c && ur_equal(ut, c, r), rit, pos);
        case UT_INT:
            ++rit;
            return countRule(ur_int(r), rit, end, pos);
        case UT_BLOCK:
            ++rit;
            return subRule(r->series.buf, pos);
        case UT_PAREN:
            ++rit;
            return paren(r, pos);
        default:
            return invalidValue(r);
        }
    }

    int wordRule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* r = rit;
        UAtom atom = ur_atom(r);
        if (atom < UT_BI_COUNT) {
            const UCell* c = cellAt(pos);
            return advanceIf(c && ur_type(c) == atom, rit, pos);
        }
        switch (atom) {
        case UR_ATOM_OPT:
        case UR_ATOM_SOME:
        case UR_ATOM_ANY: {
            int64_t min = (atom == UR_ATOM_SOME) ? 1 : 0;
            int64_t max = (atom == UR_ATOM_OPT) ? 1 : kNoLimit;
            ++rit;
            return repetition(min, max, rit, end, pos);
        }
        case UR_ATOM_SKIP:
            return advanceIf(pos < ps_.end, rit, pos);
        case UR_ATOM_SET:
            return setRule(rit, end, pos);
        case UR_ATOM_TO:
        case UR_ATOM_THRU:
            return toRule(atom == UR_ATOM_THRU, rit, end, pos);
        case UR_ATOM_INTO:
            return intoRule(rit, end, pos);
        case UR_ATOM_PLACE:
            return placeRule(rit, end, pos, isBlockType);
        default:
            break;
        }
        UCell v;
        if (!wordValue(r, &v))
            return 0;
        ++rit;
        if (ur_is(&v, UT_BLOCK)) {
            HoldScope hold(ut, v.series.buf);
            return subRule(v.series.buf, pos);
        }
        if (ur_is(&v, UT_INT))
            return countRule(ur_int(&v), rit, end, pos);
        return err(ur_error(ut, UR_ERR_SCRIPT, "parse expected block"));
    }

    // set word: the word receives the cell at the position, which stays.
    int setRule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* w = rit + 1;
        if (w >= end)
            return err(ur_error(ut, UR_ERR_SCRIPT, "Unexpected end of parse rule"));
        if (!ur_is(w, UT_WORD))
            return err(ur_error(ut, UR_ERR_SCRIPT, "parse set expected word"));
        const UCell* c = cellAt(pos);
        if (!c)
            return 0;
        UCell val = *c;
        if (!ur_setWord(ut, w, &val))
            return err(0);
        rit += 2;
        return 1;
    }

    int toRule(bool thru, const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* t = rit + 1;
        if (t >= end)
            return 0;
        int type = -1;
        UCell target = *t;
        if (ur_is(t, UT_WORD)) {
            if (ur_atom(t) < UT_BI_COUNT)
                type = ur_atom(t);
            else if (!wordValue(t, &target))
                return 0;
        }
        if (type < 0 && ur_is(&target, UT_BLOCK))
            return err(ur_error(ut, UR_ERR_SCRIPT, "to/thru block! not implemented"));
        for (UIndex k = pos; k < ps_.end; ++k) {
            const UCell* c = input()->ptr.cell + k;
            if (type >= 0 ? ur_type(c) == type : ur_equal(ut, c, &target)) {
                pos = thru ? k + 1 : k;
                rit += 2;
                return 1;
            }
        }
        return 0;
    }

    // into block: the block-type cell at the position is matched whole
    // against the rules, as an input of its own.
    int intoRule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* r = rit + 1;
        if (r >= end || !ur_is(r, UT_BLOCK))
            return err(ur_error(ut, UR_ERR_SCRIPT, "parse into expected block"));
        const UCell* c = cellAt(pos);
        if (!c || !ur_isBlockType(ur_type(c)) || c->series.buf < 0)
            return 0;
        UIndex nested = c->series.buf;
        HoldScope hold(ut, nested);
        ParseState inner = ps_;
        inner.inputN = nested;
        inner.start = 0;
        inner.end = ur_buffer(nested)->used;
        inner.sliced = false;
        inner.exception = EX_NONE;
        BlockMatcher m(inner);
        UIndex p = 0;
        int matched = m.ruleBlock(r->series.buf, p);
        refresh(pos);
        if (inner.exception == EX_ERROR)
            return err(0);
        if (!matched && inner.exception != EX_BREAK)
            return 0;
        pos = clamp(pos + 1);
        rit += 2;
        return 1;
    }

    int repeatRule(const UCell* rule, int64_t min, int64_t max, UIndex& pos)
    {
        int t = ur_type(rule);
        if (t != UT_LITWORD && t != UT_DATATYPE)
            return err(ur_error(ut, UR_ERR_SCRIPT, "Invalid parse rule"));
        int64_t count = 0;
        while (count < max) {
            const UCell* c = cellAt(pos);
            if (!c || !(t == UT_LITWORD ? wordOf(c, ur_atom(rule))
                                        : ur_isDatatype(c, rule)))
                break;
            ++pos;
            ++count;
        }
        return count >= min;
    }
};

//----------------------------------------------------------------------------
// String matcher

class StringMatcher : public Matcher<StringMatcher> {
public:
    using Matcher::Matcher;
    friend class Matcher<StringMatcher>;

private:
    // A binary read as text: bytes, with ASCII letters alone folded (its
    // form byte is a number base, not an encoding).
    static void textView(UDataBuffer* view)
    {
        if (view->type == UT_BINARY)
            view->form = UR_ENC_UTF8;
    }

    // The element at pos (pos below the end).
    int elemAt(UIndex pos)
    {
        const UDataBuffer* buf = input();
        return ps_.wide ? buf->ptr.u16[pos] : buf->ptr.b[pos];
    }

    // Moves pos past the elements, at most max of them, that match; the
    // count moved.
    template<typename Elem, typename Match>
    int64_t runOf(const Elem* data, int64_t max, UIndex& pos, Match match)
    {
        UIndex p = pos;
        UIndex end = ps_.end;
        if (max < (int64_t) end - p)
            end = (UIndex) (p + max);
        while (p < end && match((int) data[p]))
            ++p;
        int64_t count = p - pos;
        pos = p;
        return count;
    }
    static bool inBitset(const UDataBuffer* bits, int c)
    {
        return c >= 0 && (c >> 3) < bits->used &&
               (bits->ptr.b[c >> 3] & (1 << (c & 7)));
    }

    // The position after the text rule matched at pos, or -1.
    UIndex matchText(const UCell* rule, UIndex pos)
    {
        USeriesSlice pat;
        ur_seriesSlice(ut, &pat, rule);
        if (pat.end - pat.it == 1 && pos < ps_.end)
            return matchOne(pat.buf, pat.it, pos) ? pos + 1 : -1;
        UDataBuffer patView = *pat.buf;
        textView(&patView);
        pat.buf = &patView;
        UIndex len = pat.end - pat.it;
        if (len <= 0 || len > ps_.end - pos)
            return -1;
        UDataBuffer view = *input();
        textView(&view);
        USeriesSlice text = {&view, pos, ps_.end};
        return (ur_strMatch(&text, &pat, ps_.matchCase) == len) ? pos + len : -1;
    }

    // Whether element k of a one-element text rule matches the input at
    // pos, compared as a longer text is: exactly under /case, else by
    // ASCII letters alone when either side is UTF-8, else lower-cased.
    bool matchOne(const UDataBuffer* pb, UIndex k, UIndex pos)
    {
        const UDataBuffer* tb = input();
        int pf = (pb->type == UT_BINARY) ? (int) UR_ENC_UTF8 : pb->form;
        int tf = (tb->type == UT_BINARY) ? (int) UR_ENC_UTF8 : tb->form;
        int p = (pf == UR_ENC_UCS2) ? pb->ptr.u16[k] : pb->ptr.b[k];
        int t = (tf == UR_ENC_UCS2) ? tb->ptr.u16[pos] : tb->ptr.b[pos];
        if (p == t || ps_.matchCase)
            return p == t;
        if (pf == UR_ENC_UTF8 || tf == UR_ENC_UTF8) {
            auto fold = [](int c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
            return fold(p) == fold(t);
        }
        return ur_charLowercase(p) == ur_charLowercase(t);
    }

    int advanceIf(bool ok, UIndex to, const UCell*& rit, UIndex& pos)
    {
        if (!ok)
            return 0;
        pos = to;
        ++rit;
        return 1;
    }

    // One rule value (a rule cell or a word's value) at pos.
    int valueRule(const UCell* r, const UCell*& rit, const UCell* end,
                  UIndex& pos)
    {
        switch (ur_type(r)) {
        case UT_CHAR:
            return advanceIf(pos < ps_.end && elemAt(pos) == ur_char(r),
                             pos + 1, rit, pos);
        case UT_STRING:
        case UT_BINARY: {
            UIndex to = matchText(r, pos);
            return advanceIf(to >= 0, to, rit, pos);
        }
        case UT_BITSET:
            return advanceIf(pos < ps_.end &&
                             inBitset(ur_bufferSeries(ut, r), elemAt(pos)),
                             pos + 1, rit, pos);
        case UT_INT:
            ++rit;
            return countRule(ur_int(r), rit, end, pos);
        case UT_BLOCK: {
            ++rit;
            HoldScope hold(ut, r->series.buf);
            return subRule(r->series.buf, pos);
        }
        default:
            return invalidValue(r);
        }
    }

    int rule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* r = rit;
        switch (ur_type(r)) {
        case UT_WORD:
            return wordRule(rit, end, pos);
        case UT_SETWORD:
            ++rit;
            return setWordRule(r, pos);
        case UT_GETWORD:
            ++rit;
            return getWordRule(r, pos);
        case UT_PAREN:
            ++rit;
            return paren(r, pos);
        case UT_BLOCK:
            ++rit;
            return subRule(r->series.buf, pos);
        default:
            return valueRule(r, rit, end, pos);
        }
    }

    static bool isTextType(int t) { return t == UT_STRING || t == UT_BINARY; }

    int wordRule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* r = rit;
        UAtom atom = ur_atom(r);
        switch (atom) {
        case UR_ATOM_OPT:
        case UR_ATOM_SOME:
        case UR_ATOM_ANY: {
            int64_t min = (atom == UR_ATOM_SOME) ? 1 : 0;
            int64_t max = (atom == UR_ATOM_OPT) ? 1 : kNoLimit;
            ++rit;
            return repetition(min, max, rit, end, pos);
        }
        case UR_ATOM_SKIP:
            return advanceIf(pos < ps_.end, pos + 1, rit, pos);
        case UR_ATOM_TO:
        case UR_ATOM_THRU:
            return toRule(atom == UR_ATOM_THRU, rit, end, pos);
        case UR_ATOM_BITS:
            return bitsRule(rit, end, pos);
        case UR_ATOM_PLACE:
            return placeRule(rit, end, pos, isTextType);
        default:
            break;
        }
        UCell v;
        if (!wordValue(r, &v))
            return 0;
        switch (ur_type(&v)) {
        case UT_CHAR:
        case UT_STRING:
        case UT_BITSET:
        case UT_BLOCK:
        case UT_INT:
            return valueRule(&v, rit, end, pos);
        default:
            return err(ur_error(ut, UR_ERR_SCRIPT,
                                "parse expected char!/block!/bitset!/string!"));
        }
    }

    // Where the target first occurs from pos, and its length; -1 when it
    // does not occur.
    UIndex findTarget(const UCell* t, UIndex pos, UIndex* len)
    {
        UDataBuffer view = *input();
        textView(&view);
        *len = 1;
        switch (ur_type(t)) {
        case UT_CHAR: {
            int c = (int) ur_char(t);
            int opts = ps_.matchCase ? UR_FIND_CASE : 0;
            if (view.type == UT_BINARY && c > 0x7F) {
                view.form = UR_ENC_LATIN1;     // the byte itself
                opts = UR_FIND_CASE;
            }
            return ur_strFindChar(&view, pos, ps_.end, c, opts);
        }
        case UT_STRING:
        case UT_BINARY: {
            USeriesSlice pat;
            ur_seriesSlice(ut, &pat, t);
            UDataBuffer patView = *pat.buf;
            textView(&patView);
            pat.buf = &patView;
            *len = pat.end - pat.it;
            USeriesSlice text = {&view, pos, ps_.end};
            return ur_strFind(&text, &pat, ps_.matchCase);
        }
        case UT_BITSET: {
            const UDataBuffer* bits = ur_bufferSeries(ut, t);
            return ur_strFindChars(&view, pos, ps_.end, bits->ptr.b, bits->used);
        }
        default:
            return -2;
        }
    }

    int toRule(bool thru, const UCell*& rit, const UCell* end, UIndex& pos)
    {
        const UCell* t = rit + 1;
        if (t >= end)
            return 0;
        UCell target = *t;
        if (ur_is(t, UT_WORD) && !wordValue(t, &target))
            return 0;
        UIndex len;
        UIndex k = findTarget(&target, pos, &len);
        if (k == -2)
            return err(ur_error(ut, UR_ERR_SCRIPT, "to/thru does not handle %s",
                                ur_atomCStr(ut, ur_type(&target))));
        if (k < 0)
            return 0;
        pos = clamp(thru ? k + len : k);
        rit += 2;
        return 1;
    }

    int repeatRule(const UCell* rule, int64_t min, int64_t max, UIndex& pos)
    {
        int t = ur_type(rule);
        if (t != UT_CHAR && t != UT_STRING && t != UT_BINARY && t != UT_BITSET)
            return err(ur_error(ut, UR_ERR_SCRIPT, "Invalid parse rule"));
        int64_t count = 0;
        if (t == UT_CHAR || t == UT_BITSET) {
            // No code runs while the run is matched, so neither the input
            // nor the bitset can move.
            const UDataBuffer* buf = input();
            if (t == UT_CHAR) {
                auto ch = ur_char(rule);
                if (ps_.wide)
                    count = runOf(buf->ptr.u16, max, pos,
                                  [ch](int c) { return c == ch; });
                else
                    count = runOf(buf->ptr.b, max, pos,
                                  [ch](int c) { return c == ch; });
            } else {
                const UDataBuffer* bits = ur_bufferSeries(ut, rule);
                const uint8_t* set = bits->ptr.b;
                int64_t limit = (int64_t) bits->used * 8;     // chars below it
                auto member = [set, limit](int c) {
                    return c < limit && (set[c >> 3] & (1 << (c & 7)));
                };
                if (ps_.wide)
                    count = runOf(buf->ptr.u16, max, pos, member);
                else
                    count = runOf(buf->ptr.b, max, pos, member);
            }
            return count >= min;
        }
        while (count < max && pos < ps_.end) {
            UIndex next = matchText(rule, pos);
            if (next < 0)
                break;
            pos = next;
            ++count;
        }
        return count >= min;
    }

    //------------------------------------------------------------------------
    // Bit fields

    // Reads bit fields from the bytes at pos: sizes in bits take the next
    // bits (most significant first), u8 to u64 the next whole bytes; each
    // value goes to the set-words written since the previous value.  A
    // block that runs out of input does not match.
    int bitsRule(const UCell*& rit, const UCell* end, UIndex& pos)
    {
        if (ps_.wide)
            return err(ur_error(ut, UR_ERR_SCRIPT, "bits does not support UCS2"));
        const UCell* b = rit + 1;
        if (b >= end || !ur_is(b, UT_BLOCK))
            return err(ur_error(ut, UR_ERR_SCRIPT, "bits expected block!"));
        UBlockIt bi;
        ur_blockIt(ut, &bi, b);
        UPinScope pin(ut, bi.it, bi.end);

        BitReader br{pos, 0, 0};
        std::vector<const UCell*> pending;
        for (; bi.it < bi.end; ++bi.it) {
            const UCell* c = bi.it;
            uint64_t value;
            if (ur_is(c, UT_SETWORD)) {
                pending.push_back(c);
                continue;
            } else if (ur_is(c, UT_INT)) {
                int64_t n = ur_int(c);
                if (n < 1 || n > 64)
                    return err(ur_error(ut, UR_ERR_SCRIPT,
                                        "bit-field size must be 1 to 64"));
                if (!readBits(br, (int) n, &value))
                    return 0;
            } else if (ur_is(c, UT_WORD)) {
                int bytes = 0;
                switch (ur_atom(c)) {
                case UR_ATOM_U8:  bytes = 1; break;
                case UR_ATOM_U16: bytes = 2; break;
                case UR_ATOM_U32: bytes = 4; break;
                case UR_ATOM_U64: bytes = 8; break;
                case UR_ATOM_BIG_ENDIAN:    ps_.bigEndian = true;  break;
                case UR_ATOM_LITTLE_ENDIAN: ps_.bigEndian = false; break;
                default: break;
                }
                if (!bytes)
                    continue;
                if (!readBytes(br, bytes, &value))
                    return 0;
            } else {
                continue;
            }
            UCell v;
            ur_setId(&v, UT_INT);
            ur_int(&v) = (int64_t) value;
            for (const UCell* w : pending)
                if (!ur_setWord(ut, w, &v))
                    return err(0);
            pending.clear();
        }
        pos = br.bytePos;
        rit += 2;
        return 1;
    }

    struct BitReader {
        UIndex bytePos;     // the next byte to draw
        int have;           // bits of cur not yet taken
        uint8_t cur;
    };

    int readBits(BitReader& br, int n, uint64_t* value)
    {
        const uint8_t* bytes = input()->ptr.b;
        uint64_t v = 0;
        while (n) {
            if (!br.have) {
                if (br.bytePos >= ps_.end)
                    return 0;
                br.cur = bytes[br.bytePos++];
                br.have = 8;
            }
            int k = (n < br.have) ? n : br.have;
            v = (v << k) | ((br.cur >> (br.have - k)) & ((1u << k) - 1));
            br.have -= k;
            n -= k;
        }
        *value = v;
        return 1;
    }

    // Whole bytes start after every byte drawn so far.
    int readBytes(BitReader& br, int n, uint64_t* value)
    {
        br.have = 0;
        if (n > ps_.end - br.bytePos)
            return 0;
        const uint8_t* p = input()->ptr.b + br.bytePos;
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) {
            int shift = ps_.bigEndian ? 8 * (n - 1 - i) : 8 * i;
            v |= (uint64_t) p[i] << shift;
        }
        br.bytePos += n;
        *value = v;
        return 1;
    }
};

//----------------------------------------------------------------------------
// Entry points and the native

// Runs a parse; 0 after throwing, else 1 with the final position and end.
template<class M>
int runParse(ParseState& ps, UIndex rulesN, UIndex* pos, UIndex* end)
{
    M m(ps);
    UIndex p = ps.start;
    int matched = m.ruleBlock(rulesN, p);
    if (ps.exception == EX_ERROR)
        return 0;
    *pos = (matched || ps.exception == EX_BREAK) ? p : ps.start;
    *end = ps.end;
    return 1;
}

ParseState makeState(UThread* ut, UIndex inputN, UIndex start, UIndex end,
                     UParseEval eval)
{
    const UDataBuffer* buf = ur_bufferEnv(ut, inputN);
    UIndex used = buf->used;
    ParseState ps;
    std::memset(&ps, 0, sizeof ps);
    ps.ut = ut;
    ps.eval = eval;
    ps.inputN = inputN;
    ps.inputType = (buf->type == UT_BINARY) ? UT_BINARY
                 : ur_isBlockType(buf->type) ? UT_BLOCK : UT_STRING;
    ps.end = (end < 0 || end > used) ? used : end;
    ps.start = (start < 0) ? 0 : (start > ps.end) ? ps.end : start;
    ps.sliced = ps.end != used;
    ps.wide = buf->type == UT_STRING && ur_strIsUcs2(buf);
    return ps;
}

int parseBlock(UThread* ut, UIndex inputN, UIndex start, UIndex end,
               UIndex* pos, UIndex* finalEnd, UIndex rulesN, UParseEval eval)
{
    ParseState ps = makeState(ut, inputN, start, end, eval);
    return runParse<BlockMatcher>(ps, rulesN, pos, finalEnd);
}

int parseString(UThread* ut, UIndex inputN, UIndex start, UIndex end,
                UIndex* pos, UIndex* finalEnd, UIndex rulesN, UParseEval eval,
                int matchCase)
{
    ParseState ps = makeState(ut, inputN, start, end, eval);
    ps.matchCase = matchCase != 0;
    return runParse<StringMatcher>(ps, rulesN, pos, finalEnd);
}

} // namespace

int zephel_parseBlock(UThread* ut, UIndex inputN, UIndex start, UIndex end,
                  UIndex* pos, UIndex rulesN, UParseEval eval)
{
    UIndex finalEnd;
    return parseBlock(ut, inputN, start, end, pos, &finalEnd, rulesN, eval);
}

int zephel_parseString(UThread* ut, UIndex inputN, UIndex start, UIndex end,
                   UIndex* pos, UIndex rulesN, UParseEval eval, int matchCase)
{
    UIndex finalEnd;
    return parseString(ut, inputN, start, end, pos, &finalEnd, rulesN, eval,
                       matchCase);
}

// parse input binary!/string!/block! rules block! /case
CFUNC(cfunc_parse)
{
    USeriesSlice si;
    if (!ur_seriesSliceM(ut, &si, a1))
        return 0;
    UIndex inputN = a1->series.buf;
    UIndex rulesN = a1[1].series.buf;
    UIndex pos, end;
    int ok = ur_is(a1, UT_BLOCK)
        ? parseBlock(ut, inputN, si.it, si.end, &pos, &end, rulesN, zephel_doVoid)
        : parseString(ut, inputN, si.it, si.end, &pos, &end, rulesN,
                      zephel_doVoid, CFUNC_OPTIONS & 1);
    if (!ok)
        return 0;
    bool whole = (a1->series.end < 0) ? pos >= ur_buffer(inputN)->used
                                      : pos == end;
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = whole;
    return 1;
}
