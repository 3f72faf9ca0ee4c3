// Window commands answer from one snapshot of the window's state; setters are not offered at all.
#include "lib/facilities/window/window_commands.hpp"

#include <cmath>
#include <functional>
#include <string>

namespace tandura::facilities {
namespace {

using json = nlohmann::json;

// Registers the window commands as closures that answer each request through its reply. The
// queries share add_query, which checks the label, takes a fresh window_facts snapshot and lets a
// small lambda pick its value out as JSON. Destroy and the maximise toggle call the window_control
// directly, and get_all_windows answers a constant. The closures hold the window by reference, so
// it must live as long as they can be called.
bool names_main_window(const json& args) {
    // On JSON that is not an object `find` returns `end()`, so a command called with no arguments
    // at all passes as the main window.
    const auto it = args.find("label");
    // A label of another type, such as 5, is refused like an unknown name; the type test also
    // keeps `get` from throwing.
    return it == args.end() || it->is_null() ||
           (it->is_string() && it->get<std::string>() == k_main_window_label);
}

// Rounds to the nearest pixel, halves away from zero: 3 at scale 1.5 is 4.5 and becomes 5, where a
// plain cast would give 4.
int physical(int logical, double scale) {
    return static_cast<int>(std::lround(logical * scale));
}

// `name` is captured by value because the closure needs it again for its error text, long after
// this call has returned.
void add_query(bridge::command_registry& registry, window_control& window, const std::string& name,
               std::function<json(const window_facts&)> query) {
    registry.add("plugin:window|" + name,
                 [&window, name, query = std::move(query)](const json& args, const bridge::reply& answer) {
                     if (!names_main_window(args)) return answer.fail("window not found");
                     const auto facts = window.facts();
                     if (!facts)
                         return answer.fail("plugin:window|" + name +
                                            " is not available: there is no window in serve mode");
                     answer.ok(query(*facts));
                 });
}

}  // namespace

void register_window_commands(bridge::command_registry& registry, window_control& window) {
    // Takes no snapshot first, so it also works without a window: window_slot then runs its own
    // end function.
    registry.add("plugin:window|destroy", [&window](const json& args, const bridge::reply& answer) {
        if (!names_main_window(args)) return answer.fail("window not found");
        // Answer first: the page's promise settles before the loop ends.
        answer.ok(nullptr);
        window.destroy();
    });
    // The toggle's own result tells whether a window exists, so the answer has to come after the
    // call, unlike in destroy.
    registry.add("plugin:window|internal_toggle_maximize",
                 [&window](const json& args, const bridge::reply& answer) {
                     if (!names_main_window(args)) return answer.fail("window not found");
                     if (!window.toggle_maximize()) return answer.fail("there is no window in serve mode");
                     answer.ok(nullptr);
                 });
    // Ignores its arguments, label included, and never asks the window, so it lists "main" even in
    // serve mode.
    registry.add("plugin:window|get_all_windows", [](const json&, const bridge::reply& answer) {
        answer.ok(json::array({k_main_window_label}));
    });

    // Sizes and positions are reported in physical pixels, with the scale factor beside them.
    add_query(registry, window, "title", [](const window_facts& f) { return json(f.title); });
    add_query(registry, window, "scale_factor", [](const window_facts& f) { return json(f.scale_factor); });
    add_query(registry, window, "inner_size", [](const window_facts& f) {
        // Each edge is scaled on its own: 1280 by 800 at factor 2 is reported as 2560 by 1600.
        return json{{"width", physical(f.inner_width, f.scale_factor)},
                    {"height", physical(f.inner_height, f.scale_factor)}};
    });
    add_query(registry, window, "outer_size", [](const window_facts& f) {
        return json{{"width", physical(f.outer_width, f.scale_factor)},
                    {"height", physical(f.outer_height, f.scale_factor)}};
    });
    add_query(registry, window, "inner_position", [](const window_facts& f) {
        return json{{"x", physical(f.inner_x, f.scale_factor)}, {"y", physical(f.inner_y, f.scale_factor)}};
    });
    add_query(registry, window, "outer_position", [](const window_facts& f) {
        return json{{"x", physical(f.outer_x, f.scale_factor)}, {"y", physical(f.outer_y, f.scale_factor)}};
    });
    add_query(registry, window, "is_maximized", [](const window_facts& f) { return json(f.maximized); });
    add_query(registry, window, "is_minimized", [](const window_facts& f) { return json(f.minimized); });
    add_query(registry, window, "is_fullscreen", [](const window_facts& f) { return json(f.fullscreen); });
    add_query(registry, window, "is_focused", [](const window_facts& f) { return json(f.focused); });
    add_query(registry, window, "is_visible", [](const window_facts& f) { return json(f.visible); });
    add_query(registry, window, "is_decorated", [](const window_facts& f) { return json(f.decorated); });
    add_query(registry, window, "is_resizable", [](const window_facts& f) { return json(f.resizable); });
    // The fixed answers still go through add_query, so a wrong label or a missing window fails
    // here as it does for the other queries.
    add_query(registry, window, "is_maximizable", [](const window_facts&) { return json(true); });
    add_query(registry, window, "is_minimizable", [](const window_facts&) { return json(true); });
    add_query(registry, window, "is_closable", [](const window_facts&) { return json(true); });
    add_query(registry, window, "is_enabled", [](const window_facts&) { return json(true); });
    add_query(registry, window, "is_always_on_top", [](const window_facts&) { return json(false); });
    // An unknown theme is sent as JSON null, not as an empty string.
    add_query(registry, window, "theme",
              [](const window_facts& f) { return f.theme.empty() ? json() : json(f.theme); });
}

}  // namespace tandura::facilities
