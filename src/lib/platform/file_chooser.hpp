// The native file chooser: pick files to open, or a file name to save under.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandura::platform {

struct file_filter {
    std::string name;                     // "CSV (comma-separated)"
    std::vector<std::string> extensions;  // without the dot: "csv"
};

struct file_request {
    bool save = false;
    std::string title;
    std::string suggested_name;  // save: the name offered
    std::vector<file_filter> filters;
    bool multiple = false;  // open: several files may be chosen
};

// The chosen files; empty when the chooser was cancelled.
using file_choice = std::function<void(std::vector<std::filesystem::path>)>;

// Main thread, with a display. Shows the chooser over the application window (modal to it) and answers
// once it closes. A save chooser asks before replacing an existing file.
void choose_files(const file_request& request, file_choice done);

}  // namespace tandura::platform
