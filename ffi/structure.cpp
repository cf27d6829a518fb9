// Layout, field access and text of struct! values.
#include "ffi/structure.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "core/memory.h"
#include "eval/error.h"
#include "ffi/foreign_types.h"
#include "load/mold.h"
#include "natives/convert_internal.h"

namespace {

// How deep struct specs may nest inside one another.
constexpr int MAX_NESTING = 64;

// The specs being laid out, outermost first: a spec met again holds itself.
struct NestingStack {
    // Specs are compared by series identity, not by their content.
    const Series* specs[MAX_NESTING];
    int depth = 0;

    // Entering a spec that is already on the stack raises invalid-arg, since a struct laid out
    // inside itself has no finite size; going deeper than 64 levels also raises. Each enter in
    // spec_size is matched by a leave.
    void enter(const Series* spec) {
        for (int i = 0; i < depth; ++i)
            if (specs[i] == spec) raise_error("invalid-arg", "struct!");
        if (depth == MAX_NESTING) raise_error("invalid-arg", "struct!");
        specs[depth++] = spec;
    }
    void leave() { --depth; }
};

// A field declaration: a word or lit-word directly followed by a block.
template <typename Visit>
void for_each_declaration(const Value& spec, Visit visit) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(spec, length);
    // Declarations pair the same way as routine specs: [a [int] junk b [char]] declares a and b,
    // and `junk`, which is not followed by a block, is skipped.
    for (int32_t i = 0; i + 1 < length; ++i) {
        const Value& name = cells[i];
        if ((name.type == TypeCode::Word || name.type == TypeCode::LitWord) &&
            cells[i + 1].type == TypeCode::Block) {
            visit(name.word.symbol, cells[i + 1]);
            ++i;
        }
    }
}

// The nested spec of a [struct! [spec]] type block, or none.
Value nested_spec(const Value& type_block) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(type_block, length);
    // [struct! [x [int]]] gives the block [x [int]]; [struct!] alone gives none, which makes the
    // field a pointer.
    return length >= 2 && cells[1].type == TypeCode::Block ? cells[1] : make_none();
}

// Declared ahead because spec_size and field_layout recurse into each other for nested specs.
int32_t spec_size(const Value& spec, NestingStack& stack);

// A field's type and size; a struct laid out inline is read through its first word.
void field_layout(const Value& type_block, NestingStack& stack, FieldType& type, int32_t& size) {
    ForeignKind kind = foreign_kind_of_text(foreign_type_text(type_block));
    switch (kind) {
        case ForeignKind::Char: type = FieldType::Char; break;
        case ForeignKind::Logic: type = FieldType::Logic; break;
        case ForeignKind::String: type = FieldType::String; break;
        case ForeignKind::Decimal: type = FieldType::Decimal; break;
        case ForeignKind::Pair: type = FieldType::Pair; break;
        // An inline struct takes up its nested layout's total bytes but is typed Integer, so get
        // and set touch only its first 4 bytes, or fewer when it is smaller.
        case ForeignKind::Struct: {
            Value nested = nested_spec(type_block);
            if (nested.type == TypeCode::Block) {
                type = FieldType::Integer;
                size = spec_size(nested, stack);
                return;
            }
            type = FieldType::StructPointer;
            break;
        }
        default: type = FieldType::Integer; break;
    }
    // A kindless field, from an empty type block, is laid out as a 4-byte integer.
    size = foreign_kind_size(kind == ForeignKind::None ? ForeignKind::Integer : kind);
}

int32_t spec_size(const Value& spec, NestingStack& stack) {
    stack.enter(spec.series);
    // Sizes add with no padding between fields. The running total is 64-bit and is checked against
    // SERIES_MAX_LENGTH after each field, so the int32 result cannot overflow.
    int64_t total = 0;
    for_each_declaration(spec, [&](Symbol*, const Value& type_block) {
        FieldType type;
        int32_t size = 0;
        field_layout(type_block, stack, type, size);
        total += size;
        if (total > SERIES_MAX_LENGTH) raise_error("invalid-arg", "struct!");
    });
    stack.leave();
    return static_cast<int32_t>(total);
}

// These fields hold addresses; struct_make clears them after copying a binary.
bool is_pointer_field(const StructField& field) {
    return field.type == FieldType::String || field.type == FieldType::StructPointer;
}

// Fields are searched in order and the first one with the name wins. An unknown name raises
// no-field, so callers always get a field and its `index` into keep.
const StructField& find_field(const StructRecord* record, Symbol* name, int32_t& index) {
    for (int32_t i = 0; i < record->field_count; ++i) {
        if (same_word(record->fields[i].name, name)) {
            index = i;
            return record->fields[i];
        }
    }
    raise_error("no-field", name->text);
}

// Fields have no alignment, so reads and writes go through memcpy at any offset.
int32_t read_int32(const uint8_t* at) {
    int32_t n;
    std::memcpy(&n, at, sizeof n);
    return n;
}

void write_int32(uint8_t* at, int32_t n) { std::memcpy(at, &n, sizeof n); }

// A decimal truncated toward zero, as the low 32 bits of the 64-bit integer it makes; values
// beyond that range (and NaN) give 0 rather than undefined behaviour.
int32_t truncated_word(double d) {
    // For example, 7.8 gives 7, -7.8 gives -7, and 5e9 gives 705032704.
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(d)));
}

// The same conversion that routine arguments use: logic gives 1 or 0, a char gives its code, and
// anything else gives 0.
int32_t integer_word(const Value& value) {
    switch (value.type) {
        case TypeCode::Integer: return static_cast<int32_t>(static_cast<uint32_t>(value.integer));
        case TypeCode::Logic: return value.logic ? 1 : 0;
        case TypeCode::Decimal: return truncated_word(value.decimal);
        case TypeCode::Char: return value.character;
        default: return 0;
    }
}

void write_string_field(StructRecord* record, int32_t index, const Value& value) {
    const StructField& field = record->fields[index];
    uint8_t* at = record->data + field.offset;
    char* copy = nullptr;
    // The text is copied into a new string held in keep[index], so the address in the bytes stays
    // backed while the field holds it. none stores a null address and drops the string kept
    // before.
    if (value.type != TypeCode::None) {
        std::string_view text =
            is_text_kind(value.type) ? convert_text_at(value) : convert_formed_text(value);
        Value kept = make_string(text);
        record->keep[index] = kept;
        copy = kept.series->text();
    } else {
        record->keep[index] = make_none();
    }
    // Written with memcpy because the field may sit at an unaligned offset.
    std::memcpy(at, &copy, sizeof copy);
}

void init_from_block(const Value& structure, const Value& init) {
    StructRecord* record = struct_of(structure);
    int32_t length = 0;
    const Value* cells = convert_cells_at(init, length);
    // Values are assigned by position, not by name: the i-th value sets the i-th field through
    // struct_field_set, extra values are ignored, and fields past the block's end stay zero.
    for (int32_t i = 0; i < length && i < record->field_count; ++i)
        struct_field_set(structure, record->fields[i].name, cells[i]);
}

}  // namespace

StructRecord* struct_record_from_spec(const Value& spec) {
    if (spec.type != TypeCode::Block) raise_error("invalid-arg", "struct!");
    NestingStack stack;
    // The outermost spec is entered too, so a field whose nested spec is this same block raises
    // instead of recursing.
    stack.enter(spec.series);
    int32_t count = 0;
    // The first pass only counts declarations, to size the field and keep arrays; count + 1 keeps
    // the allocation nonzero for a spec with no fields.
    for_each_declaration(spec, [&](Symbol*, const Value&) { ++count; });
    auto* record = memory_new<StructRecord>();
    record->fields = static_cast<StructField*>(memory_alloc(sizeof(StructField) * (count + 1)));
    record->keep = static_cast<Value*>(memory_alloc(sizeof(Value) * (count + 1)));
    int64_t offset = 0;
    for_each_declaration(spec, [&](Symbol* name, const Value& type_block) {
        StructField& field = record->fields[record->field_count++];
        field.name = name;
        std::string_view text = foreign_type_text(type_block);
        // Kept for mold; a field with no type text molds as "integer!".
        field.type_text = make_string(text.empty() ? "integer!" : text).series->text();
        field_layout(type_block, stack, field.type, field.size);
        field.offset = static_cast<int32_t>(offset);
        // Offsets are consecutive: [a [char] b [int]] puts a at 0 and b at 1, for a size of 5.
        offset += field.size;
        if (offset > SERIES_MAX_LENGTH) raise_error("invalid-arg", "struct!");
    });
    record->size = static_cast<int32_t>(offset);
    // A struct with no fields still gets one zeroed byte of data.
    size_t bytes = offset > 0 ? static_cast<size_t>(offset) : 1;
    record->data = static_cast<uint8_t*>(memory_alloc_bytes(bytes));
    std::memset(record->data, 0, bytes);
    return record;
}

Value struct_make(const Value& spec, const Value& init) {
    Value structure = struct_value(struct_record_from_spec(spec));
    StructRecord* record = struct_of(structure);
    // Any init that is neither a block nor a binary leaves the struct zeroed.
    if (init.type == TypeCode::Block) {
        init_from_block(structure, init);
    } else if (init.type == TypeCode::Binary) {
        ByteRange bytes = value_bytes_from_position(init);
        // A binary is copied only when its length from its position equals the struct's size
        // exactly; otherwise the struct stays zeroed.
        if (bytes.length == record->size) {
            std::memcpy(record->data, bytes.data, static_cast<size_t>(bytes.length));
            // Addresses from a script's bytes would let it read any memory.
            for (int32_t i = 0; i < record->field_count; ++i)
                if (is_pointer_field(record->fields[i]))
                    std::memset(record->data + record->fields[i].offset, 0, record->fields[i].size);
        }
    }
    return structure;
}

Value struct_field_get(const Value& structure, Symbol* name) {
    const StructRecord* record = struct_of(structure);
    int32_t index = 0;
    const StructField& field = find_field(record, name, index);
    const uint8_t* at = record->data + field.offset;
    switch (field.type) {
        // Any nonzero 32-bit word reads as true.
        case FieldType::Logic: return make_logic(read_int32(at) != 0);
        case FieldType::Integer: {
            // An inline struct is read through its first word, or as much of it as there is.
            int32_t n = 0;
            // A zero-size inline struct copies nothing and reads as 0.
            std::memcpy(&n, at, static_cast<size_t>(field.size < 4 ? field.size : 4));
            return make_integer(n);
        }
        case FieldType::Decimal: {
            double d;
            std::memcpy(&d, at, sizeof d);
            return make_decimal(d);
        }
        // The byte's value, 0 to 255, becomes the char.
        case FieldType::Char: return make_char(*at);
        // The pair's x sits at the field's offset and y 4 bytes after it.
        case FieldType::Pair: return make_pair(read_int32(at), read_int32(at + 4));
        case FieldType::String: {
            const char* text;
            std::memcpy(&text, at, sizeof text);
            // The NUL-terminated text at the stored address is copied into a new string; a null
            // address gives none.
            return text ? make_string(text) : make_none();
        }
        case FieldType::StructPointer: {
            void* pointer;
            std::memcpy(&pointer, at, sizeof pointer);
            const Value& kept = record->keep[index];
            // A pointer foreign code stored is no struct this interpreter knows.
            if (pointer && kept.type == TypeCode::Struct && struct_of(kept)->data == pointer)
                return kept;
            return make_none();
        }
    }
    return make_none();
}

void struct_field_set(const Value& structure, Symbol* name, const Value& value) {
    StructRecord* record = struct_of(structure);
    int32_t index = 0;
    const StructField& field = find_field(record, name, index);
    uint8_t* at = record->data + field.offset;
    switch (field.type) {
        // Stores 1 or 0 by is_truthy, so any truthy value sets the field to true.
        case FieldType::Logic: write_int32(at, is_truthy(value) ? 1 : 0); break;
        case FieldType::Integer: {
            int32_t n = integer_word(value);
            std::memcpy(at, &n, static_cast<size_t>(field.size < 4 ? field.size : 4));
            break;
        }
        case FieldType::Decimal: {
            // An integer is converted to a double, and any other non-decimal stores 0.0.
            double d = value.type == TypeCode::Decimal   ? value.decimal
                       : value.type == TypeCode::Integer ? static_cast<double>(value.integer)
                                                         : 0.0;
            std::memcpy(at, &d, sizeof d);
            break;
        }
        // An integer keeps its low 8 bits, so 300 stores 44; a char's code is also stored as one
        // byte, and anything else stores 0.
        case FieldType::Char:
            *at = value.type == TypeCode::Char      ? value.character
                  : value.type == TypeCode::Integer ? static_cast<uint8_t>(value.integer)
                                                    : 0;
            break;
        case FieldType::Pair: {
            bool pair = value.type == TypeCode::Pair;
            // A value that is not a pair stores 0x0.
            write_int32(at, pair ? static_cast<int32_t>(static_cast<uint32_t>(value.pair.x)) : 0);
            write_int32(at + 4, pair ? static_cast<int32_t>(static_cast<uint32_t>(value.pair.y)) : 0);
            break;
        }
        case FieldType::String: write_string_field(record, index, value); break;
        case FieldType::StructPointer:
            // A value that is not a struct leaves the field and its kept value unchanged. A
            // struct! is kept in keep[index] so that struct_field_get can hand back the same
            // value.
            if (value.type == TypeCode::Struct) {
                record->keep[index] = value;
                void* pointer = struct_of(value)->data;
                std::memcpy(at, &pointer, sizeof pointer);
            }
            break;
    }
}

void struct_fill_from(StructRecord* record, const void* from) {
    // The bytes come from foreign code, so every kept value is dropped: struct pointer fields then
    // read as none, and string fields read whatever address was copied in.
    std::memcpy(record->data, from, static_cast<size_t>(record->size));
    for (int32_t i = 0; i < record->field_count; ++i) record->keep[i] = make_none();
}

void struct_mold(Series* out, const Value& structure) {
    const StructRecord* record = struct_of(structure);
    auto append_text = [out](std::string_view text) {
        series_append_bytes(out, text.data(), text.size());
    };
    // The output has the form make struct! [a [int] b [char]] [...], with each field's type text
    // as spelled, followed by each field's current value read through struct_field_get and molded.
    append_text("make struct! [");
    for (int32_t i = 0; i < record->field_count; ++i) {
        const StructField& field = record->fields[i];
        if (i > 0) append_text(" ");
        append_text(field.name->view());
        append_text(" [");
        append_text(field.type_text);
        append_text("]");
    }
    append_text("] [");
    for (int32_t i = 0; i < record->field_count; ++i) {
        if (i > 0) append_text(" ");
        mold_value(out, struct_field_get(structure, record->fields[i].name), MoldMode::Mold);
    }
    append_text("]");
}
