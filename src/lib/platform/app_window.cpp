// GTK/WebKit window: custom scheme for the embedded assets, script-message bridge, close handling.
#include "lib/platform/app_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "lib/log/host_log.hpp"
#include "lib/platform/gobject_ptr.hpp"
#include "lib/platform/main_thread.hpp"
#include "lib/platform/user_folders.hpp"
#include "lib/platform/window_transport.hpp"

namespace tandura::platform {
namespace {

// Registered with WebKit in open(); the literal prefixes in serve_asset(), on_decide_policy() and
// `k_start_uri` spell the same scheme again, so a change here has to be made there too.
constexpr const char* k_scheme = "tandura";
constexpr const char* k_start_uri = "tandura://app/";
constexpr int k_width = 1280, k_height = 800, k_min_width = 1024, k_min_height = 640;
// The window appears once the page has loaded (its stored theme applied), or after this long regardless.
constexpr guint k_show_fallback_ms = 3000;
// A page whose web process dies is loaded again at once; one that dies again this soon after is loaded again
// only after a pause, so a page that crashes as it loads cannot keep the machine busy reloading it.
constexpr auto k_crash_again_window = std::chrono::seconds(30);
// Serves both as the timer's interval and as the number put in the log message, so the two cannot
// disagree.
constexpr guint k_crash_again_pause_s = 10;
// The page's background as sRGB, whatever colour space its style sheet names it in (a canvas converts it).
constexpr std::string_view k_read_background = R"(
    const style = (element) => getComputedStyle(element).backgroundColor;
    const colour = document.body && style(document.body) !== 'rgba(0, 0, 0, 0)'
        ? style(document.body) : style(document.documentElement);
    const pen = document.createElement('canvas').getContext('2d');
    pen.fillStyle = colour;
    pen.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = pen.getImageData(0, 0, 1, 1).data;
    return `rgba(${r},${g},${b},${a / 255})`;
)";

// Reaches stderr only. Download results go through here, so the paths they name do not enter the
// host log; record() is for messages that belong in both.
void warn(const std::string& text) {
    std::fprintf(stderr, "tandura: %s\n", text.c_str());
}

// What happened to the page is kept in the host log as well: a window started from the desktop has no
// terminal.
void record(const std::string& text) {
    warn(text);
    log::warning("window", text);
}

// The words complete a sentence begun in on_web_process_terminated(), as in "the page's web
// process crashed; loading the page again". The return after the switch answers for a reason the
// cases do not name.
const char* termination_words(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded its memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was ended by the host";
    }
    return "ended";
}

}  // namespace

// The state behind one window, handed as a raw pointer to the GTK and WebKit callbacks that need
// it. open() fills it; the first finished load leads through on_background_read() to
// show_window(); a close request goes through the guard to destroy_window(), whose
// gtk_widget_destroy() runs on_destroy(). `destroyed` is set once and never cleared, and
// on_destroy() leaves `window` and `view` null, so whatever may run later has to check before
// using them.
struct app_window::impl {
    impl(const assets::asset_table& a, facilities::close_policy& close, window_options o)
        : assets(a), guard(close), options(std::move(o)) {}

    // Held by reference, like the guard below: both must outlive the window, since asset requests
    // and close handling reach them through callbacks.
    const assets::asset_table& assets;
    facilities::close_policy& guard;
    window_options options;
    gobject_ptr<WebKitWebContext> context;
    gobject_ptr<WebKitUserContentManager> content;
    std::unique_ptr<window_transport> bridge;  // after `content`, so it goes first
    GtkWidget* window = nullptr;               // owned by GTK once shown; destroyed through destroy()
    // Belongs to the window once it is added to it as a child, so it is never released here;
    // on_destroy() only clears the pointer.
    WebKitWebView* view = nullptr;
    // The three timer fields hold GLib source ids, with 0 for "not running". A callback that ends
    // its own timer sets its field to 0 first, so that later cleanup does not remove a source that
    // is already going.
    guint fallback_timer = 0;
    guint show_timer = 0;
    guint reload_timer = 0;
    // Set by reload_after_crash() and cleared by the next finished load, which is what lets
    // on_load_changed() log a recovery and stay silent about an ordinary load.
    bool reloading_after_crash = false;
    gobject_ptr<GCancellable> background_read{g_cancellable_new()};
    bool shown = false;
    bool destroyed = false;
    // The clock's epoch, its initial value, stands for "never reloaded after a crash";
    // on_web_process_terminated() tests for it before measuring any interval.
    std::chrono::steady_clock::time_point last_crash_reload{};

    // Shown only after the first page load, with the view's own background set to the page's, so the window
    // never flashes a light blank page before a dark theme's first frame.
    void show_window() {
        // Both the background read and the fallback timer end here, in either order. Whichever
        // comes second finds `shown` set and does nothing, so the window is not raised a second
        // time.
        if (shown || destroyed) return;
        shown = true;
        // Still running when the page was quicker than the timer. When the timer itself made the
        // call, on_show_fallback() has already set this to 0.
        if (show_timer != 0) {
            g_source_remove(show_timer);
            show_timer = 0;
        }
        gtk_widget_show_all(window);
        gtk_window_present(GTK_WINDOW(window));
    }

    // Until the page's first frame arrives GTK draws the window's own background, then the view's.
    void paint_background(const char* css_colour, const GdkRGBA& colour) const {
        webkit_web_view_set_background_color(view, &colour);
        gobject_ptr<GtkCssProvider> css(gtk_css_provider_new());
        const std::string rule = std::string("window { background-color: ") + css_colour + "; }";
        // The length of -1 tells GTK that the text is null-terminated. The style context takes its
        // own reference to the provider, so the local pointer may drop its own at the end of the
        // function.
        if (gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr) != FALSE) {
            gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                           GTK_STYLE_PROVIDER(css.get()),
                                           GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        }
    }

    void reload_after_crash() {
        // Stamped when the reload begins, not when the process died, so the 30 seconds that count
        // as "soon" run from here, after a paused reload as well.
        last_crash_reload = std::chrono::steady_clock::now();
        reloading_after_crash = true;
        webkit_web_view_reload(view);
    }

    // Called from destroy_window() and on_destroy(): on_reload_due() uses the view, so the timer
    // must not outlast it. Calling it with no timer running does nothing.
    void stop_reload_timer() {
        if (reload_timer != 0) {
            g_source_remove(reload_timer);
            reload_timer = 0;
        }
    }

    // Kept as the window was last left unmaximised: a maximised window's size says nothing of the breeder's.
    void save_geometry() const {
        // Returning without calling `keep` leaves whatever was kept earlier as it is. This also
        // covers a window closed before it was ever shown, whose position and size were never the
        // user's choice.
        if (!options.place.keep || window == nullptr || gtk_widget_get_visible(window) == FALSE ||
            gtk_window_is_maximized(GTK_WINDOW(window)) != FALSE)
            return;
        facilities::window_geometry geometry;
        gtk_window_get_position(GTK_WINDOW(window), &geometry.x, &geometry.y);
        gtk_window_get_size(GTK_WINDOW(window), &geometry.width, &geometry.height);
        // The title bar and borders are the window manager's: only the frame's extents tell their size.
        if (GdkWindow* shown = gtk_widget_get_window(window); shown != nullptr) {
            // `shown` is the GDK window here and hides the flag of the same name.
            GdkRectangle frame{};
            gdk_window_get_frame_extents(shown, &frame);
            // A frame 1290 wide around content 1280 wide gives 10. The clamp turns a frame
            // reported smaller than the content into 0, so neither extent is ever negative.
            geometry.frame_width = std::max(0, frame.width - geometry.width);
            geometry.frame_height = std::max(0, frame.height - geometry.height);
        }
        options.place.keep(geometry);
    }

    // The geometry is saved first because it is read from the live window. `destroyed` is set
    // before gtk_widget_destroy(), which runs on_destroy() before it returns, so a call that comes
    // in during the teardown, or a second one later, returns at the top.
    void destroy_window() {
        if (destroyed) return;
        save_geometry();
        destroyed = true;
        stop_reload_timer();
        if (fallback_timer != 0) {
            g_source_remove(fallback_timer);
            fallback_timer = 0;
        }
        gtk_widget_destroy(window);  // "destroy" ends the main loop
    }
};

namespace {

using impl = app_window::impl;

// Where the window was left, fitted onto the monitor nearest that place; centred at the default size when
// nothing was kept.
void place_window(GtkWindow* window, const facilities::window_place& place) {
    // Without `fit` a stored place is not even asked for: it could lie on a monitor that is no
    // longer connected, and nothing would bring it back into view.
    const auto stored = place.stored && place.fit ? place.stored() : std::nullopt;
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = stored && display != nullptr
                              ? gdk_display_get_monitor_at_point(display, stored->x, stored->y)
                              : nullptr;
    // Reached when nothing was stored or no monitor was found. The size is left alone, so the
    // default that open() set just before still holds.
    if (monitor == nullptr) {
        gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    // The work area leaves out panels and docks. Its last two members, the frame extents, are not
    // given and so stay 0.
    const auto fitted =
        place.fit(*stored, {area.x, area.y, area.width, area.height}, k_min_width, k_min_height);
    gtk_window_set_default_size(window, fitted.width, fitted.height);
    gtk_window_move(window, fitted.x, fitted.y);
}

// Answers each request for the custom scheme, with `self` coming from the registration in open().
// A foreign host and a path the table lacks both become a failed result and share one error path,
// so the request is finished exactly once either way.
void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<impl*>(data);
    const std::string uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto found = uri.rfind("tandura://app/", 0) == 0
                     ? self->assets.find(path != nullptr ? path : "/")
                     : result<assets::asset>(error{"asset", "unknown host in " + uri});
    if (!found) {
        GError* failure =
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, found.failure().message.c_str());
        // WebKit keeps its own copy of the error, so this one is freed here.
        webkit_uri_scheme_request_finish_error(request, failure);
        g_error_free(failure);
        return;
    }
    const std::string* body = found.value().body;
    // The table keeps the bytes alive for the life of the process, so the stream need not copy them.
    gobject_ptr<GInputStream> stream(
        g_memory_input_stream_new_from_data(body->data(), static_cast<gssize>(body->size()), nullptr));
    gobject_ptr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body->size())));
    // The C calls need a null-terminated string, so the type is copied into one that lives until
    // they are done.
    const std::string mime(found.value().mime);
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", mime.c_str());
    // "no-cache" lets a copy be stored but requires it to be checked before reuse; "nosniff" holds
    // the page to the declared type, so a script or style sheet with the wrong type in the table
    // is refused.
    soup_message_headers_append(headers, "Cache-Control", "no-cache");
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Runs once when the page was asked to close and the wait has passed. The guard has the last word:
// if it answers false, the window stays.
gboolean on_fallback_expired(gpointer data) {
    auto* self = static_cast<impl*>(data);
    self->fallback_timer = 0;
    if (self->guard.on_fallback_expired()) {
        warn("the page did not finish closing in time; closing the window");
        self->destroy_window();
    }
    return G_SOURCE_REMOVE;
}

// Returns TRUE in every case, which keeps GTK from destroying the window by itself. Closing goes
// through destroy_window() instead, so that the geometry is saved while the window still exists.
gboolean on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer data) {
    auto* self = static_cast<impl*>(data);
    switch (self->guard.on_close_request()) {
        case facilities::close_policy::outcome::close_now:
            self->destroy_window();
            return TRUE;
        case facilities::close_policy::outcome::asked_page: {
            const auto ms = static_cast<guint>(facilities::k_close_fallback.count());
            // Started only when the page has just been asked. A further click on the close button
            // gets `already_asked` and neither starts a second timer nor prolongs the first.
            self->fallback_timer = g_timeout_add(ms, on_fallback_expired, self);
            return TRUE;
        }
        case facilities::close_policy::outcome::already_asked:
            return TRUE;
    }
    return TRUE;
}

// Runs on every destruction of the widget, whether begun by destroy_window() or by the destructor.
// It cuts each tie to the view before clearing the pointers.
void on_destroy(GtkWidget* /*widget*/, gpointer data) {
    auto* self = static_cast<impl*>(data);
    // Comes before the pointers are cleared: the bridge lives on in `impl` after the view is gone
    // and must not go on using it.
    self->bridge->show_in(nullptr);
    self->destroyed = true;
    // A background read still under way then ends as cancelled, which on_background_read()
    // recognises without touching `data`.
    g_cancellable_cancel(self->background_read.get());
    if (self->show_timer != 0) {
        g_source_remove(self->show_timer);
        self->show_timer = 0;
    }
    self->stop_reload_timer();
    // From here on facts(), present() and toggle_maximize() see null and answer without a window.
    self->window = nullptr;
    self->view = nullptr;
    quit_main_loop();
}

gboolean on_show_fallback(gpointer data) {
    auto* self = static_cast<impl*>(data);
    self->show_timer = 0;
    self->show_window();
    return G_SOURCE_REMOVE;
}

// Receives the colour computed by `k_read_background`, paints with it if it can, and shows the
// window in any case. A script that threw gives no value and an error, and then only the painting
// is skipped.
void on_background_read(GObject* source, GAsyncResult* result, gpointer data) {
    GError* failure = nullptr;
    JSCValue* value =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &failure);
    // Cancelled only when the window is gone, and `data` with it.
    if (failure != nullptr && g_error_matches(failure, G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE) {
        g_error_free(failure);
        return;
    }
    auto* self = static_cast<impl*>(data);
    if (value != nullptr && jsc_value_is_string(value) != FALSE) {
        char* text = jsc_value_to_string(value);
        GdkRGBA colour{};
        // "rgba(24,24,27,1)" parses and is used; a fully transparent result such as
        // "rgba(0,0,0,0)" names no colour to paint with, so the default background stays.
        if (text != nullptr && gdk_rgba_parse(&colour, text) != FALSE && colour.alpha > 0.0)
            self->paint_background(text, colour);
        g_free(text);
    }
    if (value != nullptr) g_object_unref(value);
    if (failure != nullptr) g_error_free(failure);
    self->show_window();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<impl*>(data);
    // Finished also follows a failed load: the window appears either way.
    if (event == WEBKIT_LOAD_FINISHED && self->reloading_after_crash) {
        self->reloading_after_crash = false;
        record("the page was loaded again after its web process ended");
    }
    // Only the loads that finish before the window is visible start a read; a later reload leaves
    // the background as it was.
    if (event == WEBKIT_LOAD_FINISHED && !self->shown) {
        // The answer comes later, on the main loop, so the window is still hidden when this
        // returns. The cancellable is what makes it possible to pass `self` along.
        webkit_web_view_call_async_javascript_function(
            view, k_read_background.data(), static_cast<gssize>(k_read_background.size()), nullptr, nullptr,
            nullptr, self->background_read.get(), on_background_read, self);
    }
    if (event != WEBKIT_LOAD_STARTED) return;
    // A new document: the previous page's listeners and channels are gone with it.
    self->bridge->page_ended();
    // True when the guard was waiting for the page to finish closing: the page that was asked is
    // gone and cannot answer any more, so the window closes now.
    if (self->guard.on_page_gone()) self->destroy_window();
}

gboolean on_reload_due(gpointer data) {
    auto* self = static_cast<impl*>(data);
    self->reload_timer = 0;
    record("loading the page again");
    self->reload_after_crash();
    return G_SOURCE_REMOVE;
}

// The window is never left without its page: it is loaded again, at once or, after a second death in a short
// time, after a pause. Work saved in the workspace is in the host's database and outlives the page.
gboolean on_web_process_terminated(WebKitWebView* /*view*/, WebKitWebProcessTerminationReason reason,
                                   gpointer data) {
    // The order matters: the bridge lets go of the dead page first, then a close in progress takes
    // precedence over any reload, and only then is the pace of reloading decided.
    auto* self = static_cast<impl*>(data);
    const std::string what = std::string("the page's web process ") + termination_words(reason);
    self->bridge->page_ended();
    if (self->guard.on_page_gone()) {
        record(what + " while the window was closing; closing it");
        self->destroy_window();
        return FALSE;
    }
    // One reload is enough: starting another timer would overwrite the id of the first, which
    // could then no longer be stopped.
    if (self->reload_timer != 0) {
        record(what + "; the page is already to be loaded again");
        return FALSE;
    }
    // With a reload at second 0, a death at second 12 is "again soon" and waits 10 seconds, so the
    // next reload comes at 22. A death at 50 is then 28 seconds after that one and waits again,
    // while one at 60 is reloaded at once.
    const bool again_soon = self->last_crash_reload != std::chrono::steady_clock::time_point{} &&
                            std::chrono::steady_clock::now() - self->last_crash_reload < k_crash_again_window;
    if (!again_soon) {
        record(what + "; loading the page again");
        self->reload_after_crash();
        return FALSE;
    }
    record(what + " again soon after being loaded; loading the page again in " +
           std::to_string(k_crash_again_pause_s) + " s");
    self->reload_timer = g_timeout_add_seconds(k_crash_again_pause_s, on_reload_due, self);
    return FALSE;
}

// The web view only ever shows the embedded interface; links elsewhere go to the desktop's handlers.
gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer data) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        // A blob or data URL reached as a page (a link without a download attribute) is saved instead.
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri = webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(response));
        if (webkit_response_policy_decision_is_main_frame_main_resource(response) != FALSE &&
            uri != nullptr && std::string_view(uri).rfind("tandura://", 0) != 0) {
            webkit_policy_decision_download(decision);
            return TRUE;
        }
        // FALSE leaves the decision to WebKit's default handling, which covers the interface's own
        // pages and anything that is not the main document.
        return FALSE;
    }
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string target = uri != nullptr ? uri : "";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && target.rfind("tandura://", 0) == 0) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Files the interface offers (exports) are built as blob or data URLs: always saved, never shown in place
    // of the interface.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        (target.rfind("blob:tandura://app/", 0) == 0 || target.rfind("data:", 0) == 0)) {
        // Only lets the load go ahead; the response branch above then turns it into a download
        // before it can replace the interface.
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // What is left is a navigation elsewhere or a request for a new window, since both branches
    // above accept plain navigations only. It is never loaded in this view.
    webkit_policy_decision_ignore(decision);
    const auto& follow = static_cast<impl*>(data)->options.follow_link;
    // Requires a click or key press, so a script or redirect cannot open the user's other programs
    // on its own; such a navigation is dropped without a message.
    if (follow && webkit_navigation_action_is_user_gesture(action) != FALSE) {
        if (auto launched = follow(target); !launched) warn(launched.failure().message);
    }
    return TRUE;
}

// Saves into the user's download folder (the home folder when there is none) under the suggested name,
// never over an existing file: the browser convention, with no dialog to get lost behind the window.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer /*unused*/) {
    const std::filesystem::path dir = user_folder_path(user_folder::download).value_or(g_get_home_dir());
    // Keeps only the last path component, so "../../notes/report.csv" becomes "report.csv" and the
    // file stays in `dir`. Names that leave nothing usable become "download" on the next line.
    std::string name = std::filesystem::path(suggested != nullptr ? suggested : "").filename().string();
    if (name.empty() || name == "." || name == "..") name = "download";
    const std::filesystem::path wanted(name);
    std::filesystem::path target = dir / wanted;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // If "report.csv" exists, "report (1).csv" is tried, then "report (2).csv". Only the last
    // extension counts: "data.tar.gz" becomes "data.tar (1).gz". When the check itself fails,
    // exists() returns false and the loop ends with the current name.
    for (int n = 1; std::filesystem::exists(target, ec); ++n) {
        target =
            dir / (wanted.stem().string() + " (" + std::to_string(n) + ")" + wanted.extension().string());
    }
    // WebKit takes the destination as a URI, not a path. The conversion fails for a path that is
    // not absolute, and the download is then cancelled rather than left without a destination.
    char* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        webkit_download_cancel(download);
        return TRUE;
    }
    webkit_download_set_destination(download, uri);
    g_free(uri);
    return TRUE;
}

void on_download_finished(WebKitDownload* download, gpointer /*unused*/) {
    const char* destination = webkit_download_get_destination(download);
    if (destination != nullptr) warn(std::string("saved ") + destination);
}

void on_download_failed(WebKitDownload* /*download*/, GError* failure, gpointer /*unused*/) {
    warn(std::string("a download failed: ") + (failure != nullptr ? failure->message : "unknown error"));
}

// Connected to the context rather than the view, and run once per download; the handlers hang on
// the download object and use nothing of the window, so they get no data.
void on_download_started(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*unused*/) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_download_finished), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_download_failed), nullptr);
}

// Returning null refuses the new view that a script's window.open() asks for, so this window stays
// the only one.
GtkWidget* on_create(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/, gpointer /*unused*/) {
    return nullptr;
}

// Gives the automation session the existing view, the one with the bridge and the interface,
// instead of creating another.
WebKitWebView* on_automation_create_view(WebKitAutomationSession* /*session*/, gpointer data) {
    return static_cast<impl*>(data)->view;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer data) {
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, static_cast<impl*>(data)->options.name.c_str());
    webkit_application_info_set_version(info, 0, 1, 1);
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference, so this one can be dropped.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

// Icons that fail to decode are skipped: a missing icon must not keep the window from opening.
GList* load_icons(std::span<const assets::embedded_file> files) {
    if (files.empty()) return nullptr;
    assets::asset_table table(files);
    GList* icons = nullptr;
    for (const auto& file : files) {
        if (!file.path.ends_with(".png")) continue;
        auto found = table.find(file.path);
        // Guards against the table answering with a different asset than the one asked for: only
        // an entry under this very path is decoded.
        if (!found || found.value().path != file.path) continue;
        const std::string* body = found.value().body;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr) continue;
        // Closing the loader completes the decoding, and a truncated image may show itself only
        // there, so both calls must succeed before the pixbuf is used.
        const bool decoded = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(body->data()),
                                                     body->size(), nullptr) != FALSE &&
                             gdk_pixbuf_loader_close(loader, nullptr) != FALSE;
        if (GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr; pixbuf != nullptr) {
            // The loader owns the pixbuf and is released below; the added reference keeps the icon
            // alive in the list. The caller frees both the list and these references.
            icons = g_list_append(icons, g_object_ref(pixbuf));
        }
        g_object_unref(loader);
    }
    return icons;
}

}  // namespace

// The name is set before GTK starts because GDK derives the window class, by which desktops match
// a window to its launcher, from it. Returns false, instead of ending the process, when no display
// can be opened.
bool init_gui(int* argc, char*** argv, const std::string& program_name) {
    g_set_prgname(program_name.c_str());
    return gtk_init_check(argc, argv) != FALSE;
}

app_window::app_window(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}

void app_window::present() {
    if (m_impl->destroyed || m_impl->window == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(m_impl->window));
    // No user event's time is at hand here, so the window manager decides whether the window takes
    // the focus or only asks for attention.
    gtk_window_present_with_time(GTK_WINDOW(m_impl->window), GDK_CURRENT_TIME);
}

// For an owner that drops the window without destroy(). on_destroy() runs inside
// gtk_widget_destroy(), while `m_impl` still exists, and so can still reach the bridge and the
// timers. After an earlier destruction there is nothing left to do.
app_window::~app_window() {
    if (m_impl && !m_impl->destroyed && m_impl->window != nullptr) {
        m_impl->save_geometry();
        m_impl->destroyed = true;
        gtk_widget_destroy(m_impl->window);
    }
}

result<std::unique_ptr<app_window>> app_window::open(const assets::asset_table& assets,
                                                     const bridge::dispatcher& dispatcher,
                                                     facilities::close_policy& close,
                                                     const window_options& options) {
    auto state = std::make_unique<impl>(assets, close, options);
    // The callbacks below keep this pointer. It stays valid when `state` moves into the app_window
    // at the end, since only the ownership moves and not the object.
    impl* self = state.get();

    // Local storage persists only when the data manager has its own data and cache directories.
    const auto data_dir = options.data_dir / "webview" / "data";
    const auto cache_dir = options.data_dir / "webview" / "cache";
    std::error_code ec;
    std::filesystem::create_directories(data_dir, ec);
    std::filesystem::create_directories(cache_dir, ec);
    // The context takes its own reference to the manager, so the local one may end with this
    // function.
    gobject_ptr<WebKitWebsiteDataManager> data(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.c_str(),
                     "base-cache-directory", cache_dir.c_str(), nullptr)));
    self->context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitWebContext* context = self->context.get();
    // Has to happen before the first load, which already asks for an address in this scheme.
    webkit_web_context_register_uri_scheme(context, k_scheme, serve_asset, self, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Secure and CORS-enabled, or module scripts (loaded in CORS mode) would be refused.
    webkit_security_manager_register_uri_scheme_as_secure(security, k_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_scheme);
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), self);
    if (options.automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), self);
    }

    self->content.reset(webkit_user_content_manager_new());
    WebKitUserContentManager* content = self->content.get();
    // Attached before the view exists, so the page's first script already finds the bridge. A
    // failure returns here, with no widget created yet that would need destroying.
    auto bridge = window_transport::attach(content, dispatcher);
    if (!bridge) return bridge.failure();
    self->bridge = std::move(bridge.value());

    // These three properties can only be given at construction, hence g_object_new() with all of
    // them at once.
    self->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", content, "is-controlled-by-automation",
                                              options.automation ? TRUE : FALSE, nullptr));
    self->bridge->show_in(self->view);
    g_signal_connect(self->view, "load-changed", G_CALLBACK(on_load_changed), self);
    g_signal_connect(self->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), self);
    g_signal_connect(self->view, "decide-policy", G_CALLBACK(on_decide_policy), self);
    g_signal_connect(self->view, "create", G_CALLBACK(on_create), self);

    self->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(self->window);
    gtk_window_set_title(window, options.name.c_str());
    // Set before place_window(), which replaces it only when a stored place could be fitted.
    gtk_window_set_default_size(window, k_width, k_height);
    GdkGeometry hints{};
    hints.min_width = k_min_width;
    hints.min_height = k_min_height;
    gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    place_window(window, options.place);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, TRUE);
    if (GList* icons = load_icons(options.icons); icons != nullptr) {
        gtk_window_set_icon_list(window, icons);
        // The window has taken its own references to the icons, so the list and the ones
        // load_icons() added are released.
        g_list_free_full(icons, g_object_unref);
    }
    gtk_container_add(GTK_CONTAINER(self->window), GTK_WIDGET(self->view));
    g_signal_connect(self->window, "delete-event", G_CALLBACK(on_delete), self);
    g_signal_connect(self->window, "destroy", G_CALLBACK(on_destroy), self);

    // Bounds the wait for the page: if no load finishes and no colour arrives within 3 seconds,
    // the window appears anyway.
    self->show_timer = g_timeout_add(k_show_fallback_ms, on_show_fallback, self);
    // Comes last, once every signal is connected and the window is complete, so that no event of
    // the first load is missed.
    webkit_web_view_load_uri(self->view, k_start_uri);
    return std::unique_ptr<app_window>(new app_window(std::move(state)));
}

// Gives nothing once the window is gone. Otherwise GTK supplies what it knows at any time, and the
// GDK window, which exists only once the widget is realised, refines it.
std::optional<facilities::window_facts> app_window::facts() const {
    if (m_impl->destroyed || m_impl->window == nullptr) return std::nullopt;
    GtkWindow* window = GTK_WINDOW(m_impl->window);
    facilities::window_facts f;
    f.title = gtk_window_get_title(window) != nullptr ? gtk_window_get_title(window) : "";
    gtk_window_get_size(window, &f.inner_width, &f.inner_height);
    gtk_window_get_position(window, &f.outer_x, &f.outer_y);
    f.scale_factor = gtk_widget_get_scale_factor(m_impl->window);
    f.visible = gtk_widget_get_visible(m_impl->window) != FALSE;
    f.focused = gtk_window_is_active(window) != FALSE;
    f.maximized = gtk_window_is_maximized(window) != FALSE;
    f.decorated = gtk_window_get_decorated(window) != FALSE;
    f.resizable = gtk_window_get_resizable(window) != FALSE;
    // Stand until the GDK window can tell more: with no frame known, the outer and inner
    // rectangles are the same. Once it exists, the frame's extents become the outer one and the
    // content's origin the inner position.
    f.outer_width = f.inner_width;
    f.outer_height = f.inner_height;
    f.inner_x = f.outer_x;
    f.inner_y = f.outer_y;
    if (GdkWindow* gdk = gtk_widget_get_window(m_impl->window); gdk != nullptr) {
        const GdkWindowState state = gdk_window_get_state(gdk);
        f.minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        f.fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        GdkRectangle frame{};
        gdk_window_get_frame_extents(gdk, &frame);
        f.outer_x = frame.x;
        f.outer_y = frame.y;
        f.outer_width = frame.width;
        f.outer_height = frame.height;
        gdk_window_get_origin(gdk, &f.inner_x, &f.inner_y);
    }
    gboolean dark = FALSE;
    if (GtkSettings* settings = gtk_settings_get_default(); settings != nullptr) {
        g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
    }
    // Reports GTK's preference for dark applications, not the colour read from the page.
    f.theme = dark != FALSE ? "dark" : "light";
    return f;
}

void app_window::destroy() {
    // Closes at once without asking the guard or the page; the geometry is still saved, and a
    // repeated call does nothing.
    m_impl->destroy_window();
}

// True means only that the change was requested: the window manager carries it out later, so
// facts() read straight afterwards may still give the old state.
bool app_window::toggle_maximize() {
    if (m_impl->destroyed || m_impl->window == nullptr) return false;
    GtkWindow* window = GTK_WINDOW(m_impl->window);
    if (gtk_window_is_maximized(window) != FALSE) {
        gtk_window_unmaximize(window);
    } else {
        gtk_window_maximize(window);
    }
    return true;
}

bridge::transport& app_window::transport() {
    // Never null, because open() fails when the bridge cannot be attached. The reference is good
    // for as long as this app_window exists, even after its window was destroyed.
    return *m_impl->bridge;
}

}  // namespace tandura::platform
