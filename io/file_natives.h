// Natives over the local file system: reading and writing whole files, directory listings,
// file queries and operations, and the path text natives.
//
// Files that cannot be opened make read and write answer none; rename, delete and make-dir
// report nothing. The only error is cannot-open, for read of a folder named without "/".
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/value.h"

// read source /binary /string /direct /no-wait /lines /part size ...: a string! of the
// file's bytes, a binary!, a block! of lines, a block! of a folder's entries, or none.
void native_read(Value& result, Value* args, int count);
// write destination value /binary /string /direct /append /no-wait /lines /part size ...:
// stores a string's bytes, a binary's bytes or a molded value; the destination, or none.
void native_write(Value& result, Value* args, int count);

// The bytes cut into line strings at each LF, a CR just before it dropped, as read/lines
// gives them; no empty last line after a final LF.
Value split_lines(const uint8_t* bytes, size_t length);

// exists? file: true when the file or folder is there.
void native_exists_q(Value& result, Value* args, int count);
// size? target: the size in bytes as an integer!, none when it cannot be queried.
void native_size_q(Value& result, Value* args, int count);
// dir? target: true when the target is a folder.
void native_dir_q(Value& result, Value* args, int count);
// make-dir path /deep: creates the folder (and with /deep its parents); the argument.
void native_make_dir(Value& result, Value* args, int count);
// rename old new: renames a file or folder; the first argument.
void native_rename(Value& result, Value* args, int count);
// delete target: removes a file or an empty folder; the argument.
void native_delete(Value& result, Value* args, int count);

// clean-path target: a new file! with ".", ".." and empty components resolved.
void native_clean_path(Value& result, Value* args, int count);
// split-path target: a block of the folder part and the name part, both file!.
void native_split_path(Value& result, Value* args, int count);
// dirize path: the path with a trailing "/", of the argument's datatype.
void native_dirize(Value& result, Value* args, int count);
// suffix? path: the suffix from the last "." of the last component as a file!, or none.
void native_suffix_q(Value& result, Value* args, int count);
// to-local-file file: a new string! with the local spelling of the path.
void native_to_local_file(Value& result, Value* args, int count);
// to-daxel-file file: a new file! with every "\" turned into "/".
void native_to_daxel_file(Value& result, Value* args, int count);
