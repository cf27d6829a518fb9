// The boot scripts compiled into the executable (generated from host/boot/ by the build).
#pragma once

// A boot module: its name for reports and its source text, header included.
struct BootModule {
    const char* name;
    const char* text;
};

constexpr int BOOT_PLAIN_MODULE_COUNT = 5;

// One outer block of eight sections: declarations, library, system object, carried data.
extern const char* const BOOT_SECTIONS;
// Mezzanine extensions, internet protocols, graphics, draw system, View, in run order.
extern const BootModule BOOT_PLAIN_MODULES[BOOT_PLAIN_MODULE_COUNT];
// The desktop layer, run isolated unless DX_SKIP_VIEW is set.
extern const char* const BOOT_DESKTOP_MODULE;
// The View library, in run order, ending with a null entry: run when a script first
// mentions one of BOOT_VIEW_LIBRARY_WORDS (null-terminated), never at start-up.
extern const BootModule BOOT_VIEW_LIBRARY[];
extern const char* const BOOT_VIEW_LIBRARY_WORDS[];
