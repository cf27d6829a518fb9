// The codec natives: checksums and digests, compression.
//
// Handlers read the slots of the boot declarations (checksum: data /tcp /secure /hash size
// /method word /key key-value) and raise only for argument datatypes they cannot use.
#pragma once

#include "core/value.h"

// checksum data /tcp /secure /hash size /method word /key key-value: the CRC-24, the
// Internet checksum, a case-blind hash below `size`, a SHA-1 or MD5 digest, or an HMAC.
void native_checksum(Value& result, Value* args, int count);
// compress value: a binary! of the zlib stream at level 6 and the input length (32 bits,
// little-endian); other datatypes unchanged.
void native_compress(Value& result, Value* args, int count);
// decompress value: the string! a compressed binary! holds, none for invalid data; other
// datatypes unchanged.
void native_decompress(Value& result, Value* args, int count);
