// Mold and form: the one recursive writer behind every value-to-text conversion.
//
// Containers (blocks, parens, objects) nest through a process-wide depth counter, which sets
// the indentation of object fields, and a cycle stack of the cell series and object contexts
// whose contents are being written, so that a value holding itself prints `[...]` or
// `make object! [...]` instead of recursing. Both are bounded, so deep nesting cannot exhaust
// the C stack, and both are restored on every exit, also when an error unwinds a mold.
#include "load/mold.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/base_encoding.h"
#include "core/context.h"
#include "core/memory.h"
#include "core/symbol.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "ffi/structure.h"
#include "load/mold_scalar.h"

namespace {

// Containers nested deeper than this are written as `[...]`; far beyond any real data, yet
// shallow enough that the recursion stays within a small part of the C stack.
constexpr int MOLD_MAX_DEPTH = 1024;

// Nesting depth: raised around each block element and around an object's fields.
int mold_depth = 0;
// Cell series and contexts whose contents are being written, outermost first.
const void* cycle_stack[MOLD_MAX_DEPTH];
int cycle_count = 0;

// Puts a container on the cycle stack for the lifetime of its writer and restores the
// depth and the stack when the writer returns or an error unwinds through it.
class MoldNesting {
public:
    explicit MoldNesting(const void* record) : saved_depth_(mold_depth), saved_count_(cycle_count) {
        cycle_stack[cycle_count++] = record;
    }
    ~MoldNesting() {
        mold_depth = saved_depth_;
        cycle_count = saved_count_;
    }
    MoldNesting(const MoldNesting&) = delete;
    MoldNesting& operator=(const MoldNesting&) = delete;

private:
    int saved_depth_;
    int saved_count_;
};

// True when a container may be written in full: it is not already being written (a
// cycle), and the nesting is within bounds.
bool can_enter(const void* record) {
    if (mold_depth >= MOLD_MAX_DEPTH || cycle_count >= MOLD_MAX_DEPTH) return false;
    for (int i = 0; i < cycle_count; ++i)
        if (cycle_stack[i] == record) return false;
    return true;
}

// ---- Appending ----------------------------------------------------------------------------

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

void append_byte(Series* out, char byte) { series_append_byte(out, static_cast<uint8_t>(byte)); }

void append_literal(Series* out, const char* text) { mold_append_text(out, text); }

void append_bytes(Series* out, const void* bytes, size_t count) {
    series_append_bytes(out, bytes, count);
}

void append_spelling(Series* out, const Symbol* symbol) {
    append_bytes(out, symbol->text, symbol->length);
}

// The longest escape one byte can need: `^(1E)`.
constexpr size_t MAX_ESCAPE_LENGTH = 5;

// Writes the escaped form of one byte at `dst` and returns how many bytes it took (1 to 5).
inline size_t write_escaped(uint8_t* dst, uint8_t byte) {
    switch (byte) {
    case '^': dst[0] = '^'; dst[1] = '^'; return 2;
    case '\n': dst[0] = '^'; dst[1] = '/'; return 2;
    case '\t': dst[0] = '^'; dst[1] = '-'; return 2;
    case 127: dst[0] = '^'; dst[1] = '~'; return 2;
    case 30:
        // Byte 30 plus 64 is `^` itself, and `^^` reads back as a caret: the hex form
        // is the one escape that reads back as 30.
        std::memcpy(dst, "^(1E)", 5);
        return 5;
    default:
        if (byte < 32) {
            dst[0] = '^';
            dst[1] = static_cast<uint8_t>(byte + 64);
            return 2;
        }
        dst[0] = byte;
        return 1;
    }
}

// Length of each byte's escaped form, as write_escaped writes it.
constexpr auto ESCAPED_LENGTHS = [] {
    std::array<uint8_t, 256> lengths{};
    for (int byte = 0; byte < 256; ++byte)
        lengths[byte] = byte == 30 ? 5 : (byte < 32 || byte == '^' || byte == 127) ? 2 : 1;
    return lengths;
}();

// Appends bytes escaped as in a quoted string; with `escape_quotes` a `"` becomes `^"`.
// The escaped length is counted first, so the text grows once, to its final size, and
// text with nothing to escape is copied as it stands.
void append_escaped(Series* out, const uint8_t* bytes, size_t count, bool escape_quotes = false) {
    size_t needed = 0;
    for (size_t i = 0; i < count; ++i)
        needed += ESCAPED_LENGTHS[bytes[i]] + (escape_quotes && bytes[i] == '"' ? 1 : 0);
    uint8_t* dst = series_append_space(out, needed);
    if (needed == count) {
        std::memcpy(dst, bytes, count);
        return;
    }
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        if (escape_quotes && bytes[i] == '"') {
            dst[written++] = '^';
            dst[written++] = '"';
        } else {
            written += write_escaped(dst + written, bytes[i]);
        }
    }
}

void append_escaped_text(Series* out, const char* text) {
    append_escaped(out, reinterpret_cast<const uint8_t*>(text), std::strlen(text), true);
}

void append_hex(Series* out, const uint8_t* bytes, size_t count) {
    uint8_t* dst = series_open_bytes(out, count * 2);
    for (size_t i = 0; i < count; ++i) {
        dst[2 * i] = HEX_DIGITS[bytes[i] >> 4];
        dst[2 * i + 1] = HEX_DIGITS[bytes[i] & 15];
    }
    series_commit_bytes(out, count * 2);
}

void append_indent(Series* out, int depth) {
    if (depth <= 0) return;
    size_t count = static_cast<size_t>(depth) * 4;
    std::memset(series_open_bytes(out, count), ' ', count);
    series_commit_bytes(out, count);
}

// ---- Byte series ----------------------------------------------------------------------------

struct ByteSpan {
    const uint8_t* bytes;
    size_t length;
};

// The bytes of a series from `start` (clamped into the series) to its tail. When the series
// is `out` itself the bytes are copied first, since appending to `out` may move them.
ByteSpan bytes_from(const Series* out, const Series* series, int64_t start) {
    if (start < 0) start = 0;
    if (start > series->length) start = series->length;
    ByteSpan span{series->bytes() + start, static_cast<size_t>(series->length - start)};
    if (series == out && span.length > 0) {
        auto* copy = static_cast<uint8_t*>(memory_alloc_bytes(span.length));
        std::memcpy(copy, span.bytes, span.length);
        span.bytes = copy;
    }
    return span;
}

ByteSpan value_bytes(const Series* out, const Value& value) {
    return bytes_from(out, value.series, value.position);
}

// True when every `}` closes an earlier `{` and none is left open: only then do the braces
// read back as written inside a braced string. Equal counts are not enough (`}{`).
bool braces_nest(ByteSpan text) {
    int64_t depth = 0;
    for (size_t i = 0; i < text.length; ++i) {
        if (text.bytes[i] == '{') ++depth;
        if (text.bytes[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

// Quoted when short, free of `"` and of few lines; braced otherwise, where only `^`, NUL
// (which would end the text) and, unless they nest, the braces are escaped.
void mold_string(Series* out, ByteSpan text) {
    size_t quotes = 0, line_feeds = 0;
    for (size_t i = 0; i < text.length; ++i) {
        if (text.bytes[i] == '"') ++quotes;
        if (text.bytes[i] == '\n') ++line_feeds;
    }
    if (text.length <= 50 && quotes == 0 && line_feeds < 3) {
        append_byte(out, '"');
        append_escaped(out, text.bytes, text.length);
        append_byte(out, '"');
        return;
    }
    bool escape_braces = !braces_nest(text);
    size_t escapes = 0;
    for (size_t i = 0; i < text.length; ++i) {
        uint8_t byte = text.bytes[i];
        if (byte == 0 || byte == '^' || (escape_braces && (byte == '{' || byte == '}'))) ++escapes;
    }
    uint8_t* dst = series_append_space(out, text.length + escapes + 2);
    size_t written = 0;
    dst[written++] = '{';
    for (size_t i = 0; i < text.length; ++i) {
        uint8_t byte = text.bytes[i];
        if (byte == 0) {
            dst[written++] = '^';
            dst[written++] = '@';
            continue;
        }
        if (byte == '^' || (escape_braces && (byte == '{' || byte == '}'))) dst[written++] = '^';
        dst[written++] = byte;
    }
    dst[written++] = '}';
}

// The `binary-base` option of the global `system` object; 16 when any link is missing.
int64_t binary_base() {
    static Symbol* const system_name = intern_symbol("system");
    static Symbol* const options_name = intern_symbol("options");
    static Symbol* const base_name = intern_symbol("binary-base");
    if (!root_context) return 16;
    const Value* system = context_find(root_context, system_name);
    if (!system || system->type != TypeCode::Object || !system->context) return 16;
    const Value* options = context_find(system->context, options_name);
    if (!options || options->type != TypeCode::Object || !options->context) return 16;
    const Value* base = context_find(options->context, base_name);
    return base && base->type == TypeCode::Integer ? base->integer : 16;
}

void mold_binary(Series* out, ByteSpan bytes) {
    int64_t base = binary_base();
    if (base == 64 && enbase_length(bytes.length, 64) > 64) {
        // 48 bytes make exactly one 64-character line; every line, the last included,
        // ends with a line feed.
        append_literal(out, "64#{\n");
        for (size_t i = 0; i < bytes.length; i += 48) {
            size_t chunk = bytes.length - i < 48 ? bytes.length - i : 48;
            enbase_bytes(out, bytes.bytes + i, chunk, 64);
            append_byte(out, '\n');
        }
        append_byte(out, '}');
        return;
    }
    if (base == 64)
        append_literal(out, "64#{");
    else if (base == 2)
        append_literal(out, "2#{");
    else {
        base = 16;
        append_literal(out, "#{");
    }
    enbase_bytes(out, bytes.bytes, bytes.length, base);
    append_byte(out, '}');
}

void mold_bitset(Series* out, const Series* bits) {
    size_t count = bits->length < 32 ? static_cast<size_t>(bits->length) : 32;
    append_literal(out, "make bitset! #{\n");
    append_hex(out, bits->bytes(), count);
    if (count == 32) append_byte(out, '\n');
    append_byte(out, '}');
}

// ---- Containers -----------------------------------------------------------------------------

// Writes the cells of a block-like series from `start`, one space apart, each one level
// deeper. Returns false, having written `...`, when the series is already being written
// or the nesting is too deep.
bool mold_cells(Series* out, const Series* series, int64_t start, MoldMode mode) {
    if (!can_enter(series)) {
        append_literal(out, "...");
        return false;
    }
    MoldNesting nesting(series);
    if (start < 0) start = 0;
    for (int64_t i = start; i < series->length; ++i) {
        if (i > start) append_byte(out, ' ');
        ++mold_depth;
        mold_value(out, series->cells()[i], mode);
        --mold_depth;
    }
    return true;
}

void mold_block(Series* out, const Value& block, MoldMode mode, char open, char close) {
    append_byte(out, open);
    bool complete = mold_cells(out, block.series, block.position, mode);
    // The block that loading made ends with a line break, as a script's last line does.
    if (complete && mode == MoldMode::Mold && block.series->loaded) append_byte(out, '\n');
    append_byte(out, close);
}

bool is_self_name(const Symbol* name) {
    return name->length == 4 && std::memcmp(name->text, "self", 4) == 0;
}

// A struct whose pointer field leads back to itself is written once, then as `[...]`.
void mold_struct(Series* out, const Value& value) {
    if (!value.record) {
        append_byte(out, '?');
        return;
    }
    if (!can_enter(value.record)) {
        append_literal(out, "make struct! [...]");
        return;
    }
    MoldNesting nesting(value.record);
    ++mold_depth;
    struct_mold(out, value);
}

void mold_object(Series* out, Context* context, MoldMode mode) {
    if (!can_enter(context)) {
        append_literal(out, "make object! [...]");
        return;
    }
    MoldNesting nesting(context);
    append_literal(out, "make object! [");
    ++mold_depth;
    for (int32_t i = 0; i < context->count; ++i) {
        const Symbol* name = context->names[i];
        if (is_self_name(name)) continue;
        append_byte(out, '\n');
        append_indent(out, mold_depth);
        append_spelling(out, name);
        append_literal(out, ": ");
        const Value field = context->values[i];
        if (field.type == TypeCode::Word) {
            // A bare word would be evaluated when the text is loaded and made again.
            append_byte(out, '\'');
            append_spelling(out, field.word.symbol);
        } else {
            mold_value(out, field, mode);
        }
    }
    --mold_depth;
    append_byte(out, '\n');
    append_indent(out, mold_depth);
    append_byte(out, ']');
}

// Segments from the path's head: integers in decimal, words by their bare spelling, any
// other segment as `?`.
void mold_path(Series* out, const Value& path) {
    if (path.type == TypeCode::GetPath) append_byte(out, ':');
    if (path.type == TypeCode::LitPath) append_byte(out, '\'');
    const Series* segments = path.series;
    for (int32_t i = 0; i < segments->length; ++i) {
        if (i > 0) append_byte(out, '/');
        const Value& segment = segments->cells()[i];
        if (segment.type == TypeCode::Integer)
            mold_integer(out, segment.integer);
        else if (is_word_kind(segment.type))
            append_spelling(out, segment.word.symbol);
        else
            append_byte(out, '?');
    }
    if (path.type == TypeCode::SetPath) append_byte(out, ':');
}

// ---- Other records --------------------------------------------------------------------------

void mold_function(Series* out, const Callable* record) {
    if (!record) {
        append_literal(out, "?function");
        return;
    }
    append_literal(out, "func ");
    mold_value(out, record->spec, MoldMode::Mold);
    mold_value(out, record->body, MoldMode::Mold);
}

void mold_datatype(Series* out, TypeCode code, MoldMode mode) {
    const char* name = datatype_name(code);
    size_t length = std::strlen(name);
    if (mode == MoldMode::Form) {
        if (length > 0 && name[length - 1] == '!') --length;
        if (length > 63) length = 63;
    }
    append_bytes(out, name, length);
}

// The id and then each argument text, escaped so that the quoted text loads back. Errors
// of the user category repeat their id as the first argument; it is written once.
void mold_error(Series* out, const ErrorRecord* record) {
    append_literal(out, "make error! \"");
    if (record) {
        bool first = true;
        if (record->id) {
            append_escaped_text(out, record->id);
            first = false;
        }
        for (const char* arg : record->args) {
            if (!arg || (record->id && std::strcmp(arg, record->id) == 0)) continue;
            if (!first) append_byte(out, ' ');
            append_escaped_text(out, arg);
            first = false;
        }
    }
    append_byte(out, '"');
}

void mold_image(Series* out, const Image* image) {
    if (!image || !image->pixels) {
        append_literal(out, "make image! []");
        return;
    }
    append_literal(out, "make image! [");
    mold_pair(out, image->width, image->height);
    append_byte(out, ']');
}

void mold_char_value(Series* out, uint8_t byte, MoldMode mode) {
    if (mode == MoldMode::Form) {
        series_append_byte(out, byte);
        return;
    }
    append_literal(out, "#\"");
    if (byte == '"')
        append_literal(out, "^\"");
    else
        mold_char(out, byte);
    append_byte(out, '"');
}

}  // namespace

void mold_char(Series* out, uint8_t byte) {
    uint8_t escaped[MAX_ESCAPE_LENGTH];
    append_bytes(out, escaped, write_escaped(escaped, byte));
}

void mold_series_contents(Series* out, const Series* series, int32_t start, TypeCode kind,
                          MoldMode mode) {
    if (is_block_kind(kind)) {
        mold_cells(out, series, start, mode);
        return;
    }
    ByteSpan bytes = bytes_from(out, series, start);
    if (kind == TypeCode::Binary || kind == TypeCode::Bitset)
        append_hex(out, bytes.bytes, bytes.length);
    else
        append_bytes(out, bytes.bytes, bytes.length);
}

void mold_value(Series* out, const Value& value, MoldMode mode) {
    bool mold = mode == MoldMode::Mold;
    switch (value.type) {
    case TypeCode::None: append_literal(out, "none"); break;
    case TypeCode::Unset: append_literal(out, "unset"); break;
    case TypeCode::Logic: append_literal(out, value.logic ? "true" : "false"); break;
    case TypeCode::Integer: mold_integer(out, value.integer); break;
    case TypeCode::Decimal: mold_decimal(out, value.decimal); break;
    case TypeCode::Char: mold_char_value(out, value.character, mode); break;
    case TypeCode::Tuple: mold_tuple(out, value); break;
    case TypeCode::Pair: mold_pair(out, value.pair.x, value.pair.y); break;
    case TypeCode::Money: mold_money(out, value.money); break;
    case TypeCode::Time: mold_time(out, value.time.seconds, value.time.nanoseconds); break;
    case TypeCode::Date: mold_date(out, value); break;

    case TypeCode::String: {
        ByteSpan text = value_bytes(out, value);
        if (mold)
            mold_string(out, text);
        else
            append_bytes(out, text.bytes, text.length);
        break;
    }
    case TypeCode::File:
    case TypeCode::Issue: {
        ByteSpan text = value_bytes(out, value);
        if (mold) append_byte(out, value.type == TypeCode::File ? '%' : '#');
        append_bytes(out, text.bytes, text.length);
        break;
    }
    case TypeCode::Url:
    case TypeCode::Email: {
        ByteSpan text = value_bytes(out, value);
        append_bytes(out, text.bytes, text.length);
        break;
    }
    case TypeCode::Tag: {
        ByteSpan text = value_bytes(out, value);
        // The scanner takes a tag's bytes as they stand, so mold writes them raw too.
        append_byte(out, '<');
        append_bytes(out, text.bytes, text.length);
        append_byte(out, '>');
        break;
    }
    case TypeCode::Binary: mold_binary(out, value_bytes(out, value)); break;
    case TypeCode::Bitset: mold_bitset(out, value.series); break;

    case TypeCode::Block:
        if (mold)
            mold_block(out, value, mode, '[', ']');
        else
            mold_cells(out, value.series, value.position, mode);
        break;
    case TypeCode::Paren: mold_block(out, value, mode, '(', ')'); break;
    case TypeCode::Path:
    case TypeCode::SetPath:
    case TypeCode::GetPath:
    case TypeCode::LitPath: mold_path(out, value); break;

    case TypeCode::Word: append_spelling(out, value.word.symbol); break;
    case TypeCode::SetWord:
        append_spelling(out, value.word.symbol);
        append_byte(out, ':');
        break;
    case TypeCode::GetWord:
        append_byte(out, ':');
        append_spelling(out, value.word.symbol);
        break;
    case TypeCode::LitWord:
        append_byte(out, '\'');
        append_spelling(out, value.word.symbol);
        break;
    case TypeCode::Refinement:
        append_byte(out, '/');
        append_spelling(out, value.word.symbol);
        break;

    case TypeCode::Object: mold_object(out, value.context, mode); break;
    case TypeCode::Function: mold_function(out, value.callable); break;
    case TypeCode::Native: append_literal(out, "?native"); break;
    case TypeCode::Datatype: mold_datatype(out, value.datatype, mode); break;
    case TypeCode::Error: mold_error(out, value.error); break;
    case TypeCode::Image: mold_image(out, value.image); break;
    case TypeCode::Library: append_literal(out, "library"); break;
    case TypeCode::Routine: append_literal(out, "routine"); break;
    case TypeCode::Struct: mold_struct(out, value); break;
    default: append_byte(out, '?'); break;  // op!, vector! and unknown codes
    }
}

Value mold_to_string(const Value& value, MoldMode mode) {
    if (mold_depth == 0) cycle_count = 0;
    // Text is made at about its final size (its bytes, quotes or braces, a few escapes), so
    // that molding a long string does not grow the new one step by step; anything else
    // starts small.
    int64_t capacity = SERIES_SMALL_TEXT_CAPACITY;
    if (is_text_kind(value.type)) {
        int64_t length = value_bytes_from_position(value).length;
        int64_t around = mode == MoldMode::Mold ? length / 8 + 4 : 2;
        capacity = std::max(capacity, std::min<int64_t>(length + around, SERIES_MAX_LENGTH));
    }
    Series* out = series_new(SeriesKind::Text, static_cast<int32_t>(capacity));
    mold_value(out, value, mode);
    return make_series_value(TypeCode::String, out);
}

const char* form_to_text(const Value& value) {
    return mold_to_string(value, MoldMode::Form).series->text();
}
