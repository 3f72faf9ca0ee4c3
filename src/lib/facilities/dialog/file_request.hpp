// What the dialog commands ask of a file chooser; the platform's native one and the test seam answer it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tandura::facilities {

struct file_filter {
    std::string name;                     // "CSV (comma-separated)"
    std::vector<std::string> extensions;  // without the dot: "csv"
};

struct file_request {
    bool save = false;
    std::string title;
    std::string suggested_name;  // save: the name offered
    std::vector<file_filter> filters;
    bool multiple = false;               // open: several files may be chosen
    std::filesystem::path start_folder;  // where the dialog opens; empty: where the chooser itself would
};

// Receives the chosen files on the main loop; empty when the user cancelled.
using file_choice = std::function<void(std::vector<std::filesystem::path>)>;

// Shows a dialog and answers with what the user chose.
using file_chooser = std::function<void(const file_request&, file_choice)>;

}  // namespace tandura::facilities
