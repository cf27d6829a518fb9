// The mold, form, join, rejoin and reform natives.
//
// Each builds one new string and lets mold_value append every piece to it.
#include "natives/mold_natives.h"

#include "core/series.h"
#include "load/mold.h"
#include "natives/args.h"

namespace {

// Slot of mold's /only flag in both layouts that declare it.
constexpr int MOLD_ONLY_FLAG = 1;

// The formed elements of a block from its head, `separator` between them (0 for none);
// an empty string for any other value.
Value join_formed(const Value& block, char separator) {
    Series* out = series_new(SeriesKind::Text, 32);
    if (block.type == TypeCode::Block) {
        const Series* cells = block.series;
        for (int32_t i = 0; i < cells->length; ++i) {
            if (separator && i > 0) series_append_byte(out, static_cast<uint8_t>(separator));
            mold_value(out, cells->cells()[i], MoldMode::Form);
        }
    }
    return make_series_value(TypeCode::String, out);
}

}  // namespace

void native_mold(Value& result, Value* args, int count) {
    const Value& value = arg_at(args, count, 0);
    // Read every slot before writing `result`, which may be one of the argument cells.
    bool only = refinement_set(args, count, MOLD_ONLY_FLAG) &&
                (value.type == TypeCode::Block || value.type == TypeCode::Paren);
    result = mold_to_string(value, MoldMode::Mold);
    Series* text = result.series;
    if (only && text->length > 1) {
        series_remove(text, text->length - 1, 1);
        series_remove(text, 0, 1);
    }
}

void native_form(Value& result, Value* args, int count) {
    result = mold_to_string(arg_at(args, count, 0), MoldMode::Form);
}

void native_join(Value& result, Value* args, int count) {
    result = join_formed(arg_at(args, count, 0), 0);
}

void native_rejoin(Value& result, Value* args, int count) {
    result = join_formed(arg_at(args, count, 0), 0);
}

void native_reform(Value& result, Value* args, int count) {
    result = join_formed(arg_at(args, count, 0), ' ');
}
