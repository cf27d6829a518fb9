// Turning script file names into local paths.
//
// Every file access turns a file! or string! into a local path through `local_path` before
// calling the operating system. Relative names are taken from the running script's folder
// (system/script/path) when one is known, else from the working directory ("./").
#pragma once

#include <cstddef>
#include <string_view>

#include "core/value.h"

// Size of a local path buffer, terminator included; longer paths are cut to fit.
constexpr size_t LOCAL_PATH_CAPACITY = 4096;

// Writes the local path of `name` (text of a file! or string! from its index; empty for
// other values) into `buffer` of LOCAL_PATH_CAPACITY bytes; returns `buffer`.
const char* local_path(const Value& name, char* buffer);

// The same rules over plain text and an explicit base folder.
const char* local_path_from_text(std::string_view text, std::string_view base, char* buffer);

// The folder relative names start from: system/script/path when it is a file!, else "./".
std::string_view local_path_base();

// The text of a file!, string! or other text value from its index (clamped); empty for
// values that are not text.
std::string_view local_path_text(const Value& value);
