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
    // Delivers {"event": event, "payload": line}, in order with to_channel. A transport that can carry the
    // line as text (a child's output, one line per message) overrides this; `line` is valid UTF-8.
    virtual void line_to_channel(channel_id channel, std::string_view event, std::string line) {
        to_channel(channel, json{{"event", event}, {"payload", std::move(line)}});
    }
};

}  // namespace tandura::bridge
