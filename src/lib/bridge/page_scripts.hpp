// The scripts that give the page `window.__TANDURA_HOST__`, one per transport.
#pragma once

#include <string>
#include <string_view>

namespace tandura::bridge {

// Window: injected at document start; posts calls to the script message handler "tandura", which answers
// each with the envelope (reply.hpp) as JSON text; channel frames are handed to __TANDURA_DELIVER__(header,
// line?) as function arguments.
std::string_view window_bridge_script();

// Serve mode: served as /__tandura/bridge.js before the module scripts; the token comes from the
// page's "#token=" fragment; calls go to POST /ipc/invoke, channel frames come from /ipc/events.
std::string_view serve_bridge_script();

// Where serve mode serves serve_bridge_script().
inline constexpr std::string_view k_serve_bridge_path = "/__tandura/bridge.js";

// Puts the serve bridge script before the page's own scripts: right after <head>, else at the very start.
std::string inject_bridge_script(std::string_view html);

}  // namespace tandura::bridge
