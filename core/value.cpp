// The datatype name table and the constructors that need more than a few stores.
#include "core/value.h"

#include "core/context.h"
#include "core/memory.h"
#include "core/series.h"
#include "core/symbol.h"

namespace {

// One row per datatypes.def entry, in enumerator order, then port!, so a TypeCode indexes its own
// name.
constexpr const char* DATATYPE_NAMES[] = {
#define DATATYPE(Enumerator, name, kind) name,
#include "core/datatypes.def"
#undef DATATYPE
    "port!",
};

// These asserts keep both tables in step with the enum when datatypes.def changes.
static_assert(sizeof DATATYPE_NAMES / sizeof DATATYPE_NAMES[0] == TYPE_CODE_COUNT + 1,
              "41 cell types and port!");
static_assert(sizeof STORAGE_KINDS / sizeof STORAGE_KINDS[0] == TYPE_CODE_COUNT + 1,
              "a storage kind for each cell type and port!");

// Compares ASCII case-insensitively; other bytes must match exactly, and a length mismatch fails
// at once.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const char* datatype_name(TypeCode code) {
    auto i = static_cast<size_t>(code);
    // Port itself is in range; any code beyond it answers "?".
    return i <= static_cast<size_t>(TypeCode::Port) ? DATATYPE_NAMES[i] : "?";
}

// Scans every row, port! included; a name differing from a row only in ASCII case matches that
// row, and -1 means no row did.
int datatype_code_from_name(std::string_view name) {
    for (int i = 0; i <= TYPE_CODE_COUNT; ++i)
        if (equal_ignoring_case(name, DATATYPE_NAMES[i])) return i;
    return -1;
}

Value make_tuple(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
    // The unused tuple bytes stay zero from make_of_type.
    Value v = make_of_type(TypeCode::Tuple);
    v.tuple[0] = b1;
    v.tuple[1] = b2;
    v.tuple[2] = b3;
    v.tuple[3] = b4;
    // For example, (255, 0, 0, 255) gives tuple_count 3, while (255, 0, 0, 128) gives 4.
    v.tuple_count = b4 == 255 ? 3 : 4;
    return v;
}

Value make_date(int64_t day) {
    Value v = make_of_type(TypeCode::Date);
    // The day goes in the word that holds a binding for words; the payload stays zero and
    // DATE_HAS_TIME clear.
    v.day = day;
    return v;
}

Value make_date_time(int64_t day, int64_t seconds, int32_t nanoseconds, int32_t zone_minutes) {
    // Unlike the inline constructors, this fills the cell by separate stores on top of make_date's
    // cell.
    Value v = make_date(day);
    v.flags |= DATE_HAS_TIME;
    v.time.seconds = seconds;
    v.time.nanoseconds = nanoseconds;
    v.time.zone = zone_minutes;
    return v;
}

Value make_word(TypeCode kind, Symbol* symbol) {
    // The slot, -1 (no entry found yet), is the low half of the payload's second word.
    return make_cell(kind, 0, reinterpret_cast<uintptr_t>(symbol), uint32_t{0xffffffffu});
}

Value make_word(TypeCode kind, std::string_view text) {
    // Interning means equal spellings give words with the same Symbol pointer.
    return make_word(kind, intern_symbol(text));
}

// The series pointer is the payload and the position goes in the header, with the binding zero.
Value make_series_value(TypeCode kind, Series* series, int32_t position) {
    return make_cell(kind, position, reinterpret_cast<uintptr_t>(series));
}

Value make_text_value(TypeCode kind, std::string_view text) {
    // The series starts with room for exactly the text; the size is narrowed to int32_t.
    Series* series = series_new(SeriesKind::Text, static_cast<int32_t>(text.size()));
    series_append_bytes(series, text.data(), text.size());
    return make_series_value(kind, series);
}

Value make_string(std::string_view text) { return make_text_value(TypeCode::String, text); }

Value make_binary(const uint8_t* bytes, size_t length) {
    // A Raw series holds the bytes, where text values use a Text series.
    Series* series = series_new(SeriesKind::Raw, static_cast<int32_t>(length));
    series_append_bytes(series, bytes, length);
    return make_series_value(TypeCode::Binary, series);
}

Value make_block(int32_t capacity) {
    return make_series_value(TypeCode::Block, series_new(SeriesKind::Cells, capacity));
}

Value make_image(int32_t width, int32_t height) {
    Image* image = memory_new<Image>();
    // Sizes below 1 become 1: make_image(0, 5) gives a 1 by 5 image of 1 * 5 * 4 = 20 bytes.
    image->width = width < 1 ? 1 : width;
    image->height = height < 1 ? 1 : height;
    // The product is taken in size_t, after widening the width, so large images do not overflow
    // int32_t.
    size_t size = static_cast<size_t>(image->width) * image->height * 4;
    image->pixels = static_cast<uint8_t*>(memory_alloc_bytes(size));
    // Every pixel starts with all four bytes zero.
    std::memset(image->pixels, 0, size);
    Value v = make_of_type(TypeCode::Image);
    v.image = image;
    return v;
}

Value make_object(Context* context) {
    // The context pointer is the payload; the binding word stays zero.
    return make_cell(TypeCode::Object, 0, reinterpret_cast<uintptr_t>(context));
}

Value make_native_value(Callable* record) {
    return make_cell(TypeCode::Native, 0, reinterpret_cast<uintptr_t>(record));
}
