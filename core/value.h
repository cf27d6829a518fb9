// The value cell.
//
// Every Daxel value, wherever it lives (a block element, a context slot, a native's argument
// or result), is one 32-byte `Value` that is copied by plain assignment. Anything larger lives
// in a record the cell points to, and copying the cell shares that record:
//
//   bytes 0-7    header: `type` (the TypeCode), `tuple_count` (components of a tuple!),
//                `flags` (DATE_HAS_TIME on a date!), `position` (0-based index of a
//                series-backed value's first element; pixels for an image!)
//   bytes 8-15   one word: a word's `binding` (the Context it is bound to, null when
//                unbound), or a date's `day` number (days since 1970-01-01)
//   bytes 16-31  payload, by type:
//                  logic!                `logic`
//                  integer!              `integer` (signed 64-bit)
//                  decimal!              `decimal` (IEEE double)
//                  char!                 `character` (one byte)
//                  tuple!                `tuple[10]`, first component first
//                  pair!                 `pair.x`, `pair.y` (signed 64-bit each)
//                  money!                `money`, ten-thousandths of the unit
//                  time!                 `time.seconds` (64-bit) and `time.nanoseconds`
//                  date!                 `time.seconds` of the day, `time.nanoseconds`,
//                                        `time.zone` in minutes; `day` in the word above
//                  datatype!             `datatype` (a TypeCode, or Port)
//                  series-backed kinds   `series` (text, raw or cell Series)
//                  word kinds            `word.symbol`, `word.slot` (a lookup hint)
//                  object!               `context`
//                  function!, native!, op!, routine!   `callable`
//                  error!                `error` (an ErrorRecord with all its fields)
//                  image!                `image`
//                  library!, struct!     `record`
//
// A zeroed cell is `none`. Constructors zero the whole cell first, so unused bytes are zero
// and two cells of a scalar type can be compared field by field. Records are allocated by
// the collector (see core/memory.h); a cell is a valid root wherever it is stored.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

struct Series;
struct Symbol;
struct Context;
struct Callable;
struct ErrorRecord;
struct Image;

enum class TypeCode : uint8_t {
#define DATATYPE(Enumerator, name, kind) Enumerator,
#include "core/datatypes.def"
#undef DATATYPE
    Port,  // never the type of a cell; `type?` of a port object answers this datatype
};

// Number of cell type codes (none! to struct!); the name table has one more row, port!.
constexpr int TYPE_CODE_COUNT = static_cast<int>(TypeCode::Port);

// What a type's payload is made of; drives the kind predicates below.
enum class StorageKind : uint8_t { Scalar, Text, Raw, Cells, Word, Record };

// Bits of Value::flags.
constexpr uint16_t DATE_HAS_TIME = 1;

struct PairPayload {
    int64_t x;
    int64_t y;
};

struct TimePayload {
    int64_t seconds;      // whole seconds (a time!), or seconds since midnight (a date!)
    int32_t nanoseconds;  // fraction of the second
    int32_t zone;         // date! only: offset from UTC in minutes, east positive
};

struct WordPayload {
    Symbol* symbol;
    int32_t slot;  // index of the context entry last found for this word, or -1
};

struct Value {
    TypeCode type;
    uint8_t tuple_count;
    uint16_t flags;
    int32_t position;
    union {
        Context* binding;  // word kinds
        int64_t day;       // date!
    };
    union {
        bool logic;
        int64_t integer;
        double decimal;
        uint8_t character;
        uint8_t tuple[10];
        PairPayload pair;
        int64_t money;
        TimePayload time;
        TypeCode datatype;
        Series* series;
        WordPayload word;
        Context* context;
        Callable* callable;
        ErrorRecord* error;
        Image* image;
        void* record;
    };
};

static_assert(sizeof(Value) == 32, "the value cell is 32 bytes");
static_assert(std::is_trivially_copyable_v<Value>, "cells are copied as plain bytes");

// Image record: width and height at least 1, four bytes a pixel (red, green, blue,
// transparency), rows from the top.
struct Image {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

// ---- Datatype table -----------------------------------------------------------------------

// Canonical name of a type code, 0 to 41 ("port!" for 41); "?" outside the table.
const char* datatype_name(TypeCode code);
// The type code whose canonical name is `name` (case-insensitive), or -1.
int datatype_code_from_name(std::string_view name);

// Storage kind per type code, port! last; inline because the evaluator asks on every step.
inline constexpr StorageKind STORAGE_KINDS[] = {
#define DATATYPE(Enumerator, name, kind) StorageKind::kind,
#include "core/datatypes.def"
#undef DATATYPE
    StorageKind::Scalar,  // port!
};

inline StorageKind storage_kind(TypeCode code) {
    auto i = static_cast<size_t>(code);
    return i <= static_cast<size_t>(TypeCode::Port) ? STORAGE_KINDS[i] : StorageKind::Scalar;
}

// ---- Kind predicates ----------------------------------------------------------------------

// The type codes of one storage kind as a bit mask, for one-instruction kind tests.
constexpr uint64_t storage_kind_mask(StorageKind kind) {
    uint64_t mask = 0;
    for (int i = 0; i <= static_cast<int>(TypeCode::Port); ++i)
        if (STORAGE_KINDS[i] == kind) mask |= uint64_t{1} << i;
    return mask;
}

inline bool is_text_kind(TypeCode t) { return storage_kind(t) == StorageKind::Text; }
inline bool is_block_kind(TypeCode t) {
    return ((storage_kind_mask(StorageKind::Cells) >> (static_cast<unsigned>(t) & 63)) & 1) != 0;
}
inline bool is_byte_series_kind(TypeCode t) {
    return is_text_kind(t) || t == TypeCode::Binary;
}
// Kinds whose cell holds a Series and a position (images count pixels, not series).
inline bool is_series_kind(TypeCode t) {
    StorageKind k = storage_kind(t);
    return (k == StorageKind::Text || k == StorageKind::Cells || t == TypeCode::Binary);
}
// word!, set-word!, get-word!, lit-word!: the kinds that carry a binding.
inline bool is_bindable_word_kind(TypeCode t) {
    return t >= TypeCode::Word && t <= TypeCode::LitWord;
}
// The four word kinds and refinement!: the kinds that carry a symbol.
inline bool is_word_kind(TypeCode t) { return storage_kind(t) == StorageKind::Word; }
inline bool is_path_kind(TypeCode t) {
    return t == TypeCode::Path || t == TypeCode::SetPath || t == TypeCode::GetPath ||
           t == TypeCode::LitPath;
}
static_assert(static_cast<unsigned>(TypeCode::Port) < 64, "type codes fit a 64-bit mask");
inline bool is_callable_kind(TypeCode t) {
    constexpr uint64_t kinds = uint64_t{1} << static_cast<unsigned>(TypeCode::Function) |
                               uint64_t{1} << static_cast<unsigned>(TypeCode::Native) |
                               uint64_t{1} << static_cast<unsigned>(TypeCode::Routine);
    return ((kinds >> (static_cast<unsigned>(t) & 63)) & 1) != 0;
}

// ---- Constructors -------------------------------------------------------------------------
// Each returns a fresh cell with every unused byte zero.
//
// A cell is assembled as its two 16-byte halves in vector registers and written by two
// whole-half stores. Results are copied again at once (into a slot, up through a call),
// and a copy reads a half back whole: from a half written by one store the processor
// forwards the data at once, while a half put together from several stores (a zeroed cell,
// then its type byte and payload) has to wait until they reach memory.

// Half of a cell: two 64-bit words.
using CellHalf = uint64_t __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little,
              "the header word holds the type code in its low byte");
static_assert(offsetof(Value, position) == 4 && offsetof(Value, binding) == 8 &&
                  offsetof(Value, integer) == 16 && offsetof(WordPayload, slot) == 8 &&
                  offsetof(TimePayload, nanoseconds) == 8,
              "make_cell's words: header, binding, payload, payload's second word");

// A cell of `type` with tuple count and flags zero, no binding, `position`, and the
// payload's two words.
inline Value make_cell(TypeCode type, int32_t position, uint64_t payload,
                       uint64_t payload_high = 0) {
    uint64_t header = static_cast<uint64_t>(type) |
                      static_cast<uint64_t>(static_cast<uint32_t>(position)) << 32;
    CellHalf halves[2] = {{header, 0}, {payload, payload_high}};
    Value v;
    std::memcpy(static_cast<void*>(&v), halves, sizeof v);
    return v;
}

// `value` with its header word changed to `header` where `mask` is clear, in registers.
inline Value with_header_bits(const Value& value, uint64_t mask, uint64_t header) {
    CellHalf halves[2];
    std::memcpy(halves, &value, sizeof value);
    halves[0] = (halves[0] & CellHalf{mask, ~uint64_t{0}}) | CellHalf{header, 0};
    Value v;
    std::memcpy(static_cast<void*>(&v), halves, sizeof v);
    return v;
}

// `value` at another position (a series moved along), built as make_cell builds a cell.
inline Value with_position(const Value& value, int32_t position) {
    return with_header_bits(value, 0xffffffffu,
                            static_cast<uint64_t>(static_cast<uint32_t>(position)) << 32);
}

// `value` as another type with the same payload (a lit-word read as a word).
inline Value with_type(const Value& value, TypeCode type) {
    return with_header_bits(value, ~uint64_t{0xff}, static_cast<uint64_t>(type));
}

inline Value make_none() { return make_cell(TypeCode::None, 0, 0); }

inline Value make_of_type(TypeCode type) { return make_cell(type, 0, 0); }

inline Value make_unset() { return make_of_type(TypeCode::Unset); }

inline Value make_logic(bool flag) { return make_cell(TypeCode::Logic, 0, flag ? 1 : 0); }

inline Value make_integer(int64_t n) {
    return make_cell(TypeCode::Integer, 0, static_cast<uint64_t>(n));
}

inline Value make_decimal(double d) {
    return make_cell(TypeCode::Decimal, 0, std::bit_cast<uint64_t>(d));
}

inline Value make_char(uint8_t c) { return make_cell(TypeCode::Char, 0, c); }

// Four components; a fourth component of 255 (opaque) makes a 3-component colour whose
// fourth byte still holds 255.
Value make_tuple(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);

inline Value make_pair(int64_t x, int64_t y) {
    return make_cell(TypeCode::Pair, 0, static_cast<uint64_t>(x), static_cast<uint64_t>(y));
}

inline Value make_money(int64_t ten_thousandths) {
    return make_cell(TypeCode::Money, 0, static_cast<uint64_t>(ten_thousandths));
}

inline Value make_time(int64_t seconds, int32_t nanoseconds) {
    // The nanoseconds are the low half of the payload's second word, the zone (0) the high.
    return make_cell(TypeCode::Time, 0, static_cast<uint64_t>(seconds),
                     static_cast<uint32_t>(nanoseconds));
}

// A date without a time of day.
Value make_date(int64_t day);
// A date with a time of day and a zone.
Value make_date_time(int64_t day, int64_t seconds, int32_t nanoseconds, int32_t zone_minutes);

inline Value make_datatype(TypeCode code) {
    return make_cell(TypeCode::Datatype, 0, static_cast<uint64_t>(code));
}

// A word kind (word! to refinement!) with the interned symbol of `text`, unbound.
Value make_word(TypeCode kind, std::string_view text);
Value make_word(TypeCode kind, Symbol* symbol);

// Series-backed values on a new series.
Value make_string(std::string_view text);
Value make_text_value(TypeCode kind, std::string_view text);  // string!, file!, url!, ...
Value make_binary(const uint8_t* bytes, size_t length);
Value make_block(int32_t capacity = 8);
// A value of `kind` at `position` on an existing series (shares it).
Value make_series_value(TypeCode kind, Series* series, int32_t position = 0);

Value make_image(int32_t width, int32_t height);
Value make_object(Context* context);
Value make_native_value(Callable* record);

// ---- Truth --------------------------------------------------------------------------------

// none, unset! and false are false; every other value is true.
inline bool is_truthy(const Value& v) {
    return !(v.type == TypeCode::None || v.type == TypeCode::Unset ||
             (v.type == TypeCode::Logic && !v.logic));
}
