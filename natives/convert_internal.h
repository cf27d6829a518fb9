// What the conversion files share: the number rule for block elements, the text of a value
// from its index, building tuples, and the readers that turn text or blocks into values.
// convert_text.cpp reads text (reusing the scanner), convert_make.cpp builds from blocks.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/value.h"

// ---- Cells and numbers --------------------------------------------------------------------

// A block element as a number: an integer itself, a decimal rounded half away from zero, a
// char its code, anything else 0.
int64_t convert_number_rule(const Value& element);
// A double rounded half away from zero into int64, saturating; NaN gives 0.
int64_t convert_round_to_int64(double value);
// A double truncated toward zero into int64, saturating; NaN gives 0.
int64_t convert_truncate_to_int64(double value);
// A tuple of `count` components (0 to 10), each clamped to 0..255; a fourth byte that is not
// among the components is 255.
Value convert_tuple_from_components(const int64_t* components, int count);
// The cells of a block-kind value from its index, and how many there are.
const Value* convert_cells_at(const Value& block, int32_t& length);

// ---- Text ---------------------------------------------------------------------------------

// The bytes of a text-kind value from its index (NUL-terminated; empty past the tail).
std::string_view convert_text_at(const Value& text);
// The formed text of a value, on a new series that nothing else shares.
std::string_view convert_formed_text(const Value& value);

// ---- Readers of text (convert_text.cpp) ---------------------------------------------------

// A base-10 integer from the string's index; raises invalid-arg "to-integer" and the text
// when no digit is there.
Value convert_integer_from_text(const Value& string);
// A decimal from the string's index, 0.0 when no number is there.
Value convert_decimal_from_text(const Value& string);
// `AxB`, or `A` for AxA.
Value convert_pair_from_text(const Value& string);
// Dotted decimal components, at most ten.
Value convert_tuple_from_text(const Value& string);
// The values scanned from a string's index (not marked loaded), or from a binary's bytes
// from its head (marked loaded).
Value convert_block_from_text(const Value& string);
Value convert_block_from_binary(const Value& binary);
// The first scanned value when it is a time! (else 0:00) or a date! (else 1-Jan-1970).
Value convert_time_from_text(const Value& string);
Value convert_date_from_text(const Value& string);
// A path of `kind` from text cut at `/`: digit-only segments integers, others words.
Value convert_path_from_text(TypeCode kind, const Value& string);

// ---- Readers of blocks (convert_make.cpp) -------------------------------------------------

// [day month year], [year month day], then an optional time and zone; false when the
// block does not make a date.
bool convert_date_from_block(const Value& block, Value& out);
