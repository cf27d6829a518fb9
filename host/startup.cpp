// The start-up order. Each step finishes before the next starts; later subsystems add
// their registration steps here in their place in the sequence. The boot texts come as
// the blocks the build scanned them into (host/boot_texts.h), not scanned again here.
#include "host/startup.h"

#include <cstdio>
#include <cstdlib>

#include "core/autoload.h"
#include "core/context.h"
#include "core/series.h"
#include "eval/top_level.h"
#include "eval/evaluator.h"
#include "ffi/foreign_interface.h"
#include "host/boot_texts.h"
#include "host/build_info.h"
#include "load/prepared_form.h"
#include "load/scanner.h"
#include "natives/registration.h"
#include "view/view_host_natives.h"

namespace {

// Natives the boot scripts redefine as functions and that scripts use as natives again.
constexpr const char* REREGISTER_AFTER_BOOT[] = {"forall", "forskip", "round"};
constexpr const char* REREGISTER_AFTER_MODULES[] = {
    "round", "forall", "forskip", "exists?", "rename", "delete", "with", "size?",
    "dir?",  "make-dir", "clean-path", "split-path", "dirize", "suffix?", "apply"};
constexpr const char* REREGISTER_AFTER_DESKTOP[] = {"alert", "unview", "request-file"};

// Evaluates the boot sections: their text yields one outer block of sections, and the
// first four (action and native declarations, library, system object) run in the root
// context. False when the text does not yield a block of sections, which skips every
// later step up to the banner.
bool startup_run_boot_sections() {
    const PreparedBoot* prepared = prepared_boot();
    Value outer = do_block(prepared ? prepared_form_load(prepared->sections)
                                    : load_text(BOOT_SECTIONS));
    if (outer.type != TypeCode::Block) return false;
    Series* sections = outer.series;
    for (int64_t i = outer.position; i < sections->length && i < outer.position + 4; ++i) {
        Value section = *series_cell_at(sections, i);
        if (section.type == TypeCode::Block) do_block(section);
    }
    return true;
}

// The five plain modules run unguarded: an error in one is a start-up error. The desktop
// module runs isolated, and only when DX_SKIP_VIEW is absent.
void startup_run_boot_modules() {
    const PreparedBoot* prepared = prepared_boot();
    for (int i = 0; i < BOOT_PLAIN_MODULE_COUNT; ++i)
        do_block(prepared ? prepared_form_load(prepared->plain_modules[i])
                          : load_text(BOOT_PLAIN_MODULES[i].text));
    if (std::getenv("DX_SKIP_VIEW")) return;
    Value desktop = prepared ? prepared_form_load(prepared->desktop)
                             : load_text(BOOT_DESKTOP_MODULE);
    if (desktop.type == TypeCode::Block) run_module(desktop, "View Desktop");
    for (const char* name : REREGISTER_AFTER_DESKTOP) reregister_native(name);
}

// The View library: each file runs isolated in the root context, whatever was running when
// a script first mentioned one of its words; the natives start-up re-installs after the
// desktop module stay natives.
void run_view_library() {
    Context* saved = current_context;
    current_context = root_context;
    const PreparedBoot* prepared = prepared_boot();
    for (int i = 0; BOOT_VIEW_LIBRARY[i].text; ++i) {
        const BootModule& module = BOOT_VIEW_LIBRARY[i];
        Value block = prepared ? prepared_form_load(prepared->view_library[i])
                               : load_text(module.text);
        if (block.type == TypeCode::Block) run_module(block, module.name);
    }
    for (const char* name : REREGISTER_AFTER_DESKTOP) reregister_native(name);
    // The display is asked for its size only now: a script that mentions View has it
    // before any of its code runs.
    view_record_screen_size();
    current_context = saved;
}

// An optional module named by DX_EXTRA_MODULE runs isolated under its path's name; a file
// that cannot be opened is a start-up error.
void startup_run_extra_module() {
    const char* path = std::getenv("DX_EXTRA_MODULE");
    if (!path || !*path) return;
    Value block = load_file(path);
    if (block.type == TypeCode::Block) run_module(block, path);
}

}  // namespace

// Room for the root entries start-up makes (natives, datatypes, constants and the boot
// library's words, about 490), so that the root context is not grown and re-indexed
// step by step while they are added.
constexpr int32_t ROOT_CAPACITY = 512;

void startup_build_world() {
    root_context = context_new_sized(nullptr, ROOT_CAPACITY);
    current_context = root_context;
    foreign_interface_install();
    register_natives();
    register_infix_operators();
    register_datatype_words();
    register_datatype_list();
    register_constants();
    register_native_system();
    if (!startup_run_boot_sections()) return;
    for (const char* name : REREGISTER_AFTER_BOOT) reregister_native(name);
    complete_system_after_boot();
    register_face_prototypes();
    startup_run_boot_modules();
    view_record_assumed_screen_size();
    for (const char* name : REREGISTER_AFTER_MODULES) reregister_native(name);
    autoload_watch(BOOT_VIEW_LIBRARY_WORDS, run_view_library);
    startup_run_extra_module();
}

void startup_print_banner() {
    std::printf("Daxel 2 clone -- %s (%s)\n", DAXEL_VERSION, DAXEL_BUILD_TAG);
}
