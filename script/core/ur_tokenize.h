// The tokenizer: Zephel source text to blocks of cells.
#ifndef UR_TOKENIZE_H
#define UR_TOKENIZE_H

#include "script/core/ur.h"

// Makes a new block in res, tokenizes UTF-8 text into it and returns its
// buffer id, or 0 after throwing a Syntax error.
UIndex ur_tokenize(UThread*, const char* start, const char* end, UCell* res);

// Appends the tokens of the text to an existing block of the thread's store;
// utf8 chooses how string literals are read (UTF-8, else Latin-1).  1, or 0
// after throwing (cells appended before the error stay).
int ur_tokenizeB(UThread*, UIndex blkN, int utf8, const char* start,
                 const char* end);

#define ur_bitIsSet(set, c)  ((set)[(uint8_t) (c) >> 3] & (1 << ((c) & 7)))

// Remove the common indentation of a text in place: the indent is the run of
// white space (codes up to 32, line feeds excepted) before the first other
// character, measured from the line start; up to that many white-space
// characters are removed after every line feed, and everything before the
// first other character is dropped.  Returns the number of characters
// removed.
int trim_indent_char(uint8_t* first, uint8_t* last);
int trim_indent_u16(uint16_t* first, uint16_t* last);

#endif
