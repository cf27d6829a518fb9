// Making routine! values and calling them through libffi.
//
// libffi is opened when the first routine is made (dlopen), so that scripts which call no
// foreign code do not pay for it at start-up.
#include "ffi/routine.h"

#include <ffi.h>

#include <cstring>
#include <string>

#include "core/memory.h"
#include "core/series.h"
#include "eval/error.h"
#include "ffi/foreign_types.h"
#include "ffi/library.h"
#include "ffi/structure.h"
#include "io/system_library.h"
#include "natives/args.h"
#include "natives/convert_internal.h"

namespace {

// Bounds the argument arrays both in the record and on routine_call's stack; read_spec skips
// argument declarations past this count.
constexpr int MAX_ROUTINE_ARGS = 16;

// One record per routine!; routine_make builds it and routine_call reads it through the callable's
// routine_data.
struct RoutineRecord {
    // Kept so that each call can check whether the library has been freed.
    LibraryRecord* library;
    const char* name;
    void* entry;
    int32_t arg_count;
    ForeignKind arg_kinds[MAX_ROUTINE_ARGS];
    ForeignKind return_kind;
    bool returns;              // false when no return was declared
    StructRecord* result;      // a struct return's result struct, or null
    Value result_value;        // the struct! value every call returns
    // Prepared once in routine_make and reused by every call. libffi keeps a pointer to arg_types,
    // so both must live here together.
    ffi_cif cif;
    ffi_type* arg_types[MAX_ROUTINE_ARGS];
};

// The libffi functions and type descriptions used here, found when the library is first
// loaded.
struct FfiLibrary {
    decltype(&ffi_prep_cif) prep_cif;
    decltype(&ffi_call) call;
    ffi_type* uint8;
    ffi_type* sint32;
    ffi_type* real;
    ffi_type* pointer;
    ffi_type* none;
};

// Every field is null until ffi_loaded fills it, so argument_type and return_type are used only
// after ffi_loaded has returned true.
FfiLibrary ffi;

// True once libffi is loaded; false when it cannot be.
bool ffi_loaded() {
    // The static is set the first time this runs and is never retried, so a missing libffi makes
    // every routine_make fail the same way; the && chain stops at the first name not found.
    static bool loaded = [] {
        void* library = system_library_open("libffi.so.8");
        return library && system_library_function(library, "ffi_prep_cif", ffi.prep_cif) &&
               system_library_function(library, "ffi_call", ffi.call) &&
               system_library_function(library, "ffi_type_uint8", ffi.uint8) &&
               system_library_function(library, "ffi_type_sint32", ffi.sint32) &&
               system_library_function(library, "ffi_type_double", ffi.real) &&
               system_library_function(library, "ffi_type_pointer", ffi.pointer) &&
               system_library_function(library, "ffi_type_void", ffi.none);
    }();
    return loaded;
}

// Pair and kindless arguments fall to sint32 because convert_argument passes them as an integer 0.
ffi_type* argument_type(ForeignKind kind) {
    switch (kind) {
        case ForeignKind::Char: return ffi.uint8;
        case ForeignKind::Decimal: return ffi.real;
        case ForeignKind::String:
        case ForeignKind::Struct: return ffi.pointer;
        default: return ffi.sint32;  // integer, logic, and the kinds passed as 0
    }
}

ffi_type* return_type(const RoutineRecord* routine) {
    // With no declared return, libffi is told the function returns void, and convert_result gives
    // unset.
    if (!routine->returns) return ffi.none;
    return argument_type(routine->return_kind);
}

// String and file names give their text from the index, and any other value gives its formed text,
// so the word `puts` gives "puts". The copy in a string series is the NUL-terminated name that
// dlsym needs, and routine->name keeps it.
const char* name_text(const Value& name) {
    std::string_view text = name.type == TypeCode::String || name.type == TypeCode::File
                                ? convert_text_at(name)
                                : convert_formed_text(name);
    return make_string(text).series->text();
}

// Reads the spec: arguments (at most 16) and the return declaration. `names` gets the
// argument words, for the callable's argument list.
void read_spec(RoutineRecord* routine, const Value& spec, Value& names) {
    static Symbol* const return_word = intern_symbol("return");
    int32_t length = 0;
    const Value* cells = convert_cells_at(spec, length);
    // Elements come in pairs of a name and a type block; a name not followed by a block is
    // skipped. Example: [a [integer!] b [string!] return: [decimal!]] gives arg_count 2 with kinds
    // Integer and String, and return kind Decimal.
    for (int32_t i = 0; i + 1 < length; ++i) {
        const Value& cell = cells[i];
        const Value& type_block = cells[i + 1];
        if (type_block.type != TypeCode::Block) continue;
        if ((cell.type == TypeCode::Word || cell.type == TypeCode::LitWord) &&
            routine->arg_count < MAX_ROUTINE_ARGS) {
            routine->arg_kinds[routine->arg_count++] =
                foreign_kind_of_text(foreign_type_text(type_block));
            series_append_cell(names.series, make_word(TypeCode::Word, cell.word.symbol));
            ++i;
        } else if (cell.type == TypeCode::SetWord && same_word(cell.word.symbol, return_word)) {
            routine->return_kind = foreign_kind_of_text(foreign_type_text(type_block));
            // An empty return block gives kind None and counts as no return; an unknown word
            // counts as Integer.
            routine->returns = routine->return_kind != ForeignKind::None;
            int32_t type_length = 0;
            const Value* type_cells = convert_cells_at(type_block, type_length);
            // Only `return: [struct! [spec]]` gets a result struct, laid out once here. A struct
            // return with no nested spec makes every call return none.
            if (routine->return_kind == ForeignKind::Struct && type_length >= 2 &&
                type_cells[1].type == TypeCode::Block) {
                routine->result = struct_record_from_spec(type_cells[1]);
                routine->result_value = struct_value(routine->result);
            }
            ++i;
        }
    }
}

// One converted argument, in storage libffi reads by the argument's type.
union ArgumentCell {
    int32_t integer;
    uint8_t byte;
    double decimal;
    const void* pointer;
};

// An integer keeps its low 32 bits. A decimal is truncated toward zero through a 64-bit integer
// and then cut to its low 32 bits: 3.9 gives 3, -3.9 gives -3 and 5e9 gives 705032704. NaN and
// values beyond about ±9.2e18 give 0.
int32_t integer_argument(const Value& value) {
    switch (value.type) {
        case TypeCode::Integer: return static_cast<int32_t>(static_cast<uint32_t>(value.integer));
        case TypeCode::Decimal:
            if (!(value.decimal > -9.2e18 && value.decimal < 9.2e18)) return 0;
            return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value.decimal)));
        case TypeCode::Char: return value.character;
        case TypeCode::Logic: return value.logic ? 1 : 0;
        default: return 0;
    }
}

// The address of a value's text: string kinds from their index, none an empty text, any
// other value its formed text (held in `keep` for the call).
const char* text_argument(const Value& value, Value& keep) {
    // none passes this empty text rather than a null pointer.
    static const char empty[] = "";
    switch (value.type) {
        case TypeCode::String: case TypeCode::File: case TypeCode::Url:
        case TypeCode::Email: case TypeCode::Issue: case TypeCode::Tag:
            return convert_text_at(value).data();
        case TypeCode::None: return empty;
        default: {
            std::string_view formed = convert_formed_text(value);
            // The formed text's string is held in `keep`, which routine_call holds on its stack
            // until the foreign call returns.
            keep = make_string(formed);
            return keep.series->text();
        }
    }
}

void convert_argument(ForeignKind kind, const Value& value, ArgumentCell& cell, Value& keep) {
    switch (kind) {
        // The byte is the low 8 bits of the integer form, so 300 passes 44.
        case ForeignKind::Char: cell.byte = static_cast<uint8_t>(integer_argument(value)); break;
        case ForeignKind::Decimal:
            cell.decimal = value.type == TypeCode::Decimal   ? value.decimal
                           : value.type == TypeCode::Integer ? static_cast<double>(value.integer)
                                                             : 0.0;
            break;
        case ForeignKind::String: cell.pointer = text_argument(value, keep); break;
        case ForeignKind::Struct:
            // The foreign function gets the struct's own bytes and may change them in place;
            // anything other than a struct! passes a null pointer.
            cell.pointer = value.type == TypeCode::Struct ? struct_of(value)->data : nullptr;
            break;
        case ForeignKind::Integer:
        case ForeignKind::Logic: cell.integer = integer_argument(value); break;
        default: cell.integer = 0; break;  // pair and kindless arguments
    }
}

// libffi widens integer results to ffi_arg, so `word` is narrowed to the declared width here;
// `decimal` and `pointer` are the same returned storage read as the other kinds.
Value convert_result(RoutineRecord* routine, const ffi_arg& word, double decimal, void* pointer) {
    if (!routine->returns) return make_unset();
    switch (routine->return_kind) {
        case ForeignKind::Char: return make_char(static_cast<uint8_t>(word));
        case ForeignKind::Logic: return make_logic(static_cast<int32_t>(word) != 0);
        case ForeignKind::Decimal: return make_decimal(decimal);
        case ForeignKind::String:
            return pointer ? make_string(static_cast<const char*>(pointer)) : make_none();
        case ForeignKind::Struct:
            if (!routine->result || !pointer) return make_none();
            // The returned bytes are copied into the routine's one result struct, and the same
            // struct! is returned each time, so a value kept from an earlier call shows the newest
            // result.
            struct_fill_from(routine->result, pointer);
            return routine->result_value;
        // Integer and the remaining kinds, pair among them, read the result as a 32-bit integer.
        default: return make_integer(static_cast<int32_t>(word));
    }
}

}  // namespace

Value routine_make(const Value& spec, const Value& library, const Value& name) {
    // These checks run before anything is allocated, and the entry is resolved next, so an unknown
    // name raises cannot-open before libffi is ever loaded.
    if (library.type != TypeCode::Library || !library.record) raise_error("invalid-arg", "library!");
    if (spec.type != TypeCode::Block) raise_error("invalid-arg", "routine!");
    LibraryRecord* owner = library_of(library);
    const char* symbol = name_text(name);
    void* entry = library_find(owner, symbol);
    if (!entry) raise_error("cannot-open", symbol);

    auto* routine = memory_new<RoutineRecord>();
    routine->library = owner;
    routine->name = symbol;
    routine->entry = entry;
    Value names = make_block(MAX_ROUTINE_ARGS);
    read_spec(routine, spec, names);
    // libffi is loaded only here, when the first routine is made, after the spec has been read.
    if (!ffi_loaded()) raise_error("invalid-arg", "routine!");
    for (int i = 0; i < routine->arg_count; ++i)
        routine->arg_types[i] = argument_type(routine->arg_kinds[i]);
    // FFI_DEFAULT_ABI is the host's C calling convention; a cif that libffi rejects raises
    // invalid-arg.
    if (ffi.prep_cif(&routine->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(routine->arg_count),
                     return_type(routine), routine->arg_types) != FFI_OK)
        raise_error("invalid-arg", "routine!");

    auto* record = memory_new<Callable>();
    // The callable has no native (index -1) and no body. parse_spec builds its argument list from
    // the words that read_spec gathered, so the evaluator collects one argument per declared
    // argument before routine_call runs.
    record->refs = 1;
    record->is_routine = true;
    record->native_index = -1;
    record->spec = spec;
    record->body = make_none();
    record->routine_data = routine;
    parse_spec(record, names);
    callable_classify(record);
    return make_cell(TypeCode::Routine, 0, reinterpret_cast<uint64_t>(record));
}

Value routine_call(Callable* record, Value* args, int count) {
    auto* routine = static_cast<RoutineRecord*>(record->routine_data);
    // Checked at each call, because `free` may close the library after the routine was made.
    if (!routine->library->handle) raise_error("invalid-arg", "library!");
    ArgumentCell cells[MAX_ROUTINE_ARGS];
    void* pointers[MAX_ROUTINE_ARGS];
    Value keep[MAX_ROUTINE_ARGS];  // formed texts live on this stack for the call
    for (int i = 0; i < routine->arg_count; ++i) {
        // Each argument is converted by its declared kind into its own cell, and pointers[i] gives
        // libffi that cell's address.
        convert_argument(routine->arg_kinds[i], arg_at(args, count, i), cells[i], keep[i]);
        pointers[i] = &cells[i];
    }
    // The union is zero-initialised, so any bytes the call does not write read as 0.
    union {
        ffi_arg word;
        double decimal;
        void* pointer;
    } returned{};
    ffi.call(&routine->cif, FFI_FN(routine->entry), &returned, pointers);
    // convert_result uses only the member that matches the return kind.
    return convert_result(routine, returned.word, returned.decimal, returned.pointer);
}
