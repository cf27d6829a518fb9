// `make`, `construct` and object creation: new values built from a size, a block, a
// prototype or a spec. Objects copy their prototype through the same routine `with` uses;
// dates and times come from blocks of numbers; images, bitsets and functions from their
// specs. Targets `make` does not build answer the datatype itself.
#include <limits>
#include <string>

#include "core/checked_math.h"
#include "core/calendar.h"
#include "core/context.h"
#include "core/scoped_global.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "load/mold.h"
#include "natives/args.h"
#include "natives/convert.h"
#include "natives/convert_internal.h"
#include "natives/registration.h"
#include "natives/word_natives.h"
#include "view/face_image.h"

// Both hooks start null; make_foreign raises native-not-implemented while they stay unset.
ForeignMakeHandler foreign_make_routine = nullptr;
ForeignMakeHandler foreign_make_struct = nullptr;

namespace {

// Used to split a count of nanoseconds into whole seconds and a remainder.
constexpr int64_t NANOSECONDS_PER_SECOND = 1'000'000'000;
// A requested size only reserves room; past this the series grows as it is filled, so a
// large size costs nothing until it is used.
constexpr int64_t RESERVE_LIMIT = 1 << 16;
// Dates outside these years would overflow the calendar arithmetic.
constexpr int64_t DATE_YEAR_MAX = 9999;
constexpr int64_t DATE_YEAR_MIN = -1'000'000'000'000;



// The room a size spec asks for: a positive integer (capped), else 1.
int32_t reserve_for(const Value& spec) {
    // A size spec of 100 reserves 100 and one of 1'000'000 reserves 65536. Zero, a negative number
    // or a non-integer spec reserves 1.
    if (spec.type != TypeCode::Integer || spec.integer < 1) return 1;
    return static_cast<int32_t>(spec.integer < RESERVE_LIMIT ? spec.integer : RESERVE_LIMIT);
}

Value empty_series(TypeCode kind, int32_t room) {
    // Block kinds store cells and binary stores raw bytes; every other kind passed here stores
    // text.
    SeriesKind storage = is_block_kind(kind) ? SeriesKind::Cells
                         : kind == TypeCode::Binary ? SeriesKind::Raw
                                                    : SeriesKind::Text;
    return make_series_value(kind, series_new(storage, room));
}

// Walks an object's spec in the object: a set-word takes the next expression's value, any
// other expression is evaluated and dropped. Stops early when an exit is pending.
void object_evaluate_spec(Series* block, Context* object) {
    // current_context points at the object for the walk, so the evaluated expressions resolve
    // words there. The previous context is restored when the scope ends.
    ScopedGlobal<Context*> scope(current_context, object);
    // The walker refers to the same block from index 0, and eval_next advances position past each
    // expression it evaluates.
    Value walker = make_series_value(TypeCode::Block, block, 0);
    int32_t position = 0;
    while (position < block->length && pending_exit.kind == PendingExit::None) {
        const Value element = *series_cell_at(block, position);
        if (element.type == TypeCode::SetWord) {
            // Steps past the set-word so that eval_next evaluates the expression after it.
            ++position;
            Value value = eval_next(walker, position);
            // The field already exists because object_create runs add_set_words before this walk.
            context_set(object, element.word.symbol, value);
        } else {
            eval_next(walker, position);
        }
    }
}

// h×3600 + m×60 + s from the first three elements; a fourth is a count of seconds whose
// fraction becomes the nanoseconds (a whole part carries into the seconds).
Value time_from_block(const Value& block) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(block, length);
    // A block of fewer than three elements gives 0:00.
    if (length < 3) return make_time(0, 0);
    // Every element goes through the number rule and the sum saturates, so [1 2 3] gives 3600 +
    // 120 + 3 = 3723 seconds.
    int64_t seconds = saturating_add(
        saturating_add(saturating_multiply(convert_number_rule(cells[0]), 3600),
                       saturating_multiply(convert_number_rule(cells[1]), 60)),
        convert_number_rule(cells[2]));
    int64_t nanoseconds = 0;
    if (length > 3) {
        const Value& extra = cells[3];
        if (extra.type == TypeCode::Decimal) {
            // A decimal fourth element is scaled to nanoseconds, so 1.5 gives 1'500'000'000, which
            // the carry below turns into one extra second and 500'000'000.
            nanoseconds = convert_round_to_int64(extra.decimal * 1e9);
        } else {
            // Any other fourth element counts as whole seconds, by the number rule.
            nanoseconds = saturating_multiply(convert_number_rule(extra), NANOSECONDS_PER_SECOND);
        }
    }
    // Normalises nanoseconds into 0..999'999'999. For -0.25 the count is -250'000'000, the carry
    // starts at 0, and the fix-up gives 750'000'000 with a carry of -1.
    int64_t carry = nanoseconds / NANOSECONDS_PER_SECOND;
    nanoseconds -= carry * NANOSECONDS_PER_SECOND;
    if (nanoseconds < 0) {
        nanoseconds += NANOSECONDS_PER_SECOND;
        --carry;
    }
    return make_time(saturating_add(seconds, carry), static_cast<int32_t>(nanoseconds));
}

// A blank image; sizes whose pixel count does not fit a 32-bit position are refused.
Value image_of_size(int64_t width, int64_t height) {
    // Sizes below one are raised to one, so make image! 0x0 still gives a 1x1 image.
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    constexpr int64_t LIMIT = std::numeric_limits<int32_t>::max();
    // Each side is checked first, so the product of two values of at most INT32_MAX cannot
    // overflow int64.
    if (width > LIMIT || height > LIMIT || width * height > LIMIT)
        raise_error("out-of-range");
    return make_image(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

uint8_t clamp_byte(int64_t n) { return static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n)); }

// [size colour alpha]: every pixel of the image set to the colour.
Value image_from_block(const Value& block) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(block, length);
    int64_t width = 1;
    int64_t height = 1;
    // The size is a pair, or an integer for a square. Any other first element, or an empty block,
    // leaves 1x1.
    if (length > 0 && cells[0].type == TypeCode::Pair) {
        width = cells[0].pair.x;
        height = cells[0].pair.y;
    } else if (length > 0 && cells[0].type == TypeCode::Integer) {
        width = height = cells[0].integer;
    }
    Value image = image_of_size(width, height);
    // Without a colour every byte of every pixel is 0.
    uint8_t pixel[4] = {0, 0, 0, 0};
    if (length > 1 && cells[1].type == TypeCode::Tuple) {
        const Value& colour = cells[1];
        for (int i = 0; i < 3; ++i) pixel[i] = colour.tuple[i];
        // A colour of three components gives alpha 0 here, even though its fourth storage byte may
        // hold 255.
        pixel[3] = colour.tuple_count >= 4 ? colour.tuple[3] : 0;
    }
    // An integer third element overrides the alpha, clamped, so 300 becomes 255 and -4 becomes 0.
    if (length > 2 && cells[2].type == TypeCode::Integer) pixel[3] = clamp_byte(cells[2].integer);
    uint8_t* pixels = image.image->pixels;
    // The pixel count is computed in size_t; each pixel is 4 bytes in the order the loop writes
    // them.
    size_t count =
        static_cast<size_t>(image.image->width) * static_cast<size_t>(image.image->height);
    for (size_t i = 0; i < count; ++i) {
        for (int b = 0; b < 4; ++b) pixels[i * 4 + b] = pixel[b];
    }
    return image;
}

Value make_image_from(const Value& spec) {
    switch (spec.type) {
        case TypeCode::Pair:
            return image_of_size(spec.pair.x, spec.pair.y);
        case TypeCode::Integer:
            return image_of_size(spec.integer, spec.integer);
        case TypeCode::Image:
            return spec;
        case TypeCode::Block:
            return image_from_block(spec);
        case TypeCode::Object:
            return render_face_image(spec, 0);  // a face, as `to image!` renders it
        // Any other spec gives a 1x1 blank image.
        default:
            return image_of_size(1, 1);
    }
}

Value make_bitset_from(const Value& spec) {
    // A block goes through convert_to, which builds the bitset with the charset native.
    if (spec.type == TypeCode::Block) return convert_to(TypeCode::Bitset, spec);
    std::string chars;
    if (spec.type == TypeCode::String) {
        // Only bytes below 128 of a string, from its index, are kept. Any other spec gives an
        // empty charset.
        for (char c : convert_text_at(spec))
            if (static_cast<unsigned char>(c) < 128) chars.push_back(c);
    }
    return make_charset(chars);
}

Value make_function_from(const Value* args, int count) {
    const Value spec = arg_at(args, count, 1);
    const Value body = arg_at(args, count, 2);
    // A spec that is not a block gives none. A missing or non-block body becomes an empty block.
    if (spec.type != TypeCode::Block) return make_none();
    Value code = body.type == TypeCode::Block ? body : make_block(1);
    return make_function_value(make_function(spec, code));
}

Value make_foreign(ForeignMakeHandler handler, Value* args, int count) {
    if (!handler) raise_error("native-not-implemented", "make");
    return handler(args, count);
}

Value make_word_kind(TypeCode kind, const Value& spec) {
    // A string gives its text from its index and a word kind reuses its symbol; anything else
    // gives its formed text.
    if (spec.type == TypeCode::String) return make_word(kind, convert_text_at(spec));
    if (is_word_kind(spec.type)) return make_word(kind, spec.word.symbol);
    return make_word(kind, convert_formed_text(spec));
}

Value new_block_holding(const Value& value) {
    Value block = make_block(1);
    series_append_cell(block.series, value);
    return block;
}

Value make_of_datatype(const Value& type, Value* args, int count) {
    const Value spec = arg_at(args, count, 1);
    switch (type.datatype) {
        case TypeCode::Integer:
            // Unlike `to`, make integer! does not convert: only an integer spec passes through and
            // every other spec gives 0. Decimal works the same way just below.
            return spec.type == TypeCode::Integer ? spec : make_integer(0);
        case TypeCode::Decimal:
            return spec.type == TypeCode::Decimal ? spec : make_decimal(0.0);
        case TypeCode::Tuple:
        case TypeCode::Pair:
            return convert_to(type.datatype, spec);
        case TypeCode::String:
            // An integer spec is a size, so make string! 10 gives an empty string with room for
            // 10. Any other spec gives its formed text.
            if (spec.type == TypeCode::Integer)
                return empty_series(TypeCode::String, reserve_for(spec));
            return mold_to_string(spec, MoldMode::Form);
        case TypeCode::Binary:
            if (spec.type == TypeCode::Binary) return spec;
            if (spec.type == TypeCode::String) return convert_to(TypeCode::Binary, spec);
            // Any spec other than a binary or a string gives an empty binary; no size is read
            // here.
            return empty_series(TypeCode::Binary, 1);
        case TypeCode::Block:
            if (spec.type == TypeCode::Integer)
                return empty_series(TypeCode::Block, reserve_for(spec));
            if (spec.type == TypeCode::Block) return spec;
            // A spec that is neither an integer nor a block is wrapped in a new one-element block.
            return new_block_holding(spec);
        case TypeCode::Word:
        case TypeCode::SetWord:
        case TypeCode::GetWord:
        case TypeCode::LitWord:
        case TypeCode::Refinement:
            return make_word_kind(type.datatype, spec);
        case TypeCode::File:
            if (spec.type == TypeCode::String)
                return make_text_value(TypeCode::File, convert_text_at(spec));
            return make_text_value(TypeCode::File, convert_formed_text(spec));
        case TypeCode::Object:
            // No prototype, so the object's context is a new child of the current context.
            return object_create(nullptr, spec);
        case TypeCode::Function:
            // The function is built from arguments 1 and 2, the spec and body blocks.
            return make_function_from(args, count);
        case TypeCode::Time:
            if (spec.type == TypeCode::Time) return spec;
            if (spec.type == TypeCode::Block) return time_from_block(spec);
            return make_time(0, 0);
        case TypeCode::Date: {
            if (spec.type == TypeCode::Date) return spec;
            // A date passes through and a non-block spec gives date 0. A block or paren that does
            // not make a date raises invalid-arg "date".
            if (spec.type != TypeCode::Block && spec.type != TypeCode::Paren) return make_date(0);
            Value date;
            if (!convert_date_from_block(spec, date)) raise_error("invalid-arg", "date");
            return date;
        }
        case TypeCode::Image:
            return make_image_from(spec);
        case TypeCode::Bitset:
            return make_bitset_from(spec);
        case TypeCode::Routine:
            // routine! needs at least four arguments with a library! in slot 2, checked before the
            // hook is asked.
            if (count < 4 || args[2].type != TypeCode::Library)
                raise_error("invalid-arg", "routine!");
            return make_foreign(foreign_make_routine, args, count);
        case TypeCode::Struct:
            if (count < 2) raise_error("invalid-arg", "struct!");
            return make_foreign(foreign_make_struct, args, count);
        default:
            // A datatype not listed here answers the datatype value itself.
            return type;
    }
}

}  // namespace

bool convert_date_from_block(const Value& block, Value& out) {
    int32_t length = 0;
    const Value* cells = convert_cells_at(block, length);
    // Only blocks of three to five elements are read: the date, then an optional time, then an
    // optional zone.
    if (length < 3 || length > 5) return false;
    int64_t first = convert_number_rule(cells[0]);
    int64_t month = convert_number_rule(cells[1]);
    int64_t third = convert_number_rule(cells[2]);
    if (month < 1 || month > 12) return false;
    // A first number above 99 is taken as the year, which puts the day third. Otherwise the day is
    // first and the year third, so a small year must come last.
    int64_t year = first > 99 ? first : third;
    int64_t day = first > 99 ? third : first;
    if (year > DATE_YEAR_MAX || year < DATE_YEAR_MIN) return false;
    // The day is not range-checked: day 0 or 32 count from the first of the month.
    int64_t day_number;
    // The day number is the first of the month plus day - 1. The addition is overflow-checked
    // because the day is unbounded.
    int64_t first_of_month = days_from_civil(year, static_cast<int>(month), 1);
    if (__builtin_add_overflow(first_of_month, day - 1, &day_number)) return false;
    if (length == 3) {
        out = make_date(day_number);
        return true;
    }
    // A fourth element that is not a time! fails the whole block.
    if (cells[3].type != TypeCode::Time) return false;
    int64_t zone = 0;
    if (length == 5) {
        if (cells[4].type != TypeCode::Time) return false;
        // The zone is the zone time's seconds in whole minutes, truncated toward zero, and it must
        // fit an int32.
        zone = cells[4].time.seconds / 60;
        if (zone > std::numeric_limits<int32_t>::max()) return false;
        if (zone < std::numeric_limits<int32_t>::min()) return false;
    }
    // Only the time's whole seconds are used; the nanoseconds argument is passed as 0.
    out = make_date_time(day_number, cells[3].time.seconds, 0, static_cast<int32_t>(zone));
    return true;
}

Value object_create(Context* prototype, const Value& spec) {
    // The prototype's fields are copied into a new context; without a prototype the context is a
    // new child of the current one.
    Context* context =
        prototype ? context_copy_prototype(prototype) : context_new_child(current_context);
    Value object = make_object(context);
    // self is set before the spec runs, so spec code can refer to the object being built.
    context_set(context, "self", object);
    // A spec that is not a block leaves the object with only the copied fields and self.
    if (spec.type == TypeCode::Block) {
        Series* block = spec.series;
        // The set-words are collected, the block is bound to the context by those names, and they
        // are added as fields. All of this happens before evaluation, so any field is visible to
        // earlier expressions in the spec.
        SymbolList names = collect_set_words(block);
        bind_with_names(block, context, names);
        add_set_words(block, context);
        object_evaluate_spec(block, context);
    }
    return object;
}

void native_make(Value& result, Value* args, int count) {
    const Value type = arg_at(args, count, 0);
    const Value spec = arg_at(args, count, 1);
    switch (type.type) {
        case TypeCode::Object:
            // An object example value serves as the prototype.
            result = object_create(type.context, spec);
            return;
        case TypeCode::Block:
        case TypeCode::Paren:
        case TypeCode::String:
        case TypeCode::Binary:
            // A series example value gives a new empty series of its type, sized by the spec. The
            // example's own content is not copied.
            result = empty_series(type.type, reserve_for(spec));
            return;
        case TypeCode::Datatype:
            result = make_of_datatype(type, args, count);
            return;
        default:
            // Any other example value is answered unchanged.
            result = type;
            return;
    }
}

void native_construct(Value& result, Value* args, int count) {
    // construct is make object! without a prototype, reading only its first argument.
    result = object_create(nullptr, arg_at(args, count, 0));
}
