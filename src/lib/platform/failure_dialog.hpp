// A start-up failure shown where a user launching from the menu sees it: a native message dialog.
#pragma once

#include <filesystem>
#include <string>

namespace tandura::platform {

// The dialog's title; a test finds the dialog by it.
inline constexpr const char* k_failure_dialog_title = "Tandura could not start";

// Main thread. Opens the display if that was not done yet and shows `message` with where the diagnostic log
// is, until the user closes the dialog. Returns false at once when there is no display to show it on.
bool show_failure_dialog(const std::string& message, const std::filesystem::path& log_dir);

}  // namespace tandura::platform
