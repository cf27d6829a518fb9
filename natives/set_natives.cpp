// unique and the set operations. Results keep first-occurrence order and the equality the
// language defines (lax equality for unique, search equality for the set operations);
// membership is a short linear scan for small collections and a hash table once they grow,
// with a hash under which equal values always collide (integers and integral decimals hash
// as the same number, text that compares without case hashes its folded bytes).
#include "natives/set_natives.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/series.h"
#include "core/symbol.h"
#include "natives/args.h"
#include "natives/bitset_natives.h"
#include "natives/compare.h"
#include "natives/search_natives.h"
#include "natives/series_natives.h"

namespace {

uint64_t mix(uint64_t hash, uint64_t value) {
    hash ^= value + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
    return hash;
}

uint64_t hash_bytes(uint64_t hash, const uint8_t* bytes, int64_t length, bool fold) {
    for (int64_t i = 0; i < length; ++i) {
        hash = (hash ^ (fold ? fold_case(bytes[i]) : bytes[i])) * 0x100000001b3ull;
    }
    return hash;
}

// Integers and decimals that lax equality may equate share this tag.
constexpr uint64_t NUMBER_TAG = 0x4e554d;

// How deep a block's elements take part in its hash; deeper levels hash by length only,
// which keeps the hash cheap and finite on blocks that contain themselves.
constexpr int HASH_DEPTH = 2;
constexpr int64_t HASH_ELEMENTS = 8;

uint64_t hash_at_depth(const Value& value, Membership membership, int depth) {
    uint64_t type = static_cast<uint64_t>(value.type);
    switch (value.type) {
        case TypeCode::Integer: return mix(NUMBER_TAG, static_cast<uint64_t>(value.integer));
        case TypeCode::Decimal: {
            double d = value.decimal;
            if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
                return mix(NUMBER_TAG, static_cast<uint64_t>(static_cast<int64_t>(d)));
            }
            uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            return mix(type, bits);
        }
        case TypeCode::Char:
            return mix(type, membership == Membership::Search ? fold_case(value.character)
                                                              : value.character);
        case TypeCode::Logic: return mix(type, value.logic ? 1 : 0);
        case TypeCode::Tuple:
            return hash_bytes(mix(type, value.tuple_count), value.tuple,
                              std::min<int>(value.tuple_count, 10), false);
        case TypeCode::Pair:
            return mix(mix(type, static_cast<uint64_t>(value.pair.x)),
                       static_cast<uint64_t>(value.pair.y));
        case TypeCode::Money: return mix(type, static_cast<uint64_t>(value.money));
        case TypeCode::Time:
            return mix(mix(type, static_cast<uint64_t>(value.time.seconds)),
                       static_cast<uint64_t>(value.time.nanoseconds));
        case TypeCode::Date:
            return mix(type, static_cast<uint64_t>(value.day * 86400 + value.time.seconds -
                                                   60 * int64_t{value.time.zone}));
        case TypeCode::Datatype: return mix(type, static_cast<uint64_t>(value.datatype));
        case TypeCode::None:
        case TypeCode::Unset: return type;
        default: break;
    }
    if (is_word_kind(value.type)) {
        return mix(type, reinterpret_cast<uintptr_t>(value.word.symbol->folded));
    }
    if (is_byte_series_kind(value.type)) {
        bool fold = membership == Membership::Search && value.type == TypeCode::String;
        int64_t index = series_value_index(value);
        return hash_bytes(mix(type, series_value_remaining(value)), value.series->bytes() + index,
                          series_value_remaining(value), fold);
    }
    if (value.type == TypeCode::Block || value.type == TypeCode::Paren) {
        int64_t remaining = series_value_remaining(value);
        uint64_t hash = mix(type, static_cast<uint64_t>(remaining));
        if (depth >= HASH_DEPTH) return hash;
        const Value* cells = value.series->cells() + series_value_index(value);
        for (int64_t i = 0; i < std::min(remaining, HASH_ELEMENTS); ++i) {
            // Nested elements compare by lax equality whatever the outer rule.
            hash = mix(hash, hash_at_depth(cells[i], Membership::Lax, depth + 1));
        }
        return hash;
    }
    // Every other kind is equal by the identity of what it refers to.
    return mix(type, reinterpret_cast<uintptr_t>(value.record));
}

bool members_equal(const Value& member, const Value& probe, Membership membership) {
    return membership == Membership::Lax ? values_equal(member, probe, false)
                                         : search_equal(member, probe, false);
}

// A growing collection of cells, each known by its index in an array the caller owns (the
// array may move between calls, so it is passed to every query). Scans linearly while
// small and switches to an open-addressing hash table past LINEAR_LIMIT members.
class MemberSet {
public:
    explicit MemberSet(Membership membership) : membership_(membership) {}

    // Records cells[index] (which is `value`) as a member. A value lax-equal to a member
    // already present is left out of the table (it would answer every query the same way;
    // its type is still noted), so runs of equal values cannot build long probe chains.
    void add(const Value& value, int32_t index, const Value* cells) {
        if (value.type < TypeCode::Port)
            types_present_ |= uint64_t{1} << static_cast<int>(value.type);
        if (!slots_.empty()) {
            uint64_t hash = value_hash(value, membership_);
            if (find_slot(hash, value, cells, Membership::Lax)) return;
            members_.push_back(index);
            insert_slot(hash, index);
            return;
        }
        members_.push_back(index);
        if (members_.size() > LINEAR_LIMIT) build_table(cells);
    }

    // Whether some member matches `probe`; `cells` is the members' array.
    bool contains(const Value& probe, const Value* cells) {
        if (membership_ == Membership::Search && probe.type == TypeCode::Datatype) {
            // A datatype search value matches any member of that type.
            auto code = static_cast<int>(probe.datatype);
            return code < 64 && ((types_present_ >> code) & 1);
        }
        if (slots_.empty()) {
            for (int32_t index : members_) {
                if (members_equal(cells[index], probe, membership_)) return true;
            }
            return false;
        }
        return find_slot(value_hash(probe, membership_), probe, cells, membership_);
    }

    // Adds every cell of `cells[0..length)` as members 0..length-1.
    void add_all(const Value* cells, int64_t length) {
        for (int64_t i = 0; i < length; ++i) add(cells[i], static_cast<int32_t>(i), cells);
    }

private:
    struct Slot {
        uint64_t hash;
        int32_t index;  // -1 when empty
    };
    static constexpr size_t LINEAR_LIMIT = 16;

    bool find_slot(uint64_t hash, const Value& probe, const Value* cells,
                   Membership equality) const {
        for (size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
            const Slot& entry = slots_[slot];
            if (entry.index < 0) return false;
            if (entry.hash == hash && members_equal(cells[entry.index], probe, equality)) {
                return true;
            }
        }
    }

    void build_table(const Value* cells) {
        size_t capacity = 64;
        while (capacity < members_.size() * 4) capacity *= 2;
        slots_.assign(capacity, Slot{0, -1});
        mask_ = capacity - 1;
        filled_ = 0;
        for (int32_t index : members_) insert_slot(value_hash(cells[index], membership_), index);
    }

    void insert_slot(uint64_t hash, int32_t index) {
        if ((filled_ + 1) * 2 > slots_.size()) {
            std::vector<Slot> old;
            old.swap(slots_);
            slots_.assign(old.size() * 2, Slot{0, -1});
            mask_ = slots_.size() - 1;
            filled_ = 0;
            for (const Slot& entry : old) {
                if (entry.index >= 0) insert_slot(entry.hash, entry.index);
            }
        }
        size_t slot = hash & mask_;
        while (slots_[slot].index >= 0) slot = (slot + 1) & mask_;
        slots_[slot] = Slot{hash, index};
        ++filled_;
    }

    Membership membership_;
    std::vector<int32_t> members_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t filled_ = 0;
    uint64_t types_present_ = 0;
};

// Appends `value` to `result` and records it as a member, unless a member matches it.
void add_if_new(Value& result, MemberSet& seen, const Value& value) {
    if (seen.contains(value, result.series->cells())) return;
    Value copy = value;
    series_append_cell(result.series, copy);
    seen.add(copy, result.series->length - 1, result.series->cells());
}

// The cells of a block from its head, and how many.
struct Cells {
    const Value* cells;
    int64_t length;
};

Cells whole_block(const Value& block) { return {block.series->cells(), block.series->length}; }

bool block_operands(const Value* args, int count) {
    return arg_is(args, count, 0, TypeCode::Block) && arg_is(args, count, 1, TypeCode::Block);
}

bool bitset_operands(const Value* args, int count) {
    return arg_is(args, count, 0, TypeCode::Bitset) && arg_is(args, count, 1, TypeCode::Bitset);
}

// intersect and exclude: the elements of set1 whose membership in set2 is `keep_members`.
Value filter_by_membership(const Value& set1, const Value& set2, bool keep_members) {
    Cells first = whole_block(set1), second = whole_block(set2);
    MemberSet members(Membership::Search);
    members.add_all(second.cells, second.length);
    Value result = make_block(static_cast<int32_t>(first.length));
    for (int64_t i = 0; i < first.length; ++i) {
        if (members.contains(first.cells[i], second.cells) == keep_members) {
            series_append_cell(result.series, first.cells[i]);
        }
    }
    return result;
}

// union and difference on bitsets, else set1 unchanged.
bool combine_bitsets(Value& result, Value* args, int count, BitsetOperation operation) {
    if (!bitset_operands(args, count)) return false;
    result = bitset_combine(args[0], args[1], operation);
    return true;
}

}  // namespace

uint64_t value_hash(const Value& value, Membership membership) {
    // Spread the bits: numbers hash nearly linearly above, and the table probes linearly.
    uint64_t hash = hash_at_depth(value, membership, 0);
    hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ull;
    hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebull;
    return hash ^ (hash >> 31);
}

void native_unique(Value& result, Value* args, int count) {
    const Value& series = arg_at(args, count, 0);
    if (series.type != TypeCode::Block) {
        result = series;
        return;
    }
    Value unique =
        make_block(static_cast<int32_t>(std::max<int64_t>(series_value_remaining(series), 1)));
    MemberSet seen(Membership::Lax);
    for (int64_t i = series_value_index(series); i < series.series->length; ++i) {
        add_if_new(unique, seen, series.series->cells()[i]);
    }
    result = unique;
}

void native_union(Value& result, Value* args, int count) {
    if (combine_bitsets(result, args, count, BitsetOperation::Union)) return;
    if (!block_operands(args, count)) {
        result = arg_at(args, count, 0);
        return;
    }
    Value combined = make_block();
    MemberSet seen(Membership::Search);
    for (int side = 0; side < 2; ++side) {
        Cells set = whole_block(args[side]);
        for (int64_t i = 0; i < set.length; ++i) add_if_new(combined, seen, set.cells[i]);
    }
    result = combined;
}

void native_intersect(Value& result, Value* args, int count) {
    if (combine_bitsets(result, args, count, BitsetOperation::Intersect)) return;
    result = block_operands(args, count) ? filter_by_membership(args[0], args[1], true)
                                         : arg_at(args, count, 0);
}

void native_exclude(Value& result, Value* args, int count) {
    if (combine_bitsets(result, args, count, BitsetOperation::Exclude)) return;
    result = block_operands(args, count) ? filter_by_membership(args[0], args[1], false)
                                         : arg_at(args, count, 0);
}

void native_difference(Value& result, Value* args, int count) {
    if (combine_bitsets(result, args, count, BitsetOperation::Difference)) return;
    if (!block_operands(args, count)) {
        result = arg_at(args, count, 0);
        return;
    }
    Cells sets[2] = {whole_block(args[0]), whole_block(args[1])};
    MemberSet members[2] = {MemberSet(Membership::Search), MemberSet(Membership::Search)};
    for (int side = 0; side < 2; ++side) members[side].add_all(sets[side].cells, sets[side].length);
    Value combined = make_block();
    MemberSet seen(Membership::Search);
    for (int side = 0; side < 2; ++side) {
        const Cells& other = sets[1 - side];
        for (int64_t i = 0; i < sets[side].length; ++i) {
            const Value& element = sets[side].cells[i];
            if (!members[1 - side].contains(element, other.cells))
                add_if_new(combined, seen, element);
        }
    }
    result = combined;
}
