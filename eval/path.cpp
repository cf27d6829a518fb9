// Path evaluation: reading (`a/b/c`, which may call a function it reaches), writing
// (`a/b: value`) and the quiet read (`:a/b`) through objects, blocks, strings, binaries,
// file-like texts, images, tuples, pairs, dates, times and foreign structs.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/calendar.h"
#include "core/series.h"
#include "eval/callable.h"
#include "eval/error.h"
#include "eval/evaluator.h"
#include "eval/walk.h"
#include "load/mold.h"
#include "natives/block_index.h"

StructFieldRead struct_field_read = nullptr;
StructFieldWrite struct_field_write = nullptr;

namespace {

// ---- Elements -----------------------------------------------------------------------------

bool is_word_element(const Value& v) { return is_word_kind(v.type); }

bool field_is(const Value& element, const char* name) {
    return std::strlen(name) == element.word.symbol->length &&
           same_word(element.word.symbol, intern_symbol(name));
}

// Spelling for error messages: the word's, or "path" for other elements.
const char* element_spelling(const Value& element) {
    return is_word_element(element) ? element.word.symbol->text : "path";
}

// The head of a path: words are looked up, a lit-word becomes a word, a paren is evaluated.
// With `quiet`, an unknown word yields null instead of raising. `head` is the path's own
// cell, so that a word keeps the entry index it found for the next pass.
bool resolve_head(Value& head, Value& value, bool quiet) {
    switch (head.type) {
        case TypeCode::Word:
        case TypeCode::GetWord: {
            Value* slot = eval_lookup_word(head);
            if (!slot) {
                if (quiet) return false;
                raise_error("not-defined", head.word.symbol->text);
            }
            value = *slot;
            return true;
        }
        case TypeCode::LitWord:
            value = with_type(head, TypeCode::Word);
            return true;
        case TypeCode::Paren: {
            Value paren = head;  // evaluating it may move the path's storage
            value = eval_block(paren, 0, current_context);
            return true;
        }
        default:
            value = head;
            return true;
    }
}

// Entry index of the object field named by `name`, or -1. A word! cell of the path itself
// remembers the index it found, as words in blocks do, so that a path walked again in a
// loop costs one comparison; `cell` is null when the element was not such a word.
int32_t object_field_index(Context* context, Value* cell, const Symbol* name) {
    if (cell && context_slot_matches(context, cell->word.slot, name)) return cell->word.slot;
    int32_t entry = context_find_index(context, name);
    if (cell && entry >= 0) cell->word.slot = entry;
    return entry;
}

// The path cell at `i` when it is a plain word, for object_field_index.
Value* word_cell(const Series* segments, int32_t i) {
    Value* cell = segments->cells() + i;
    return cell->type == TypeCode::Word ? cell : nullptr;
}

// A later element: a get-word becomes its value, a lit-word a word, anything else stays.
Value resolve_element(Value& element, bool quiet) {
    if (element.type == TypeCode::GetWord) {
        Value* slot = eval_lookup_word(element);
        if (slot) return *slot;
        if (quiet) return make_none();
        raise_error("not-defined", element.word.symbol->text);
    }
    if (element.type == TypeCode::LitWord) return with_type(element, TypeCode::Word);
    return element;
}

// Calls a callable reached by a path; the remaining word! elements become refinements.
Value call_from_path(Callable* record, const Series* path, int32_t from, const Value& block,
                     int32_t& position) {
    Symbol* refinements[MAX_PATH_REFINEMENTS];
    int count = 0;
    for (int32_t i = from; i < path->length && count < MAX_PATH_REFINEMENTS; ++i) {
        const Value& element = path->cells()[i];
        if (element.type == TypeCode::Word) refinements[count++] = element.word.symbol;
    }
    return collect_and_call_refined(record, block, position, refinements, count);
}

// Index of the first word! in the block from its position spelled like `name`, or -1.
int32_t find_word_in_block(const Value& block, const Symbol* name) {
    const Series* series = block.series;
    for (int32_t i = block.position < 0 ? 0 : block.position; i < series->length; ++i) {
        const Value& cell = series->cells()[i];
        if (cell.type == TypeCode::Word && same_word(cell.word.symbol, name)) return i;
    }
    return -1;
}

// 1-based index into the elements after a series value's position, or raises out-of-range.
int64_t checked_series_index(const Value& series_value, const Value& element) {
    int64_t remaining = static_cast<int64_t>(series_value.series->length) - series_value.position;
    int64_t i = element.integer;
    if (i < 1 || i > remaining) raise_error("out-of-range");
    return series_value.position + i - 1;
}

// The cell a middle set-path element reaches in a block: by 1-based index, or the value
// after a matching word (reading's rules and errors); null for other elements.
Value* block_step_slot(const Value& block, const Value& element) {
    if (element.type == TypeCode::Integer)
        return &block.series->cells()[checked_series_index(block, element)];
    if (element.type != TypeCode::Word) return nullptr;
    int32_t found = find_word_in_block(block, element.word.symbol);
    if (found < 0 || found + 1 >= block.series->length)
        raise_error("no-field", element.word.symbol->text);
    return &block.series->cells()[found + 1];
}

int64_t checked_pixel_index(const Image* image, const Value& element) {
    int64_t i = element.integer;
    if (i < 1 || i > static_cast<int64_t>(image->width) * image->height) raise_error("out-of-range");
    return i - 1;
}

// ---- Reading ------------------------------------------------------------------------------

// file!/url!/email! joined with one element: "a" + "b" gives "a/b", "a/" + "b" too.
Value join_file_path(const Value& base, const Value& element) {
    if (element.type != TypeCode::Integer && element.type != TypeCode::String &&
        element.type != TypeCode::Word && element.type != TypeCode::File)
        raise_error("invalid-path", "path");
    Series* text = series_new(SeriesKind::Text, 16);
    const Series* source = base.series;
    int32_t start = base.position < source->length ? base.position : source->length;
    series_append_bytes(text, source->text() + start, source->length - start);
    if (text->length > 0 && text->text()[text->length - 1] != '/') series_append_byte(text, '/');
    if (element.type == TypeCode::Integer) {
        char digits[24];
        int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(element.integer));
        series_append_bytes(text, digits, static_cast<size_t>(n));
    } else if (element.type == TypeCode::Word) {
        series_append_bytes(text, element.word.symbol->text, element.word.symbol->length);
    } else {
        const Series* part = element.series;
        int32_t from = element.position < part->length ? element.position : part->length;
        series_append_bytes(text, part->text() + from, part->length - from);
    }
    return make_series_value(base.type, text);
}

Value read_date_field(const Value& date, const Value& element) {
    if (!is_word_element(element)) raise_error("invalid-path", "path");
    CivilDate civil = civil_from_days(date.day);
    if (field_is(element, "year")) return make_integer(civil.year);
    if (field_is(element, "month")) return make_integer(civil.month);
    if (field_is(element, "day")) return make_integer(civil.day);
    if (field_is(element, "date")) return make_date(date.day);
    if (field_is(element, "time"))
        return (date.flags & DATE_HAS_TIME) ? make_time(date.time.seconds, date.time.nanoseconds)
                                            : make_none();
    if (field_is(element, "weekday")) {
        int64_t r = (date.day + 3) % 7;
        if (r < 0) r += 7;
        return make_integer(r + 1);
    }
    if (field_is(element, "yearday"))
        return make_integer(date.day - days_from_civil(civil.year, 1, 1) + 1);
    if (field_is(element, "zone")) return make_time(static_cast<int64_t>(date.time.zone) * 60, 0);
    raise_error("no-field", element.word.symbol->text);
}

Value read_time_field(const Value& time, const Value& element) {
    int64_t seconds = time.time.seconds;
    if (field_is(element, "hour")) return make_integer(seconds / 3600);
    if (field_is(element, "minute")) return make_integer((seconds % 3600) / 60);
    if (field_is(element, "second"))
        return make_decimal(static_cast<double>(seconds % 60) + time.time.nanoseconds / 1e9);
    raise_error("no-field", element.word.symbol->text);
}

Value read_image(const Value& image_value, const Value& element) {
    const Image* image = image_value.image;
    if (element.type == TypeCode::Integer) {
        const uint8_t* pixel = image->pixels + checked_pixel_index(image, element) * 4;
        Value tuple = make_of_type(TypeCode::Tuple);
        std::memcpy(tuple.tuple, pixel, 4);
        tuple.tuple_count = 4;
        return tuple;
    }
    if (is_word_element(element)) {
        if (field_is(element, "size")) return make_pair(image->width, image->height);
        if (field_is(element, "width")) return make_integer(image->width);
        if (field_is(element, "height")) return make_integer(image->height);
        raise_error("no-field", element.word.symbol->text);
    }
    raise_error("invalid-path", "path");
}

Value read_pair(const Value& pair, const Value& element) {
    if (element.type == TypeCode::Integer)
        return make_integer(element.integer == 1 ? pair.pair.x
                                                 : element.integer == 2 ? pair.pair.y : 0);
    if (is_word_element(element)) {
        if (field_is(element, "x")) return make_integer(pair.pair.x);
        if (field_is(element, "y")) return make_integer(pair.pair.y);
        raise_error("no-field", element.word.symbol->text);
    }
    raise_error("invalid-path", "path");
}

// The cell that the single step `element` reaches from `target` when it is the plain case:
// an existing field of an object by a word, or an element of a block by an index in range
// (outside the range this raises as the general walk would). Null for everything else.
// `element` is the path's own cell, which keeps the field index it finds.
[[gnu::always_inline]] inline Value* single_step_cell(const Value& target, Value& element) {
    if (target.type == TypeCode::Object && element.type == TypeCode::Word) {
        int32_t entry = object_field_index(target.context, &element, element.word.symbol);
        return entry >= 0 ? &target.context->values[entry] : nullptr;
    }
    if (target.type == TypeCode::Block && element.type == TypeCode::Integer)
        return &target.series->cells()[checked_series_index(target, element)];
    return nullptr;
}

// Every read past the head that the single step shortcut does not answer; kept out of line
// so that the shortcut's caller stays small.
[[gnu::noinline]] Value eval_path_walk(const Series* segments, int32_t first, Value value,
                                       const Value& block, int32_t& position);

}  // namespace

Value eval_path(const Value& path, const Value& block, int32_t& position) {
    const Series* segments = path.series;
    int32_t first = path.position < 0 ? 0 : path.position;
    if (first >= segments->length) return path;
    Value* head = segments->cells() + first;
    if (head->type != TypeCode::Word) {
        Value value;
        resolve_head(*head, value, false);
        return eval_path_walk(segments, first, value, block, position);
    }
    Value* slot = eval_lookup_word(*head);
    if (!slot) raise_error("not-defined", head->word.symbol->text);
    // The most common paths, `object/field` and `block/index`, answered without the general
    // walk; anything unusual goes the general way from the head's value.
    if (first + 2 == segments->length) {
        Value* cell = single_step_cell(*slot, head[1]);
        if (cell && !is_callable_kind(cell->type)) return *cell;
    }
    return eval_path_walk(segments, first, *slot, block, position);
}

namespace {

Value eval_path_walk(const Series* segments, int32_t first, Value value, const Value& block,
                     int32_t& position) {
    if (is_callable_kind(value.type))
        return call_from_path(value.callable, segments, first + 1, block, position);

    for (int32_t i = first + 1; i < segments->length; ++i) {
        Value element = resolve_element(segments->cells()[i], false);
        switch (value.type) {
            case TypeCode::Object: {
                if (!is_word_element(element)) raise_error("invalid-path", "path");
                int32_t entry =
                    object_field_index(value.context, word_cell(segments, i), element.word.symbol);
                if (entry < 0) raise_error("no-field", element.word.symbol->text);
                Value* field = &value.context->values[entry];
                if (is_callable_kind(field->type))
                    return call_from_path(field->callable, segments, i + 1, block, position);
                value = *field;
                break;
            }
            case TypeCode::Struct:
                if (element.type != TypeCode::Word || !struct_field_read)
                    raise_error("invalid-path", element_spelling(element));
                value = struct_field_read(value, element.word.symbol);
                break;
            case TypeCode::File:
            case TypeCode::Url:
            case TypeCode::Email:
                value = join_file_path(value, element);
                break;
            case TypeCode::String:
            case TypeCode::Binary:
                if (element.type != TypeCode::Integer)
                    raise_error("invalid-path", element_spelling(element));
                value = make_char(value.series->bytes()[checked_series_index(value, element)]);
                break;
            case TypeCode::Block:
                if (element.type == TypeCode::Integer) {
                    value = value.series->cells()[checked_series_index(value, element)];
                } else if (element.type == TypeCode::Word) {
                    int32_t found = find_word_in_block(value, element.word.symbol);
                    if (found < 0 || found + 1 >= value.series->length)
                        raise_error("no-field", element.word.symbol->text);
                    value = value.series->cells()[found + 1];
                }
                break;
            case TypeCode::Image:
                value = read_image(value, element);
                break;
            case TypeCode::Tuple:
                if (element.type != TypeCode::Integer)
                    raise_error("invalid-path", element_spelling(element));
                if (element.integer < 1 || element.integer > value.tuple_count)
                    raise_error("out-of-range");
                value = make_integer(value.tuple[element.integer - 1]);
                break;
            case TypeCode::Pair:
                value = read_pair(value, element);
                break;
            case TypeCode::Date:
                value = read_date_field(value, element);
                break;
            case TypeCode::Time:
                if (!is_word_element(element)) raise_error("invalid-path", "path");
                value = read_time_field(value, element);
                break;
            default:
                raise_error("invalid-path", element_spelling(element));
        }
    }
    return value;
}

}  // namespace

Value eval_get_path(const Value& path) {
    const Series* segments = path.series;
    int32_t first = path.position < 0 ? 0 : path.position;
    if (first >= segments->length) return path;
    Value value;
    if (!resolve_head(segments->cells()[first], value, true)) return make_none();
    for (int32_t i = first + 1; i < segments->length; ++i) {
        Value element = resolve_element(segments->cells()[i], true);
        if (value.type == TypeCode::Object) {
            if (!is_word_element(element)) continue;
            Value* field = context_find(value.context, element.word.symbol);
            value = field ? *field : make_none();
        } else if (value.type == TypeCode::Block) {
            if (element.type == TypeCode::Integer) {
                int64_t remaining = static_cast<int64_t>(value.series->length) - value.position;
                if (element.integer >= 1 && element.integer <= remaining)
                    value = value.series->cells()[value.position + element.integer - 1];
            } else if (element.type == TypeCode::Word) {
                int32_t found = find_word_in_block(value, element.word.symbol);
                if (found >= 0 && found + 1 < value.series->length)
                    value = value.series->cells()[found + 1];
            }
        } else if (value.type == TypeCode::Struct && element.type == TypeCode::Word &&
                   struct_field_read) {
            value = struct_field_read(value, element.word.symbol);
        }
    }
    return value;
}

// ---- Writing ------------------------------------------------------------------------------

namespace {

int64_t round_half_away(double d) {
    double r = std::round(d);  // std::round rounds halves away from zero
    if (!(r >= -9.2e18 && r <= 9.2e18)) return 0;
    return static_cast<int64_t>(r);
}

void write_pair(Value& pair, const Value& field, const Value& value) {
    int64_t coordinate = value.type == TypeCode::Integer   ? value.integer
                         : value.type == TypeCode::Decimal ? round_half_away(value.decimal)
                                                           : 0;
    if (field_is(field, "x"))
        pair.pair.x = coordinate;
    else if (field_is(field, "y"))
        pair.pair.y = coordinate;
    else
        raise_error("no-field", field.word.symbol->text);
}

void write_date(Value& date, const Value& field, const Value& value) {
    bool year = field_is(field, "year"), month = field_is(field, "month"),
         day = field_is(field, "day");
    if (year || month || day) {
        if (value.type != TypeCode::Integer) raise_error("invalid-arg", field.word.symbol->text);
        CivilDate civil = civil_from_days(date.day);
        if (year) civil.year = value.integer;
        if (month) civil.month = static_cast<int>(value.integer);
        if (day) civil.day = static_cast<int>(value.integer);
        date.day = days_from_civil(civil.year, civil.month, civil.day);
    } else if (field_is(field, "date")) {
        if (value.type != TypeCode::Date) raise_error("invalid-arg", "date");
        date.day = value.day;
    } else if (field_is(field, "zone")) {
        if (value.type == TypeCode::Time)
            date.time.zone = static_cast<int32_t>(value.time.seconds / 60);
        else if (value.type == TypeCode::Date)
            date.time.zone = value.time.zone;
        else if (value.type == TypeCode::Integer)
            date.time.zone = static_cast<int32_t>(value.integer * 60);
        else
            raise_error("invalid-arg", "zone");
    } else if (field_is(field, "time")) {
        switch (value.type) {
            case TypeCode::None:
                date.time.seconds = 0;
                date.time.nanoseconds = 0;
                date.time.zone = 0;
                date.flags &= static_cast<uint16_t>(~DATE_HAS_TIME);
                return;
            case TypeCode::Time:
            case TypeCode::Date:
                date.time.seconds = value.time.seconds;
                date.time.nanoseconds = value.time.nanoseconds;
                break;
            case TypeCode::Integer:
                date.time.seconds = value.integer;
                date.time.nanoseconds = 0;
                break;
            case TypeCode::Decimal: {
                double whole = std::floor(value.decimal);
                date.time.seconds = static_cast<int64_t>(whole);
                date.time.nanoseconds = static_cast<int32_t>(round_half_away((value.decimal - whole) * 1e9));
                break;
            }
            default:
                raise_error("invalid-arg", "time");
        }
        date.flags |= DATE_HAS_TIME;
    } else {
        raise_error("no-field", field.word.symbol->text);
    }
}

uint8_t byte_of(const Value& value) {
    if (value.type == TypeCode::Char) return value.character;
    if (value.type == TypeCode::Integer) return static_cast<uint8_t>(value.integer);
    return static_cast<uint8_t>(form_to_text(value)[0]);
}

// The final step of a set-path: stores `value` through `last` into `target`, which lives in
// `slot` when a context cell holds it (scalars are changed in place there).
void store_through(Value& target, Value* slot, const Value& last, const Value& value) {
    switch (target.type) {
        case TypeCode::Object:
            if (!is_word_element(last)) raise_error("invalid-path", "path");
            context_set(target.context, last.word.symbol, value);
            return;
        case TypeCode::Pair:
            if (slot && is_word_element(last)) write_pair(*slot, last, value);
            return;
        case TypeCode::Tuple:
            if (slot && last.type == TypeCode::Integer) {
                if (last.integer < 1 || last.integer > 10) raise_error("out-of-range");
                slot->tuple[last.integer - 1] =
                    value.type == TypeCode::Integer ? static_cast<uint8_t>(value.integer) : 0;
            }
            return;
        case TypeCode::Block:
            if (last.type == TypeCode::Word) {
                int32_t found = find_word_in_block(target, last.word.symbol);
                if (found >= 0 && found + 1 < target.series->length) {
                    block_index_replace(target.series, found + 1, value);
                    target.series->cells()[found + 1] = value;
                } else {
                    series_append_cell(target.series, last);
                    series_append_cell(target.series, value);
                }
            } else if (last.type == TypeCode::Integer) {
                int64_t at = checked_series_index(target, last);
                block_index_replace(target.series, at, value);
                target.series->cells()[at] = value;
            }
            return;
        case TypeCode::String:
        case TypeCode::Binary:
            if (last.type == TypeCode::Integer) {
                int64_t at = checked_series_index(target, last);
                uint8_t byte = byte_of(value);
                series_changed(target.series);
                target.series->bytes()[at] = byte;
            }
            return;
        case TypeCode::Image:
            if (last.type == TypeCode::Integer && value.type == TypeCode::Tuple) {
                const Image* image = target.image;
                int64_t i = last.integer;
                if (i < 1 || i > static_cast<int64_t>(image->width) * image->height) return;
                uint8_t* pixel = image->pixels + (i - 1) * 4;
                std::memcpy(pixel, value.tuple, 3);
                pixel[3] = value.tuple_count >= 4 ? value.tuple[3] : 0;
            }
            return;
        case TypeCode::Date:
            if (slot && is_word_element(last)) write_date(*slot, last, value);
            return;
        case TypeCode::Struct:
            if (last.type == TypeCode::Word && struct_field_write)
                struct_field_write(target, last.word.symbol, value);
            return;
        default:
            return;
    }
}

}  // namespace

Value eval_set_path(const Value& path, const Value& block, int32_t& position) {
    eval_check_stack();
    const Series* segments = path.series;
    int32_t first = path.position < 0 ? 0 : path.position;
    Value value;
    walk_expression(block, position, value);
    if (segments->length - first < 2) return value;

    Value& head = segments->cells()[first];
    Value target;
    Value* slot = nullptr;
    if (head.type == TypeCode::Word) {
        slot = eval_lookup_word(head);
        if (!slot) return value;
        // `object/field: value` and `block/index: value`, the common cases, stored at once.
        if (first + 2 == segments->length) {
            if (Value* cell = single_step_cell(*slot, segments->cells()[first + 1])) {
                if (slot->type == TypeCode::Block)
                    block_index_replace(slot->series, cell - slot->series->cells(), value);
                *cell = value;
                return value;
            }
        }
        target = *slot;
    } else {
        resolve_head(head, target, false);
    }

    int32_t last_index = segments->length - 1;
    Series* slot_block = nullptr;  // the block whose cell `slot` is, if it is one
    for (int32_t i = first + 1; i < last_index; ++i) {
        if (target.type == TypeCode::Block) {
            // Step into nested blocks as reading does, so `b/2/1: x` changes the inner
            // block instead of storing into `b` itself.
            Value* inner = block_step_slot(target, resolve_element(segments->cells()[i], false));
            if (!inner) break;
            slot = inner;
            slot_block = target.series;
            target = *slot;
            continue;
        }
        if (target.type != TypeCode::Object) break;
        Value element = resolve_element(segments->cells()[i], false);
        if (!is_word_element(element)) raise_error("no-field", "?");
        int32_t entry =
            object_field_index(target.context, word_cell(segments, i), element.word.symbol);
        if (entry < 0) raise_error("no-field", element.word.symbol->text);
        slot = &target.context->values[entry];
        slot_block = nullptr;
        target = *slot;
    }
    Value last = resolve_element(segments->cells()[last_index], false);
    if (target.type == TypeCode::Object && last.type == TypeCode::Word) {
        // An existing field is overwritten in place; a new one is appended below.
        int32_t entry = object_field_index(target.context, word_cell(segments, last_index),
                                           last.word.symbol);
        if (entry >= 0) {
            target.context->values[entry] = value;
            return value;
        }
    }
    // A scalar in a block's cell (a pair, a tuple, a date) is changed in place.
    if (slot_block && !is_series_kind(target.type)) series_changed(slot_block);
    store_through(target, slot, last, value);
    return value;
}
