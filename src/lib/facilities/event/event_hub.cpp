// Listener bookkeeping for page-visible events; delivery goes through the transport's event sink.
#include "lib/facilities/event/event_hub.hpp"

#include <algorithm>
#include <optional>

namespace tandura::facilities {

// Keeps the listeners and the latest retained payload of each event name, and turns an emit into
// one channel message per matching listener. emit and emit_to both go through deliver, which
// copies the matches under the mutex and sends after releasing it. retain stores its payload
// before emitting, so that listen can hand it to a listener that comes later. The one mutex guards
// the listeners, the retained payloads and the id counter.
bool is_valid_event_name(std::string_view event) {
    if (event.empty()) return false;
    return std::all_of(event.begin(), event.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '/' || c == ':' || c == '_';
    });
}

result<std::uint64_t> event_hub::listen(std::string_view event, std::string target_label,
                                        bridge::channel_id handler) {
    if (!is_valid_event_name(event)) {
        return error{"argument", "invalid event name `" + std::string(event) +
                                     "`: use letters, digits, '-', '/', ':' and '_'"};
    }
    std::optional<json> retained;
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_next_id++;
        // Registering and looking up the retained payload under one lock means a concurrent retain
        // is not missed: the new listener gets it here or through retain's own emit.
        m_listeners.push_back({id, std::string(event), std::move(target_label), handler});
        const auto kept = std::find_if(m_retained.begin(), m_retained.end(),
                                       [&](const auto& entry) { return entry.first == event; });
        if (kept != m_retained.end()) retained = kept->second;
    }
    // Sent from a copy after the lock is released, since the sink may call back into the hub.
    if (retained) m_sink.to_channel(handler, json{{"event", event}, {"id", id}, {"payload", *retained}});
    return id;
}

void event_hub::retain(std::string_view event, json payload) {
    {
        std::lock_guard lock(m_mutex);
        // Dropping the old entry first keeps at most one payload per event name.
        std::erase_if(m_retained, [&](const auto& entry) { return entry.first == event; });
        m_retained.emplace_back(std::string(event), payload);
    }
    emit(event, payload);
}

void event_hub::unlisten(std::string_view event, std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_listeners, [&](const listener& l) { return l.id == id && l.event == event; });
}

std::size_t event_hub::deliver(std::string_view event, const std::string* target_label, const json& payload) {
    std::vector<listener> reached;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& l : m_listeners) {
            if (l.event != event) continue;
            // A null label reaches every listener of the event. Emitting to "main" reaches those
            // registered for "main" or for "", but not those for "settings".
            if (target_label != nullptr && !l.target_label.empty() && l.target_label != *target_label)
                continue;
            reached.push_back(l);
        }
    }
    // Outside the lock: a sink may run page code that listens again.
    for (const auto& l : reached) {
        m_sink.to_channel(l.handler, json{{"event", l.event}, {"id", l.id}, {"payload", payload}});
    }
    return reached.size();
}

std::size_t event_hub::emit(std::string_view event, const json& payload) {
    return deliver(event, nullptr, payload);
}

std::size_t event_hub::emit_to(std::string_view target_label, std::string_view event, const json& payload) {
    const std::string label(target_label);
    return deliver(event, &label, payload);
}

bool event_hub::has_listeners(std::string_view event) const {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_listeners.begin(), m_listeners.end(),
                       [&](const listener& l) { return l.event == event; });
}

void event_hub::clear() {
    // Retained payloads and the id counter stay, so a reloaded page gets the retained news again
    // and old ids are not reused.
    std::lock_guard lock(m_mutex);
    m_listeners.clear();
}

}  // namespace tandura::facilities
