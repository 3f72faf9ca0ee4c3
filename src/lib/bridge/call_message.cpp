// Call parsing: size and depth limits first, so no hostile message is ever recursed into.
#include "lib/bridge/call_message.hpp"

#include <optional>

#include "common/json_text.hpp"

namespace tandura::bridge {
namespace {

// Turns the text of one call into a command name and an argument object, or into an error that
// starts with "bridge message refused: ". parse_call checks the size, tries the framed form if the
// text has a line feed, and otherwise parses the whole text as one JSON value. Both forms go
// through parse_json, which limits the depth, and to_call, which checks the shape.
error refused(const std::string& why) {
    return {"message", "bridge message refused: " + why};
}

result<json> parse_json(std::string_view text) {
    if (json_text::nesting_depth(text, k_max_json_depth) > k_max_json_depth) {
        return refused("nested deeper than " + std::to_string(k_max_json_depth) + " levels");
    }
    json value = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) return refused("not JSON");
    return value;
}

result<call> to_call(json message) {
    if (!message.is_object()) return refused("not a JSON object");
    const auto cmd = message.find("cmd");
    if (cmd == message.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
        return refused("it names no command");
    }
    // An absent or null `args` leaves this empty object, so {"cmd":"greet","args":null} gives
    // `greet` with {}.
    call parsed{cmd->get<std::string>(), json::object()};
    if (const auto args = message.find("args"); args != message.end() && !args->is_null()) {
        if (!args->is_object()) return refused("`args` of command `" + parsed.cmd + "` is not an object");
        parsed.args = std::move(*args);
    }
    return parsed;
}

// nullopt when the first line is not a header naming a raw argument: the text is then one JSON call.
std::optional<result<call>> parse_framed(std::string_view header_text, std::string_view body) {
    auto header = parse_json(header_text);
    // A pretty-printed call may have `{` as its first line, which does not parse alone; nullopt
    // makes parse_call try the whole text.
    if (!header || !header.value().is_object() || !header.value().contains("body")) return std::nullopt;
    // Copied out, because the header is changed and then moved into to_call.
    const json target = header.value()["body"];
    header.value().erase("body");
    auto parsed = to_call(std::move(header.value()));
    // The header has named a body by now, so an error is final and the text is not tried again as
    // plain JSON.
    if (!parsed) return parsed;
    if (!target.is_string() || target.get_ref<const std::string&>().empty()) {
        return refused("`body` of command `" + parsed.value().cmd + "` does not name an argument");
    }
    const auto& name = target.get_ref<const std::string&>();
    if (parsed.value().args.contains(name)) {
        return refused("argument `" + name + "` of command `" + parsed.value().cmd + "` is given twice");
    }
    parsed.value().args[name] = std::string(body);
    return parsed;
}

}  // namespace

result<call> parse_call(std::string_view text) {
    if (text.size() > k_max_message_bytes) {
        return refused("larger than " + std::to_string(k_max_message_bytes) + " bytes");
    }
    if (const auto line_end = text.find('\n'); line_end != std::string_view::npos) {
        if (auto framed = parse_framed(text.substr(0, line_end), text.substr(line_end + 1))) {
            return std::move(*framed);
        }
    }
    auto message = parse_json(text);
    if (!message) return message.failure();
    return to_call(std::move(message.value()));
}

}  // namespace tandura::bridge
