// The file requesters over WindowSystem::request_files: reading the positional parameter
// block into a FileRequest, writing the chosen folder and files back into it, and
// request-file's refinements.
#include "view/file_request.h"

#include <algorithm>
#include <iterator>

#include "core/series.h"
#include "load/mold.h"
#include "natives/args.h"
#include "view/file_request_text.h"
#include "view/view_events.h"
#include "view/view_registry.h"
#include "view/view_values.h"

namespace {

// Positions in the parameter block.
constexpr int PARM_TITLE = 0;
constexpr int PARM_DIRECTORY = 2;
constexpr int PARM_FILES = 3;
constexpr int PARM_FILTER_NAMES = 4;
constexpr int PARM_FILTER_PATTERNS = 5;
constexpr int PARM_SINGLE = 6;
constexpr int PARM_SAVE = 7;
constexpr int64_t PARMS_MINIMUM = 4;

// Longest texts the chooser takes, in bytes, each cut at a character boundary.
constexpr size_t TITLE_LIMIT = 255;
constexpr size_t DIRECTORY_LIMIT = 259;
constexpr size_t FILE_NAME_LIMIT = 16639;
constexpr size_t FILTER_NAME_LIMIT = 127;
constexpr size_t FILTER_PATTERN_LIMIT = 255;
// Room for the filter list: each pair costs its shown name, its pattern and two
// terminators; pairs past the room are dropped.
constexpr size_t FILTER_ROOM = 3840;

// request-file's argument slots.
constexpr int RF_TITLE = 0, RF_TITLE_LINE = 1, RF_FILE = 2, RF_NAME = 3, RF_FILTER = 4,
              RF_FILT = 5, RF_ONLY = 7, RF_SAVE = 9;

// A value as text: the characters of a string, file, url or email from its index; any
// other value formed.
std::string value_as_text(const Value& value, size_t limit) {
    if (value.type == TypeCode::String || value.type == TypeCode::File ||
        value.type == TypeCode::Url || value.type == TypeCode::Email) {
        ByteRange bytes = value_bytes_from_position(value);
        return text_cut_at_character(
            std::string_view(reinterpret_cast<const char*>(bytes.data), bytes.length), limit);
    }
    return text_cut_at_character(form_to_text(value), limit);
}

void read_filters(const Value& names, const Value& patterns, FileRequest& request) {
    if (names.type != TypeCode::Block || patterns.type != TypeCode::Block) return;
    CellRange name_cells = block_cells(names);
    CellRange pattern_cells = block_cells(patterns);
    int64_t pairs = std::min(name_cells.count, pattern_cells.count);
    size_t used = 1;  // the list's final terminator
    for (int64_t i = 0; i < pairs; ++i) {
        std::string pattern = value_as_text(pattern_cells.cells[i], FILTER_PATTERN_LIMIT);
        std::string shown =
            value_as_text(name_cells.cells[i], FILTER_NAME_LIMIT) + " (" + pattern + ")";
        used += shown.size() + 1 + pattern.size() + 1;
        if (used > FILTER_ROOM) break;
        request.filters.emplace_back(std::move(shown), std::move(pattern));
    }
}

void set_cell(const Value& block, int64_t position, const Value& value) {
    *series_cell_at(block.series, block.position + position) = value;
}

}  // namespace

bool file_request_from_block(const Value& parms, FileRequest& request) {
    if (parms.type != TypeCode::Block) return false;
    CellRange cells = block_cells(parms);
    if (cells.count < PARMS_MINIMUM) return false;
    auto at = [&](int64_t i) { return i < cells.count ? cells.cells[i] : make_none(); };
    request.title = value_as_text(at(PARM_TITLE), TITLE_LIMIT);
    request.directory = value_as_text(at(PARM_DIRECTORY), DIRECTORY_LIMIT);
    request.save = view_truthy(at(PARM_SAVE));
    // A save dialog names one file, whatever the block says about selection.
    request.single = view_truthy(at(PARM_SINGLE)) || request.save;
    read_filters(at(PARM_FILTER_NAMES), at(PARM_FILTER_PATTERNS), request);
    if (request.filters.empty()) request.filters.emplace_back("All Files (*.*)", "*.*");
    CellRange files = block_cells(at(PARM_FILES));
    if (at(PARM_FILES).type == TypeCode::Block && files.count > 0)
        request.file_name = value_as_text(files.cells[0], FILE_NAME_LIMIT);
    return true;
}

std::string file_request_directory(const std::vector<std::string>& chosen) {
    if (chosen.empty()) return "./";
    const std::string& first = chosen.front();
    size_t slash = first.find_last_of('/');
    if (slash == std::string::npos) return "./";
    if (slash == 0) return "/";
    return first.substr(0, slash);
}

void native_local_request_file(Value& result, Value* args, int count) {
    result = make_logic(false);
    Value parms = arg_at(args, count, 0);
    FileRequest request;
    if (!file_request_from_block(parms, request)) return;
    view_host_install();
    std::vector<std::string> chosen;
    if (!window_system().request_files(request, chosen) || chosen.empty()) return;
    // Handlers run while the chooser was up may have shortened the block.
    if (block_cells(parms).count < PARMS_MINIMUM) return;
    Value files = make_block(static_cast<int32_t>(chosen.size()));
    for (const std::string& path : chosen)
        series_append_cell(files.series, make_text_value(TypeCode::File, path));
    set_cell(parms, PARM_DIRECTORY,
             make_text_value(TypeCode::File, file_request_directory(chosen)));
    set_cell(parms, PARM_FILES, files);
    result = make_logic(true);
}

void native_request_file(Value& result, Value* args, int count) {
    result = make_none();
    Value title = make_string("Select a File:");
    if (refinement_set(args, count, RF_TITLE) && arg_is(args, count, RF_TITLE_LINE, TypeCode::String))
        title = args[RF_TITLE_LINE];
    Value files = make_block(1);
    if (refinement_set(args, count, RF_FILE)) {
        const Value& name = arg_at(args, count, RF_NAME);
        if (name.type == TypeCode::File) series_append_cell(files.series, name);
        if (name.type == TypeCode::Block) files = name;
    }
    Value pattern = make_string("*.*");
    if (refinement_set(args, count, RF_FILTER)) {
        const Value& filter = arg_at(args, count, RF_FILT);
        if (filter.type == TypeCode::String) pattern = filter;
        // A block offers its first pattern alone; an empty one leaves every file shown.
        if (filter.type == TypeCode::Block && block_cells(filter).count > 0)
            pattern = block_cells(filter).cells[0];
    }
    Value names = make_block(1);
    series_append_cell(names.series, make_string("All Files"));
    Value patterns = make_block(1);
    series_append_cell(patterns.series, pattern);
    bool only = refinement_set(args, count, RF_ONLY);
    Value parms = make_block(8);
    const Value cells[] = {title,
                           make_string("Select"),
                           make_text_value(TypeCode::File, "."),
                           files,
                           names,
                           patterns,
                           only ? make_logic(true) : make_none(),
                           refinement_set(args, count, RF_SAVE) ? make_logic(true) : make_none()};
    series_append_cells(parms.series, cells, std::size(cells));
    Value confirmed;
    native_local_request_file(confirmed, &parms, 1);
    if (!is_truthy(confirmed)) return;
    Value chosen = block_cells(parms).cells[PARM_FILES];
    if (!only) {
        result = chosen;
        return;
    }
    CellRange first = block_cells(chosen);
    if (first.count > 0) result = first.cells[0];
}
