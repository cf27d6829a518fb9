// Loading GTK at first use (see gtk_library.h).
#include "view/gtk_library.h"

#include "io/system_library.h"

namespace {

// Looks every listed function up; false when one is missing (an unexpected GTK version).
bool resolve_functions(void* library, GtkLibrary& table) {
    bool complete = true;
#define GTK_LIBRARY_FUNCTION(name) complete = system_library_function(library, #name, table.name) && complete;
#include "view/gtk_functions.def"
#undef GTK_LIBRARY_FUNCTION
    return complete;
}

const GtkLibrary* load_and_initialise() {
    // The dependencies (GDK, GLib, GObject, Pango, cairo) come with libgtk-3 and are found
    // through its handle.
    void* library = system_library_open("libgtk-3.so.0");
    if (library == nullptr) return nullptr;
    static GtkLibrary table;
    if (!resolve_functions(library, table)) return nullptr;
    if (!table.gtk_init_check(nullptr, nullptr)) return nullptr;
    return &table;
}

}  // namespace

const GtkLibrary* gtk_library() {
    static const GtkLibrary* loaded = load_and_initialise();
    return loaded;
}
