// Method records of the built-in datatypes and the methods they share.
//
// The records themselves are in ur_types.cpp; each datatype's methods are in
// the file named beside its group below.

#ifndef UR_DATATYPES_H
#define UR_DATATYPES_H

#include "script/ur.h"

extern const UTypeMethods* const ur_builtinTypes[UT_BI_COUNT];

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

#endif
