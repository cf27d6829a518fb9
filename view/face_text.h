// The text of a face as plain text, for titles, control captions and painted text.
//
// The result is an owned string, so a text taken for one face stays valid across any
// number of nested callbacks that take the texts of other faces.
#pragma once

#include <string>

#include "core/value.h"

// Longest formed text: values that are not text-like are formed and cut to this length.
constexpr size_t FACE_TEXT_FORMED_LIMIT = 511;

// The face's `text`: empty for none or unset (and for a face that is not an object);
// the characters from the index for string!, file!, url!, email!, issue! and tag!; the
// formed value, at most FACE_TEXT_FORMED_LIMIT characters, for anything else.
std::string face_text(const Value& face);
