// Method records of the built-in datatypes and the methods they share.
//
// The records themselves are in ur_types.cpp; each datatype's methods are in
// the file named beside its group below.

#ifndef UR_DATATYPES_H
#define UR_DATATYPES_H

#include "script/core/ur.h"

extern const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT];
extern const UTypeMethods dt_context;

//----------------------------------------------------------------------------
// Defaults (ur_types.cpp)

int  unset_make(UThread*, const UCell* from, UCell* res);
void unset_copy(UThread*, const UCell* from, UCell* res);
int  unset_compare(UThread*, const UCell* a, const UCell* b, int test);
int  unset_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
const UCell* unset_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void unset_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void unset_destroy(UDataBuffer*);
void unset_bind(UThread*, UCell* cell, const UBindRequest* br);

// Series slots of datatypes whose series methods are not there yet.
void unset_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void unset_poke(UDataBuffer* buf, UIndex n, const UCell* val);
int  unset_append(UThread*, UDataBuffer* buf, const UCell* val);
int  unset_insert(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
int  unset_change(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
void unset_remove(UThread*, USeriesSlice* si, UIndex part);
void unset_reverse(const USeriesSlice* si);
int  unset_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

//----------------------------------------------------------------------------
// Helpers shared by the series datatypes

// Replaces count elements of buf at pos by the n elements at data (which
// may lie inside buf): count is first limited to the elements after pos;
// the buffer opens or closes as needed.  0 when memory could not be had.
int  series_splice(UDataBuffer* buf, UIndex pos, UIndex count,
                   const void* data, UIndex n);

// The change rule of every series: part elements at the iterator's
// position (as many as the n new ones when part is 0 or less) are replaced
// by the n elements at data, and the position moves past them; n of 0
// changes nothing.  Throws only "Out of memory".
int  series_change(UThread*, USeriesSlice* si, const void* data, UIndex n,
                   UIndex part);

// Checks a size n asked of make for a value of the datatype (negative
// counts as 0); above limit it throws "make %s size out of range".
int  series_makeSize(UThread*, int type, int64_t n, int64_t limit, int32_t* size);

// Text forms guard against values that hold themselves and against nesting
// deeper than the C stack allows: a container enters with its buffer id
// before writing its parts and leaves after.  0 means it is already being
// written further out (or the nesting is too deep): write the short form.
int  print_enter(UIndex bufN);
void print_leave();

//----------------------------------------------------------------------------
// binary! and bitset! (ur_binary.cpp)

extern const char* const binaryEncStart[3];

int  binary_make(UThread*, const UCell* from, UCell* res);
void binary_copy(UThread*, const UCell* from, UCell* res);
int  binary_compare(UThread*, const UCell* a, const UCell* b, int test);
int  binary_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
const UCell* binary_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void binary_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void binary_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void binary_poke(UDataBuffer* buf, UIndex n, const UCell* val);
int  binary_append(UThread*, UDataBuffer* buf, const UCell* val);
int  binary_insert(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
int  binary_change(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
void binary_remove(UThread*, USeriesSlice* si, UIndex part);
void binary_reverse(const USeriesSlice* si);
int  binary_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

int  bitset_make(UThread*, const UCell* from, UCell* res);
int  bitset_compare(UThread*, const UCell* a, const UCell* b, int test);
void bitset_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void bitset_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void bitset_poke(UDataBuffer* buf, UIndex n, const UCell* val);
void bitset_reverse(const USeriesSlice* si);
int  bitset_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

//----------------------------------------------------------------------------
// string! and file! (ur_string_type.cpp)

int  string_make(UThread*, const UCell* from, UCell* res);
int  string_convert(UThread*, const UCell* from, UCell* res);
void string_copy(UThread*, const UCell* from, UCell* res);
int  file_make(UThread*, const UCell* from, UCell* res);
int  file_convert(UThread*, const UCell* from, UCell* res);
void file_copy(UThread*, const UCell* from, UCell* res);
int  string_compare(UThread*, const UCell* a, const UCell* b, int test);
const UCell* string_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void string_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void file_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void string_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void string_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void string_poke(UDataBuffer* buf, UIndex n, const UCell* val);
int  string_append(UThread*, UDataBuffer* buf, const UCell* val);
int  string_insert(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
int  string_change(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
void string_remove(UThread*, USeriesSlice* si, UIndex part);
void string_reverse(const USeriesSlice* si);
int  string_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

//----------------------------------------------------------------------------
// block!, paren!, path!, lit-path!, set-path! (ur_block_type.cpp)

int  block_make(UThread*, const UCell* from, UCell* res);
int  block_convert(UThread*, const UCell* from, UCell* res);
int  paren_make(UThread*, const UCell* from, UCell* res);
int  paren_convert(UThread*, const UCell* from, UCell* res);
int  path_make(UThread*, const UCell* from, UCell* res);
int  litpath_make(UThread*, const UCell* from, UCell* res);
int  setpath_make(UThread*, const UCell* from, UCell* res);
void block_copy(UThread*, const UCell* from, UCell* res);
int  block_compare(UThread*, const UCell* a, const UCell* b, int test);
int  block_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
const UCell* block_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void block_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void block_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void path_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void block_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void block_poke(UDataBuffer* buf, UIndex n, const UCell* val);
int  block_append(UThread*, UDataBuffer* buf, const UCell* val);
int  block_insert(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
int  block_change(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
void block_remove(UThread*, USeriesSlice* si, UIndex part);
void block_reverse(const USeriesSlice* si);
int  block_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

//----------------------------------------------------------------------------
// context! and error! (ur_context_type.cpp)

int  context_make(UThread*, const UCell* from, UCell* res);
void context_copy(UThread*, const UCell* from, UCell* res);
int  context_compare(UThread*, const UCell* a, const UCell* b, int test);
const UCell* context_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void context_print(UThread*, const UDataBuffer* ctx, UDataBuffer* str, int depth);
void context_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void context_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);

int  error_make(UThread*, const UCell* from, UCell* res);
int  error_compare(UThread*, const UCell* a, const UCell* b, int test);
void error_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// hash-map! (ur_hashmap.cpp; the map table is in ur_hashmap.h)

int  hashmap_make(UThread*, const UCell* from, UCell* res);
void hashmap_copy(UThread*, const UCell* from, UCell* res);
int  hashmap_compare(UThread*, const UCell* a, const UCell* b, int test);
const UCell* hashmap_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void hashmap_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void hashmap_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// Collector methods (ur_gc.cpp)

void unset_mark(UThread*, UCell*);
void unset_toShared(UCell*);
void binary_mark(UThread*, UCell*);
void binary_toShared(UCell*);
void block_mark(UThread*, UCell*);
void block_markBuf(UThread*, UDataBuffer*);
void block_toShared(UCell*);
void word_mark(UThread*, UCell*);
void word_toShared(UCell*);
void error_mark(UThread*, UCell*);
void error_toShared(UCell*);
void hashmap_mark(UThread*, UCell*);
void hashmap_toShared(UCell*);

// Destroy methods.
void context_destroy(UDataBuffer*);

//----------------------------------------------------------------------------
// Scalar datatypes (ur_scalar.cpp)

// A double truncated toward zero to a 64-bit integer.  A plain cast is
// undefined for NaN and for values beyond the range, so NaN gives 0 and the
// others saturate.  Narrower truncations take the low bits of this.
int64_t ur_truncToInt64(double d);

int  none_make(UThread*, const UCell* from, UCell* res);
int  logic_make(UThread*, const UCell* from, UCell* res);
int  char_make(UThread*, const UCell* from, UCell* res);
int  int_make(UThread*, const UCell* from, UCell* res);
int  decimal_make(UThread*, const UCell* from, UCell* res);
int  time_make(UThread*, const UCell* from, UCell* res);
int  date_make(UThread*, const UCell* from, UCell* res);
int  vec3_make(UThread*, const UCell* from, UCell* res);
int  datatype_make(UThread*, const UCell* from, UCell* res);

int  none_compare(UThread*, const UCell* a, const UCell* b, int test);
int  logic_compare(UThread*, const UCell* a, const UCell* b, int test);
int  int_compare(UThread*, const UCell* a, const UCell* b, int test);
int  decimal_compare(UThread*, const UCell* a, const UCell* b, int test);
int  time_compare(UThread*, const UCell* a, const UCell* b, int test);
int  vec3_compare(UThread*, const UCell* a, const UCell* b, int test);
int  datatype_compare(UThread*, const UCell* a, const UCell* b, int test);

int  logic_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
int  int_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
int  decimal_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
int  date_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
int  vec3_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);

const UCell* vec3_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void vec3_pick(const UCell* cell, int index, UCell* res);
int  vec3_poke(UThread*, UCell* cell, int index, const UCell* val);

void none_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void logic_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void char_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void char_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void int_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void decimal_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void time_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void vec3_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void datatype_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// Word datatypes (ur_word.cpp)

// The characters a word made from a string may hold: bit c % 8 of byte c / 8.
extern const uint8_t charset_word[32];

int  word_makeType(UThread*, const UCell* from, UCell* res, int type);
int  word_make(UThread*, const UCell* from, UCell* res);
int  litword_make(UThread*, const UCell* from, UCell* res);
int  setword_make(UThread*, const UCell* from, UCell* res);
int  getword_make(UThread*, const UCell* from, UCell* res);
int  word_compare(UThread*, const UCell* a, const UCell* b, int test);
void word_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void litword_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void setword_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void getword_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void option_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// Coordinates (ur_coord.cpp)

int  coord_make(UThread*, const UCell* from, UCell* res);
int  coord_operate(UThread*, const UCell* a, const UCell* b, UCell* res, int op);
int  coord_compare(UThread*, const UCell* a, const UCell* b, int test);
const UCell* coord_select(UThread*, const UCell* coord, const UCell* sel, UCell* tmp);
void coord_pick(const UCell* coord, int index, UCell* res);
int  coord_poke(UThread*, UCell* coord, int index, const UCell* val);
void coord_slice(const UCell* coord, int start, int length, UCell* res);
void coord_toString(UThread*, const UCell* coord, UDataBuffer* str, int depth);

//----------------------------------------------------------------------------
// Vectors (ur_vector.cpp)
//
// A vector! buffer's form is its element form as an atom (UR_ATOM_I16 to
// UR_ATOM_F64) and its element size follows from it.

// Element size of a form: 2, 2, 4, 4, 4, 8 for i16 to f64, else 0.
int  ur_vecFormSize(int form);

// An empty vector of the form with room for capacity elements; an element
// size of 0 takes the form's own.
void ur_vecInit(UDataBuffer*, int form, int elemSize, int32_t capacity);

// A new vector buffer; its id, or -1 after throwing.
UIndex ur_makeVector(UThread*, int form, int32_t capacity);

// The same, and the cell becomes a vector! over it; the buffer, or null
// after throwing.
UDataBuffer* ur_makeVectorCell(UThread*, int form, int32_t capacity, UCell* cell);

// Appends elements start to end - 1 of src as raw bytes when both have the
// same form (dest and src may be the same buffer); 0 when memory could not
// be had.
int  ur_vecAppend(UDataBuffer* dest, const UDataBuffer* src, UIndex start, UIndex end);

// Reads up to n elements from index as floats; returns how many were read.
int  vector_pickFloatV(const UDataBuffer*, UIndex index, float* floats, int n);

// Writes up to n floats from index, as many as lie below the used count.
void vector_pokeFloatV(UDataBuffer*, UIndex index, const float* floats, int n);

int  vector_make(UThread*, const UCell* from, UCell* res);
int  vector_convert(UThread*, const UCell* from, UCell* res);
void vector_copy(UThread*, const UCell* from, UCell* res);
int  vector_compare(UThread*, const UCell* a, const UCell* b, int test);
const UCell* vector_select(UThread*, const UCell* cell, const UCell* sel, UCell* tmp);
void vector_toString(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void vector_toText(UThread*, const UCell* cell, UDataBuffer* str, int depth);
void vector_pick(const UDataBuffer* buf, UIndex n, UCell* res);
void vector_poke(UDataBuffer* buf, UIndex n, const UCell* val);
int  vector_append(UThread*, UDataBuffer* buf, const UCell* val);
int  vector_insert(UThread*, UDataBuffer* buf, UIndex index, const UCell* val, UIndex part);
int  vector_change(UThread*, USeriesSlice* si, const UCell* val, UIndex part);
void vector_remove(UThread*, USeriesSlice* si, UIndex part);
void vector_reverse(const USeriesSlice* si);
int  vector_find(UThread*, const USeriesSlice* si, const UCell* val, int opt);

#endif
