// The file requesters: `local-request-file`, which shows the window system's file chooser
// as a positional parameter block asks and writes the choice back into that block, and
// `request-file`, which builds such a block from its refinements.
//
// The parameter block, by position from its index: 0 title, 1 button label (not read),
// 2 folder (replaced by the chosen folder), 3 a block whose first element is the proposed
// file name (replaced by the block of chosen files), 4 filter names, 5 filter patterns
// paired with the names by position, 6 single selection, 7 save dialog.
#pragma once

#include <string>
#include <vector>

#include "core/value.h"
#include "view/window_system.h"

// local-request-file parms: true when the user confirmed (the block then holds the choice),
// false when cancelled or when the block is not a block of at least four elements.
void native_local_request_file(Value& result, Value* args, int count);
// request-file /title title-line /file name /filter filt /keep /only /path /save: a block
// of file! values, one file! with /only, none when cancelled.
void native_request_file(Value& result, Value* args, int count);

// What the block asks the chooser for; false when the block cannot drive one.
bool file_request_from_block(const Value& parms, FileRequest& request);
// The folder of a choice: the part of the first path before its last slash, "/" for a
// file at the root, "./" for a bare name.
std::string file_request_directory(const std::vector<std::string>& chosen);
