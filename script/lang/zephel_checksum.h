// Message digests and cyclic redundancy checks of the checksum native, for
// hosts as well.  (The zlib inflation of decompress is ur_decompress in
// script/core/ur_zlib.h.)
#ifndef ZEPHEL_CHECKSUM_H
#define ZEPHEL_CHECKSUM_H

#include "script/core/ur.h"

// SHA-1 (FIPS 180-1).  The digest is written most significant byte of the
// first word first; SHA1_Final wipes the context.
struct SHA1_CTX {
    uint32_t state[5];
    uint32_t count[2];      // message length in bits: low, high
    uint8_t  buffer[64];
};

#define SHA1_DIGEST_SIZE 20

void SHA1_Init(SHA1_CTX*);
void SHA1_Update(SHA1_CTX*, const uint8_t* data, size_t len);
void SHA1_Final(SHA1_CTX*, uint8_t digest[SHA1_DIGEST_SIZE]);
void SHA1_Transform(uint32_t state[5], const uint8_t block[64]);

// CRC-16/ARC: reflected, polynomial 0xA001, initial value 0, no final XOR.
uint16_t checksum_crc16(const uint8_t* data, size_t len);
uint16_t checksum_crc16Update(uint16_t crc, const uint8_t* data, size_t len);

// CRC-32/MPEG-2: polynomial 0x04C11DB7 most significant bit first, initial
// value 0xFFFFFFFF, no reflection and no final XOR.
uint32_t checksum_crc32(const uint8_t* data, size_t len);
uint32_t checksum_crc32Update(uint32_t crc, const uint8_t* data, size_t len);

#endif
