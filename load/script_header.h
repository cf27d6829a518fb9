// Recording the command-line script's header in system/script.
//
// Only the runner of the command-line script records a header; load, do and the boot
// modules drop theirs. The title comes from the last `title:` entry holding a string!,
// file! or url!, else the text "Untitled".
#pragma once

#include "core/value.h"

// Stores `header` (a block!) as system/script/header and its title as system/script/title.
void set_script_header(const Value& header);
