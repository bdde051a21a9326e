// The general block matcher: runs a byte program of UBlockMatchOp ops over a
// span of cells (the function spec compiler is its main user).
//
// A rule runs its ops in order; the first op that fails makes the whole rule
// fail, unless an UR_BM_ALT op seen before it names the ops to restart with
// (from the rule's start position, once).

#include "script/core/ur_blockmatch.h"

namespace {

inline bool inSet(const uint8_t* set, int type)
{
    return type < 64 && (set[type >> 3] & (1 << (type & 7)));
}

inline bool isAnyWord(const UCell* c)
{
    return ur_isWordType(ur_type(c));
}

// The three kinds of item that the repeating ops take, in the order of
// their op families (rule, type, set).
enum ItemKind { ITEM_RULE, ITEM_TYPE, ITEM_SET };

// One match of an item of kind k with operand n at p; advances p.
bool matchItem(UBlockMatcher* pe, int k, int n, const UCell*& p)
{
    if (k == ITEM_RULE) {
        if (!ur_parseBlockI(pe, pe->rules + n, p))
            return false;
        p = pe->pos;
        return true;
    }
    if (p >= pe->end)
        return false;
    bool hit = (k == ITEM_TYPE) ? ur_type(p) == n : inSet(pe->rules + n, ur_type(p));
    if (hit)
        ++p;
    return hit;
}

// Zero-or-more or one-or-more matches of an item.
bool matchRepeat(UBlockMatcher* pe, int k, int n, bool atLeastOne, const UCell*& pos)
{
    int count = 0;
    for (;;) {
        const UCell* before = pos;
        if (!matchItem(pe, k, n, pos))
            break;
        ++count;
        if (pos == before)      // a sub-rule that matched nothing
            break;
    }
    return !(atLeastOne && !count);
}

// The to and thru ops: the first cell from pos on that the op's test hits.
bool matchSeek(UBlockMatcher* pe, int op, int n, const UCell*& pos)
{
    const UCell* p = pos;
    for (; p < pe->end; ++p) {
        bool hit;
        switch (op) {
        case UR_BM_TO_TYPE:
        case UR_BM_THRU_TYPE:
            hit = ur_type(p) == n;
            break;
        case UR_BM_TO_SET:
        case UR_BM_THRU_SET:
            hit = inSet(pe->rules + n, ur_type(p));
            break;
        default:
            hit = isAnyWord(p) && ur_atom(p) == pe->atoms[n];
            break;
        }
        if (hit)
            break;
    }
    if (p >= pe->end)
        return false;
    pos = (op >= UR_BM_THRU_TYPE) ? p + 1 : p;
    return true;
}

}   // namespace

int ur_parseBlockI(UBlockMatcher* pe, const uint8_t* rule, const UCell* pos)
{
    const uint8_t* pc = rule;
    const uint8_t* alt = nullptr;
    const UCell* start = pos;

    for (;;) {
        uint8_t op = *pc++;
        bool ok = true;
        switch (op) {
        case UR_BM_SUCCESS:
            pe->pos = pos;
            return 1;
        case UR_BM_FLAGS:
            pe->flags |= *pc++;
            break;
        case UR_BM_HANDLE:
            pe->handler(pe, *pc++, start, pos);
            break;
        case UR_BM_HANDLE_DONE:
            pe->handler(pe, *pc++, start, pos);
            pe->pos = pos;
            return 1;
        case UR_BM_ALT:
            alt = pc - 1 + *pc;
            ++pc;
            break;
        case UR_BM_ANY:
            if (pos >= pe->end)
                ok = false;
            else
                ++pos;
            break;
        case UR_BM_WORD: {
            int n = *pc++;
            if (pos < pe->end && isAnyWord(pos) && ur_atom(pos) == pe->atoms[n])
                ++pos;
            else
                ok = false;
            break;
        }
        case UR_BM_RULE: case UR_BM_TYPE: case UR_BM_SET:
            ok = matchItem(pe, op - UR_BM_RULE, *pc++, pos);
            break;
        case UR_BM_OPT_RULE: case UR_BM_OPT_TYPE: case UR_BM_OPT_SET:
            matchItem(pe, op - UR_BM_OPT_RULE, *pc++, pos);
            break;
        case UR_BM_ANY_RULE: case UR_BM_ANY_TYPE: case UR_BM_ANY_SET:
        case UR_BM_SOME_RULE: case UR_BM_SOME_TYPE: case UR_BM_SOME_SET:
            ok = matchRepeat(pe, (op - UR_BM_ANY_RULE) % 3, *pc++,
                             op >= UR_BM_SOME_RULE, pos);
            break;
        case UR_BM_TO_TYPE: case UR_BM_TO_SET: case UR_BM_TO_WORD:
        case UR_BM_THRU_TYPE: case UR_BM_THRU_SET:
            ok = matchSeek(pe, op, *pc++, pos);
            break;
        default:
            pe->pos = pos;
            return 1;
        }
        if (!ok) {
            if (!alt)
                return 0;
            pc = alt;
            alt = nullptr;
            pos = start;
        }
    }
}
