// `to` and the `to-*` natives: a value's content converted to one target type.
//
// Each target has one routine that takes any source; `to` dispatches on the target's type
// code to the same routines, so `to integer! x` and `to-integer x` cannot disagree. Sources
// a target does not list give that target's fallback value, never an error; only unreadable
// integer text, over-long tuples and impossible dates raise one.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/context.h"
#include "core/series.h"
#include "core/symbol.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "load/mold.h"
#include "natives/args.h"
#include "natives/convert.h"
#include "natives/convert_internal.h"
#include "view/face_image.h"

namespace {

constexpr int64_t INT64_MAX_VALUE = std::numeric_limits<int64_t>::max();
constexpr int64_t INT64_MIN_VALUE = std::numeric_limits<int64_t>::min();
// Bounds the component arrays used by tuple_from_cells and the byte count taken from a tuple in
// to_binary.
constexpr int TUPLE_MAX_COMPONENTS = 10;
// `to datatype!` matches names of the codes none! to bitset! only.
constexpr int DATATYPE_NAME_LIMIT = static_cast<int>(TypeCode::Bitset);

bool is_block_or_paren(const Value& value) {
    return value.type == TypeCode::Block || value.type == TypeCode::Paren;
}

// A new value of a text kind holding `text`.
Value text_value(TypeCode kind, std::string_view text) { return make_text_value(kind, text); }

// Bytes most significant first, so 258 gives 0.0.1.2; a fourth byte of 255 leaves three.
Value tuple_from_number(int64_t number) {
    auto bits = static_cast<uint32_t>(number);
    return make_tuple(static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
                      static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits));
}

Value tuple_from_binary(const Value& binary) {
    std::string_view bytes = convert_text_at(binary);
    // Positions past the end read as 0.
    auto byte = [&](size_t i) { return i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0; };
    // The first one to four bytes become components: two bytes 01 02 give 1.2.0, none give 0.0.0,
    // and any bytes beyond the fourth are ignored. Fewer than four bytes put 255 in the fourth
    // byte.
    switch (bytes.size()) {
        case 0:
            return make_tuple(0, 0, 0, 255);
        case 1:
        case 2:
            return make_tuple(byte(0), byte(1), 0, 255);
        case 3:
            return make_tuple(byte(0), byte(1), byte(2), 255);
        default:
            return make_tuple(byte(0), byte(1), byte(2), byte(3));
    }
}

Value tuple_from_cells(const Value& block) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(block, length);
    // More than ten elements raise out-of-range rather than being cut to ten.
    if (length > TUPLE_MAX_COMPONENTS) raise_error("out-of-range", "11");
    int64_t components[TUPLE_MAX_COMPONENTS];
    int count = 0;
    for (; count < length; ++count) components[count] = convert_number_rule(cells[count]);
    // A non-empty block is padded to three components, so [1.6 2] gives 2.2.0 (1.6 rounds to 2).
    // An empty block gives an empty tuple.
    if (count > 0) {
        while (count < 3) components[count++] = 0;
    }
    return convert_tuple_from_components(components, count);
}

Value pair_from_cells(const Value& block) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(block, length);
    // [] gives 0x0, [5] gives 5x5, and [1 2 3] gives 1x2 because elements after the second are
    // ignored.
    if (length == 0) return make_pair(0, 0);
    int64_t x = convert_number_rule(cells[0]);
    return make_pair(x, length > 1 ? convert_number_rule(cells[1]) : x);
}

// Ten-thousandths of a decimal rounded to whole hundredths, halves away from zero. The
// rounding works on the shortest digits that read back as the same double, so 1.005
// (stored a hair below) rounds up as written; out-of-range amounts saturate.
int64_t money_from_decimal(double number) {
    if (std::isnan(number)) return 0;
    if (std::isinf(number)) return number < 0 ? INT64_MIN_VALUE : INT64_MAX_VALUE;
    // Fixed notation of any finite double, down to the smallest subnormal, fits in this buffer.
    char digits[400];
    auto written = std::to_chars(digits, digits + sizeof digits, std::fabs(number),
                                 std::chars_format::fixed);
    std::string_view text(digits, static_cast<size_t>(written.ptr - digits));
    size_t point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
    auto fraction_digit = [&](size_t i) { return i < fraction.size() ? fraction[i] - '0' : 0; };
    int64_t cents = 0;
    bool overflow = false;
    // Whole digits build the amount in cents; each step records overflow instead of stopping.
    for (char c : whole) {
        overflow |= __builtin_mul_overflow(cents, int64_t{10}, &cents);
        overflow |= __builtin_add_overflow(cents, int64_t{c - '0'}, &cents);
    }
    // Worked example: 12.345 is written "12.345", giving 1200 + 34 = 1234 cents. The third digit 5
    // rounds up to 1235, stored as 123500 ten-thousandths.
    overflow |= __builtin_mul_overflow(cents, int64_t{100}, &cents);
    int64_t hundredths = fraction_digit(0) * 10 + fraction_digit(1);
    overflow |= __builtin_add_overflow(cents, hundredths, &cents);
    if (fraction_digit(2) >= 5) overflow |= __builtin_add_overflow(cents, int64_t{1}, &cents);
    int64_t amount = 0;
    overflow |= __builtin_mul_overflow(cents, int64_t{100}, &amount);
    // Overflow anywhere saturates toward the sign of the number.
    if (overflow) return number < 0 ? INT64_MIN_VALUE : INT64_MAX_VALUE;
    // The digits are of the magnitude, so the sign is applied last and halves round away from
    // zero.
    return number < 0 ? -amount : amount;
}

Value to_money(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Money:
            return spec;
        case TypeCode::Integer: {
            int64_t amount;
            // An integer is whole money, so 3 becomes 30000; a product that overflows saturates by
            // sign.
            if (__builtin_mul_overflow(spec.integer, int64_t{10000}, &amount))
                amount = spec.integer < 0 ? INT64_MIN_VALUE : INT64_MAX_VALUE;
            return make_money(amount);
        }
        case TypeCode::Decimal:
            return make_money(money_from_decimal(spec.decimal));
        default:
            // Every other source gives zero money.
            return make_money(0);
    }
}

Value to_time(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Time:
            return spec;
        case TypeCode::String:
            return convert_time_from_text(spec);
        case TypeCode::Integer:
            // An integer is a count of whole seconds.
            return make_time(spec.integer, 0);
        case TypeCode::Decimal: {
            if (std::isnan(spec.decimal)) return make_time(0, 0);
            // floor keeps the fraction non-negative: -1.25 gives whole -2 and nanoseconds
            // round(0.75e9) = 750'000'000.
            double whole = std::floor(spec.decimal);
            int64_t seconds = convert_truncate_to_int64(whole);
            int64_t nanoseconds = convert_round_to_int64((spec.decimal - whole) * 1e9);
            // A fraction a hair below one rounds up to a whole second.
            if (nanoseconds >= 1'000'000'000 && seconds < INT64_MAX_VALUE) {
                ++seconds;
                nanoseconds -= 1'000'000'000;
            }
            return make_time(seconds, static_cast<int32_t>(nanoseconds));
        }
        default:
            return make_time(0, 0);
    }
}

Value to_date(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Date:
            return spec;
        case TypeCode::String:
            return convert_date_from_text(spec);
        case TypeCode::Integer:
            // An integer is used directly as the day number, the same count
            // convert_date_from_block builds.
            return make_date(spec.integer);
        case TypeCode::Block:
        case TypeCode::Paren: {
            Value date;
            // Blocks and parens use the same reader as make date!, and a block that makes no date
            // raises.
            if (!convert_date_from_block(spec, date)) raise_error("invalid-arg", "date");
            return date;
        }
        default:
            // Every other source gives date 0.
            return make_date(0);
    }
}

// The word kinds: a string's text from its index, a word's spelling, else the formed text.
Value to_word_kind(TypeCode kind, const Value& spec) {
    if (is_word_kind(spec.type)) return make_word(kind, spec.word.symbol);
    if (spec.type == TypeCode::String) return make_word(kind, convert_text_at(spec));
    return make_word(kind, convert_formed_text(spec));
}

Value to_path_kind(TypeCode kind, const Value& spec) {
    // A block or paren gives a path holding its cells from its index, in a new series.
    if (is_block_or_paren(spec)) {
        int32_t length = 0;
        const Value* cells = convert_cells_at(spec, length);
        Value path = make_block(length);
        path.type = kind;
        series_append_cells(path.series, cells, static_cast<size_t>(length));
        return path;
    }
    if (spec.type == TypeCode::String) return convert_path_from_text(kind, spec);
    Value path = make_block(1);
    path.type = kind;
    // A word kind becomes a one-segment path whose segment is a plain word. Any other source gives
    // an empty path.
    if (is_word_kind(spec.type)) {
        Value segment = spec;
        segment.type = TypeCode::Word;
        series_append_cell(path.series, segment);
    }
    return path;
}

Value to_paren(const Value& spec) {
    if (is_block_or_paren(spec)) {
        // The copy keeps the block's series and index and only changes the type, so the paren
        // shares its cells with the block.
        Value paren = spec;
        paren.type = TypeCode::Paren;
        return paren;
    }
    Value paren = make_block(1);
    paren.type = TypeCode::Paren;
    // Any other value is wrapped in a new one-element paren.
    series_append_cell(paren.series, spec);
    return paren;
}

Value to_datatype(const Value& spec) {
    // A datatype forms without its `!`, so its text would name no type: it stays itself.
    if (spec.type == TypeCode::Datatype) return spec;
    std::string_view name = convert_formed_text(spec);
    // A word in the current context chain that holds a datatype wins over the built-in names.
    const Value* found = lookup_chain(current_context, intern_symbol(name));
    if (found && found->type == TypeCode::Datatype) return *found;
    int code = datatype_code_from_name(name);
    // Names outside none! to bitset!, and unknown names, give code 0.
    if (code < 0 || code > DATATYPE_NAME_LIMIT) code = 0;
    return make_datatype(static_cast<TypeCode>(code));
}

Value to_bitset(const Value& spec) {
    if (spec.type == TypeCode::Bitset) return spec;
    // Through the charset native, so that both build bitsets from the same rules.
    static Callable* const charset = make_native("charset", "chars");
    // The spec is copied into a slot because call_callable takes a mutable argument array.
    Value slot = spec;
    return call_callable(charset, &slot, 1);
}

Value to_image(const Value& spec) {
    // Only an object is rendered as a face; any other value is returned as it is.
    if (spec.type != TypeCode::Object) return spec;
    return render_face_image(spec, 0);
}

}  // namespace

// ---- Shared helpers -----------------------------------------------------------------------

int64_t convert_round_to_int64(double value) {
    if (std::isnan(value)) return 0;
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    double rounded = std::round(value);
    // The bounds are 2^63, because INT64_MAX is not a double; the cast below is reached only for
    // values inside the range.
    if (rounded >= 9223372036854775808.0) return INT64_MAX_VALUE;
    if (rounded <= -9223372036854775808.0) return INT64_MIN_VALUE;
    return static_cast<int64_t>(rounded);
}

int64_t convert_truncate_to_int64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return INT64_MAX_VALUE;
    if (value <= -9223372036854775808.0) return INT64_MIN_VALUE;
    // The cast truncates toward zero, so -2.7 gives -2.
    return static_cast<int64_t>(value);
}

int64_t convert_number_rule(const Value& element) {
    switch (element.type) {
        case TypeCode::Integer:
            return element.integer;
        case TypeCode::Decimal:
            return convert_round_to_int64(element.decimal);
        case TypeCode::Char:
            return element.character;
        default:
            return 0;
    }
}

// Components are clamped, so {300, -4, 7} gives 255.0.7.
Value convert_tuple_from_components(const int64_t* components, int count) {
    Value tuple = make_of_type(TypeCode::Tuple);
    tuple.tuple_count = static_cast<uint8_t>(count);
    for (int i = 0; i < count; ++i) {
        int64_t component = components[i];
        if (component < 0) component = 0;
        if (component > 255) component = 255;
        tuple.tuple[i] = static_cast<uint8_t>(component);
    }
    // Fewer than four components leave 255 in the fourth byte, the same byte pick_components and
    // tuple_from_binary set.
    if (count < 4) tuple.tuple[3] = 255;
    return tuple;
}

const Value* convert_cells_at(const Value& block, int32_t& length) {
    Series* series = block.series;
    // An index past the tail is clamped to the tail, so the length is 0 rather than negative.
    int32_t position = block.position < series->length ? block.position : series->length;
    length = series->length - position;
    return series->cells() + position;
}

std::string_view convert_text_at(const Value& text) {
    Series* series = text.series;
    // The same clamp as convert_cells_at, so an index past the tail gives an empty view.
    int32_t position = text.position < series->length ? text.position : series->length;
    return std::string_view(series->text() + position,
                            static_cast<size_t>(series->length - position));
}

std::string_view convert_formed_text(const Value& value) {
    // The view points into the new formed string's series.
    return convert_text_at(mold_to_string(value, MoldMode::Form));
}

// ---- The conversions ----------------------------------------------------------------------

namespace {

Value to_integer(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Logic:
            return make_integer(spec.logic ? 1 : 0);
        case TypeCode::Integer:
            return spec;
        case TypeCode::Decimal:
            // Truncation toward zero, so 2.9 gives 2 and -2.9 gives -2.
            return make_integer(convert_truncate_to_int64(spec.decimal));
        case TypeCode::Char:
            return make_integer(spec.character);
        case TypeCode::Pair:
            // Only the pair's x component is used.
            return make_integer(spec.pair.x);
        case TypeCode::Time:
            // Only whole seconds are kept; the nanoseconds are dropped.
            return make_integer(spec.time.seconds);
        case TypeCode::Money:
            // Integer division truncates toward zero, so 123456 ten-thousandths gives 12.
            return make_integer(spec.money / 10000);
        case TypeCode::String:
            // The only source that can raise: text with no leading digits.
            return convert_integer_from_text(spec);
        default:
            return make_integer(0);
    }
}

Value to_decimal(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Integer:
            return make_decimal(static_cast<double>(spec.integer));
        case TypeCode::Decimal:
            return spec;
        case TypeCode::String:
            return convert_decimal_from_text(spec);
        case TypeCode::Time:
            return make_decimal(static_cast<double>(spec.time.seconds) +
                                spec.time.nanoseconds / 1e9);
        case TypeCode::Money:
            return make_decimal(static_cast<double>(spec.money) / 10000.0);
        default:
            return make_decimal(0.0);
    }
}

Value to_char(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Char:
            return spec;
        case TypeCode::Integer:
            // Only the low byte is kept, so 321 gives code 65.
            return make_char(static_cast<uint8_t>(spec.integer));
        case TypeCode::String: {
            std::string_view text = convert_text_at(spec);
            // The first byte at the string's index is used; an empty string gives code 0.
            return make_char(text.empty() ? 0 : static_cast<uint8_t>(text[0]));
        }
        default:
            return make_char(0);
    }
}

Value to_pair(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Integer:
        case TypeCode::Decimal:
        case TypeCode::Char: {
            // A number gives a square pair, with a decimal rounded by the number rule, so 2.5
            // gives 3x3.
            int64_t n = convert_number_rule(spec);
            return make_pair(n, n);
        }
        case TypeCode::Tuple:
            // Only the first two components are used.
            return make_pair(spec.tuple[0], spec.tuple[1]);
        case TypeCode::Pair:
            return spec;
        case TypeCode::String:
            return convert_pair_from_text(spec);
        case TypeCode::Block:
        case TypeCode::Paren:
            return pair_from_cells(spec);
        default:
            return make_pair(0, 0);
    }
}

Value to_tuple(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Integer:
        case TypeCode::Decimal:
        case TypeCode::Char:
            return tuple_from_number(convert_number_rule(spec));
        case TypeCode::Tuple:
            return spec;
        case TypeCode::Pair:
            // Each component keeps only its low byte, so 300x2 gives 44.2.0, with 255 in the
            // fourth byte.
            return make_tuple(static_cast<uint8_t>(spec.pair.x),
                              static_cast<uint8_t>(spec.pair.y), 0, 255);
        case TypeCode::String:
            return convert_tuple_from_text(spec);
        case TypeCode::Binary:
            return tuple_from_binary(spec);
        case TypeCode::Block:
        case TypeCode::Paren:
            return tuple_from_cells(spec);
        default:
            // Every other source gives a tuple of four zero bytes.
            return make_tuple(0, 0, 0, 0);
    }
}

Value to_string(const Value& spec) {
    // A string is returned as it is, sharing its series. Every other source is formed into a new
    // string.
    if (spec.type == TypeCode::String) return spec;
    return mold_to_string(spec, MoldMode::Form);
}

Value to_binary(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Binary:
            return spec;
        case TypeCode::String: {
            std::string_view text = convert_text_at(spec);
            // The bytes are taken from the string's index onward.
            return make_binary(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
        case TypeCode::Char:
            return make_binary(&spec.character, 1);
        case TypeCode::Tuple: {
            // A tuple gives one byte per component, at most ten.
            size_t length = spec.tuple_count;
            if (length > TUPLE_MAX_COMPONENTS) length = TUPLE_MAX_COMPONENTS;
            return make_binary(spec.tuple, length);
        }
        default: {
            // Every other source gives the bytes of its formed text.
            std::string_view text = convert_formed_text(spec);
            return make_binary(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
    }
}

Value to_block(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Block:
            // Only block! passes through; a paren falls to the default case and is wrapped as one
            // element.
            return spec;
        case TypeCode::String:
            return convert_block_from_text(spec);
        case TypeCode::Binary:
            return convert_block_from_binary(spec);
        default: {
            Value block = make_block(1);
            series_append_cell(block.series, spec);
            return block;
        }
    }
}

Value to_file(const Value& spec) {
    if (spec.type == TypeCode::File) return spec;
    if (spec.type == TypeCode::String) return text_value(TypeCode::File, convert_text_at(spec));
    return text_value(TypeCode::File, convert_formed_text(spec));
}

Value to_logic(const Value& spec) {
    if (spec.type == TypeCode::Logic) return spec;
    // Only none and unset give false, so 0 and empty series convert to true.
    return make_logic(spec.type != TypeCode::None && spec.type != TypeCode::Unset);
}

}  // namespace

Value convert_to(TypeCode target, const Value& spec) {
    switch (target) {
        case TypeCode::Logic:
            return to_logic(spec);
        case TypeCode::Integer:
            return to_integer(spec);
        case TypeCode::Decimal:
            return to_decimal(spec);
        case TypeCode::Char:
            return to_char(spec);
        case TypeCode::Tuple:
            return to_tuple(spec);
        case TypeCode::Pair:
            return to_pair(spec);
        case TypeCode::String:
            return to_string(spec);
        case TypeCode::Binary:
            return to_binary(spec);
        case TypeCode::Block:
            return to_block(spec);
        case TypeCode::File:
            return to_file(spec);
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::GetWord:
        case TypeCode::LitWord:
        case TypeCode::Refinement:
            return to_word_kind(target, spec);
        case TypeCode::Paren:
            return to_paren(spec);
        case TypeCode::Path:
        case TypeCode::SetPath:
        case TypeCode::GetPath:
        case TypeCode::LitPath:
            return to_path_kind(target, spec);
        case TypeCode::Url:
        case TypeCode::Email:
            // A url or email already of the target type passes through. Issue and tag below are
            // always rebuilt from formed text.
            if (spec.type == target) return spec;
            return text_value(target, convert_formed_text(spec));
        case TypeCode::Issue:
        case TypeCode::Tag:
            return text_value(target, convert_formed_text(spec));
        case TypeCode::Object:
            // Only a block spec is evaluated; any other spec gives an object holding only self.
            return object_create(nullptr, spec.type == TypeCode::Block ? spec : make_block(1));
        case TypeCode::Datatype:
            return to_datatype(spec);
        case TypeCode::Time:
            return to_time(spec);
        case TypeCode::Date:
            return to_date(spec);
        case TypeCode::Money:
            return to_money(spec);
        case TypeCode::Image:
            return to_image(spec);
        case TypeCode::Bitset:
            return to_bitset(spec);
        default:
            // Targets without a routine return the spec unchanged.
            return spec;
    }
}

// ---- Natives ------------------------------------------------------------------------------

void native_to(Value& result, Value* args, int count) {
    const Value type = arg_at(args, count, 0);
    const Value spec = arg_at(args, count, 1);
    // A target that is not a datatype leaves the spec unchanged.
    result = type.type == TypeCode::Datatype ? convert_to(type.datatype, spec) : spec;
}

namespace {

// The handler body of a `to-*` native with a fixed target.
template <TypeCode Target>
void to_fixed(Value& result, Value* args, int count) {
    // Each to-* native reads its spec from slot 0, where `to` reads it from slot 1.
    const Value spec = arg_at(args, count, 0);
    result = convert_to(Target, spec);
}

}  // namespace

void native_to_integer(Value& r, Value* a, int c) { to_fixed<TypeCode::Integer>(r, a, c); }
void native_to_decimal(Value& r, Value* a, int c) { to_fixed<TypeCode::Decimal>(r, a, c); }
void native_to_char(Value& r, Value* a, int c) { to_fixed<TypeCode::Char>(r, a, c); }
void native_to_pair(Value& r, Value* a, int c) { to_fixed<TypeCode::Pair>(r, a, c); }
void native_to_tuple(Value& r, Value* a, int c) { to_fixed<TypeCode::Tuple>(r, a, c); }
void native_to_string(Value& r, Value* a, int c) { to_fixed<TypeCode::String>(r, a, c); }
void native_to_binary(Value& r, Value* a, int c) { to_fixed<TypeCode::Binary>(r, a, c); }
void native_to_block(Value& r, Value* a, int c) { to_fixed<TypeCode::Block>(r, a, c); }
void native_to_file(Value& r, Value* a, int c) { to_fixed<TypeCode::File>(r, a, c); }
void native_to_word(Value& r, Value* a, int c) { to_fixed<TypeCode::Word>(r, a, c); }
void native_to_set_word(Value& r, Value* a, int c) { to_fixed<TypeCode::SetWord>(r, a, c); }
void native_to_get_word(Value& r, Value* a, int c) { to_fixed<TypeCode::GetWord>(r, a, c); }
void native_to_lit_word(Value& r, Value* a, int c) { to_fixed<TypeCode::LitWord>(r, a, c); }
void native_to_refinement(Value& r, Value* a, int c) { to_fixed<TypeCode::Refinement>(r, a, c); }
void native_to_logic(Value& r, Value* a, int c) { to_fixed<TypeCode::Logic>(r, a, c); }
void native_to_bitset(Value& r, Value* a, int c) { to_fixed<TypeCode::Bitset>(r, a, c); }
void native_to_paren(Value& r, Value* a, int c) { to_fixed<TypeCode::Paren>(r, a, c); }
void native_to_object(Value& r, Value* a, int c) { to_fixed<TypeCode::Object>(r, a, c); }
void native_to_issue(Value& r, Value* a, int c) { to_fixed<TypeCode::Issue>(r, a, c); }
void native_to_tag(Value& r, Value* a, int c) { to_fixed<TypeCode::Tag>(r, a, c); }
void native_to_url(Value& r, Value* a, int c) { to_fixed<TypeCode::Url>(r, a, c); }
void native_to_email(Value& r, Value* a, int c) { to_fixed<TypeCode::Email>(r, a, c); }
void native_to_money(Value& r, Value* a, int c) { to_fixed<TypeCode::Money>(r, a, c); }
void native_to_time(Value& r, Value* a, int c) { to_fixed<TypeCode::Time>(r, a, c); }
void native_to_date(Value& r, Value* a, int c) { to_fixed<TypeCode::Date>(r, a, c); }
void native_to_datatype(Value& r, Value* a, int c) { to_fixed<TypeCode::Datatype>(r, a, c); }
void native_to_path(Value& r, Value* a, int c) { to_fixed<TypeCode::Path>(r, a, c); }
void native_to_set_path(Value& r, Value* a, int c) { to_fixed<TypeCode::SetPath>(r, a, c); }
void native_to_get_path(Value& r, Value* a, int c) { to_fixed<TypeCode::GetPath>(r, a, c); }
void native_to_lit_path(Value& r, Value* a, int c) { to_fixed<TypeCode::LitPath>(r, a, c); }
// to-hash uses the block! conversion, as the header notes for the block-like datatypes.
void native_to_hash(Value& r, Value* a, int c) { to_fixed<TypeCode::Block>(r, a, c); }
