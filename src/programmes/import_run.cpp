// Runs `tandura-import --progress=json` as a child process and turns what it says into events.
#include "programmes/import_run.hpp"

#include <fstream>

#include "lib/facilities/process/process_facility.hpp"

namespace tandura::programmes {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns an import request into a command line, runs it as a child process and reports to one
// listener. start() makes a `run` that the child's handlers share and keeps it in m_current, which
// is what limits imports to one at a time. Each line of standard error goes through
// read_import_line: progress is passed on at once, while an outcome document waits in the run
// until the process ends. The ended handler then judges success, clears folders, frees m_current
// and sends the last payload. cancel() and stop() only set a flag and ask the process to
// terminate, leaving the rest to that handler.
struct import_runner::run {
    std::string import_id;
    std::string programme_id;
    fs::path destination;
    // Null until the child has started. It is set before m_current is, so cancel() and stop() can
    // use it without a test.
    std::shared_ptr<facilities::child_process> process;
    // Stays empty when the tool ends without writing its document; end_payload then describes the
    // exit status instead.
    std::optional<json> outcome;
    // Silences later progress and makes the ended handler treat the run as not made, even if the
    // tool still exits with 0.
    bool cancelled = false;
};

namespace {

error refusal(std::string message) {
    return {"import", std::move(message)};
}

// A sibling of the programme's folder, so writing the traits does not create the destination
// itself. programme_store looks for the same suffix when it tidies up at start.
fs::path staging_of(const fs::path& destination) {
    return destination.string() + staging_suffix;
}

// The traits file the tool reads, in the staging folder beside the programme's.
result<std::optional<fs::path>> write_staged_traits(const import_request& request,
                                                    const fs::path& destination) {
    // No trait table is a success with an empty value: no folder is made, and import_arguments
    // leaves out --traits.
    if (!request.choices.traits_csv) return std::optional<fs::path>();
    std::error_code ec;
    const fs::path staging = staging_of(destination);
    fs::create_directories(staging, ec);
    if (ec) return refusal("cannot prepare the import: " + ec.message());
    const fs::path traits = staging / "traits.csv";
    std::ofstream out(traits, std::ios::binary);
    out << *request.choices.traits_csv;
    // Closing flushes what is still buffered, so the test below also catches a write that fails
    // only now, such as on a full disk.
    out.close();
    if (!out) return refusal("cannot prepare the import: " + traits.string() + " cannot be written");
    return std::optional<fs::path>(traits);
}

std::vector<std::string> import_arguments(const import_request& request, const fs::path& destination,
                                          const std::optional<fs::path>& traits) {
    std::vector<std::string> arguments{"--phenotypes", request.phenotypes.string(), "--genotypes",
                                       request.genotypes.string()};
    if (request.pedigree) {
        arguments.emplace_back("--pedigree");
        arguments.push_back(request.pedigree->string());
    }
    if (request.map) {
        arguments.emplace_back("--map");
        arguments.push_back(request.map->string());
    }
    if (traits) {
        arguments.emplace_back("--traits");
        arguments.push_back(traits->string());
    }
    // The choices are already spelled as options and are appended unchanged.
    arguments.insert(arguments.end(), request.choices.column_arguments.begin(),
                     request.choices.column_arguments.end());
    arguments.insert(arguments.end(), request.choices.progeny_arguments.begin(),
                     request.choices.progeny_arguments.end());
    arguments.emplace_back("--name");
    arguments.push_back(request.name);
    arguments.emplace_back("--out");
    arguments.push_back(destination.string());
    arguments.emplace_back("--progress=json");
    return arguments;
}

// Nothing of a run that did not succeed stays: the tool removes its own folders, and this covers a tool
// that was killed before it could.
void remove_leftovers(const fs::path& destination) {
    std::error_code ec;
    fs::remove_all(destination, ec);
    // The same suffix that reserve_id checks for and remove_unfinished_imports clears at the next
    // start.
    fs::remove_all(fs::path(destination.string() + ".partial"), ec);
}

json end_payload(const import_runner::run& ended, const facilities::exit_status& status, bool made) {
    json payload = {{"import_id", ended.import_id}};
    // Without a document this is an empty object, so the lookups below find nothing and take their
    // defaults.
    const json& outcome = ended.outcome ? *ended.outcome : json::object();
    if (outcome.contains("report")) payload["report"] = outcome["report"];
    // Tested first, so a run the user stopped is never reported as failed, whatever its exit
    // status.
    if (ended.cancelled) {
        payload["outcome"] = "cancelled";
    } else if (made) {
        payload["outcome"] = "done";
        payload["programme_id"] = ended.programme_id;
    } else {
        payload["outcome"] = "failed";
        std::string message = outcome.value("message", "");
        if (message.empty()) {
            // Used when the tool gave no message: exit code 3 reads "ended with code 3", while a
            // process without a code is described by its signal.
            message = status.code ? "the import tool ended with code " + std::to_string(*status.code)
                                  : "the import tool was stopped by signal " +
                                        std::to_string(status.signal.value_or(0));
        }
        payload["message"] = message;
    }
    return payload;
}

}  // namespace

import_line read_import_line(std::string_view line) {
    // With exceptions off, plain text gives a discarded value, and the line counts as neither
    // progress nor outcome.
    const json parsed = json::parse(line, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return {};
    if (parsed.contains("outcome")) return {std::nullopt, parsed};
    if (!parsed.contains("stage") || !parsed["stage"].is_string()) return {};
    // Only known fields are copied, and missing counts become 0: a stage with `done` 5 and no
    // `total` gives 5 and 0.
    json progress = {{"stage", parsed["stage"]},
                     {"done", parsed.value("done", json(0))},
                     {"total", parsed.value("total", json(0))}};
    for (const char* optional : {"subject", "step"}) {
        if (parsed.contains(optional) && parsed[optional].is_string()) progress[optional] = parsed[optional];
    }
    return {progress, std::nullopt};
}

import_runner::import_runner(const programme_store& store, fs::path helper_dir, import_listener listener)
    : m_store(store), m_helper_dir(std::move(helper_dir)), m_listener(std::move(listener)) {}

import_runner::~import_runner() {
    stop();
}

result<std::string> import_runner::start(const import_request& request) {
    // A cancelled import still holds the slot until its process has really ended.
    if (m_current) return refusal("an import is already running: wait for it to end or cancel it");
    auto programme_id = m_store.reserve_id(request.name);
    if (!programme_id) return programme_id.failure();

    // The handlers hold their own shares, so the run outlives the reset of m_current in the ended
    // handler.
    auto current = std::make_shared<run>();
    current->import_id = "import-" + std::to_string(++m_count) + "-" + programme_id.value();
    current->programme_id = programme_id.value();
    current->destination = m_store.folder(programme_id.value());

    facilities::child_handlers handlers;
    handlers.out = [](std::string_view) {};  // the readable summary; the report comes with the outcome
    handlers.err = [this, current](std::string_view line) {
        import_line read = read_import_line(line);
        if (read.outcome) current->outcome = std::move(read.outcome);
        if (!read.progress || current->cancelled) return;
        json payload = std::move(*read.progress);
        payload["import_id"] = current->import_id;
        m_listener(payload);
    };
    handlers.failure = [](const std::string&) {};
    handlers.ended = [this, current](facilities::exit_status status) {
        // Exit code 0 is not enough: locate() must also find the finished folder with its parts. A
        // process ended by a signal has no code, so the comparison is false.
        const bool made = !current->cancelled && status.code == 0 && m_store.locate(current->programme_id);
        std::error_code ec;
        fs::remove_all(staging_of(current->destination), ec);
        if (!made) remove_leftovers(current->destination);
        // Freed before the listener hears of the end, so a new import can start in answer to that
        // event.
        if (m_current == current) m_current.reset();
        m_listener(end_payload(*current, status, made));
    };
    auto traits = write_staged_traits(request, current->destination);
    if (!traits) return traits.failure();
    auto started = facilities::start_child(
        {m_helper_dir / import_program, import_arguments(request, current->destination, traits.value()), {}},
        std::move(handlers));
    if (!started) {
        std::error_code ec;
        fs::remove_all(staging_of(current->destination), ec);
        return refusal("the import tool could not be started: " + started.failure().message);
    }
    started.value()->close_input();
    current->process = std::move(started.value());
    m_current = current;
    return current->import_id;
}

status import_runner::cancel(const std::string& import_id) {
    // The id must match, so a late cancel for an ended import cannot stop the one that followed
    // it.
    if (!m_current || m_current->import_id != import_id) {
        return refusal("no import " + import_id + " is running");
    }
    m_current->cancelled = true;
    m_current->process->terminate();
    return success();
}

void import_runner::stop() {
    if (!m_current) return;
    m_current->cancelled = true;
    m_current->process->terminate();
}

}  // namespace tandura::programmes
