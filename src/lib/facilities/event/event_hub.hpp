// Named events the page listens to through channels, and the emitters that reach them.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "lib/bridge/event_sink.hpp"

namespace tandura::facilities {

using json = nlohmann::json;

// Raised on the page when the user asks the window to close; see the bridge script.
inline constexpr std::string_view k_close_requested_event = "tandura://close-requested";

// Listeners receive {"event": name, "id": listener id, "payload": payload} on their channel.
class event_hub {
public:
    explicit event_hub(bridge::event_sink& sink) : m_sink(sink) {}

    // `target_label` empty means every target. Returns the listener id.
    result<std::uint64_t> listen(std::string_view event, std::string target_label,
                                 bridge::channel_id handler);
    void unlisten(std::string_view event, std::uint64_t id);
    // Delivers to every listener of `event`; returns how many were reached.
    std::size_t emit(std::string_view event, const json& payload);
    // For news the page must not miss, even when it arrives before the page listens: delivered to every
    // listener now, and to each one that listens later (also after a reload). A later call replaces it.
    void retain(std::string_view event, json payload);
    // Delivers to listeners of `event` whose target is `target_label` or every target.
    std::size_t emit_to(std::string_view target_label, std::string_view event, const json& payload);
    [[nodiscard]] bool has_listeners(std::string_view event) const;
    // The page that registered the listeners is gone (reload or crash): its channels are dead.
    void clear();

private:
    struct listener {
        std::uint64_t id;
        std::string event;
        std::string target_label;
        bridge::channel_id handler;
    };
    std::size_t deliver(std::string_view event, const std::string* target_label, const json& payload);

    bridge::event_sink& m_sink;
    mutable std::mutex m_mutex;
    std::vector<listener> m_listeners;
    std::vector<std::pair<std::string, json>> m_retained;
    std::uint64_t m_next_id = 1;
};

[[nodiscard]] bool is_valid_event_name(std::string_view event);

}  // namespace tandura::facilities
