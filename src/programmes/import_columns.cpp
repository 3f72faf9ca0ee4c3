// The tool prints one JSON line; anything else it says (its usage on a refused command line) is the error.
#include "programmes/import_columns.hpp"

#include <memory>
#include <string>

#include "lib/facilities/process/process_facility.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "programmes/import_run.hpp"

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A listing is at most a few columns' worth of text per column, far below this.
constexpr std::size_t k_max_output_bytes = 64U << 20U;

// Shared by the child's handlers, which keep it alive after list_import_columns has returned. It
// gathers both outputs until the child ends.
struct listing_run {
    std::string out;
    std::string err;
    std::shared_ptr<facilities::child_process> process;
    std::function<void(result<json>)> done;
};

// A file that was not chosen leaves out its option as well as its path. The column choices come
// last and are passed on unchanged.
std::vector<std::string> listing_arguments(const column_request& request) {
    std::vector<std::string> arguments{"--list-columns", "--phenotypes", request.phenotypes.string()};
    if (request.pedigree) arguments.insert(arguments.end(), {"--pedigree", request.pedigree->string()});
    if (request.map) arguments.insert(arguments.end(), {"--map", request.map->string()});
    arguments.insert(arguments.end(), request.column_arguments.begin(), request.column_arguments.end());
    return arguments;
}

// The exit code decides first. On failure stderr becomes the message, without its trailing
// newlines; on success stderr is ignored and stdout must be a JSON object, so `[1]` is refused.
result<json> answer_of(const listing_run& run, const facilities::exit_status& status) {
    if (status.code != 0) {
        std::string message = run.err.empty() ? "the import tool ended without an answer" : run.err;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        return error{"import", "the columns cannot be read: " + message};
    }
    // The false turns exceptions off: bad text comes back as a discarded value, which the next
    // line tests.
    json parsed = json::parse(run.out, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        return error{"import", "the columns cannot be read: the import tool's answer is not a document"};
    return parsed;
}

}  // namespace

void list_import_columns(const fs::path& helper_dir, const column_request& request,
                         std::function<void(result<json>)> done) {
    auto run = std::make_shared<listing_run>();
    run->done = std::move(done);
    facilities::child_handlers handlers;
    handlers.out = [run](std::string_view line) {
        // Lines arrive without their newline, so it is put back. A line that would bring the total
        // to 67,108,864 bytes is dropped whole, which bounds memory; if that line was the answer,
        // answer_of reports that there is no document.
        if (run->out.size() + line.size() < k_max_output_bytes) run->out.append(line).push_back('\n');
    };
    handlers.err = [run](std::string_view line) {
        if (run->err.size() + line.size() < k_max_output_bytes) run->err.append(line).push_back('\n');
    };
    handlers.failure = [run](const std::string& message) { run->err += message + "\n"; };
    handlers.ended = [run](facilities::exit_status status) {
        // Moved out of the run, so the callback and what it captured are released when this
        // handler ends.
        auto answer = std::move(run->done);
        if (answer) answer(answer_of(*run, status));
        // The child holds these handlers: let go of it once its call has returned.
        facilities::post([run] { run->process.reset(); });
    };
    // Two outcomes reach the caller through `done`: a start that fails answers before this
    // function returns, and a child that ran answers later from the `ended` handler.
    auto started = facilities::start_child({helper_dir / import_program, listing_arguments(request), {}},
                                           std::move(handlers));
    if (!started) {
        run->done(error{"import", "the import tool could not be started: " + started.failure().message});
        return;
    }
    // The tool is given nothing to read, so a read of its input meets the end at once.
    started.value()->close_input();
    // This closes a ring: the run holds the child, the child its handlers, and they the run. The
    // reset posted by `ended` breaks it.
    run->process = std::move(started.value());
}

}  // namespace tandura::programmes
