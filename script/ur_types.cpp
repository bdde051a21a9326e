// The method records of the built-in datatypes and the default methods.
//
// Every operation that depends on a datatype calls through these records;
// an operation on two values uses the record of the larger datatype id.

#include "script/ur.h"
#include "script/ur_datatypes.h"
#include "script/ur_hashmap.h"

#include <cstring>

const char* const operatorNames[8] = {
    "add", "sub", "mul", "div", "mod", "and", "or", "xor"
};

//----------------------------------------------------------------------------
// Defaults

int unset_make(UThread*, const UCell*, UCell* res)
{
    ur_setId(res, UT_UNSET);
    return 1;
}

void unset_copy(UThread*, const UCell* from, UCell* res)
{
    *res = *from;
}

int unset_compare(UThread*, const UCell*, const UCell*, int)
{
    return 0;
}

int unset_operate(UThread* ut, const UCell* a, const UCell* b, UCell*, int op)
{
    return ur_error(ut, UR_ERR_SCRIPT, "%s operator is unset for types %s %s",
                    operatorNames[op & 7], ur_atomCStr(ut, ur_type(a)),
                    ur_atomCStr(ut, ur_type(b)));
}

const UCell* unset_select(UThread* ut, const UCell* cell, const UCell*, UCell*)
{
    ur_error(ut, UR_ERR_SCRIPT, "Select method is unset for type %s",
             ur_atomCStr(ut, ur_type(cell)));
    return nullptr;
}

// Appends ASCII text to a Latin-1, UTF-8 or UCS-2 string buffer.
static void appendAscii(UDataBuffer* str, const char* text)
{
    int32_t n = (int32_t) std::strlen(text);
    if (!ur_arrReserve(str, str->used + n))
        return;
    if (str->elemSize == 2) {
        uint16_t* out = str->ptr.u16 + str->used;
        for (int32_t i = 0; i < n; ++i)
            out[i] = (uint8_t) text[i];
    } else {
        std::memcpy(str->ptr.c + str->used, text, n);
    }
    str->used += n;
}

void unset_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    appendAscii(str, "~");
    appendAscii(str, ur_atomCStr(ut, ur_type(cell)));
    appendAscii(str, "~");
}

void unset_destroy(UDataBuffer*) {}

void unset_bind(UThread*, UCell*, const UBindRequest*) {}

void unset_pick(const UDataBuffer*, UIndex, UCell* res)
{
    ur_setId(res, UT_NONE);
}

void unset_poke(UDataBuffer*, UIndex, const UCell*) {}

static int seriesUnset(UThread* ut, const UDataBuffer* buf, const char* what)
{
    return ur_error(ut, UR_ERR_INTERNAL, "%s is unset for type %s", what,
                    ur_atomCStr(ut, buf->type));
}

int unset_append(UThread* ut, UDataBuffer* buf, const UCell*)
{
    return seriesUnset(ut, buf, "append");
}

int unset_insert(UThread* ut, UDataBuffer* buf, UIndex, const UCell*, UIndex)
{
    return seriesUnset(ut, buf, "insert");
}

int unset_change(UThread* ut, USeriesSlice* si, const UCell*, UIndex)
{
    return seriesUnset(ut, si->buf, "change");
}

void unset_remove(UThread*, USeriesSlice*, UIndex) {}

void unset_reverse(const USeriesSlice*) {}

int unset_find(UThread*, const USeriesSlice*, const UCell*, int)
{
    return -1;
}

void context_destroy(UDataBuffer* buf)
{
    ur_ctxFree(buf);
}

static void arrDestroy(UDataBuffer* buf)
{
    ur_arrFree(buf);
}

//----------------------------------------------------------------------------
// Records

#define UNSET_SCALAR(name) \
    { name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
      unset_select, unset_toString, unset_toString, nullptr, unset_mark, \
      unset_destroy, nullptr, unset_toShared, unset_bind }

#define UNSET_SERIES_SLOTS \
    unset_pick, unset_poke, unset_append, unset_insert, unset_change, \
    unset_remove, unset_reverse, unset_find

#define WORD_RECORD(name) \
    { name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
      unset_select, unset_toString, unset_toString, nullptr, word_mark, \
      unset_destroy, nullptr, word_toShared, unset_bind }

#define BINARY_RECORD(name) \
    {{ name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
       unset_select, unset_toString, unset_toString, nullptr, binary_mark, \
       arrDestroy, nullptr, binary_toShared, unset_bind }, UNSET_SERIES_SLOTS }

#define BLOCK_RECORD(name) \
    {{ name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
       unset_select, unset_toString, unset_toString, nullptr, block_mark, \
       arrDestroy, block_markBuf, block_toShared, unset_bind }, UNSET_SERIES_SLOTS }

const UTypeMethods dt_unset    = UNSET_SCALAR("unset!");
const UTypeMethods dt_datatype = UNSET_SCALAR("datatype!");
const UTypeMethods dt_none     = UNSET_SCALAR("none!");
const UTypeMethods dt_logic    = UNSET_SCALAR("logic!");
const UTypeMethods dt_char     = UNSET_SCALAR("char!");
const UTypeMethods dt_int      = UNSET_SCALAR("int!");
const UTypeMethods dt_double   = UNSET_SCALAR("double!");
const UTypeMethods dt_time     = UNSET_SCALAR("time!");
const UTypeMethods dt_date     = UNSET_SCALAR("date!");
const UTypeMethods dt_coord    = UNSET_SCALAR("coord!");
const UTypeMethods dt_vec3     = UNSET_SCALAR("vec3!");

const UTypeMethods dt_word     = WORD_RECORD("word!");
const UTypeMethods dt_litword  = WORD_RECORD("lit-word!");
const UTypeMethods dt_setword  = WORD_RECORD("set-word!");
const UTypeMethods dt_getword  = WORD_RECORD("get-word!");
const UTypeMethods dt_option   = WORD_RECORD("option!");

const USeriesTypeMethods dt_binary = {{
    "binary!", binary_make, binary_make, binary_copy, binary_compare,
    binary_operate, binary_select, binary_toString, binary_toString, nullptr,
    binary_mark, ur_binFree, nullptr, binary_toShared, unset_bind },
    binary_pick, binary_poke, binary_append, binary_insert, binary_change,
    binary_remove, binary_reverse, binary_find
};

const USeriesTypeMethods dt_bitset = {{
    "bitset!", bitset_make, bitset_make, binary_copy, bitset_compare,
    binary_operate, unset_select, bitset_toString, bitset_toString, nullptr,
    binary_mark, ur_binFree, nullptr, binary_toShared, unset_bind },
    bitset_pick, bitset_poke, binary_append, binary_insert, binary_change,
    binary_remove, bitset_reverse, bitset_find
};

#define STRING_SERIES_SLOTS \
    string_pick, string_poke, string_append, string_insert, string_change, \
    string_remove, string_reverse, string_find

const USeriesTypeMethods dt_string = {{
    "string!", string_make, string_convert, string_copy, string_compare,
    unset_operate, string_select, string_toString, string_toText, nullptr,
    binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    STRING_SERIES_SLOTS
};

const USeriesTypeMethods dt_file = {{
    "file!", file_make, file_convert, file_copy, string_compare,
    unset_operate, string_select, file_toString, string_toText, nullptr,
    binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    STRING_SERIES_SLOTS
};

const USeriesTypeMethods dt_vector = BINARY_RECORD("vector!");

#define BLOCK_SERIES_SLOTS \
    block_pick, block_poke, block_append, block_insert, block_change, \
    block_remove, block_reverse, block_find

#define CELLS_RECORD(name, make, convert, operate, toString, toText) \
    {{ name, make, convert, block_copy, block_compare, operate, \
       block_select, toString, toText, nullptr, block_mark, \
       ur_arrFree, block_markBuf, block_toShared, unset_bind }, \
     BLOCK_SERIES_SLOTS }

const USeriesTypeMethods dt_block = CELLS_RECORD("block!", block_make,
    block_convert, block_operate, block_toString, block_toText);
const USeriesTypeMethods dt_paren = CELLS_RECORD("paren!", paren_make,
    paren_convert, unset_operate, block_toString, block_toString);
const USeriesTypeMethods dt_path = CELLS_RECORD("path!", path_make,
    path_make, unset_operate, path_toString, path_toString);
const USeriesTypeMethods dt_litpath = CELLS_RECORD("lit-path!", litpath_make,
    litpath_make, unset_operate, path_toString, path_toString);
const USeriesTypeMethods dt_setpath = CELLS_RECORD("set-path!", setpath_make,
    setpath_make, unset_operate, path_toString, path_toString);

const UTypeMethods dt_context = {
    "context!", context_make, context_make, context_copy, context_compare,
    unset_operate, context_select, context_toString, context_toText, nullptr,
    block_mark, context_destroy, block_markBuf, block_toShared, unset_bind
};

const UTypeMethods dt_hashmap = {
    "hash-map!", hashmap_make, hashmap_make, hashmap_copy, hashmap_compare,
    unset_operate, hashmap_select, hashmap_toString, hashmap_toText, nullptr,
    hashmap_mark, ur_mapFree, nullptr, hashmap_toShared, unset_bind
};

const UTypeMethods dt_error = {
    "error!", error_make, error_make, unset_copy, error_compare,
    unset_operate, unset_select, error_toString, error_toString, nullptr,
    error_mark, unset_destroy, nullptr, error_toShared, unset_bind
};

const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT] = {
    &dt_unset, &dt_datatype, &dt_none, &dt_logic, &dt_char, &dt_int,
    &dt_double, nullptr, &dt_time, &dt_date, &dt_coord, &dt_vec3, nullptr,
    &dt_word, &dt_litword, &dt_setword, &dt_getword, &dt_option,
    &dt_binary.dt, &dt_bitset.dt, &dt_string.dt, &dt_file.dt, &dt_vector.dt,
    &dt_block.dt, &dt_paren.dt, &dt_path.dt, &dt_litpath.dt, &dt_setpath.dt,
    &dt_context, &dt_hashmap, &dt_error
};
