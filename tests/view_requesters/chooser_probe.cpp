// Shows the GTK file chooser for a request given on the command line and prints what it
// answered: "chosen" and one path a line, or "cancelled". The GUI test drives it under
// Xvfb (gtk_chooser.py).
//
//   chooser_probe [--title T] [--folder F] [--file N] [--filter SHOWN PATTERN]...
//                 [--single] [--save]
//   chooser_probe --lists PATTERN NAME    prints whether a filter of PATTERN lists NAME
#include <cstdio>
#include <cstring>
#include <string>

#include "view/gtk_file_chooser.h"

namespace {

int check_listing(const GtkLibrary& gtk, const char* pattern, const char* name) {
    // Left floating and never freed: the probe ends right after.
    GtkFileFilter* filter = gtk_chooser_filter(gtk, "probe", pattern);
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = name;
    bool listed = gtk.gtk_file_filter_filter(filter, &info);
    std::printf("%s %s\n", name, listed ? "listed" : "hidden");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const GtkLibrary* gtk = gtk_library();
    if (!gtk) {
        std::fprintf(stderr, "chooser_probe: GTK cannot be used (no display?)\n");
        return 2;
    }
    FileRequest request;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        bool has_one = i + 1 < argc, has_two = i + 2 < argc;
        if (option == "--lists" && has_two) return check_listing(*gtk, argv[i + 1], argv[i + 2]);
        if (option == "--title" && has_one) {
            request.title = argv[++i];
        } else if (option == "--folder" && has_one) {
            request.directory = argv[++i];
        } else if (option == "--file" && has_one) {
            request.file_name = argv[++i];
        } else if (option == "--filter" && has_two) {
            request.filters.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (option == "--single") {
            request.single = true;
        } else if (option == "--save") {
            request.save = true;
        } else {
            std::fprintf(stderr, "chooser_probe: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    std::vector<std::string> chosen;
    bool confirmed = gtk_request_files(request, chosen);
    std::printf("%s\n", confirmed ? "chosen" : "cancelled");
    for (const std::string& path : chosen) std::printf("%s\n", path.c_str());
    return 0;
}
