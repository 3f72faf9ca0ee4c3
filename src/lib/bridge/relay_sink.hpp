// The event sink facilities are given at start-up, before the transport that delivers events exists.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "lib/bridge/event_sink.hpp"

namespace tandura::bridge {

// Forwards to the attached transport; holds messages (in order) until one is attached.
class relay_sink final : public event_sink {
public:
    void attach(event_sink* target) {
        std::vector<std::pair<channel_id, json>> held;
        std::lock_guard lock(m_mutex);
        m_target = target;
        if (m_target == nullptr) return;
        held.swap(m_held);
        for (auto& [channel, message] : held) m_target->to_channel(channel, std::move(message));
    }

    void to_channel(channel_id channel, json message) override {
        std::lock_guard lock(m_mutex);
        if (m_target != nullptr) {
            m_target->to_channel(channel, std::move(message));
        } else {
            m_held.emplace_back(channel, std::move(message));
        }
    }

private:
    std::mutex m_mutex;
    event_sink* m_target = nullptr;
    std::vector<std::pair<channel_id, json>> m_held;
};

}  // namespace tandura::bridge
