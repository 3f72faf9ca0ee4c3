// Where host-to-page messages go: process output on a page-given channel, named events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandura::bridge {

using json = nlohmann::json;
using channel_id = std::uint64_t;

// Channels are handed over by the page as the string "__CHANNEL__:<id>" inside an argument.
std::optional<channel_id> parse_channel(const json& value);

class event_sink {
public:
    virtual ~event_sink() = default;
    // Delivers `message` to the page callback behind `channel`, in call order. Thread-safe.
    virtual void to_channel(channel_id channel, json message) = 0;
};

}  // namespace tandura::bridge
