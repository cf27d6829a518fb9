// GtkFileChooserDialog over a FileRequest. Titles, filter names and proposed names are
// shown by GTK, which takes UTF-8 only: byte strings that are not UTF-8 are converted by
// text_as_valid_utf8. Folders and paths are file names, handed over and back as bytes.
#include "view/gtk_file_chooser.h"

#include <unistd.h>

#include "view/file_request_text.h"

namespace {

// Iterations of the main loop after the chooser is gone, so that it leaves the screen
// before the script goes on; bounded, since a fast timer keeps the loop busy for ever.
constexpr int FLUSH_ITERATIONS = 50;

// A folder as GTK wants it: absolute, relative ones taken from the current folder.
std::string absolute_folder(const std::string& folder) {
    if (folder.empty() || folder.front() == '/') return folder;
    char current[4096];
    if (!getcwd(current, sizeof current)) return folder;
    std::string base(current);
    if (folder == "." || folder == "./") return base;
    return base + (base.back() == '/' ? "" : "/") + folder;
}

// The proposed name, relative to the request's folder unless absolute: selected when it
// exists (open), or filled in with its folder opened (save).
void propose_file(const GtkLibrary& gtk, GtkFileChooser* chooser, const FileRequest& request,
                  const std::string& folder) {
    const std::string& name = request.file_name;
    std::string path = name.front() == '/' ? name
                       : folder.empty()     ? absolute_folder(name)
                                            : folder + (folder.back() == '/' ? "" : "/") + name;
    if (!request.save) {
        gtk.gtk_file_chooser_set_filename(chooser, path.c_str());
        return;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos)
        gtk.gtk_file_chooser_set_current_folder(chooser,
                                                slash == 0 ? "/" : path.substr(0, slash).c_str());
    gtk.gtk_file_chooser_set_current_name(chooser,
                                          text_as_valid_utf8(path.substr(slash + 1)).c_str());
}

}  // namespace

std::vector<std::string> gtk_chooser_patterns(std::string_view pattern) {
    std::vector<std::string> patterns;
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string_view::npos) end = pattern.size();
        std::string_view piece = pattern.substr(start, end - start);
        size_t first = piece.find_first_not_of(" \t");
        if (first != std::string_view::npos) {
            size_t last = piece.find_last_not_of(" \t");
            std::string one(piece.substr(first, last - first + 1));
            patterns.push_back(one == "*.*" ? "*" : one);
        }
        start = end + 1;
    }
    if (patterns.empty()) patterns.push_back("*");
    return patterns;
}

GtkFileFilter* gtk_chooser_filter(const GtkLibrary& gtk, std::string_view shown,
                                  std::string_view pattern) {
    GtkFileFilter* filter = gtk.gtk_file_filter_new();
    gtk.gtk_file_filter_set_name(filter, text_as_valid_utf8(shown).c_str());
    for (const std::string& one : gtk_chooser_patterns(pattern))
        gtk.gtk_file_filter_add_pattern(filter, text_as_valid_utf8(one).c_str());
    return filter;
}

bool gtk_request_files(const FileRequest& request, std::vector<std::string>& chosen) {
    const GtkLibrary* loaded = gtk_library();
    if (!loaded) return false;
    const GtkLibrary& gtk = *loaded;
    GtkWidget* dialog = gtk.gtk_file_chooser_dialog_new(
        text_as_valid_utf8(request.title).c_str(), nullptr,
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, request.save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    if (!dialog) return false;
    auto* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
    gtk.gtk_window_set_modal(reinterpret_cast<GtkWindow*>(dialog), TRUE);
    gtk.gtk_dialog_set_default_response(reinterpret_cast<GtkDialog*>(dialog),
                                        GTK_RESPONSE_ACCEPT);
    // A save dialog names one file, whatever the request says about selection.
    gtk.gtk_file_chooser_set_select_multiple(chooser, !request.single && !request.save);
    if (request.save) gtk.gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    std::string folder = absolute_folder(request.directory);
    if (!folder.empty()) gtk.gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (!request.file_name.empty()) propose_file(gtk, chooser, request, folder);
    for (const auto& [shown, pattern] : request.filters)
        gtk.gtk_file_chooser_add_filter(chooser, gtk_chooser_filter(gtk, shown, pattern));

    bool accepted = gtk.gtk_dialog_run(reinterpret_cast<GtkDialog*>(dialog)) == GTK_RESPONSE_ACCEPT;
    if (accepted) {
        GSList* names = gtk.gtk_file_chooser_get_filenames(chooser);
        for (GSList* link = names; link; link = link->next) {
            chosen.emplace_back(static_cast<const char*>(link->data));
            gtk.g_free(link->data);
        }
        gtk.g_slist_free(names);
    }
    gtk.gtk_widget_destroy(dialog);
    for (int i = 0; i < FLUSH_ITERATIONS && gtk.g_main_context_pending(nullptr); ++i)
        gtk.g_main_context_iteration(nullptr, FALSE);
    return accepted && !chosen.empty();
}
