// The file dialogs' test seam: answers prepared in a file stand in for the user, since no test can click a
// native dialog. Only the host's environment at start-up turns it on; nothing the page sends can.
#pragma once

#include <filesystem>

#include "lib/facilities/dialog/dialog_commands.hpp"

namespace tandura::facilities {

inline constexpr const char* dialog_answers_variable = "TANDURA_TEST_DIALOG_ANSWERS";

// Each dialog takes the first line of the file `answers` and writes the file back without it, so a test
// appends one line before each dialog it expects. A line holds the chosen paths, separated by tabs; a path
// ending in "/" is a folder to which the dialog's suggested name is added. An empty line, or none left,
// cancels the dialog.
file_chooser scripted_chooser(std::filesystem::path answers);

}  // namespace tandura::facilities
