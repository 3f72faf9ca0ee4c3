// Recognising the channel tokens the page passes as arguments.
#include "lib/bridge/event_sink.hpp"

#include <charconv>

namespace tandura::bridge {

// Reads the numeric id out of a channel token, so `__CHANNEL__:42` gives 42, and gives nullopt for
// anything else.
std::optional<channel_id> parse_channel(const json& value) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    if (!text.starts_with(prefix)) return std::nullopt;
    channel_id id = 0;
    const char* first = text.data() + prefix.size();
    const char* last = text.data() + text.size();
    const auto [end, ec] = std::from_chars(first, last, id);
    // Text after the digits, as in `12x`, leaves `end` before `last`; an id over 64 bits sets
    // `ec`.
    if (ec != std::errc{} || end != last || first == last) return std::nullopt;
    return id;
}

}  // namespace tandura::bridge
