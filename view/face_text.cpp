// The face text rule. Text-like values give their characters from the index; everything
// else is formed and cut, so that a block or an object used as a label cannot produce an
// unbounded caption.
#include "view/face_text.h"

#include "core/series.h"
#include "load/mold.h"
#include "view/view_values.h"

namespace {

bool is_text_like(TypeCode type) {
    switch (type) {
        case TypeCode::String:
        case TypeCode::File:
        case TypeCode::Url:
        case TypeCode::Email:
        case TypeCode::Issue:
        case TypeCode::Tag:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string face_text(const Value& face) {
    Value text = object_field(face, "text");
    if (text.type == TypeCode::None || text.type == TypeCode::Unset) return {};
    if (is_text_like(text.type)) {
        if (!text.series) return {};
        ByteRange bytes = value_bytes_from_position(text);
        return std::string(reinterpret_cast<const char*>(bytes.data), bytes.length);
    }
    Value formed = mold_to_string(text, MoldMode::Form);
    ByteRange bytes = value_bytes_from_position(formed);
    size_t length = std::min<size_t>(static_cast<size_t>(bytes.length), FACE_TEXT_FORMED_LIMIT);
    return std::string(reinterpret_cast<const char*>(bytes.data), length);
}
