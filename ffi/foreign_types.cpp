// The table of type words and the reading of a type block.
#include "ffi/foreign_types.h"

#include <cctype>

#include "core/symbol.h"
#include "natives/convert_internal.h"

namespace {

// A spelling a type block may use for a field or argument, with the kind it stands for.
struct TypeWord {
    const char* spelling;
    ForeignKind kind;
};

// Matched ignoring case, so "INT" and "Double" match as well; a spelling not listed here, such as
// "uint32", is read as Integer by foreign_kind_of_text.
constexpr TypeWord TYPE_WORDS[] = {
    {"integer!", ForeignKind::Integer}, {"integer", ForeignKind::Integer},
    {"int", ForeignKind::Integer},      {"long", ForeignKind::Integer},
    {"int32", ForeignKind::Integer},    {"word", ForeignKind::Integer},
    {"char!", ForeignKind::Char},       {"char", ForeignKind::Char},
    {"byte", ForeignKind::Char},        {"int8", ForeignKind::Char},
    {"logic!", ForeignKind::Logic},     {"logic", ForeignKind::Logic},
    {"bool", ForeignKind::Logic},       {"boolean", ForeignKind::Logic},
    {"string!", ForeignKind::String},   {"string", ForeignKind::String},
    {"file!", ForeignKind::String},     {"c-string", ForeignKind::String},
    {"decimal!", ForeignKind::Decimal}, {"decimal", ForeignKind::Decimal},
    {"float", ForeignKind::Decimal},    {"double", ForeignKind::Decimal},
    {"pair!", ForeignKind::Pair},       {"pair", ForeignKind::Pair},
    {"struct!", ForeignKind::Struct},   {"struct", ForeignKind::Struct},
};

// Case is folded one byte at a time, and the cast to unsigned char keeps bytes above 127 out of
// tolower's undefined negative range.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Char is 1 byte, String and Struct are one pointer, and Decimal and Pair are 8; every other kind,
// None included, falls to the default of 4.
int32_t foreign_kind_size(ForeignKind kind) {
    switch (kind) {
        case ForeignKind::Char: return 1;
        case ForeignKind::String:
        case ForeignKind::Struct: return sizeof(void*);
        case ForeignKind::Decimal:
        case ForeignKind::Pair: return 8;
        default: return 4;
    }
}

std::string_view foreign_type_text(const Value& type_block) {
    if (!is_block_kind(type_block.type)) return {};
    int32_t length = 0;
    const Value* cells = convert_cells_at(type_block, length);
    // An empty type block gives empty text, which foreign_kind_of_text reads as None.
    if (length < 1) return {};
    const Value& first = cells[0];
    if (first.type == TypeCode::String) return convert_text_at(first);
    if (first.type == TypeCode::Word || first.type == TypeCode::LitWord)
        return first.word.symbol->text;
    if (first.type == TypeCode::Datatype) return datatype_name(first.datatype);
    if (first.type == TypeCode::Struct) return "struct!";
    return {};
}

ForeignKind foreign_kind_of_text(std::string_view type_text) {
    if (type_text.empty()) return ForeignKind::None;
    for (const TypeWord& word : TYPE_WORDS)
        if (same_ignoring_case(type_text, word.spelling)) return word.kind;
    // Any text not in the table, for example "uint32", is read as a 32-bit integer.
    return ForeignKind::Integer;
}
