// The method records of the built-in datatypes and the default methods.
//
// Every operation that depends on a datatype calls through these records;
// an operation on two values uses the record of the larger datatype id.

#include "script/ur.h"
#include "script/ur_datatypes.h"
#include "script/ur_string.h"

// Indexed by operator code, so the order must follow the op numbering and the count must stay
// eight to suit the mask in unset_operate.
const char* const operatorNames[8] = {
    "add", "sub", "mul", "div", "mod", "and", "or", "xor"
};

//----------------------------------------------------------------------------
// Defaults

int unset_make(UThread*, const UCell*, UCell* res)
{
    // The source is ignored, so the result is unset! whichever record the call came through.
    ur_setId(res, UT_UNSET);
    return 1;
}

// Copies the cell alone: for a series the new cell names the same buffer, so a change made through
// one shows in the other.
void unset_copy(UThread*, const UCell* from, UCell* res)
{
    *res = *from;
}

int unset_compare(UThread*, const UCell*, const UCell*, int)
{
    // The same answer for every test, even a value against itself, and no error is raised.
    return 0;
}

int unset_operate(UThread* ut, const UCell* a, const UCell* b, UCell*, int op)
{
    // The mask keeps the index inside the table: op 3 prints "div", and op 9 would wrap to 1,
    // "sub". A type id can be passed as an atom because atom n names datatype n.
    return ur_error(ut, UR_ERR_SCRIPT, "%s operator is unset for types %s %s",
                    operatorNames[op & 7], ur_atomCStr(ut, ur_type(a)),
                    ur_atomCStr(ut, ur_type(b)));
}

const UCell* unset_select(UThread* ut, const UCell* cell, const UCell*, UCell*)
{
    ur_error(ut, UR_ERR_SCRIPT, "Select method is unset for type %s",
             ur_atomCStr(ut, ur_type(cell)));
    // Null tells the caller that an error was raised; the int result of ur_error does not fit this
    // return type.
    return nullptr;
}

// Shows only the type between tildes, as in ~context!~, and nothing of the contents.
void unset_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    ur_strAppendChar(str, '~');
    ur_strAppendCStr(str, ur_atomCStr(ut, ur_type(cell)));
    ur_strAppendChar(str, '~');
}

// Suits the scalar and word records, whose cells own no buffer.
void unset_destroy(UDataBuffer*) {}

void unset_bind(UThread*, UCell*, const UBindRequest*) {}

void unset_pick(const UDataBuffer*, UIndex, UCell* res)
{
    // This method has neither a thread to raise an error on nor a result to fail with, so none!
    // stands for the missing element.
    ur_setId(res, UT_NONE);
}

void unset_poke(UDataBuffer*, UIndex, const UCell*) {}

// Series methods receive a buffer and no cell, so the type named in the message comes from the
// buffer itself.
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

// Unlike append, insert and change, this leaves the data as it is without raising an error.
void unset_remove(UThread*, USeriesSlice*, UIndex) {}

void unset_reverse(const USeriesSlice*) {}

int unset_find(UThread*, const USeriesSlice*, const UCell*, int)
{
    // Not found; 0 would be taken for the first position.
    return -1;
}

// Contexts are marked like blocks but need their own release, so arrDestroy must not take this
// slot.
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

#define UNSET_SERIES_SLOTS \
    unset_pick, unset_poke, unset_append, unset_insert, unset_change, \
    unset_remove, unset_reverse, unset_find

// The slots are filled by position. unset_make appears twice, for make and then convert; the null
// after arrDestroy is the buffer-marking slot, empty because these buffers hold no cells.
#define BINARY_RECORD(name) \
    {{ name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
       unset_select, unset_toString, unset_toString, nullptr, binary_mark, \
       arrDestroy, nullptr, binary_toShared, unset_bind }, UNSET_SERIES_SLOTS }

// Differs from BINARY_RECORD in its collector methods: the elements are cells that may refer to
// other buffers, so block_markBuf has to visit them.
#define BLOCK_RECORD(name) \
    {{ name, unset_make, unset_make, unset_copy, unset_compare, unset_operate, \
       unset_select, unset_toString, unset_toString, nullptr, block_mark, \
       arrDestroy, block_markBuf, block_toShared, unset_bind }, UNSET_SERIES_SLOTS }

// A datatype held wholly in its cell: copied by copying the cell, with the
// default collector and storage methods.
#define SCALAR(name, make, compare, operate, select, toString, toText) \
    { name, make, make, unset_copy, compare, operate, select, toString, \
      toText, nullptr, unset_mark, unset_destroy, nullptr, unset_toShared, \
      unset_bind }

const UTypeMethods dt_unset = SCALAR("unset!", unset_make, unset_compare,
    unset_operate, unset_select, unset_toString, unset_toString);
const UTypeMethods dt_datatype = SCALAR("datatype!", datatype_make,
    datatype_compare, unset_operate, unset_select, datatype_toString,
    datatype_toString);
const UTypeMethods dt_none = SCALAR("none!", none_make, none_compare,
    unset_operate, unset_select, none_toString, none_toString);
const UTypeMethods dt_logic = SCALAR("logic!", logic_make, logic_compare,
    logic_operate, unset_select, logic_toString, logic_toString);
// Compares and computes with the int! methods, so a change to those reaches char! too.
const UTypeMethods dt_char = SCALAR("char!", char_make, int_compare,
    int_operate, unset_select, char_toString, char_toText);
const UTypeMethods dt_int = SCALAR("int!", int_make, int_compare,
    int_operate, unset_select, int_toString, int_toString);
const UTypeMethods dt_double = SCALAR("double!", decimal_make,
    decimal_compare, decimal_operate, unset_select, decimal_toString,
    decimal_toString);
// Arithmetic is that of double!, while the comparison is shared with date!.
const UTypeMethods dt_time = SCALAR("time!", time_make, time_compare,
    decimal_operate, unset_select, time_toString, time_toString);
const UTypeMethods dt_date = SCALAR("date!", date_make, time_compare,
    date_operate, unset_select, date_toString, date_toString);
const UTypeMethods dt_coord = SCALAR("coord!", coord_make, coord_compare,
    coord_operate, coord_select, coord_toString, coord_toString);
const UTypeMethods dt_vec3 = SCALAR("vec3!", vec3_make, vec3_compare,
    vec3_operate, vec3_select, vec3_toString, vec3_toString);

// The word datatypes share compare, the plain text form and the collector
// methods.
#define WORD_TYPE(name, make, toString, toText) \
    { name, make, make, unset_copy, word_compare, unset_operate, \
      unset_select, toString, toText, nullptr, word_mark, unset_destroy, \
      nullptr, word_toShared, unset_bind }

const UTypeMethods dt_word = WORD_TYPE("word!", word_make, word_toString,
    word_toString);
const UTypeMethods dt_litword = WORD_TYPE("lit-word!", litword_make,
    litword_toString, word_toString);
const UTypeMethods dt_setword = WORD_TYPE("set-word!", setword_make,
    setword_toString, word_toString);
const UTypeMethods dt_getword = WORD_TYPE("get-word!", getword_make,
    getword_toString, word_toString);
// Stands apart from the other words: make yields unset!, and both text slots use option_toString.
const UTypeMethods dt_option = WORD_TYPE("option!", unset_make,
    option_toString, option_toString);

// These four differ only in name.
const USeriesTypeMethods dt_binary = BINARY_RECORD("binary!");
const USeriesTypeMethods dt_bitset = BINARY_RECORD("bitset!");
const USeriesTypeMethods dt_string = BINARY_RECORD("string!");
const USeriesTypeMethods dt_file   = BINARY_RECORD("file!");
// Here make and convert differ, and the series slots hold working methods instead of the defaults.
const USeriesTypeMethods dt_vector = {
    { "vector!", vector_make, vector_convert, vector_copy, vector_compare,
      unset_operate, vector_select, vector_toString, vector_toText, nullptr,
      binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    vector_pick, vector_poke, vector_append, vector_insert, vector_change,
    vector_remove, vector_reverse, vector_find
};

const USeriesTypeMethods dt_block   = BLOCK_RECORD("block!");
const USeriesTypeMethods dt_paren   = BLOCK_RECORD("paren!");
const USeriesTypeMethods dt_path    = BLOCK_RECORD("path!");
const USeriesTypeMethods dt_litpath = BLOCK_RECORD("lit-path!");
const USeriesTypeMethods dt_setpath = BLOCK_RECORD("set-path!");

// Values are stored as cells, hence the block collector methods. The record has no series slots,
// so it must not be used as a USeriesTypeMethods.
const UTypeMethods dt_context = {
    "context!", unset_make, unset_make, unset_copy, unset_compare,
    unset_operate, unset_select, unset_toString, unset_toString, nullptr,
    block_mark, context_destroy, block_markBuf, block_toShared, unset_bind
};

// With no buffer-marking method, marking a map's contents rests on hashmap_mark.
const UTypeMethods dt_hashmap = {
    "hash-map!", unset_make, unset_make, unset_copy, unset_compare,
    unset_operate, unset_select, unset_toString, unset_toString, nullptr,
    hashmap_mark, arrDestroy, nullptr, hashmap_toShared, unset_bind
};

const UTypeMethods dt_error = {
    "error!", unset_make, unset_make, unset_copy, unset_compare,
    unset_operate, unset_select, unset_toString, unset_toString, nullptr,
    error_mark, unset_destroy, nullptr, error_toShared, unset_bind
};

// Position is the datatype id, so the order also decides which record serves a mixed pair: int!
// (5) with double! (6) goes to decimal_operate, and int! with string! (20) to unset_operate, which
// raises an error. Entries 7 and 12 are null and must be tested for before use. Series records
// enter through their dt member. The extern declaration in the header gives this const array
// external linkage.
const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT] = {
    &dt_unset, &dt_datatype, &dt_none, &dt_logic, &dt_char, &dt_int,
    &dt_double, nullptr, &dt_time, &dt_date, &dt_coord, &dt_vec3, nullptr,
    &dt_word, &dt_litword, &dt_setword, &dt_getword, &dt_option,
    &dt_binary.dt, &dt_bitset.dt, &dt_string.dt, &dt_file.dt, &dt_vector.dt,
    &dt_block.dt, &dt_paren.dt, &dt_path.dt, &dt_litpath.dt, &dt_setpath.dt,
    &dt_context, &dt_hashmap, &dt_error
};
