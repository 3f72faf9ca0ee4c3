// GTK 3 message dialog for a failure before (or instead of) the window.
#include "lib/platform/failure_dialog.hpp"

#include <gtk/gtk.h>

namespace tandura::platform {

bool show_failure_dialog(const std::string& message, const std::filesystem::path& log_dir) {
    if (gtk_init_check(nullptr, nullptr) == FALSE) return false;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                               GTK_BUTTONS_CLOSE, "%s", k_failure_dialog_title);
    const std::string details =
        message + "\n\nThe diagnostic log is in " + (log_dir.empty() ? "(unknown)" : log_dir.string()) + ".";
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", details.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), k_failure_dialog_title);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    // Enter closes it, as Escape does.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Lets the display see the dialog go before the process ends.
    while (gtk_events_pending() != FALSE) gtk_main_iteration();
    return true;
}

}  // namespace tandura::platform
