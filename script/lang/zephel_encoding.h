// Percent-encoding of URLs, for the encode and decode natives.
#ifndef ZEPHEL_ENCODING_H
#define ZEPHEL_ENCODING_H

#include "script/core/ur.h"

// Each writes the characters first to last encoded (or decoded) at out and
// returns the end of what it wrote: encoding needs room for three units a
// character, decoding one.
uint8_t*  urlenc_enc_u8(const uint8_t* first, const uint8_t* last, uint8_t* out);
uint16_t* urlenc_enc_u16(const uint16_t* first, const uint16_t* last, uint16_t* out);
uint8_t*  urlenc_dec_u8(const uint8_t* first, const uint8_t* last, uint8_t* out);
uint16_t* urlenc_dec_u16(const uint16_t* first, const uint16_t* last, uint16_t* out);

// A string's slice percent-encoded (decode 0) or decoded (decode 1) into a
// new string of its encoding; Latin-1 and UCS-2 only.  1, or 0 after
// throwing.
int url_encode(UThread*, const UCell* strC, UCell* res, int decode);

#endif
