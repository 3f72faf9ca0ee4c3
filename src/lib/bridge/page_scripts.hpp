// The scripts that give the page `window.__TANDURA_HOST__`, one per transport.
#pragma once

#include <string_view>

namespace tandura::bridge {

// Window: injected at document start; posts calls to the script message handler "tandura", which
// answers each with {ok, value} as JSON text; channel messages arrive via __TANDURA_CHANNEL__(id, message).
std::string_view window_bridge_script();

// Serve mode: served as /__tandura/bridge.js before the module scripts; the token comes from the
// page's "#token=" fragment; calls go to POST /ipc/invoke, channel messages come from /ipc/events.
std::string_view serve_bridge_script();

}  // namespace tandura::bridge
