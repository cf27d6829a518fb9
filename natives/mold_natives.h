// Natives that turn values into text: mold, form and the joining family.
//
// All of them write through mold_value into one new string, so joining into text builds
// no intermediate strings. Slot layouts are those of the native table and of the longer boot
// declarations alike; slots that were not passed read as none.
#pragma once

#include "core/value.h"

// mold value /only /all /flat: the molded text; /only drops a block's outer brackets.
void native_mold(Value& result, Value* args, int count);
// form value: the formed text.
void native_form(Value& result, Value* args, int count);
// join value rest: a copy of a series value (any other value formed into a string) with
// `rest` appended as `append` adds it. In the table's one-slot layout, join block: the
// formed elements from the block's head, with nothing between them.
void native_join(Value& result, Value* args, int count);
// rejoin block: the block's expressions evaluated as at the top level, then the first
// value joined with the others (an empty string when there are none). Text from text
// forms each value straight onto the copy's tail.
void native_rejoin(Value& result, Value* args, int count);
// reform block: the formed elements from the block's head, one space apart.
void native_reform(Value& result, Value* args, int count);
