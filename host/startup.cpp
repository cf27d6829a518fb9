// The start-up order. Each step finishes before the next starts; later subsystems add
// their registration steps here in their place in the sequence.
#include "host/startup.h"

#include <cstdio>

#include "core/context.h"
#include "host/build_info.h"

void startup_build_world() {
    root_context = context_new();
    current_context = root_context;
}

void startup_print_banner() {
    std::printf("Daxel 2 clone -- %s (%s)\n", DAXEL_VERSION, DAXEL_BUILD_TAG);
}
