// The event sink facilities are given at start-up, before the transport that delivers events exists.
#pragma once

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "lib/bridge/event_sink.hpp"

namespace tandura::bridge {

// Forwards to the attached transport; holds messages (in order) until one is attached.
class relay_sink final : public event_sink {
public:
    void attach(event_sink* target) {
        std::vector<held> waiting;
        std::lock_guard lock(m_mutex);
        m_target = target;
        if (m_target == nullptr) return;
        waiting.swap(m_held);
        for (auto& message : waiting) forward(std::move(message));
    }

    void to_channel(channel_id channel, json message) override {
        std::lock_guard lock(m_mutex);
        hold_or_forward({channel, std::move(message), {}, std::nullopt});
    }

    void line_to_channel(channel_id channel, std::string_view event, std::string line) override {
        std::lock_guard lock(m_mutex);
        hold_or_forward({channel, nullptr, std::string(event), std::move(line)});
    }

private:
    struct held {
        channel_id channel;
        json message;
        std::string event;  // with `line`: a line message
        std::optional<std::string> line;
    };

    void hold_or_forward(held message) {
        if (m_target == nullptr) {
            m_held.push_back(std::move(message));
        } else {
            forward(std::move(message));
        }
    }
    void forward(held message) {
        if (message.line) {
            m_target->line_to_channel(message.channel, message.event, std::move(*message.line));
        } else {
            m_target->to_channel(message.channel, std::move(message.message));
        }
    }

    std::mutex m_mutex;
    event_sink* m_target = nullptr;
    std::vector<held> m_held;
};

}  // namespace tandura::bridge
