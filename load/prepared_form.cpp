// Writing and reading the pre-scanned form of loaded text (layout in prepared_form.h).
#include "load/prepared_form.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/autoload.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"

namespace {

constexpr char MAGIC[4] = {'D', 'X', 'P', 'F'};
constexpr uint8_t VERSION = 2;
// Type bytes past every type code: a scalar cell stored whole.
constexpr uint8_t RAW_CELL = 0xff;
constexpr uint8_t LOADED_FLAG = 1;

// ---- Writing -------------------------------------------------------------------------------

class FormWriter {
public:
    explicit FormWriter(std::string& why) : why_(why) {}

    // The whole form of `block`: header, spellings, values.
    bool write(const Value& block, std::string& out) {
        std::string values;
        if (!write_value(block, values)) return false;
        out.append(MAGIC, sizeof MAGIC);
        out.push_back(static_cast<char>(VERSION));
        put_number(out, spellings_.size());
        for (const Symbol* symbol : spellings_) {
            put_number(out, symbol->length);
            out.append(symbol->text, symbol->length);
        }
        put_number(out, visited_.size());
        out += values;
        return true;
    }

private:
    static void put_number(std::string& out, uint64_t number) {
        do {
            uint8_t byte = number & 0x7f;
            number >>= 7;
            out.push_back(static_cast<char>(number ? byte | 0x80 : byte));
        } while (number);
    }

    static bool same_cell(const Value& a, const Value& b) {
        return std::memcmp(&a, &b, sizeof a) == 0;
    }

    bool fail(const std::string& reason) {
        why_ = reason;
        return false;
    }

    size_t spelling_index(const Symbol* symbol) {
        auto [entry, added] = indexes_.try_emplace(symbol, spellings_.size());
        if (added) spellings_.push_back(symbol);
        return entry->second;
    }

    // A series met a second time would come back as two series: refuse it.
    bool first_visit(const Series* series) {
        if (visited_.insert(series).second) return true;
        return fail("a series is shared between two values");
    }

    bool write_value(const Value& value, std::string& out) {
        TypeCode type = value.type;
        StorageKind kind = storage_kind(type);
        // Only what the reader rebuilds exactly: an unbound word, a series value on a series
        // as it was made (no aliasing, no index); anything else is no scanner output.
        if (kind == StorageKind::Word) {
            if (!same_cell(value, make_word(type, value.word.symbol)))
                return fail("a bound word");
            out.push_back(static_cast<char>(type));
            put_number(out, spelling_index(value.word.symbol));
            return true;
        }
        if (kind == StorageKind::Cells || kind == StorageKind::Text || kind == StorageKind::Raw) {
            const Series* series = value.series;
            if (value.position < 0) return fail("a series value before its head");
            if (!same_cell(value, make_series_value(type, value.series, value.position)) ||
                series->refs != 1 || series->keyed || series->index || series->searches)
                return fail("a series value or series not as loading makes them");
            if (!first_visit(series)) return false;
            out.push_back(static_cast<char>(type));
            if (kind == StorageKind::Cells) {
                out.push_back(static_cast<char>(series->loaded ? LOADED_FLAG : 0));
                put_number(out, static_cast<uint64_t>(value.position));
                put_number(out, static_cast<uint64_t>(series->length));
                for (int32_t i = 0; i < series->length; ++i)
                    if (!write_value(series->cells()[i], out)) return false;
            } else {
                put_number(out, static_cast<uint64_t>(value.position));
                put_number(out, static_cast<uint64_t>(series->length));
                out.append(series->text(), static_cast<size_t>(series->length));
            }
            return true;
        }
        if (kind != StorageKind::Scalar || type == TypeCode::Vector || type >= TypeCode::Port)
            return fail(std::string("a value of type ") + datatype_name(type));
        if (type == TypeCode::Integer) {
            if (same_cell(value, make_integer(value.integer))) {
                out.push_back(static_cast<char>(type));
                uint64_t bits = static_cast<uint64_t>(value.integer);
                put_number(out, (bits << 1) ^ (value.integer < 0 ? ~uint64_t{0} : 0));
                return true;
            }
        }
        out.push_back(static_cast<char>(RAW_CELL));
        out.append(reinterpret_cast<const char*>(&value), sizeof value);
        return true;
    }

    std::string& why_;
    std::vector<const Symbol*> spellings_;
    std::unordered_map<const Symbol*, size_t> indexes_;
    std::unordered_set<const Series*> visited_;
};

// ---- Reading -------------------------------------------------------------------------------

[[noreturn]] void malformed(const char* what) {
    std::fprintf(stderr, "** Internal error: the prepared boot form is damaged (%s)\n", what);
    std::abort();
}

class FormReader {
public:
    explicit FormReader(PreparedText prepared)
        : at_(prepared.bytes), end_(prepared.bytes + prepared.size) {}

    Value read() {
        if (end_ - at_ < 5 || std::memcmp(at_, MAGIC, sizeof MAGIC) != 0 || at_[4] != VERSION)
            malformed("header");
        at_ += 5;
        size_t count = number();
        // Spellings stay reachable through the symbol table, so plain memory holds them.
        symbols_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            size_t length = number();
            need(length);
            symbols_[i] = intern_symbol({reinterpret_cast<const char*>(at_), length});
            at_ += length;
        }
        header_count_ = number();
        if (header_count_ == 0 || header_count_ > static_cast<size_t>(end_ - at_))
            malformed("series count");
        headers_ = static_cast<Series*>(memory_alloc(header_count_ * sizeof(Series)));
        Value block = value();
        if (at_ != end_) malformed("bytes after the values");
        if (headers_used_ != header_count_) malformed("fewer series than counted");
        return block;
    }

private:
    void need(size_t bytes) const {
        if (static_cast<size_t>(end_ - at_) < bytes) malformed("cut short");
    }

    uint64_t number() {
        // Most numbers (indexes, counts, small integers) fit one byte.
        if (at_ < end_ && *at_ < 0x80) return *at_++;
        uint64_t result = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            need(1);
            uint8_t byte = *at_++;
            result |= uint64_t{byte & 0x7fu} << shift;
            if (!(byte & 0x80)) return result;
        }
        malformed("number too long");
    }

    int32_t length_number() {
        uint64_t n = number();
        if (n > static_cast<uint64_t>(SERIES_MAX_LENGTH)) malformed("length");
        return static_cast<int32_t>(n);
    }

    // An empty series of `capacity` elements, as series_new makes it, but with its record
    // taken from the text's one block of records: the boot library keeps nearly all of them
    // for the whole run, and one allocation costs what two thousand did. Values point into
    // that block, which the collector allows; a series' storage is its own allocation as
    // always, so growing and editing it is no different.
    Series* new_series(SeriesKind kind, int32_t capacity) {
        if (headers_used_ == header_count_) malformed("more series than counted");
        Series* series = headers_ + headers_used_++;
        series->refs = 1;
        series->kind = kind;
        series->capacity = capacity < 1 ? 1 : capacity;
        size_t bytes = static_cast<size_t>(series->capacity) * series_element_size(kind);
        if (kind == SeriesKind::Cells) {
            series->data = memory_alloc(bytes);
        } else {
            // Text keeps a NUL past its last byte.
            series->data = memory_alloc_bytes(kind == SeriesKind::Text ? bytes + 1 : bytes);
        }
        return series;
    }

    // One value. Words and integers, most of what boot code holds, are read here; series
    // and whole cells out of line, so that this stays small.
    Value value() {
        need(1);
        uint8_t tag = *at_++;
        if (tag == RAW_CELL) return raw_cell();
        if (tag >= static_cast<uint8_t>(TypeCode::Port)) malformed("type");
        auto type = static_cast<TypeCode>(tag);
        StorageKind kind = storage_kind(type);
        if (kind == StorageKind::Word) {
            uint64_t index = number();
            if (index >= symbols_.size()) malformed("spelling index");
            return make_word(type, symbols_[index]);
        }
        if (type == TypeCode::Integer) {
            uint64_t zigzag = number();
            return make_integer(static_cast<int64_t>((zigzag >> 1) ^ (~(zigzag & 1) + 1)));
        }
        if (kind == StorageKind::Cells) return block_value(type);
        if (kind == StorageKind::Text || kind == StorageKind::Raw) return bytes_value(type);
        malformed(kind == StorageKind::Record ? "record" : "scalar without its cell");
    }

    [[gnu::noinline]] Value raw_cell() {
        need(sizeof(Value));
        Value cell;
        std::memcpy(static_cast<void*>(&cell), at_, sizeof cell);
        at_ += sizeof cell;
        return cell;
    }

    [[gnu::noinline]] Value block_value(TypeCode type) {
        need(1);
        bool loaded = *at_++ & LOADED_FLAG;
        int32_t position = length_number();
        int32_t count = length_number();
        Series* series = new_series(SeriesKind::Cells, count);
        series->loaded = loaded;
        // Filled one by one and counted as it grows, so that the collector always sees the
        // cells read so far through the series.
        for (int32_t i = 0; i < count; ++i) {
            series->cells()[i] = value();
            series->length = i + 1;
        }
        return make_series_value(type, series, position);
    }

    [[gnu::noinline]] Value bytes_value(TypeCode type) {
        int32_t position = length_number();
        int32_t length = length_number();
        need(static_cast<size_t>(length));
        SeriesKind kind =
            storage_kind(type) == StorageKind::Text ? SeriesKind::Text : SeriesKind::Raw;
        Series* series = new_series(kind, length);
        std::memcpy(series->data, at_, static_cast<size_t>(length));
        series->length = length;
        series_terminate(series);
        at_ += length;
        return make_series_value(type, series, position);
    }

    const uint8_t* at_;
    const uint8_t* end_;
    std::vector<Symbol*> symbols_;
    Series* headers_ = nullptr;
    size_t header_count_ = 0;
    size_t headers_used_ = 0;
};

}  // namespace

bool prepared_form_write(const Value& block, std::string& out, std::string& why) {
    FormWriter writer(why);
    return writer.write(block, out);
}

Value prepared_form_load(PreparedText prepared) {
    FormReader reader(prepared);
    Value block = reader.read();
    // Interning a watched word marks its library as wanted, as scanning would have.
    autoload_run_if_mentioned();
    return block;
}
