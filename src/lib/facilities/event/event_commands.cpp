// Argument decoding for the event commands; the bookkeeping lives in event_hub.
#include "lib/facilities/event/event_commands.hpp"

#include "lib/bridge/arguments.hpp"

namespace tandura::facilities {
namespace {

// "" stands for every target.
result<std::string> target_label(const json& args, std::string_view command) {
    const auto it = args.find("target");
    if (it == args.end() || it->is_null()) return std::string();
    if (it->is_string()) return it->get<std::string>();
    if (it->is_object()) {
        const auto kind = it->find("kind");
        if (kind != it->end() && kind->is_string()) {
            const auto& k = kind->get_ref<const std::string&>();
            // Both kinds mean every target, and a label given beside them is ignored.
            if (k == "Any" || k == "App") return std::string();
            // Other kinds are not told apart, only the label counts: {kind: "Window", label:
            // "main"} gives "main", just like the plain string "main". Without a string label the
            // object falls through to the error.
            const auto label = it->find("label");
            if (label != it->end() && label->is_string()) return label->get<std::string>();
        }
    }
    return error{"argument", "invalid args `target` for command `" + std::string(command) +
                                 "`: expected a label or {kind, label}"};
}

// A missing payload becomes JSON null, so listeners still find a `payload` key in the message.
json payload_of(const json& args) {
    const auto it = args.find("payload");
    return it == args.end() ? json() : *it;
}

}  // namespace

// The handlers keep a reference to the hub, which must therefore outlive the registry.
void register_event_commands(bridge::command_registry& registry, event_hub& hub) {
    registry.add("plugin:event|listen", [&hub](const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:event|listen";
        auto event = bridge::string_arg(args, "event", cmd);
        if (!event) return answer.fail(event.failure().message);
        auto target = target_label(args, cmd);
        if (!target) return answer.fail(target.failure().message);
        const auto handler_arg = args.find("handler");
        // An absent handler and one that does not parse both end as an empty optional, so a single
        // test covers them.
        const auto handler = handler_arg == args.end() ? std::nullopt : bridge::parse_channel(*handler_arg);
        if (!handler) {
            return answer.fail(
                "invalid args `handler` for command `plugin:event|listen`: expected a channel");
        }
        // The event name is not checked here because hub.listen does it and returns the failure.
        // The id in the answer is what the page passes back as `eventId`.
        auto id = hub.listen(event.value(), std::move(target.value()), *handler);
        if (!id) return answer.fail(id.failure().message);
        answer.ok(id.value());
    });
    registry.add("plugin:event|unlisten", [&hub](const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:event|unlisten";
        auto event = bridge::string_arg(args, "event", cmd);
        if (!event) return answer.fail(event.failure().message);
        auto id = bridge::integer_arg(args, "eventId", cmd);
        if (!id) return answer.fail(id.failure().message);
        // The hub removes a listener only when both name and id match. Nothing reports whether one
        // was found, so a repeated unlisten also succeeds.
        hub.unlisten(event.value(), static_cast<std::uint64_t>(id.value()));
        answer.ok(nullptr);
    });
    registry.add("plugin:event|emit", [&hub](const json& args, const bridge::reply& answer) {
        auto event = bridge::string_arg(args, "event", "plugin:event|emit");
        if (!event) return answer.fail(event.failure().message);
        // The hub's emit does not check names, unlike its listen, so the check has to happen
        // before the call.
        if (!is_valid_event_name(event.value()))
            return answer.fail("invalid event name `" + event.value() + "`");
        // The number of listeners reached is dropped: emitting to nobody is still a success.
        hub.emit(event.value(), payload_of(args));
        answer.ok(nullptr);
    });
    registry.add("plugin:event|emit_to", [&hub](const json& args, const bridge::reply& answer) {
        constexpr std::string_view cmd = "plugin:event|emit_to";
        auto event = bridge::string_arg(args, "event", cmd);
        if (!event) return answer.fail(event.failure().message);
        if (!is_valid_event_name(event.value()))
            return answer.fail("invalid event name `" + event.value() + "`");
        auto target = target_label(args, cmd);
        if (!target) return answer.fail(target.failure().message);
        // An empty label has to go through emit. Passed to emit_to, it would reach only the
        // listeners registered without a label and skip those for a named target.
        if (target.value().empty()) {
            hub.emit(event.value(), payload_of(args));
        } else {
            hub.emit_to(target.value(), event.value(), payload_of(args));
        }
        answer.ok(nullptr);
    });
}

}  // namespace tandura::facilities
