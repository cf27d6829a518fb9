// Loaded text in a compact, pre-scanned form.
//
// The boot scripts are the same at every start, so the build scans them once
// (tools/prepare_boot.cpp) and compiles the result into the program as bytes. At start-up
// `prepared_form_load` turns those bytes back into the very block `load_text` would give:
// the same values, series and spellings, the header pair already removed, the top-level
// series marked as loaded, and no line tables (load_text records none). Each distinct
// spelling is interned once per text instead of once per occurrence, and no byte of source
// is looked at again.
//
// Layout (unsigned numbers are LEB128 varints):
//   "DXPF" 2              magic and format version
//   count, then count × (length, bytes)         the spellings, in first-use order
//   series                how many series the values hold
//   one value             the top-level block
// A value is a type byte, then by storage kind:
//   words         spelling index
//   cells         flags (bit 0: loaded), position, count, then `count` values
//   text, raw     position, length, bytes
//   integer!      zig-zag varint (only when the cell is exactly what make_integer gives)
//   other scalars the cell's 32 bytes, after a type byte of RAW_CELL
// Records (objects, functions, images...) never come out of the scanner and cannot be
// prepared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/value.h"

// Bytes of one prepared text.
struct PreparedText {
    const uint8_t* bytes;
    size_t size;
};

// Appends the prepared form of `block` (a loaded block) to `out`. False, with `why` set,
// when the block holds something no text scans to (a record, a bound word, a shared or
// edited series).
bool prepared_form_write(const Value& block, std::string& out, std::string& why);

// The block `load_text` gives for the text that was prepared. The bytes must come from
// prepared_form_write of this build; malformed bytes end the process with a message, as
// they can only mean a broken build.
Value prepared_form_load(PreparedText prepared);
