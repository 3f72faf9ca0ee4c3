// Child processes for the page: the engine sidecar only, with its output lines and exit as channel events.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/process/child_process.hpp"

namespace tandura::facilities {

// The one program the page may start, by the name the page uses; the file is its last component, looked
// for in the helper directory (app/binaries/ in the build tree, libexec/tandura/ when installed).
inline constexpr const char* engine_program = "binaries/tandura-final-v1";

// A page runs one engine, and may start its replacement before the old one has ended; every page
// together (serve mode serves several) at most this many.
inline constexpr std::size_t k_max_children_per_page = 2;
inline constexpr std::size_t k_max_children = 8;

// Children start through `launch` from now on (the platform's, installed at start-up).
void use_child_launcher(child_launcher launch);
// Starts a child through the installed launcher; refused when none is installed.
result<std::shared_ptr<child_process>> start_child(const launch_spec& launch, child_handlers handlers);

// `plugin:shell|spawn`, `plugin:shell|stdin_write`, `plugin:shell|kill`. Call on the thread that runs the
// main loop; every child's I/O is driven by that loop. Output lines reach the page through
// event_sink::line_to_channel ("Stdout", "Stderr"); "Error" and "Terminated" (last) as messages.
void register_process_commands(bridge::command_registry& registry, const facility_context& context);

// The page is gone (reloaded, closed): its children can no longer be reached, so they are killed.
void end_page_children(bridge::page_id page);

// Ends the engines running now, as below; `ended` runs once each of them has ended and been reaped. Engines
// started meanwhile are not waited for.
void end_engines(std::function<void()> ended,
                 std::chrono::milliseconds grace = std::chrono::milliseconds(500));

// Engines started from now on load this bundle folder (empty: the engine's own, beside it).
void use_engine_bundle(std::filesystem::path bundle_dir);

// Starts the engine on `bundle_dir` with nothing to answer: `done` (on the main loop) is success when it
// accepted the bundle, or the engine's own reason when it refused it.
void check_engine_bundle(const std::filesystem::path& helper_dir, const std::filesystem::path& bundle_dir,
                         std::function<void(status)> done);

// Ends every child at shut-down: its input is closed (the engine then exits by itself), and after `grace`
// whatever still runs is killed with its process group. `ended` runs on the main loop once every child has
// ended and been reaped; the loop must keep running until then.
void end_all_children(std::function<void()> ended,
                      std::chrono::milliseconds grace = std::chrono::milliseconds(500));

// The last resort when the host exits: kills every running child with its process group, and waits up to
// `limit` for each to be reaped, without the main loop, so none is left a zombie where nothing reaps
// orphans. Also runs at exit.
void kill_all_children(std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace tandura::facilities
