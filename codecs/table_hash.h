// The case-blind hash `checksum/hash` reduces to a table size.
#pragma once

#include <cstddef>
#include <cstdint>

// The 1996 lookup2 hash of the bytes after mapping them to upper case (ASCII letters and
// the Latin-1 letters with an upper-case twin), with a, b and c all starting at 0x9E3779B9
// and the last bytes taken in reverse order.
uint32_t table_hash(const uint8_t* bytes, size_t length);
