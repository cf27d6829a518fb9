// Registration into the root context. Every step writes ordinary root entries, so scripts
// and the boot scripts may rebind any of them later; the literal values here (versions,
// charsets, prototype fields) are what a script sees before the boot scripts change them.
#include "natives/registration.h"

#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/context.h"
#include "core/series.h"
#include "eval/callable.h"
#include "load/scanner.h"
#include "natives/args.h"
#include "natives/native_table.h"

namespace {

// One infix token and the root word whose value it takes.
struct InfixRow {
    const char* token;
    const char* action;
};

// Rows are applied in order by register_infix_operators; a row whose action is not yet in the root
// context is skipped.
constexpr InfixRow INFIX_OPERATORS[] = {
    {"+", "add"},          {"-", "subtract"},   {"*", "multiply"},
    {"/", "divide"},       {"**", "power"},     {"//", "remainder"},
    {"=", "equal?"},       {"<>", "not-equal?"}, {"<", "lesser?"},
    {">", "greater?"},     {"<=", "lesser-or-equal?"}, {">=", "greater-or-equal?"},
    {"and", "and~"},       {"or", "or~"},       {"xor", "xor~"},
};

struct DatatypeRow {
    const char* name;
    TypeCode code;
};

// Pseudo-types (series!, number!, ...) name no code of their own and share one.
constexpr DatatypeRow DATATYPE_WORDS[] = {
    {"none!", TypeCode::None},          {"logic!", TypeCode::Logic},
    {"integer!", TypeCode::Integer},    {"decimal!", TypeCode::Decimal},
    {"char!", TypeCode::Char},          {"tuple!", TypeCode::Tuple},
    {"pair!", TypeCode::Pair},          {"string!", TypeCode::String},
    {"binary!", TypeCode::Binary},      {"block!", TypeCode::Block},
    {"paren!", TypeCode::Paren},        {"word!", TypeCode::Word},
    {"set-word!", TypeCode::SetWord},   {"get-word!", TypeCode::GetWord},
    {"lit-word!", TypeCode::LitWord},   {"refinement!", TypeCode::Refinement},
    {"path!", TypeCode::Path},          {"file!", TypeCode::File},
    {"url!", TypeCode::Url},            {"email!", TypeCode::Email},
    {"issue!", TypeCode::Issue},        {"tag!", TypeCode::Tag},
    {"object!", TypeCode::Object},      {"function!", TypeCode::Function},
    {"native!", TypeCode::Native},      {"datatype!", TypeCode::Datatype},
    {"error!", TypeCode::Error},        {"time!", TypeCode::Time},
    {"date!", TypeCode::Date},          {"money!", TypeCode::Money},
    {"image!", TypeCode::Image},        {"series!", TypeCode::Block},
    {"number!", TypeCode::Integer},     {"any-type!", TypeCode::None},
    {"bitset!", TypeCode::Bitset},      {"event!", TypeCode::None},
    {"port!", TypeCode::None},          {"struct!", TypeCode::Struct},
    {"library!", TypeCode::Library},    {"any-string!", TypeCode::String},
    {"hash!", TypeCode::Block},         {"list!", TypeCode::Block},
    {"map!", TypeCode::Block},          {"symbol!", TypeCode::Word},
    {"typeset!", TypeCode::Block},      {"lit-path!", TypeCode::LitPath},
    {"set-path!", TypeCode::SetPath},   {"get-path!", TypeCode::GetPath},
    {"action!", TypeCode::Native},      {"routine!", TypeCode::Routine},
    {"vector!", TypeCode::Vector},      {"end!", TypeCode::None},
    {"unset!", TypeCode::Unset},        {"op!", TypeCode::Op},
    {"date!", TypeCode::Date},          {"any-block!", TypeCode::Block},
    {"any-function!", TypeCode::Function},
};

// A charset word and the characters that become members of its bitset.
struct CharsetRow {
    const char* name;
    const char* chars;
};

// Shared by `alpha` and `letter`; make_charset still builds a separate bitset for each row.
constexpr const char* LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

constexpr CharsetRow CHARSETS[] = {
    {"digit", "0123456789"},
    {"alpha", LETTERS},
    {"letter", LETTERS},
    {"upper", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
    {"lower", "abcdefghijklmnopqrstuvwxyz"},
    {"hex", "0123456789ABCDEFabcdef"},
    {"whitespace", " \t\r\n"},
    {"punct", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"},
    {"crlf-chars", "\r\n"},
};

// The root words copied from system/standard once boot has built it.
constexpr const char* STANDARD_ROOT_WORDS[] = {"face", "feel", "error", "port",
                                               "para", "font", "sound"};

// The next root-level entry of `name` as an object's context, or null.
Context* object_field(Context* context, const char* name) {
    // A missing entry and a non-object entry both give null.
    Value* field = context_find(context, name);
    return field && field->type == TypeCode::Object ? field->context : nullptr;
}

// A copy as `copy` would make it: series from their position, objects as a new context
// with the same entries, other values as they are.
Value copy_shallow(const Value& value) {
    // Starting from a copy of the whole value keeps its type and other fields; only the series or
    // context pointer is replaced below.
    Value copy = value;
    if (is_series_kind(value.type)) {
        // Copies from the value's position to the end; for example, position 2 of a 5-element
        // series gives a 3-element series at position 0.
        copy.series = series_copy_range(value.series, value.position,
                                        value.series->length - value.position);
        copy.position = 0;
    } else if (value.type == TypeCode::Object) {
        Context* source = value.context;
        // The new context gets the source's parent and its entries appended in order, duplicates
        // included; the entry values are not passed through copy_shallow.
        Context* context = context_new_child(source->parent);
        for (int32_t i = 0; i < source->count; ++i) {
            context_append(context, source->names[i], source->values[i]);
        }
        copy.context = context;
    }
    return copy;
}

Callable* infix_copy(const Callable* native, std::string_view token) {
    // Copying the whole record keeps the handler, spec and argument layout; only the infix flag
    // and name differ, so the root entry of the original native is left as it was.
    Callable* copy = memory_new<Callable>();
    *copy = *native;
    copy->is_infix = true;
    copy->name = intern_symbol(token);
    return copy;
}

// A copy of a loaded spec block that shares no series with it: every block, paren, path
// and text inside is copied too, so that editing one native's spec (`spec-of` gives the
// block itself) leaves every other native's spec as it was.
Series* copy_loaded_series(const Series* source) {
    Series* copy = series_copy_range(source, 0, source->length);
    // The loaded flag is carried over onto the copy, which series_copy_range alone does not do
    // here.
    copy->loaded = source->loaded;
    // Text and raw series hold no nested series, so the top-level copy is enough.
    if (source->kind != SeriesKind::Cells) return copy;
    for (int32_t i = 0; i < copy->length; ++i) {
        Value& cell = copy->cells()[i];
        // The recursion follows the nesting of the spec, so every series-kind cell at any depth
        // gets its own copy.
        if (is_series_kind(cell.type)) cell.series = copy_loaded_series(cell.series);
    }
    return copy;
}

// A native whose spec text another row already has: the layout arrays are never edited
// in place (a spec change parses into new ones), so the record shares them; only the
// spec block is its own.
Callable* native_like(const char* name, const Callable* layout) {
    Callable* record = memory_new<Callable>();
    *record = *layout;
    // The record starts as a copy of `layout`, so its refs count is set back to 1 for this new
    // record.
    record->refs = 1;
    record->native_index = native_index(name);
    // A name missing from the table gives a negative index and a null handler.
    record->handler =
        record->native_index >= 0 ? NATIVE_TABLE[record->native_index].handler : nullptr;
    record->name = intern_symbol(name);
    record->spec = layout->spec;
    // The spec value keeps its type and position; only its series is swapped for a deep copy.
    record->spec.series = copy_loaded_series(layout->spec.series);
    callable_classify(record);
    return record;
}

}  // namespace

// Many rows share one spec text (330 rows, under a hundred texts): each text is scanned
// and parsed once, the other rows with it take a copy.
void register_natives() {
    // Keys compare the characters of the spec text, so rows whose texts are equal share a layout
    // even when they are separate literals.
    std::unordered_map<std::string_view, const Callable*> by_spec;
    by_spec.reserve(static_cast<size_t>(NATIVE_TABLE_SIZE));
    for (int i = 0; i < NATIVE_TABLE_SIZE; ++i) {
        const NativeEntry& row = NATIVE_TABLE[i];
        // operator[] inserts a null entry the first time a text is seen, so a null `layout` marks
        // the first row with that text; the new record is then stored through the reference.
        const Callable*& layout = by_spec[std::string_view(row.spec)];
        Callable* record = layout ? native_like(row.name, layout) : make_native(row.name, row.spec);
        if (!layout) layout = record;
        // By the record's symbol: the name is interned once, not again for the root entry.
        context_set(root_context, record->name, make_native_value(record));
    }
}

void register_infix(const char* token, const char* action) {
    // The token takes the action's current root value. A missing action sets nothing; a native
    // gets an infix copy named by the token; any other value is bound as it is.
    Value* found = context_find(root_context, action);
    if (!found) return;
    Value value = *found;
    if (value.type == TypeCode::Native) {
        value = make_native_value(infix_copy(value.callable, token));
    }
    context_set(root_context, token, value);
}

void register_infix_operators() {
    for (const InfixRow& row : INFIX_OPERATORS) register_infix(row.token, row.action);
}

void register_datatype(const char* name, TypeCode code) {
    // Pseudo-types reuse a shared code, so for example `series!` gives the same datatype value as
    // `block!`.
    context_set(root_context, name, make_datatype(code));
}

void register_datatype_words() {
    for (const DatatypeRow& row : DATATYPE_WORDS) register_datatype(row.name, row.code);
}

void register_datatype_list() {
    // Lists every code from 0 to TYPE_CODE_COUNT - 1 in numeric order, independently of the word
    // table.
    Value list = make_block(TYPE_CODE_COUNT);
    for (int code = 0; code < TYPE_CODE_COUNT; ++code) {
        series_append_cell(list.series, make_datatype(static_cast<TypeCode>(code)));
    }
    context_set(root_context, "datatypes", list);
}

Value make_charset(std::string_view chars) {
    // 32 bytes give 256 bits, one for each byte value: character c sets bit c & 7 of byte c >> 3.
    // For example, '0' (48) sets bit 0 of byte 6. The memset clears the bits first, and a repeated
    // character only sets its bit again.
    Series* bits = series_new(SeriesKind::Raw, 32);
    series_set_length(bits, 32);
    std::memset(bits->bytes(), 0, 32);
    for (unsigned char c : chars) bits->bytes()[c >> 3] |= static_cast<uint8_t>(1u << (c & 7));
    return make_series_value(TypeCode::Bitset, bits);
}

void register_constants() {
    // These are plain root entries, so a script may redefine even `true` or `none`.
    context_set(root_context, "true", make_logic(true));
    context_set(root_context, "false", make_logic(false));
    context_set(root_context, "none", make_none());
    context_set(root_context, "newline", make_char('\n'));
    context_set(root_context, "tab", make_char('\t'));
    context_set(root_context, "crlf", make_string("\r\n"));
    context_set(root_context, "space", make_char(' '));
    for (const CharsetRow& row : CHARSETS) context_set(root_context, row.name, make_charset(row.chars));
}

void register_native_system() {
    // `options` and `standard` start as none, to be filled by boot and by
    // complete_system_after_boot.
    Context* system = context_new();
    context_append(system, "version", make_tuple(2, 7, 8, 255));
    context_append(system, "product", make_word(TypeCode::Word, "core"));
    context_append(system, "platform", make_tuple(0, 3, 1, 255));
    context_append(system, "options", make_none());
    context_append(system, "standard", make_none());
    context_set(root_context, "system", make_object(system));
}

void reregister_native(const char* name) {
    int index = native_index(name);
    if (index < 0) return;
    // Builds a fresh record from the table's spec text instead of sharing a layout through
    // native_like; a name missing from the table changes nothing.
    context_set(root_context, name, make_native_value(make_native(name, NATIVE_TABLE[index].spec)));
}

void complete_system_after_boot() {
    Context* system = object_field(root_context, "system");
    // Needs the `system` object made by register_native_system, and reads system/standard, so it
    // belongs after the boot scripts; without `system` it does nothing.
    if (!system) return;
    // `words` wraps the root context itself rather than a copy, so setting a field through it sets
    // the root entry.
    context_set(system, "words", make_object(root_context));

    Context* script = context_new_child(root_context);
    context_append(script, "path", make_text_value(TypeCode::File, "./"));
    context_append(script, "args", make_block());
    context_append(script, "title", make_string("Untitled"));
    Value header = make_none();
    if (Context* standard = object_field(system, "standard")) {
        if (Value* standard_script = context_find(standard, "script")) {
            // The header is a shallow copy of system/standard/script, so editing the script header
            // leaves the standard prototype as it was; without one it stays none.
            header = copy_shallow(*standard_script);
        }
    }
    context_append(script, "header", header);
    context_append(script, "parent", make_none());
    context_set(system, "script", make_object(script));

    Context* options = context_new_child(root_context);
    context_append(options, "boot", make_none());
    context_append(options, "home", make_string("./"));
    context_append(options, "args", make_block());
    context_append(options, "script", make_none());
    context_append(options, "quiet", make_logic(false));
    context_set(system, "options", make_object(options));

    struct Identity {
        const char* field;
        const char* text;
    };
    constexpr Identity IDENTITY[] = {
        {"version", "2.7.8.3.1"}, {"core", "2.7.8"}, {"build", "1-Jan-2011/16:39:07-8:00"}};
    for (const Identity& row : IDENTITY) {
        // Each identity text is loaded as source and its first value stored; a text that loads to
        // nothing leaves the field as it was.
        Value block = load_text(row.text);
        if (block.series->length > 0) context_set(system, row.field, *series_cell_at(block.series, 0));
    }
    context_set(system, "product", make_word(TypeCode::Word, "View"));

    if (Context* standard = object_field(system, "standard")) {
        for (const char* name : STANDARD_ROOT_WORDS) {
            // Values are assigned as they stand, not through copy_shallow, so the root word and
            // its standard field hold the same object.
            if (Value* value = context_find(standard, name)) {
                Value copy = *value;
                context_set(root_context, name, copy);
            }
        }
    }
}

void register_face_prototypes() {
    Context* feel = context_new_child(root_context);
    // The feel prototype's four handlers all start as none; this one feel object is stored both
    // inside `face` and as root `feel`.
    for (const char* name : {"detect", "over", "engage", "redo"}) {
        context_append(feel, name, make_none());
    }
    Value feel_object = make_object(feel);

    Context* face = context_new_child(root_context);
    context_append(face, "pane", make_block());
    context_append(face, "feel", feel_object);
    context_append(face, "offset", make_pair(0, 0));
    context_append(face, "size", make_pair(100, 100));
    context_append(face, "text", make_string(""));
    context_append(face, "color", make_tuple(0, 0, 0, 255));
    for (const char* name : {"image", "draw", "effect", "font", "para", "edge", "data", "rate",
                             "actors"}) {
        context_append(face, name, make_none());
    }
    for (const char* name : {"options", "flags", "state"}) context_append(face, name, make_block());
    // `edge` a second time: the newer entry is the one lookups find.
    for (const char* name : {"edge", "parent", "action", "alt-action"}) {
        context_append(face, name, make_none());
    }
    Value face_object = make_object(face);

    context_set(root_context, "face", face_object);
    context_set(root_context, "feel", feel_object);
    if (Context* system = object_field(root_context, "system")) {
        if (Context* standard = object_field(system, "standard")) {
            // When system/standard exists, it receives the very same face and feel objects as the
            // root context.
            context_set(standard, "face", face_object);
            context_set(standard, "feel", feel_object);
        }
    }
}

void native_infix(Value& result, Value* args, int count) {
    // Every exit leaves none as the result, and any failure just sets nothing; the word lookup
    // runs before the type of `op` is checked.
    result = make_none();
    const Value op = arg_at(args, count, 0);
    Value function = arg_at(args, count, 1);
    if (function.type == TypeCode::Word) {
        Value* found = lookup_chain(current_context, function.word.symbol);
        if (!found) return;
        function = *found;
    }
    if (op.type != TypeCode::String) return;
    int32_t length = op.series->length - op.position;
    // The token is the string from its position to the end; a negative length is clamped to give
    // an empty token.
    std::string_view token(op.series->text() + op.position, length > 0 ? length : 0);
    if (function.type == TypeCode::Native) {
        // A native is bound as an infix copy; a function! is bound unchanged and not marked infix;
        // any other type is ignored. Binding goes into the current context, not the root.
        context_set(current_context, token,
                    make_native_value(infix_copy(function.callable, token)));
    } else if (function.type == TypeCode::Function) {
        context_set(current_context, token, function);
    }
}
