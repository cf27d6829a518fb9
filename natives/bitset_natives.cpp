// Bitset natives and helpers. A bitset is always a fresh 32-byte raw series; combining or
// complementing makes a new one and leaves its operands alone.
#include "natives/bitset_natives.h"

#include <cstring>

#include "core/series.h"
#include "core/symbol.h"
#include "natives/args.h"
#include "natives/series_natives.h"

namespace {

// Reads one byte of a bitset, giving 0 when the value has no series or the series is shorter than
// `index`, so short operands act as if their missing bits were clear.
uint8_t bitset_byte(const Value& bitset, int index) {
    return bitset.series && index < bitset.series->length ? bitset.series->bytes()[index] : 0;
}

bool is_word_spelled(const Value& value, const char* text) {
    return value.type == TypeCode::Word && value.word.symbol->view() == text;
}

// Sets every byte from `low` to `high`, both ends included; when `low` is above `high` nothing is
// set.
void set_range(const Value& bitset, int low, int high) {
    for (int byte = low; byte <= high; ++byte) bitset_set(bitset, static_cast<uint8_t>(byte));
}

// Adds the bits one element of a charset spec stands for.
void add_charset_element(const Value& bitset, const Value& element) {
    // A string contributes only its bytes below 128, from the value's position on; a binary
    // contributes every byte from index 0; a bitset element is OR-ed in byte by byte.
    switch (element.type) {
        case TypeCode::Char: bitset_set(bitset, element.character); break;
        case TypeCode::String: {
            const Series* text = element.series;
            for (int64_t i = series_value_index(element); i < text->length; ++i) {
                if (text->bytes()[i] < 128) bitset_set(bitset, text->bytes()[i]);
            }
            break;
        }
        case TypeCode::Binary:
            for (int64_t i = 0; i < element.series->length; ++i) {
                bitset_set(bitset, element.series->bytes()[i]);
            }
            break;
        case TypeCode::Bitset:
            for (int i = 0; i < BITSET_BYTES; ++i)
                bitset.series->bytes()[i] |= bitset_byte(element, i);
            break;
        default: break;
    }
}

}  // namespace

Value make_bitset() {
    // The length is set only after zeroing, so all 32 bytes read as clear bits through bitset_has
    // and bitset_byte.
    Series* series = series_new(SeriesKind::Raw, BITSET_BYTES);
    std::memset(series->bytes(), 0, BITSET_BYTES);
    series->length = BITSET_BYTES;
    return make_series_value(TypeCode::Bitset, series);
}

void bitset_set(const Value& bitset, uint8_t byte) {
    // Bit n lives in byte n / 8 at bit n mod 8: for 'A' (65) that is byte 8, bit 1.
    bitset.series->bytes()[byte / 8] |= static_cast<uint8_t>(1u << (byte % 8));
}

Value bitset_combine(const Value& a, const Value& b, BitsetOperation operation) {
    Value combined = make_bitset();
    uint8_t* out = combined.series->bytes();
    for (int i = 0; i < BITSET_BYTES; ++i) {
        // Both operands are read through bitset_byte, so a short or missing series counts as clear
        // bits rather than being read past its end.
        uint8_t x = bitset_byte(a, i), y = bitset_byte(b, i);
        switch (operation) {
            case BitsetOperation::Union: out[i] = x | y; break;
            case BitsetOperation::Intersect: out[i] = x & y; break;
            case BitsetOperation::Exclude: out[i] = x & static_cast<uint8_t>(~y); break;
            case BitsetOperation::Difference: out[i] = x ^ y; break;
        }
    }
    return combined;
}

void native_charset(Value& result, Value* args, int count) {
    const Value& chars = arg_at(args, count, 0);
    Value bitset = make_bitset();
    if (chars.type == TypeCode::Block) {
        const Series* block = chars.series;
        for (int64_t i = series_value_index(chars); i < block->length; ++i) {
            const Value* cells = block->cells();
            // A range is word, the word `-`, word, and needs both words present (i + 2 within the
            // block); only the first byte of each word's spelling is used, so [a - e] sets 97
            // through 101.
            bool range = i + 2 < block->length && cells[i].type == TypeCode::Word &&
                         is_word_spelled(cells[i + 1], "-") && cells[i + 2].type == TypeCode::Word;
            if (range) {
                set_range(bitset, static_cast<uint8_t>(cells[i].word.symbol->text[0]),
                          static_cast<uint8_t>(cells[i + 2].word.symbol->text[0]));
                // Skips the `-` and the closing word so they are not added again as elements.
                i += 2;
            } else {
                add_charset_element(bitset, cells[i]);
            }
        }
    }
    // An argument that is not a block gives an empty bitset.
    result = bitset;
}

void native_complement(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    switch (value.type) {
        // Integers flip every bit, logic values negate, and any other datatype comes back
        // unchanged.
        case TypeCode::Integer: result = make_integer(~value.integer); break;
        case TypeCode::Logic: result = make_logic(!value.logic); break;
        case TypeCode::Bitset: {
            Value inverted = make_bitset();
            for (int i = 0; i < BITSET_BYTES; ++i) {
                inverted.series->bytes()[i] = static_cast<uint8_t>(~bitset_byte(value, i));
            }
            result = inverted;
            break;
        }
        default: result = value; break;
    }
}

void native_bitset_q(Value& result, Value* args, int count) {
    result = make_logic(arg_at(args, count, 0).type == TypeCode::Bitset);
}
