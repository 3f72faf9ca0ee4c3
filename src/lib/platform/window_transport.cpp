// Calls arrive as text through the script message handler and are answered through its reply; channel
// frames reach the page as the arguments of a function call, so no text is ever turned into script source.
#include "lib/platform/window_transport.hpp"

#include <string>

#include "lib/bridge/channel_frame.hpp"
#include "lib/bridge/page_scripts.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::platform {
namespace {

// Connects a WebKit page to the bridge's dispatcher in both directions. A script message goes
// through on_message to the dispatcher together with a reply object, whose answer returns to the
// page as one envelope string. Channel messages and lines become frames, and impl::deliver passes
// them to a function in the page. Answers and frames both go through post, so WebKit is used on
// the main loop and they leave in the order posted. A page number, raised by page_ended, separates
// the calls of one document from those of the next.
constexpr const char* k_handler = "tandura";
// The names `header` and `line` are bound by the dictionary keys that deliver fills in. The test
// before the call drops a frame quietly while the page has not defined the function.
constexpr std::string_view k_deliver = "window.__TANDURA_DELIVER__ && window.__TANDURA_DELIVER__(header);";
constexpr std::string_view k_deliver_line =
    "window.__TANDURA_DELIVER__ && window.__TANDURA_DELIVER__(header, line);";

void return_answer(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                   const std::string& json_text) {
    const std::string envelope = bridge::envelope(ok, json_text);
    JSCValue* value = jsc_value_new_string(context, envelope.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
}

}  // namespace

struct window_transport::impl {
    explicit impl(const bridge::dispatcher& d) : calls(d) {}

    // Held by reference, so the dispatcher must outlive the transport.
    const bridge::dispatcher& calls;
    WebKitUserContentManager* content = nullptr;  // owned by the window
    gulong message_handler = 0;
    WebKitWebView* view = nullptr;
    bridge::page_id page = 1;  // the document now shown; calls are counted against it
    std::function<void(bridge::page_id)> page_gone;

    void deliver(bridge::channel_frame frame) {
        // GVariant strings end at the first NUL; such a line travels inside its header instead.
        if (frame.line && frame.line->find('\0') != std::string::npos) {
            auto header = bridge::json::parse(frame.header);
            header["payload"] = std::move(*frame.line);
            // Bytes that are not valid UTF-8 become replacement characters here; the default error
            // handler would throw instead.
            frame = {header.dump(-1, ' ', false, bridge::json::error_handler_t::replace), std::nullopt};
        }
        post([this, frame = std::move(frame)] {
            // Tested when the task runs, not when it is posted, because the view may go away in
            // between.
            if (view == nullptr) return;
            GVariantDict arguments;
            g_variant_dict_init(&arguments, nullptr);
            g_variant_dict_insert_value(&arguments, "header", g_variant_new_string(frame.header.c_str()));
            if (frame.line)
                g_variant_dict_insert_value(&arguments, "line", g_variant_new_string(frame.line->c_str()));
            // The script has to match the arguments: a body that names `line` without that key
            // would fail with a reference error in the page.
            const std::string_view body = frame.line ? k_deliver_line : k_deliver;
            webkit_web_view_call_async_javascript_function(
                view, body.data(), static_cast<gssize>(body.size()), g_variant_dict_end(&arguments), nullptr,
                nullptr, nullptr, nullptr, nullptr);
        });
    }
};

namespace {

// Returns TRUE on each path, which tells WebKit that the reply is handled here, whether now or
// later.
gboolean on_message(WebKitUserContentManager* /*content*/, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
    auto* self = static_cast<window_transport::impl*>(data);
    JSCContext* context = jsc_value_get_context(value);
    if (jsc_value_is_string(value) == FALSE) {
        // The answer has to be JSON text, hence the quotes inside the string.
        return_answer(reply, context, false, "\"bridge message refused: not a call text\"");
        return TRUE;
    }
    char* raw = jsc_value_to_string(value);
    const std::string text = raw != nullptr ? raw : "";
    g_free(raw);

    // Held until the answer is delivered, which may be after this handler returns.
    webkit_script_message_reply_ref(reply);
    g_object_ref(context);
    // Whichever thread answers, post carries the answer to the main loop. It must be given exactly
    // once, since each run of the posted task drops one of the two references taken above. The
    // page number is the one at the time of the call, so an answer that comes after a page change
    // still belongs to the old document.
    bridge::reply answer(
        [reply, context](bool ok, std::string json_text) {
            post([reply, context, ok, json_text = std::move(json_text)] {
                return_answer(reply, context, ok, json_text);
                webkit_script_message_reply_unref(reply);
                g_object_unref(context);
            });
        },
        self->page);
    self->calls.dispatch_text(text, answer);
    return TRUE;
}

}  // namespace

window_transport::window_transport(std::unique_ptr<impl> state) : m_impl(std::move(state)) {}

window_transport::~window_transport() {
    // The signal carries a raw pointer to the impl and must be disconnected before that is freed;
    // the content manager therefore still has to exist here.
    if (m_impl->message_handler != 0) g_signal_handler_disconnect(m_impl->content, m_impl->message_handler);
}

result<std::unique_ptr<window_transport>> window_transport::attach(WebKitUserContentManager* content,
                                                                   const bridge::dispatcher& calls) {
    auto state = std::make_unique<impl>(calls);
    state->content = content;
    // Connected before the handler is registered, so no message can arrive unheard. The detail
    // after the colons must equal k_handler.
    state->message_handler = g_signal_connect(content, "script-message-with-reply-received::tandura",
                                              G_CALLBACK(on_message), state.get());
    if (webkit_user_content_manager_register_script_message_handler_with_reply(content, k_handler, nullptr) ==
        FALSE) {
        // The state is freed on return and no window_transport exists yet whose destructor would
        // disconnect the signal.
        g_signal_handler_disconnect(content, state->message_handler);
        return error{"window", "the bridge's script message handler could not be registered"};
    }
    const std::string_view script = bridge::window_bridge_script();
    // Injected at document start, so the bridge is there before the page's own scripts run, and
    // only in the top frame, so embedded frames do not get it.
    WebKitUserScript* user_script =
        webkit_user_script_new(std::string(script).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
    return std::unique_ptr<window_transport>(new window_transport(std::move(state)));
}

void window_transport::show_in(WebKitWebView* view) {
    m_impl->view = view;
}

void window_transport::page_ended() {
    // The listener hears the number of the page that ended, before it is raised: when page 1 ends
    // it receives 1, and later calls count against 2.
    if (m_impl->page_gone) m_impl->page_gone(m_impl->page);
    ++m_impl->page;
}

void window_transport::on_page_gone(std::function<void(bridge::page_id)> listener) {
    m_impl->page_gone = std::move(listener);
}

void window_transport::to_channel(bridge::channel_id channel, bridge::json message) {
    m_impl->deliver(bridge::frame_message(channel, std::move(message)));
}

void window_transport::line_to_channel(bridge::channel_id channel, std::string_view event, std::string line) {
    m_impl->deliver(bridge::frame_line(channel, event, std::move(line)));
}

}  // namespace tandura::platform
