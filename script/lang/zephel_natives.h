// The C functions of the built-in natives.
#ifndef ZEPHEL_NATIVES_H
#define ZEPHEL_NATIVES_H

#include "script/lang/zephel.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

CFUNC(cfunc_nop);
CFUNC(cfunc_quit);
CFUNC(cfunc_halt);
CFUNC(cfunc_exit);
CFUNC(cfunc_return);
CFUNC(cfunc_break);
CFUNC(cfunc_continue);
CFUNC(cfunc_throw);
CFUNC(cfunc_catch);
CFUNC(cfunc_try);
CFUNC(cfunc_recycle);
CFUNC(cfunc_do);
CFUNC(cfunc_set);
CFUNC(cfunc_get);
CFUNC(cfunc_valueQ);
CFUNC(cfunc_in);
CFUNC(cfunc_words_of);
CFUNC(cfunc_bindingQ);
CFUNC(cfunc_bind);
CFUNC(cfunc_unbind);
CFUNC(cfunc_infuse);
CFUNC(cfunc_add);
CFUNC(cfunc_sub);
CFUNC(cfunc_mul);
CFUNC(cfunc_div);
CFUNC(cfunc_mod);
CFUNC(cfunc_and);
CFUNC(cfunc_or);
CFUNC(cfunc_xor);
CFUNC(cfunc_minimum);
CFUNC(cfunc_maximum);
CFUNC(cfunc_abs);
CFUNC(cfunc_sqrt);
CFUNC(cfunc_cos);
CFUNC(cfunc_sin);
CFUNC(cfunc_atan);
CFUNC(cfunc_make);
CFUNC(cfunc_copy);
CFUNC(cfunc_reserve);
CFUNC(cfunc_does);
CFUNC(cfunc_func);
CFUNC(cfunc_mold);
CFUNC(cfunc_probe);
CFUNC(cfunc_prin);
CFUNC(cfunc_print);
CFUNC(cfunc_to_text);
CFUNC(cfunc_all);
CFUNC(cfunc_any);
CFUNC(cfunc_reduce);
CFUNC(cfunc_not);
CFUNC(cfunc_if);
CFUNC(cfunc_ifn);
CFUNC(cfunc_either);
CFUNC(cfunc_while);
CFUNC(cfunc_forever);
CFUNC(cfunc_loop);
CFUNC(cfunc_select);
CFUNC(cfunc_switch);
CFUNC(cfunc_case);
CFUNC(cfunc_first);
CFUNC(cfunc_second);
CFUNC(cfunc_last);
CFUNC(cfunc_2plus);
CFUNC(cfunc_2minus);
CFUNC(cfunc_prev);
CFUNC(cfunc_next);
CFUNC(cfunc_head);
CFUNC(cfunc_tail);
CFUNC(cfunc_pick);
CFUNC(cfunc_poke);
CFUNC(cfunc_pop);
CFUNC(cfunc_skip);
CFUNC(cfunc_append);
CFUNC(cfunc_appair);
CFUNC(cfunc_insert);
CFUNC(cfunc_change);
CFUNC(cfunc_remove);
CFUNC(cfunc_reverse);
CFUNC(cfunc_find);
CFUNC(cfunc_clear);
CFUNC(cfunc_slice);
CFUNC(cfunc_emptyQ);
CFUNC(cfunc_headQ);
CFUNC(cfunc_sizeQ);
CFUNC(cfunc_indexQ);
CFUNC(cfunc_seriesQ);
CFUNC(cfunc_any_blockQ);
CFUNC(cfunc_any_wordQ);
CFUNC(cfunc_complement);
CFUNC(cfunc_negate);
CFUNC(cfunc_intersect);
CFUNC(cfunc_difference);
CFUNC(cfunc_union);
CFUNC(cfunc_sort);
CFUNC(cfunc_foreach);
CFUNC(cfunc_forall);
CFUNC(cfunc_map);
CFUNC(cfunc_infoQ);
CFUNC(cfunc_make_dir);
CFUNC(cfunc_change_dir);
CFUNC(cfunc_current_dir);
CFUNC(cfunc_getenv);
CFUNC(cfunc_setenv);
CFUNC(cfunc_open);
CFUNC(cfunc_read);
CFUNC(cfunc_write);
CFUNC(cfunc_delete);
CFUNC(cfunc_rename);
CFUNC(cfunc_load);
CFUNC(cfunc_save);
CFUNC(cfunc_split);
CFUNC(cfunc_parse);
CFUNC(cfunc_sameQ);
CFUNC(cfunc_equalQ);
CFUNC(cfunc_neQ);
CFUNC(cfunc_gtQ);
CFUNC(cfunc_ltQ);
CFUNC(cfunc_geQ);
CFUNC(cfunc_leQ);
CFUNC(cfunc_zeroQ);
CFUNC(cfunc_typeQ);
CFUNC(cfunc_encodingQ);
CFUNC(cfunc_encode);
CFUNC(cfunc_decode);
CFUNC(cfunc_swap);
CFUNC(cfunc_lowercase);
CFUNC(cfunc_uppercase);
CFUNC(cfunc_trim);
CFUNC(cfunc_terminate);
CFUNC(cfunc_to_hex);
CFUNC(cfunc_to_dec);
CFUNC(cfunc_mark_sol);
CFUNC(cfunc_now);
CFUNC(cfunc_cpu_cycles);
CFUNC(cfunc_free);
CFUNC(cfunc_serialize);
CFUNC(cfunc_unserialize);
CFUNC(cfunc_collect);
CFUNC(cfunc_construct);
CFUNC(cfunc_sleep);
CFUNC(cfunc_wait);
CFUNC(cfunc_format);
CFUNC(cfunc_thread);
CFUNC(cfunc_hash);
CFUNC(cfunc_checksum);
CFUNC(cfunc_compress);
CFUNC(cfunc_decompress);
CFUNC(cfunc_random);

// Generated for every datatype: the datatype test and the converter.
CFUNC(cfunc_datatypeQ);
CFUNC(cfunc_to_type);

//----------------------------------------------------------------------------
// The integer work of the arithmetic and comparison natives, which the
// evaluator also does itself for two int! arguments.

enum ZephelIntOp {
    ZEPHEL_INT_NONE = 0,
    ZEPHEL_INT_ADD, ZEPHEL_INT_SUB, ZEPHEL_INT_MUL, ZEPHEL_INT_DIV,
    ZEPHEL_INT_MOD, ZEPHEL_INT_AND, ZEPHEL_INT_OR, ZEPHEL_INT_XOR,
    ZEPHEL_INT_LT, ZEPHEL_INT_GT, ZEPHEL_INT_LE, ZEPHEL_INT_GE,
    ZEPHEL_INT_EQ, ZEPHEL_INT_NE
};

// *r becomes what the arithmetic native of op (ZEPHEL_INT_ADD to
// ZEPHEL_INT_XOR) gives for the int!s x and y, as the int! methods work it
// out (64-bit arithmetic that wraps); false, with *r untouched, for a
// divisor of 0 or -1, which the methods handle, and for other ops.
inline bool zephel_intArith(int op, int64_t x, int64_t y, int64_t* r)
{
    uint64_t ux = (uint64_t) x, uy = (uint64_t) y;
    switch (op) {
    case ZEPHEL_INT_ADD: *r = (int64_t) (ux + uy); return true;
    case ZEPHEL_INT_SUB: *r = (int64_t) (ux - uy); return true;
    case ZEPHEL_INT_MUL: *r = (int64_t) (ux * uy); return true;
    case ZEPHEL_INT_DIV:
        if (y == 0 || y == -1)
            return false;
        *r = x / y;
        return true;
    case ZEPHEL_INT_MOD:
        if (y == 0 || y == -1)
            return false;
        *r = x % y;
        return true;
    case ZEPHEL_INT_AND: *r = x & y; return true;
    case ZEPHEL_INT_OR:  *r = x | y; return true;
    case ZEPHEL_INT_XOR: *r = x ^ y; return true;
    default:             return false;
    }
}

// Results are written whole, in one store, where the cell's layout allows:
// the next copy of the cell then reads it at once, instead of waiting for
// several small stores to drain.  The bytes are those that ur_setId and a
// store of the payload would leave.
#if defined(__SSE2__) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZEPHEL_WHOLE_CELLS 1
#endif

// res becomes the int! n (bytes 4 to 7 stay as they were).
inline void zephel_setIntCell(UCell* res, int64_t n)
{
#ifdef ZEPHEL_WHOLE_CELLS
    uint32_t kept;
    std::memcpy(&kept, res->bytes + 4, 4);
    _mm_storeu_si128((__m128i*) res,
                     _mm_set_epi64x(n, (long long) (UT_INT | (uint64_t) kept << 32)));
#else
    ur_setId(res, UT_INT);
    ur_int(res) = n;
#endif
}

// res becomes the logic! v (bytes 4 to 15 stay as they were).
UR_HOT_INLINE void zephel_setLogicCell(UCell* res, bool v)
{
#ifdef ZEPHEL_WHOLE_CELLS
    uint32_t kept;
    uint64_t rest;
    std::memcpy(&kept, res->bytes + 4, 4);
    std::memcpy(&rest, res->bytes + 8, 8);
    uint64_t head = UT_LOGIC | (uint64_t) (v ? 1 : 0) << 16 | (uint64_t) kept << 32;
    _mm_storeu_si128((__m128i*) res, _mm_set_epi64x((long long) rest, (long long) head));
#else
    ur_setId(res, UT_LOGIC);
    ur_logic(res) = v ? 1 : 0;
#endif
}

// Sets res to what the native of op gives for the int!s x and y (an int!
// or, for the comparisons, a logic!); false, with res untouched, where
// zephel_intArith is.  One switch for all ops (one table jump), the
// commonest in a test before it.
inline bool zephel_intOp(int op, int64_t x, int64_t y, UCell* res)
{
    if (op == ZEPHEL_INT_ADD) {
        zephel_setIntCell(res, (int64_t) ((uint64_t) x + (uint64_t) y));
        return true;
    }
    int64_t n;
    switch (op) {
    case ZEPHEL_INT_SUB: n = (int64_t) ((uint64_t) x - (uint64_t) y); break;
    case ZEPHEL_INT_MUL: n = (int64_t) ((uint64_t) x * (uint64_t) y); break;
    case ZEPHEL_INT_DIV:
        if (y == 0 || y == -1)
            return false;
        n = x / y;
        break;
    case ZEPHEL_INT_MOD:
        if (y == 0 || y == -1)
            return false;
        n = x % y;
        break;
    case ZEPHEL_INT_AND: n = x & y; break;
    case ZEPHEL_INT_OR:  n = x | y; break;
    case ZEPHEL_INT_XOR: n = x ^ y; break;
    case ZEPHEL_INT_LT: zephel_setLogicCell(res, x < y); return true;
    case ZEPHEL_INT_GT: zephel_setLogicCell(res, x > y); return true;
    case ZEPHEL_INT_LE: zephel_setLogicCell(res, x <= y); return true;
    case ZEPHEL_INT_GE: zephel_setLogicCell(res, x >= y); return true;
    case ZEPHEL_INT_EQ: zephel_setLogicCell(res, x == y); return true;
    case ZEPHEL_INT_NE: zephel_setLogicCell(res, x != y); return true;
    default: return false;
    }
    zephel_setIntCell(res, n);
    return true;
}

#endif
