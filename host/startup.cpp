// The start-up order. Each step finishes before the next starts; later subsystems add
// their registration steps here in their place in the sequence.
#include "host/startup.h"

#include <cstdio>
#include <cstdlib>

#include "core/context.h"
#include "eval/top_level.h"
#include "host/build_info.h"
#include "load/scanner.h"
#include "natives/registration.h"

namespace {

// Natives the boot scripts redefine as functions and that scripts use as natives again.
constexpr const char* REREGISTER_AFTER_BOOT[] = {"forall", "forskip", "round"};
constexpr const char* REREGISTER_AFTER_MODULES[] = {
    "round", "forall", "forskip", "exists?", "rename", "delete", "with", "size?",
    "dir?",  "make-dir", "clean-path", "split-path", "dirize", "suffix?", "apply"};

// The boot declarations (native and action specs, the system object, the error
// catalogue, mezzanine functions) runs here once it is embedded in the build.
void startup_run_boot_declarations() {}

// The five plain boot modules and the View Desktop module run here once they exist.
void startup_run_boot_modules() {}

// The View layer records the screen size in the screen face here once it exists.
void startup_record_screen_size() {}

// An optional module named by DX_EXTRA_MODULE runs isolated under its path's name; a file
// that cannot be opened is a start-up error.
void startup_run_extra_module() {
    const char* path = std::getenv("DX_EXTRA_MODULE");
    if (!path || !*path) return;
    Value block = load_file(path);
    if (block.type == TypeCode::Block) run_module(block, path);
}

}  // namespace

void startup_build_world() {
    root_context = context_new();
    current_context = root_context;
    register_natives();
    register_infix_operators();
    register_datatype_words();
    register_datatype_list();
    register_constants();
    register_native_system();
    startup_run_boot_declarations();
    for (const char* name : REREGISTER_AFTER_BOOT) reregister_native(name);
    complete_system_after_boot();
    register_face_prototypes();
    startup_run_boot_modules();
    startup_record_screen_size();
    for (const char* name : REREGISTER_AFTER_MODULES) reregister_native(name);
    startup_run_extra_module();
}

void startup_print_banner() {
    std::printf("Daxel 2 clone -- %s (%s)\n", DAXEL_VERSION, DAXEL_BUILD_TAG);
}
