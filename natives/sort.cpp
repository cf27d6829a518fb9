// sort, maximum-of and minimum-of. Sorting is a stable bottom-up merge sort (of the cells
// themselves, or of record numbers when /skip groups `size` elements into a record), run on
// a snapshot of the range and written back at the end, so a comparator that raises leaves
// the series as it was and one that edits the series cannot make the sort read outside it.
// Every step is bounds-checked, so an inconsistent comparator gives some order, never a
// crash. A range of integers alone with no comparator runs no code while it is sorted, so
// it is sorted in place by value, by the same merge or, when long, a byte at a time.
#include "natives/sort.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/memory.h"
#include "core/series.h"
#include "eval/callable.h"
#include "natives/args.h"
#include "natives/compare.h"
#include "natives/search_natives.h"
#include "natives/series_natives.h"

namespace {

enum SortSlot {
    SORT_SERIES, SORT_CASE, SORT_SKIP, SORT_SIZE, SORT_COMPARE, SORT_COMPARATOR, SORT_PART,
    SORT_LENGTH, SORT_ALL, SORT_REVERSE
};

struct SortOrder {
    bool case_sensitive = false;
    bool all = false;
    bool reverse = false;
    Callable* comparator = nullptr;  // a function or native given to /compare
};

// Byte-wise order of two byte series from their indexes; a proper prefix comes first.
int compare_bytes(const Value& a, const Value& b, bool case_sensitive) {
    const uint8_t* x = a.series->bytes() + series_value_index(a);
    const uint8_t* y = b.series->bytes() + series_value_index(b);
    int64_t x_length = series_value_remaining(a), y_length = series_value_remaining(b);
    int64_t common = std::min(x_length, y_length);
    for (int64_t i = 0; i < common; ++i) {
        uint8_t p = case_sensitive ? x[i] : fold_case(x[i]);
        uint8_t q = case_sensitive ? y[i] : fold_case(y[i]);
        if (p != q) return p < q ? -1 : 1;
    }
    return x_length < y_length ? -1 : x_length > y_length ? 1 : 0;
}

bool byte_comparable(TypeCode a, TypeCode b) {
    if (a == b) return is_byte_series_kind(a);
    return (a == TypeCode::String && b == TypeCode::Binary) ||
           (a == TypeCode::Binary && b == TypeCode::String);
}

int call_comparator(Callable* comparator, const Value& a, const Value& b) {
    Value pair[2] = {a, b};
    Value answer = call_callable(comparator, pair, 2);
    switch (answer.type) {
        case TypeCode::Integer: return answer.integer > 0 ? 1 : answer.integer < 0 ? -1 : 0;
        case TypeCode::Decimal: return answer.decimal > 0 ? 1 : answer.decimal < 0 ? -1 : 0;
        case TypeCode::Logic: return answer.logic ? 1 : -1;
        default: return 0;
    }
}

// Negative, zero or positive as a sorts before, level with or after b.
int element_order(const Value& a, const Value& b, const SortOrder& order) {
    if (order.comparator) return call_comparator(order.comparator, a, b);
    if (order.all && a.type != b.type) return a.type < b.type ? -1 : 1;
    if (byte_comparable(a.type, b.type)) return compare_bytes(a, b, order.case_sensitive);
    return compare_values(a, b);
}

// Sorts items[0..n) stably, using `scratch` (n items) for merging; `after(x, y)` says x must
// follow y. Returns the array that holds the result (items or scratch).
template <typename Item, typename After>
Item* merge_sort(Item* items, Item* scratch, int64_t n, After after) {
    // Short runs by insertion, which keeps equal items in their order.
    constexpr int64_t RUN = 16;
    for (int64_t low = 0; low < n; low += RUN) {
        int64_t high = std::min(low + RUN, n);
        for (int64_t i = low + 1; i < high; ++i) {
            Item item = items[i];
            int64_t j = i;
            while (j > low && after(items[j - 1], item)) {
                items[j] = items[j - 1];
                --j;
            }
            items[j] = item;
        }
    }
    for (int64_t width = RUN; width < n; width *= 2) {
        for (int64_t low = 0; low < n; low += 2 * width) {
            int64_t middle = std::min(low + width, n), high = std::min(low + 2 * width, n);
            int64_t left = low, right = middle, out = low;
            while (left < middle && right < high) {
                scratch[out++] = after(items[left], items[right]) ? items[right++] : items[left++];
            }
            while (left < middle) scratch[out++] = items[left++];
            while (right < high) scratch[out++] = items[right++];
        }
        std::swap(items, scratch);
    }
    return items;
}

// Stable sort of integer! cells by value, least significant byte first: one pass over the
// cells counts every byte position's values, then one distributing pass per byte position
// in which the keys differ (small numbers differ only in their low bytes). `reverse` sorts
// on the complemented key, which orders from the largest and keeps equal cells in order.
// Returns the array holding the result (cells or scratch).
Value* radix_sort_integers(Value* cells, Value* scratch, int64_t count, bool reverse) {
    auto key = [reverse](const Value& cell) {
        // Flipping the sign bit makes unsigned order the signed order.
        uint64_t biased = static_cast<uint64_t>(cell.integer) ^ (uint64_t{1} << 63);
        return reverse ? ~biased : biased;
    };
    constexpr int BYTES = 8;
    uint32_t counts[BYTES][256] = {};
    for (int64_t i = 0; i < count; ++i) {
        uint64_t k = key(cells[i]);
        for (int b = 0; b < BYTES; ++b) ++counts[b][(k >> (8 * b)) & 0xFF];
    }
    Value* from = cells;
    Value* to = scratch;
    for (int b = 0; b < BYTES; ++b) {
        uint32_t* slots = counts[b];
        if (slots[(key(from[0]) >> (8 * b)) & 0xFF] == count) continue;  // one value: no pass
        uint32_t next = 0;
        for (int v = 0; v < 256; ++v) {
            uint32_t here = slots[v];
            slots[v] = next;
            next += here;
        }
        for (int64_t i = 0; i < count; ++i) to[slots[(key(from[i]) >> (8 * b)) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

// Sorts a run of integer! cells in place by value when every cell is one; false (nothing
// done) otherwise. The order is the one the stable general sort gives integers; as no code
// runs during it, no snapshot is needed. The scratch is plain memory: integers hold nothing
// the collector must see, and a large collected block could set off a collection. Short
// runs take the merge, long ones the radix sort (same result).
bool sort_integers_in_place(Value* cells, int64_t count, bool reverse) {
    for (int64_t i = 0; i < count; ++i) {
        if (cells[i].type != TypeCode::Integer) return false;
    }
    std::unique_ptr<Value[]> scratch(new (std::nothrow) Value[static_cast<size_t>(count)]);
    if (!scratch) memory_exhausted(static_cast<size_t>(count) * sizeof(Value));
    constexpr int64_t RADIX_FROM = 64;
    const Value* sorted;
    if (count >= RADIX_FROM) {
        sorted = radix_sort_integers(cells, scratch.get(), count, reverse);
    } else {
        auto after = [reverse](const Value& x, const Value& y) {
            return reverse ? x.integer < y.integer : x.integer > y.integer;
        };
        sorted = merge_sort(cells, scratch.get(), count, after);
    }
    if (sorted != cells) {
        std::memcpy(static_cast<void*>(cells), sorted, static_cast<size_t>(count) * sizeof(Value));
    }
    return true;
}

}  // namespace

void native_sort(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, SORT_SERIES);
    result = series;
    if (series.type != TypeCode::Block && series.type != TypeCode::Paren) return;
    Value target = series_value_at(series, series.position);
    int64_t start = series_value_index(target);
    int64_t length = series_value_remaining(target);
    if (refinement_set(args, count, SORT_PART)) {
        int64_t part = part_range_count(target, arg_at(args, count, SORT_LENGTH), 0);
        if (part > 0 && part <= length) length = part;
    }

    SortOrder order;
    order.case_sensitive = refinement_set(args, count, SORT_CASE);
    order.all = refinement_set(args, count, SORT_ALL);
    order.reverse = refinement_set(args, count, SORT_REVERSE);
    int64_t size = 1;
    if (refinement_set(args, count, SORT_SKIP))
        size = std::max<int64_t>(integer_arg_or(args, count, SORT_SIZE, 1), 1);
    int64_t field = 0;
    if (refinement_set(args, count, SORT_COMPARE)) {
        const Value& comparator = arg_at(args, count, SORT_COMPARATOR);
        if (comparator.type == TypeCode::Function || comparator.type == TypeCode::Native) {
            order.comparator = comparator.callable;
        } else if (comparator.type == TypeCode::Integer) {
            field = std::clamp<int64_t>(comparator.integer - 1, 0, size - 1);
        }
    }
    int64_t record_count = length / size;
    if (record_count < 2) {
        result = target;
        return;
    }

    series_changed(target.series);
    if (size == 1 && !order.comparator &&
        sort_integers_in_place(target.series->cells() + start, record_count, order.reverse)) {
        result = series_value_at(target, start);
        return;
    }

    // Snapshot the range: the comparator may run code that edits or grows the series.
    size_t bytes = static_cast<size_t>(record_count * size) * sizeof(Value);
    auto* snapshot = static_cast<Value*>(memory_alloc(bytes));
    std::memcpy(static_cast<void*>(snapshot), target.series->cells() + start, bytes);
    auto* buffer = static_cast<Value*>(memory_alloc(bytes));
    const Value* sorted;
    if (size == 1) {
        // Single elements: sort the cells themselves, which keeps memory access sequential.
        auto after = [&](const Value& x, const Value& y) {
            int sign = element_order(x, y, order);
            return order.reverse ? sign < 0 : sign > 0;
        };
        sorted = merge_sort(snapshot, buffer, record_count, after);
    } else {
        // Records: sort record numbers, then gather the records in their new order.
        std::vector<int32_t> records(record_count), scratch(record_count);
        for (int64_t i = 0; i < record_count; ++i) records[i] = static_cast<int32_t>(i);
        auto after = [&](int32_t x, int32_t y) {
            int sign = element_order(snapshot[x * size + field], snapshot[y * size + field], order);
            return order.reverse ? sign < 0 : sign > 0;
        };
        const int32_t* order_of = merge_sort(records.data(), scratch.data(), record_count, after);
        for (int64_t k = 0; k < record_count; ++k) {
            std::memcpy(static_cast<void*>(buffer + k * size), snapshot + order_of[k] * size,
                        static_cast<size_t>(size) * sizeof(Value));
        }
        sorted = buffer;
    }
    // The comparator may have searched the block (and indexed it) meanwhile.
    series_changed(target.series);
    int64_t room = std::clamp<int64_t>(target.series->length - start, 0, record_count * size);
    std::memcpy(static_cast<void*>(target.series->cells() + start), sorted,
                static_cast<size_t>(room) * sizeof(Value));
    result = series_value_at(target, start);
}

namespace {

// The element at `index` as first and pick give it: a cell, a char or a byte.
Value element_of(const Value& series, int64_t index) {
    if (is_block_kind(series.type)) return series.series->cells()[index];
    uint8_t byte = series.series->bytes()[index];
    return series.type == TypeCode::Binary ? make_integer(byte) : make_char(byte);
}

// A block of the extreme element and its one-based position; `wanted` is the sign
// compare_values must give for a later element to replace the chosen one.
void extreme_of(Value& result, Value* args, int count, int wanted) {
    const Value& series = arg_at(args, count, 0);
    if (!is_positioned_series(series.type)) {
        result = make_none();
        return;
    }
    Value block = make_block(2);
    int64_t length = series.series->length;
    if (length > 0) {
        int64_t best = 0;
        Value chosen = element_of(series, 0);
        for (int64_t i = 1; i < length; ++i) {
            Value candidate = element_of(series, i);
            if (compare_values(candidate, chosen) == wanted) {
                chosen = candidate;
                best = i;
            }
        }
        series_append_cell(block.series, chosen);
        series_append_cell(block.series, make_integer(best + 1));
    }
    result = block;
}

}  // namespace

void native_maximum_of(Value& result, Value* args, int count) {
    extreme_of(result, args, count, 1);
}
void native_minimum_of(Value& result, Value* args, int count) {
    extreme_of(result, args, count, -1);
}
