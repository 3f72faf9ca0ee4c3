// Fuzzes the bridge's call parsing, its order of checks and the argument checks of the commands that run
// without side effects beyond the process: every input gets exactly one answer, and every answer and
// event is valid JSON.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lib/bridge/channel_frame.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/commands/greet.hpp"
#include "lib/facilities/app/app_commands.hpp"
#include "lib/facilities/event/event_commands.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/opener/opener.hpp"
#include "lib/facilities/path/path_commands.hpp"
#include "lib/facilities/window/window_commands.hpp"
#include "lib/facilities/window/window_slot.hpp"

namespace {

using namespace tandura;
using nlohmann::json;

void require_json(std::string_view text) {
    if (!json::accept(text)) std::abort();
}

// Writes each message as a transport would, so a value that cannot be written shows up here.
struct framing_sink final : bridge::event_sink {
    void to_channel(bridge::channel_id channel, json message) override {
        require_json(bridge::frame_message(channel, std::move(message)).header);
    }
};

// The opener's desktop, minus the launch: a folder handed over must lie in the app's own folders (a chosen
// file can only come from a dialog, which no input here can open), and only the allowed link schemes pass.
facilities::desktop_links fuzz_desktop() {
    return {[](std::string_view text) -> result<facilities::uri_parts> {
                const auto colon = text.find(':');
                if (colon == std::string_view::npos || colon == 0) return error{"argument", "not a URI"};
                std::string scheme(text.substr(0, colon));
                for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                return facilities::uri_parts{scheme, ""};
            },
            [](const std::filesystem::path& path) { return "file://" + path.string(); },
            [](const std::string& uri) -> status {
                std::string lower = uri.substr(0, 16);
                for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                const bool link = lower.starts_with("http:") || lower.starts_with("https:") ||
                                  lower.starts_with("mailto:") || lower.starts_with("tel:");
                if (!link && !uri.starts_with("file:///home/u/")) std::abort();
                return success();
            }};
}

struct fixture {
    framing_sink sink;
    facilities::host_paths paths{"/opt/tandura", "/opt/tandura", "/opt/tandura/binaries", "/home/u/.config/t",
                                 "/home/u/.local/share/t"};
    facilities::event_hub hub{sink};
    facilities::window_slot window{nullptr};
    bridge::command_registry registry;
    facilities::chosen_files chosen;
    facilities::desktop_links desktop = fuzz_desktop();

    fixture() {
        const facilities::facility_context context{paths, sink};
        commands::register_greet_command(registry);
        facilities::register_event_commands(registry, hub);
        facilities::register_path_commands(
            registry, context,
            [](facilities::user_folder) -> std::optional<std::filesystem::path> {
                return "/home/fuzz/Downloads";
            },
            [](const char*) -> std::optional<std::string> { return std::nullopt; });
        facilities::register_app_commands(registry);
        facilities::register_window_commands(registry, window);
        facilities::register_opener_commands(
            registry, {{"/home/u/.config/t", "/home/u/.local/share/t", "/home/u/.local/state/t"}, chosen},
            desktop);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fixture* f = new fixture;
    int answers = 0;
    {
        const bridge::reply answer([&answers](bool ok, std::string json_text) {
            ++answers;
            require_json(json_text);
            require_json(bridge::envelope(ok, json_text));
        });
        bridge::dispatcher(f->registry)
            .dispatch_text(std::string_view(reinterpret_cast<const char*>(data), size), answer);
    }
    if (answers != 1) std::abort();
    f->hub.clear();  // listeners must not pile up across inputs
    return 0;
}
