// An event sink that keeps every channel message, in order.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "lib/bridge/event_sink.hpp"

namespace tandura::testing {

struct recording_sink final : bridge::event_sink {
    std::mutex mutex;
    std::vector<std::pair<bridge::channel_id, bridge::json>> messages;

    void to_channel(bridge::channel_id channel, bridge::json message) override {
        std::lock_guard lock(mutex);
        messages.emplace_back(channel, std::move(message));
    }
};

}  // namespace tandura::testing
