// The command line: what to do (run a script, read one from standard input, run --do code,
// print version or usage, start the console, or nothing), whether the banner is left out,
// and the arguments handed on to the script as system/options/args.
#pragma once

enum class HostAction { Console, Script, StandardInputScript, Code, Version, Help, Nothing };

struct CommandLine {
    HostAction action;
    const char* target;    // the script path or the --do code; null otherwise
    char** rest;           // the arguments after the script or the code, for the script
    int rest_count;
    bool quiet;            // -q or --quiet came before the action
};

// Visits the arguments in order; the first that names an action ends the visit, so that
// everything after a script belongs to that script. Options it does not know are skipped.
CommandLine command_line_parse(int argc, char** argv);

// Publishes the script's arguments as system/options/args (a block of strings), the script
// as system/options/script (a file!, or none for --do code) and quiet as
// system/options/quiet.
void command_line_publish(const CommandLine& command_line);
