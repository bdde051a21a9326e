// Paths: reading into values through their select methods and assigning
// through a path's last node.

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"

// Starts from the value of the leading word and lets each later node select into the value before
// it. Returns the type of that first node, or 0 once an error is raised. On success bi->it marks
// where the walk stopped: bi->end, or the first node after a value with no select method. *last
// may point at tmp or at a cell stored elsewhere, so callers must compare it with tmp.
int ur_pathResolve(UThread* ut, UBlockIt* bi, UCell* tmp, const UCell** last)
{
    const UCell* it = bi->it;
    if (it >= bi->end || !(ur_is(it, UT_WORD) || ur_is(it, UT_GETWORD)))
        return ur_error(ut, UR_ERR_SCRIPT,
                        "Path must start with a word!/get-word!");
    int first = ur_type(it);
    const UCell* val = ur_wordCell(ut, it);
    if (!val)
        return 0;
    if (ur_is(val, UT_UNSET))
        return ur_error(ut, UR_ERR_SCRIPT, "Path word '%s is unset",
                        ur_atomCStr(ut, ur_atom(it)));

    for (++it; it < bi->end; ++it) {
        const UTypeMethods* dt = ut->types[ur_type(val)];
        if (!dt->select)
            break;      // a function: the rest are its options
        const UCell* sel = it;
        // A get-word node is replaced by its value, so with i holding 2, a/:i selects as a/2 does.
        // A plain word is passed on as itself.
        if (ur_is(it, UT_GETWORD)) {
            sel = ur_wordCell(ut, it);
            if (!sel)
                return 0;
        }
        // The selected value may be the scratch cell itself.
        UCell cur = *val;
        UCell selCopy = *sel;
        val = dt->select(ut, &cur, &selCopy, tmp);
        if (!val)
            return 0;
    }
    bi->it = it;
    *last = val;
    return first;
}

int ur_pathCell(UThread* ut, const UCell* pathC, UCell* res)
{
    // Copied first because res serves as scratch during the walk and may be the same cell as
    // pathC.
    UCell path = *pathC;
    UBlockIt bi;
    ur_blockIt(ut, &bi, &path);
    UPinScope pin(ut, bi.it, bi.end);
    const UCell* last;
    int first = ur_pathResolve(ut, &bi, res, &last);
    if (!first)
        return 0;
    if (last != res)
        *res = *last;
    return first;
}

static int invalidNode(UThread* ut)
{
    return ur_error(ut, UR_ERR_SCRIPT, "Cannot set path! (invalid node)");
}

// Resolves all nodes but the last, then assigns through the last one according to the type of the
// value reached. The path and the new value are copied before the push so that later stack changes
// cannot alter them.
int ur_setPath(UThread* ut, const UCell* pathC, const UCell* val)
{
    UCell path = *pathC;
    UCell value = *val;
    const UDataBuffer* pb = ur_bufferSeries(ut, &path);
    if (pb->used < 2)
        return invalidNode(ut);
    UBlockIt bi;
    bi.it = pb->ptr.cell;
    // Leaving out the last element makes a complete walk stop with bi.it on the node to assign
    // through.
    bi.end = pb->ptr.cell + pb->used - 1;
    UPinScope pin(ut, pb->ptr.cell, pb->ptr.cell + pb->used);

    // Saved so that both exits after the push can drop the scratch cell again.
    int32_t slot = ut->stack.used;
    UCell* tmp = ur_push(ut, UT_UNSET);
    const UCell* target;
    int ok = ur_pathResolve(ut, &bi, tmp, &target);
    if (!ok) {
        ut->stack.used = slot;
        return 0;
    }
    UCell tgt = *target;
    const UCell* node = bi.it;      // normally the last element
    ok = 0;
    int t = ur_type(&tgt);

    if (ur_is(node, UT_INT)) {
        int64_t n = ur_int(node) - 1;
        if (ur_isSeriesType(t)) {
            UDataBuffer* buf = ur_bufferSeriesM(ut, &tgt);
            if (buf) {
                // Node numbers count from 1 at the series position: with the series at 2, node 3
                // gives n = 2 and index 4. The sum is kept in 64 bits until it is known to fit
                // UIndex.
                int64_t index = tgt.series.it + n;
                if (index >= INT32_MIN && index <= INT32_MAX) {
                    ur_seriesMethods(ut, t)->poke(buf, (UIndex) index, &value);
                    ok = 1;
                } else {
                    ok = invalidNode(ut);
                }
            }
        } else if (t == UT_VEC3 || t == UT_COORD) {
            // The component is written where the value itself lives.
            UCell* dest = (target == tmp) ? nullptr : (UCell*) target;
            // A value found only in the scratch cell has no lasting home, so writing a component
            // there would be lost.
            if (!dest) {
                ok = invalidNode(ut);
            } else {
                ok = (t == UT_VEC3) ? vec3_poke(ut, dest, (int) n, &value)
                                    : coord_poke(ut, dest, (int) n, &value);
            }
        } else {
            ok = invalidNode(ut);
        }
    } else if (ur_is(node, UT_WORD) && t == UT_CONTEXT) {
        UDataBuffer* ctx = ur_bufferSeriesM(ut, &tgt);
        if (ctx) {
            int i = ur_ctxLookup(ctx, ur_atom(node));
            if (i >= 0) {
                ctx->ptr.cell[i] = value;
                ok = 1;
            } else {
                ok = invalidNode(ut);
            }
        }
    } else if (ur_is(node, UT_WORD) && t == UT_BLOCK) {
        UDataBuffer* blk = ur_bufferSeriesM(ut, &tgt);
        if (blk) {
            UAtom atom = ur_atom(node);
            UCell* c = blk->ptr.cell;
            // The word needs a cell after it; an empty block has none.
            UCell* last = c + (blk->used > 0 ? blk->used - 1 : 0);
            // Each cell is tested, not just every second one, so a word standing as a value can
            // match too. In [a 1 b 2] the word b is found at cell 2, below last at cell 3, and
            // c[1] is the 2.
            for (; c < last; ++c)
                if (ur_isWordType(ur_type(c)) && ur_atom(c) == atom)
                    break;
            if (c < last) {
                c[1] = value;
                ok = 1;
            } else {
                ok = invalidNode(ut);
            }
        }
    } else {
        ok = invalidNode(ut);
    }
    ut->stack.used = slot;
    return ok;
}
