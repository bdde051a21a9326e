; Checksums and compression.
err: func [b] [print try b]

; SHA-1 (the FIPS 180-1 vectors), CRC-16/ARC and CRC-32/MPEG-2
probe checksum "abc"
probe checksum/sha1 #{}
probe checksum "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"
probe checksum/crc16 "123456789"
probe checksum/crc32 "123456789"
probe checksum/crc16 #{}
probe checksum/crc32 #{}
probe checksum/sha1/crc16 "123456789"
probe checksum/crc16/crc32 "123456789"
probe checksum/crc16 encode 'utf8 "123456789"
probe checksum/crc16 find "0123456789" '1'
err [checksum "^(20AC)"]
err [checksum 5]
err [checksum %no-such-file]

; compress then decompress gives back the datatype and encoding
s: decompress compress "hello hello hello"
probe s
probe encoding? s
s: decompress compress encode 'utf8 "h^(E9)"
probe s
probe encoding? s
probe decompress compress #{000102}
probe decompress compress find #{000102} #{01}
probe decompress compress ""
probe decompress compress #{}
err [decompress compress "^(20AC)"]
; a header with nothing after it is no header
err [decompress to-binary "utf-8^/"]
err [decompress #{0102}]
err [compress 5]
err [decompress "x"]
