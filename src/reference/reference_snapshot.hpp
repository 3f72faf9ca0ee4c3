// The reference dataset reader behind `reference_snapshot`: the whole read-only database as one JSON text.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>

#include "common/result.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/facility_context.hpp"

namespace tandura::reference {

struct read_options {
    int busy_timeout_ms = 5000;
    // The default dataset reads in about 0.2 s; a file that takes this long is stopped, not waited for.
    std::chrono::milliseconds time_budget{30000};
    const std::atomic<bool>* cancel = nullptr;  // set: the read stops at its next check
};

// Where the reference database sits below the resource directory.
inline constexpr const char* database_relative_path = "data/tandura-reference.sqlite";

// Opens `resource_dir`/data/tandura-reference.sqlite afresh and serialises it; the error message is the
// exact text the page receives.
result<std::string> read_reference_snapshot(const std::filesystem::path& resource_dir,
                                            const read_options& options = {});

// The same for a database file named directly.
result<std::string> read_reference_database(const std::filesystem::path& database,
                                            const read_options& options = {});

// Adds `reference_snapshot`, read on a thread of its own (calls run one at a time, in order) and answered
// from there.
void register_reference_commands(bridge::command_registry& registry,
                                 const facilities::facility_context& context);

// Stops a read in progress and waits for the reader thread: at shut-down.
void stop_reference_reader();

}  // namespace tandura::reference
