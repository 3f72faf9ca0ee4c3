// GTK's native file chooser (a portal dialog where the desktop offers one), answered asynchronously.
#include "lib/platform/file_chooser.hpp"

#include <algorithm>
#include <cctype>
#include <memory>

#include <gtk/gtk.h>

namespace tandura::platform {
namespace {

// Carries the caller's callback from choose_files to on_response, since the chooser answers long
// after choose_files has returned. It is allocated on the heap, travels as the signal's raw data
// pointer and is owned again, then freed, in on_response, which must therefore run once per
// chooser.
struct pending_choice {
    file_choice done;
};

// The window the chooser belongs to: the focused one, else any shown one.
GtkWindow* parent_window() {
    GList* windows = gtk_window_list_toplevels();
    GtkWindow* chosen = nullptr;
    for (GList* item = windows; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        if (gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
            gtk_widget_get_visible(GTK_WIDGET(window)) == FALSE) {
            continue;
        }
        // The first shown window is only a fallback that a later focused one replaces: with A
        // shown and B focused, A is taken, then B. With no shown window the result stays null.
        if (chosen == nullptr || gtk_window_is_active(window) != FALSE) chosen = window;
    }
    // Frees the list alone; the windows in it belong to GTK.
    g_list_free(windows);
    return chosen;
}

std::string upper(std::string text) {
    // Taking unsigned char matters: std::toupper is undefined for negative values other than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<pending_choice> pending(static_cast<pending_choice*>(data));
    std::vector<std::filesystem::path> chosen;
    // Any other response, such as Cancel, leaves the list empty, and the callback still runs.
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        for (GSList* item = names; item != nullptr; item = item->next) {
            chosen.emplace_back(static_cast<const char*>(item->data));
        }
        g_slist_free_full(names, g_free);
    }
    // Drops the reference choose_files got on creation, which kept the chooser alive while it was
    // shown; the names are already copied.
    g_object_unref(dialog);
    pending->done(std::move(chosen));
}

}  // namespace

void choose_files(const file_request& request, file_choice done) {
    const GtkFileChooserAction action =
        request.save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    GtkFileChooserNative* native = gtk_file_chooser_native_new(request.title.c_str(), parent_window(), action,
                                                               request.save ? "_Save" : "_Open", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
    if (!request.start_folder.empty())
        gtk_file_chooser_set_current_folder(chooser, request.start_folder.c_str());
    if (request.save) {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!request.suggested_name.empty())
            gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    } else {
        gtk_file_chooser_set_select_multiple(chooser, request.multiple ? TRUE : FALSE);
    }
    for (const auto& filter : request.filters) {
        GtkFileFilter* patterns = gtk_file_filter_new();
        gtk_file_filter_set_name(patterns, filter.name.c_str());
        // GTK 3 matches patterns with case: a file written on another system may say .CSV.
        for (const auto& extension : filter.extensions) {
            // "csv" yields "*.csv" and "*.CSV"; a mixed "*.Csv" is not matched.
            gtk_file_filter_add_pattern(patterns, ("*." + extension).c_str());
            gtk_file_filter_add_pattern(patterns, ("*." + upper(extension)).c_str());
        }
        // The chooser takes over the new filter's floating reference, so nothing is unreferenced
        // here.
        gtk_file_chooser_add_filter(chooser, patterns);
    }
    g_signal_connect(native, "response", G_CALLBACK(on_response), new pending_choice{std::move(done)});
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace tandura::platform
