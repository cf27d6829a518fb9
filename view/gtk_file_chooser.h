// The file chooser of the GTK window system: a modal GtkFileChooserDialog that takes a
// FileRequest and answers the full paths the user chose.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "view/gtk_library.h"
#include "view/window_system.h"

// Shows the chooser and waits for the user (other windows keep their events meanwhile):
// true with the chosen paths, in the chooser's order, when confirmed; false when
// cancelled, closed, or when GTK cannot be used.
bool gtk_request_files(const FileRequest& request, std::vector<std::string>& chosen);

// The patterns a filter entry matches with: split at ';', blanks trimmed, and "*.*" taken
// as "*", so that it lists names without a dot too (as its users mean "all files").
std::vector<std::string> gtk_chooser_patterns(std::string_view pattern);

// A new filter (a floating reference, as GTK makes them) shown as `shown` and matching
// `pattern` as gtk_chooser_patterns reads it.
GtkFileFilter* gtk_chooser_filter(const GtkLibrary& gtk, std::string_view shown,
                                  std::string_view pattern);
