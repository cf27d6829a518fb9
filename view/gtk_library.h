// GTK 3, loaded from the system when View first needs a real screen.
//
// daxel-view is not linked against GTK: the toolkit and the forty libraries it pulls along
// would cost every start-up, and most scripts never open a window. The functions View calls
// are looked up once, by the names listed in gtk_functions.def, and called through the table
// below (`gtk->gtk_widget_show(...)`). Calling a GTK function directly fails at link time,
// which keeps it that way; so do GLib's convenience macros that expand to calls
// (g_signal_connect: use g_signal_connect_data).
#pragma once

// Casts such as GTK_WINDOW(w) would call the type system to check them: plain casts here.
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS
#endif
#include <gtk/gtk.h>

struct GtkLibrary {
#define GTK_LIBRARY_FUNCTION(name) decltype(&::name) name;
#include "view/gtk_functions.def"
#undef GTK_LIBRARY_FUNCTION
};

// GTK loaded and initialised on the display; null when it cannot be (the library or one of
// its functions is missing, or there is no display to open). Tried once per process.
const GtkLibrary* gtk_library();
