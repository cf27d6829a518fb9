// File queries and operations: exists?, size?, dir?, make-dir, rename and delete.
//
// Queries answer false or none for what cannot be queried; the operations report nothing
// and hand back their argument, so scripts check the outcome with the queries.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "io/file_natives.h"
#include "io/local_path.h"
#include "io/url_read_write.h"
#include "natives/args.h"

namespace {

constexpr mode_t NEW_FOLDER_MODE = 0777;  // narrowed by the process umask

// Values that name a local file: the rest have no local path to query.
bool names_local_file(const Value& value) {
    return value.type == TypeCode::File || value.type == TypeCode::String;
}

// Status of the local file named by `value`; false when it cannot be queried.
bool query_status(const Value& value, struct stat& status) {
    if (!names_local_file(value)) return false;
    char path[LOCAL_PATH_CAPACITY];
    return stat(local_path(value, path), &status) == 0;
}

}  // namespace

void native_exists_q(Value& result, Value* args, int count) {
    struct stat status;
    result = make_logic(query_status(arg_at(args, count, 0), status));
}

void native_size_q(Value& result, Value* args, int count) {
    struct stat status;
    if (query_status(arg_at(args, count, 0), status))
        result = make_integer(static_cast<int64_t>(status.st_size));
    else
        result = make_none();
}

void native_dir_q(Value& result, Value* args, int count) {
    if (arg_is(args, count, 0, TypeCode::Url)) {
        result = make_logic(url_is_folder(args[0]));
        return;
    }
    struct stat status;
    result = make_logic(query_status(arg_at(args, count, 0), status) && S_ISDIR(status.st_mode));
}

void native_make_dir(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    result = target;
    if (!names_local_file(target)) return;
    char path[LOCAL_PATH_CAPACITY];
    local_path(target, path);
    if (refinement_set(args, count, 1)) {
        // Each parent in turn; existing ones simply fail to be created again.
        for (char* cursor = path + 1; *cursor; ++cursor) {
            if (*cursor != '/') continue;
            *cursor = 0;
            mkdir(path, NEW_FOLDER_MODE);
            *cursor = '/';
        }
    }
    mkdir(path, NEW_FOLDER_MODE);
}

void native_rename(Value& result, Value* args, int count) {
    const Value& old_name = arg_at(args, count, 0);
    const Value& new_name = arg_at(args, count, 1);
    result = old_name;
    if (old_name.type != TypeCode::File || new_name.type != TypeCode::File) return;
    char old_path[LOCAL_PATH_CAPACITY];
    char new_path[LOCAL_PATH_CAPACITY];
    std::rename(local_path(old_name, old_path), local_path(new_name, new_path));
}

void native_delete(Value& result, Value* args, int count) {
    const Value& target = arg_at(args, count, 0);
    result = target;
    if (target.type != TypeCode::File) return;
    char path[LOCAL_PATH_CAPACITY];
    std::remove(local_path(target, path));
}
