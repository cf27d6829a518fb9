// Reading the command line and handing its arguments to the script through the system
// object.
#include "host/command_line.h"

#include <cstring>

#include "core/context.h"
#include "core/series.h"

namespace {

// True only on an exact, case-sensitive match, so "--Quiet" or "-qv" count as unknown options and
// are skipped.
bool is(const char* argument, const char* option) { return std::strcmp(argument, option) == 0; }

CommandLine decided(HostAction action, const char* target, int next, int argc, char** argv,
                    bool quiet) {
    // The rest begins at argv[next]; for "prog -s a.r x" the call passes next 3, giving rest ["x"]
    // and rest_count 1, and next equal to argc gives an empty rest.
    return CommandLine{action, target, argv + next, argc - next, quiet};
}

// The object a field of `context` holds, or null.
Context* object_in(Context* context, const char* name) {
    // A null context or a missing field yields null, so nested calls stop quietly.
    Value* field = context ? context_find(context, name) : nullptr;
    return field && field->type == TypeCode::Object ? field->context : nullptr;
}

}  // namespace

CommandLine command_line_parse(int argc, char** argv) {
    // Quiet reaches the result only when -q precedes the action; a later -q falls into the
    // script's arguments.
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        bool has_next = i + 1 < argc;
        if (argument[0] != '-')
            return decided(HostAction::Script, argument, i + 1, argc, argv, quiet);
        if (is(argument, "-"))
            return decided(HostAction::StandardInputScript, "-", i + 1, argc, argv, quiet);
        // A trailing "-s" or "--do" with no value fails its test, falls through and is skipped
        // like an unknown option.
        if (is(argument, "-s") && has_next)
            return decided(HostAction::Script, argv[i + 1], i + 2, argc, argv, quiet);
        if (is(argument, "--do") && has_next)
            return decided(HostAction::Code, argv[i + 1], i + 2, argc, argv, quiet);
        if (is(argument, "-v") || is(argument, "--version"))
            return decided(HostAction::Version, nullptr, argc, argc, argv, quiet);
        if (is(argument, "-h") || is(argument, "--help"))
            return decided(HostAction::Help, nullptr, argc, argc, argv, quiet);
        if (is(argument, "-q") || is(argument, "--quiet")) quiet = true;
        // Any other option is skipped.
    }
    // Any argument at all, even one skipped, keeps the console from starting.
    HostAction action = argc > 1 ? HostAction::Nothing : HostAction::Console;
    // Passing argc as the start index leaves rest empty for the console and for Nothing.
    return decided(action, nullptr, argc, argc, argv, quiet);
}

void command_line_publish(const CommandLine& command_line) {
    // When system or system/options is not an object, nothing is published.
    Context* options = object_in(object_in(root_context, "system"), "options");
    if (!options) return;
    Value args = make_block(command_line.rest_count);
    for (int i = 0; i < command_line.rest_count; ++i)
        series_append_cell(args.series, make_string(command_line.rest[i]));
    context_set(options, "args", args);
    // For --do the target holds code rather than a path, so script is set to none.
    bool has_script = command_line.action == HostAction::Script ||
                      command_line.action == HostAction::StandardInputScript;
    context_set(options, "script", has_script
                                       ? make_text_value(TypeCode::File, command_line.target)
                                       : make_none());
    context_set(options, "quiet", make_logic(command_line.quiet));
}
