// The method records of the built-in datatypes and the default methods.
//
// Every operation that depends on a datatype calls through these records;
// an operation on two values uses the record of the larger datatype id.

#include "script/core/ur.h"
#include "script/core/ur_datatypes.h"
#include "script/core/ur_hashmap.h"
#include "script/core/ur_string.h"

#include <cstring>

// Builds the constant tables that map a built-in datatype to the functions that make, compare,
// print, collect and free its values. The fallbacks come first and fill the slots where a type has
// no behaviour of its own: some throw through ur_error, others quietly give a neutral result such
// as none or -1. Macros then stamp out records for families of types that share most slots, and
// series types wrap that common record in a longer one with the element methods. The last table
// gathers the records by position, so a call runs from datatype id to record to function.
const char* const operatorNames[8] = {
    "add", "sub", "mul", "div", "mod", "and", "or", "xor"
};

//----------------------------------------------------------------------------
// Defaults

int unset_make(UThread*, const UCell*, UCell* res)
{
    // The source value is ignored and the call cannot fail. The option! record also uses this as
    // its make, so making an option! gives an unset! cell.
    ur_setId(res, UT_UNSET);
    return 1;
}

// Assigns the cell and nothing else. A buffer that the cell refers to would be shared by both
// cells, so series types need a copy method of their own.
void unset_copy(UThread*, const UCell* from, UCell* res)
{
    *res = *from;
}

// Answers 0 to every test, so two unset! cells do not even compare as the same value.
int unset_compare(UThread*, const UCell*, const UCell*, int)
{
    return 0;
}

int unset_operate(UThread* ut, const UCell* a, const UCell* b, UCell*, int op)
{
    // The mask keeps the index inside the eight names whatever op holds; op 9, for example, would
    // be reported as sub. The type id is passed as an atom, which works because a datatype's id
    // doubles as the atom of its name.
    return ur_error(ut, UR_ERR_SCRIPT, "%s operator is unset for types %s %s",
                    operatorNames[op & 7], ur_atomCStr(ut, ur_type(a)),
                    ur_atomCStr(ut, ur_type(b)));
}

const UCell* unset_select(UThread* ut, const UCell* cell, const UCell*, UCell*)
{
    ur_error(ut, UR_ERR_SCRIPT, "Select method is unset for type %s",
             ur_atomCStr(ut, ur_type(cell)));
    // Null tells the caller that an error was thrown. A selector that merely finds nothing gives a
    // none! cell instead, as vector_select does.
    return nullptr;
}

// Writes the type name between tildes, so a value without a text form still shows what it is.
void unset_toString(UThread* ut, const UCell* cell, UDataBuffer* str, int)
{
    ur_strAppendChar(str, '~');
    ur_strAppendCStr(str, ur_atomCStr(ut, ur_type(cell)));
    ur_strAppendChar(str, '~');
}

// Does nothing, for types whose cells own no buffer to free.
void unset_destroy(UDataBuffer*) {}

void unset_bind(UThread*, UCell*, const UBindRequest*) {}

void unset_pick(const UDataBuffer*, UIndex, UCell* res)
{
    // Reports none for any index, the same answer vector_pick gives for an index out of range.
    ur_setId(res, UT_NONE);
}

void unset_poke(UDataBuffer*, UIndex, const UCell*) {}

// Shared by the append, insert and change fallbacks. Those receive a buffer, so the type name
// comes from buf->type and not from a value cell. The error class is internal, unlike the script
// error of the operator and select fallbacks.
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

// Leaves the slice as it is and, having no return value, reports nothing; the same holds for the
// poke and remove fallbacks.
void unset_reverse(const USeriesSlice*) {}

int unset_find(UThread*, const USeriesSlice*, const UCell*, int)
{
    // -1 is the not-found answer of the find methods, since 0 is a valid index.
    return -1;
}

// Contexts are freed through ur_ctxFree, while the block types, whose collector methods they
// share, go straight to ur_arrFree.
void context_destroy(UDataBuffer* buf)
{
    ur_ctxFree(buf);
}

//----------------------------------------------------------------------------
// Records

// A datatype held wholly in its cell: copied by copying the cell, with the
// default collector and storage methods.
#define SCALAR(name, make, compare, operate, select, toString, toText) \
    { name, make, make, unset_copy, compare, operate, select, toString, \
      toText, nullptr, unset_mark, unset_destroy, nullptr, unset_toShared, \
      unset_bind }

// SCALAR puts make in both the make and the convert slot, so for these types the two operations
// are the same function.
const UTypeMethods dt_unset = SCALAR("unset!", unset_make, unset_compare,
    unset_operate, unset_select, unset_toString, unset_toString);
const UTypeMethods dt_datatype = SCALAR("datatype!", datatype_make,
    datatype_compare, unset_operate, unset_select, datatype_toString,
    datatype_toString);
const UTypeMethods dt_none = SCALAR("none!", none_make, none_compare,
    unset_operate, unset_select, none_toString, none_toString);
const UTypeMethods dt_logic = SCALAR("logic!", logic_make, logic_compare,
    logic_operate, unset_select, logic_toString, logic_toString);
// Shares compare and operate with int!, so a char! must keep its number in the same cell field as
// an int!. Only its text forms differ, one for source and one for plain text.
const UTypeMethods dt_char = SCALAR("char!", char_make, int_compare,
    int_operate, unset_select, char_toString, char_toText);
const UTypeMethods dt_int = SCALAR("int!", int_make, int_compare,
    int_operate, unset_select, int_toString, int_toString);
const UTypeMethods dt_double = SCALAR("double!", decimal_make,
    decimal_compare, decimal_operate, unset_select, decimal_toString,
    decimal_toString);
// Arithmetic is that of double!, while compare is shared with date!, so a change to time_compare
// affects both types.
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
// The source form has its own writer, but the plain text form is that of word!; set-word! and
// get-word! follow the same pattern.
const UTypeMethods dt_litword = WORD_TYPE("lit-word!", litword_make,
    litword_toString, word_toString);
const UTypeMethods dt_setword = WORD_TYPE("set-word!", setword_make,
    setword_toString, word_toString);
const UTypeMethods dt_getword = WORD_TYPE("get-word!", getword_make,
    getword_toString, word_toString);
const UTypeMethods dt_option = WORD_TYPE("option!", unset_make,
    option_toString, option_toString);

// The slot that holds block_markBuf in the block records is null here, because the buffer holds
// raw bytes and no cells for the collector to visit.
const USeriesTypeMethods dt_binary = {{
    "binary!", binary_make, binary_make, binary_copy, binary_compare,
    binary_operate, binary_select, binary_toString, binary_toString, nullptr,
    binary_mark, ur_binFree, nullptr, binary_toShared, unset_bind },
    binary_pick, binary_poke, binary_append, binary_insert, binary_change,
    binary_remove, binary_reverse, binary_find
};

// Storage work such as copy, append, insert and remove is borrowed from binary!, while pick, poke,
// reverse and find are its own.
const USeriesTypeMethods dt_bitset = {{
    "bitset!", bitset_make, bitset_make, binary_copy, bitset_compare,
    binary_operate, unset_select, bitset_toString, bitset_toString, nullptr,
    binary_mark, ur_binFree, nullptr, binary_toShared, unset_bind },
    bitset_pick, bitset_poke, binary_append, binary_insert, binary_change,
    binary_remove, bitset_reverse, bitset_find
};

// The order must match the series part of USeriesTypeMethods. string! and file! both expand this
// list, so an edit here changes the two together.
#define STRING_SERIES_SLOTS \
    string_pick, string_poke, string_append, string_insert, string_change, \
    string_remove, string_reverse, string_find

const USeriesTypeMethods dt_string = {{
    "string!", string_make, string_convert, string_copy, string_compare,
    unset_operate, string_select, string_toString, string_toText, nullptr,
    binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    STRING_SERIES_SLOTS
};

// Differs from string! in how values are made, converted, copied and written as source;
// comparison, plain text and element access are the same functions.
const USeriesTypeMethods dt_file = {{
    "file!", file_make, file_convert, file_copy, string_compare,
    unset_operate, string_select, file_toString, string_toText, nullptr,
    binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    STRING_SERIES_SLOTS
};

const USeriesTypeMethods dt_vector = {
    { "vector!", vector_make, vector_convert, vector_copy, vector_compare,
      unset_operate, vector_select, vector_toString, vector_toText, nullptr,
      binary_mark, ur_arrFree, nullptr, binary_toShared, unset_bind },
    vector_pick, vector_poke, vector_append, vector_insert, vector_change,
    vector_remove, vector_reverse, vector_find
};

#define BLOCK_SERIES_SLOTS \
    block_pick, block_poke, block_append, block_insert, block_change, \
    block_remove, block_reverse, block_find

// Fixes copy, compare, select and the collector methods for the five cell-holding series, leaving
// creation, operators and text to the arguments. The inner braces fill the common record, and the
// series slots follow it.
#define CELLS_RECORD(name, make, convert, operate, toString, toText) \
    {{ name, make, convert, block_copy, block_compare, operate, \
       block_select, toString, toText, nullptr, block_mark, \
       ur_arrFree, block_markBuf, block_toShared, unset_bind }, \
     BLOCK_SERIES_SLOTS }

const USeriesTypeMethods dt_block = CELLS_RECORD("block!", block_make,
    block_convert, block_operate, block_toString, block_toText);
const USeriesTypeMethods dt_paren = CELLS_RECORD("paren!", paren_make,
    paren_convert, unset_operate, block_toString, block_toString);
// The three path types pass one function for both make and convert, and share a single text writer
// for both text forms.
const USeriesTypeMethods dt_path = CELLS_RECORD("path!", path_make,
    path_make, unset_operate, path_toString, path_toString);
const USeriesTypeMethods dt_litpath = CELLS_RECORD("lit-path!", litpath_make,
    litpath_make, unset_operate, path_toString, path_toString);
const USeriesTypeMethods dt_setpath = CELLS_RECORD("set-path!", setpath_make,
    setpath_make, unset_operate, path_toString, path_toString);

// A plain record without series slots, yet it uses the block collector methods, so a context's
// buffer must keep its cells where those methods expect them.
const UTypeMethods dt_context = {
    "context!", context_make, context_make, context_copy, context_compare,
    unset_operate, context_select, context_toString, context_toText, nullptr,
    block_mark, context_destroy, block_markBuf, block_toShared, unset_bind
};

// There is no separate buffer marker, so marking the contents of a map is left to hashmap_mark.
const UTypeMethods dt_hashmap = {
    "hash-map!", hashmap_make, hashmap_make, hashmap_copy, hashmap_compare,
    unset_operate, hashmap_select, hashmap_toString, hashmap_toText, nullptr,
    hashmap_mark, ur_mapFree, nullptr, hashmap_toShared, unset_bind
};

// Copying an error! copies only the cell, so both errors go on referring to the same buffers.
const UTypeMethods dt_error = {
    "error!", error_make, error_make, unset_copy, error_compare,
    unset_operate, unset_select, error_toString, error_toString, nullptr,
    error_mark, unset_destroy, nullptr, error_toShared, unset_bind
};

// The records carry no id, so position is the only link between a datatype and its methods: a new
// type must be entered at the place of its id. Positions 7 and 12 hold null and must be tested
// before use. For a series type the entry is the address of the inner dt record, so its series
// slots are reached only by converting back to USeriesTypeMethods, which is valid for those types
// alone.
const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT] = {
    &dt_unset, &dt_datatype, &dt_none, &dt_logic, &dt_char, &dt_int,
    &dt_double, nullptr, &dt_time, &dt_date, &dt_coord, &dt_vec3, nullptr,
    &dt_word, &dt_litword, &dt_setword, &dt_getword, &dt_option,
    &dt_binary.dt, &dt_bitset.dt, &dt_string.dt, &dt_file.dt, &dt_vector.dt,
    &dt_block.dt, &dt_paren.dt, &dt_path.dt, &dt_litpath.dt, &dt_setpath.dt,
    &dt_context, &dt_hashmap, &dt_error
};
