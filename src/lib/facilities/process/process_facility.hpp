// Child processes for the page: the engine sidecar only, with its output lines and exit as channel events.
#pragma once

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"

namespace tandura::facilities {

// The one program the page may start, resolved below the executable's directory.
inline constexpr const char* engine_program = "binaries/tandura-final-v1";

// `plugin:shell|spawn`, `plugin:shell|stdin_write`, `plugin:shell|kill`. Call on the thread that runs the
// default GLib main context; every child's I/O is driven by that loop.
void register_process_commands(bridge::command_registry& registry, const facility_context& context);

// Kills every running child with its process group. Safe to call more than once; also runs when the host
// exits.
void kill_all_children();

}  // namespace tandura::facilities
