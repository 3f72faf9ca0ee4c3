// Channel frames: the header is written once here for both transports.
#include "lib/bridge/channel_frame.hpp"

namespace tandura::bridge {
namespace {

std::string header_text(const json& header) {
    // Text from child processes may hold invalid UTF-8; it must not make a message impossible to send.
    return header.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

channel_frame frame_message(channel_id channel, json message) {
    if (!message.is_object()) message = json{{"payload", std::move(message)}};
    message["channel"] = channel;
    return {header_text(message), std::nullopt};
}

channel_frame frame_line(channel_id channel, std::string_view event, std::string line) {
    return {header_text(json{{"channel", channel}, {"event", event}}), std::move(line)};
}

}  // namespace tandura::bridge
