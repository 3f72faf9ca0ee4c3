// How a channel message crosses to the page, on either transport.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/bridge/event_sink.hpp"

namespace tandura::bridge {

// A one-line JSON header, {"channel": id, ...the message's members}, and for a line message the line
// itself, raw: the page sets it as the message's `payload` without parsing it (an engine's output line is
// parsed once, by the engine link, not first as a JSON string inside an event).
struct channel_frame {
    std::string header;
    std::optional<std::string> line;

    [[nodiscard]] std::size_t size() const { return header.size() + (line ? line->size() : 0); }
};

// A message that is not an object is carried as {"payload": message}.
channel_frame frame_message(channel_id channel, json message);
// {"channel", "event"} and the line; `line` must be valid UTF-8.
channel_frame frame_line(channel_id channel, std::string_view event, std::string line);

}  // namespace tandura::bridge
