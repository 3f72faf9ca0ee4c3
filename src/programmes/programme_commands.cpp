// Programme commands on the main loop; a switch prepares everything that can fail before it changes anything.
#include "programmes/programme_commands.hpp"

#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "lib/bridge/arguments.hpp"
#include "lib/facilities/path/directories.hpp"
#include "lib/facilities/process/process_facility.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "programmes/import_columns.hpp"
#include "programmes/import_run.hpp"
#include "programmes/import_scope.hpp"

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;
using bridge::json;

// Answers the page's programme commands from one process-wide state, which start_programmes makes
// and register_programme_commands completes, in that order. An import resolves each file from a
// dialog token or through the import scope, then hands the request to the runner, whose payloads
// go out through the event hub. A switch passes through several steps: activate locates the
// programme and raises `switching`, a worker thread opens the workspace, the main loop has the
// engine bundle checked, and complete_switch commits. Each way out after the flag is raised lowers
// it again, because activation and removal are refused while it stands.
constexpr std::size_t k_max_name_bytes = 200;

// Lives for the whole process, touched on the main loop only.
struct programmes_state {
    // Imported programmes go under the user's data directory by the XDG convention: with
    // XDG_DATA_HOME set to /data, that is /data/tandura/programmes. The kept active id lives in
    // the configuration directory instead.
    explicit programmes_state(const facilities::host_paths& paths, std::optional<fs::path> import_root)
        : store(
              {paths.resource_dir,
               facilities::xdg_directory(facilities::process_environment(), "XDG_DATA_HOME", ".local/share") /
                   "tandura" / "programmes",
               paths.config_dir}),
          scope(std::move(import_root)),
          helper_dir(paths.helper_dir) {}

    programme_store store;
    import_scope scope;
    fs::path helper_dir;
    // Not owned, and null until register_programme_commands sets it; source_file uses it without a
    // test, so it must outlive the commands.
    facilities::chosen_files* files = nullptr;
    // May be empty, in which case pick_file answers "unavailable".
    facilities::file_chooser chooser;
    // Changes only at start and in complete_switch, so during a switch it still names the previous
    // programme.
    programme_location active;
    // Spans the whole switch, including the time spent on the worker thread. It needs no lock
    // because that thread never touches it.
    bool switching = false;
    // Null until the commands are registered, which is why stop_programmes tests it.
    std::unique_ptr<import_runner> imports;
};

// Gives a reference to the pointer itself, so start_programmes can fill it in. Apart from
// stop_programmes, the other callers dereference it untested and so need start_programmes to have
// run.
programmes_state*& state() {
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): made once, never destroyed
    static programmes_state* instance = nullptr;
    return instance;
}

result<std::string> trimmed_name(const json& args) {
    auto name = bridge::string_arg(args, "name", "programme_import_start");
    if (!name) return name.failure();
    std::string text = name.value();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return error{"argument", "the programme needs a name"};
    // For two blanks, "Rice 7" and a newline, the first kept position is 2 and the last is 7, so 7
    // - 2 + 1 = 6 characters remain. A name of blanks alone has already been refused.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    // Counts bytes after trimming, not letters: 101 letters of two UTF-8 bytes each make 202 and
    // are refused.
    if (text.size() > k_max_name_bytes) {
        return error{"argument",
                     "the programme's name is longer than " + std::to_string(k_max_name_bytes) + " bytes"};
    }
    return text;
}

// `{token}` from programme_pick_files, or a path below the import folder.
result<fs::path> source_file(const json& args, const char* role, std::vector<std::string>& tokens) {
    const auto given = args.find(role);
    // An object is always read as a token and never falls back to a path; anything else must be a
    // string and is held to the import folder.
    if (given != args.end() && given->is_object()) {
        const auto token = given->find("token");
        if (token == given->end() || !token->is_string()) {
            return error{"argument", std::string(role) + ": expected {token} or a path"};
        }
        // The token is looked up, not spent. It is handed back through `tokens` so that the caller
        // decides when it is used up.
        const auto file = state()->files->find(token->get<std::string>(), facilities::file_use::read);
        if (!file)
            return error{"import_scope",
                         std::string(role) + ": the chosen file is no longer known; choose it again"};
        tokens.push_back(token->get<std::string>());
        return import_scope::chosen(*file, role);
    }
    auto path = bridge::string_arg(args, role, "programme_import_start");
    if (!path) return path.failure();
    return state()->scope.check(path.value(), role);
}

// The request, and the dialog tokens it used, to be spent once the import has started.
result<std::pair<import_request, std::vector<std::string>>> import_request_of(const json& args) {
    auto name = trimmed_name(args);
    if (!name) return name.failure();
    // Pedigree and map start empty and the two required paths start blank; the loops below fill
    // them through pointers into this request.
    import_request request{name.value(), std::nullopt, {}, {}, std::nullopt, {}};
    std::vector<std::string> tokens;
    for (auto [role, target] :
         {std::pair{"phenotypes", &request.phenotypes}, std::pair{"genotypes", &request.genotypes}}) {
        auto file = source_file(args, role, tokens);
        if (!file) return file.failure();
        *target = std::move(file.value());
    }
    // A programme that records no parents has no pedigree file; a map is optional too.
    for (auto [role, target] : {std::pair{"pedigree", &request.pedigree}, std::pair{"map", &request.map}}) {
        // Absent and null mean the same. The optional stays empty, and the tool is later run
        // without that flag.
        if (!args.contains(role) || args[role].is_null()) continue;
        auto file = source_file(args, role, tokens);
        if (!file) return file.failure();
        *target = std::move(file.value());
    }
    auto choices = import_choices_of(args);
    if (!choices) return choices.failure();
    request.choices = std::move(choices.value());
    return std::pair{std::move(request), std::move(tokens)};
}

// The files whose columns are listed; the tokens stay valid for the import that follows.
result<column_request> column_request_of(const json& args) {
    // source_file needs somewhere to put the tokens it used. This list is dropped on return, so
    // none of them is spent.
    std::vector<std::string> unspent;
    column_request request;
    auto phenotypes = source_file(args, "phenotypes", unspent);
    if (!phenotypes) return phenotypes.failure();
    request.phenotypes = std::move(phenotypes.value());
    for (auto [role, target] : {std::pair{"pedigree", &request.pedigree}, std::pair{"map", &request.map}}) {
        if (!args.contains(role) || args[role].is_null()) continue;
        auto file = source_file(args, role, unspent);
        if (!file) return file.failure();
        *target = std::move(file.value());
    }
    auto choices = import_choices_of(args);
    if (!choices) return choices.failure();
    // Only the column options are taken; the trait and progeny choices play no part in listing
    // columns.
    request.column_arguments = std::move(choices.value().column_arguments);
    return request;
}

// What the dialog offers for each file of an import: the formats tandura-import reads.
result<facilities::file_request> pick_request(const json& args) {
    auto role = bridge::string_arg(args, "role", "programme_pick_files");
    if (!role) return role.failure();
    const facilities::file_filter csv{"CSV (comma-separated)", {"csv"}};
    facilities::file_request request;
    if (role.value() == "pedigree") {
        request.title = "Choose the pedigree file";
        request.filters = {csv};
    } else if (role.value() == "phenotypes") {
        request.title = "Choose the phenotype file";
        request.filters = {csv};
    } else if (role.value() == "genotypes") {
        request.title = "Choose the genotype file";
        request.filters = {{"VCF", {"vcf", "vcf.gz", "bcf"}}, {"HapMap", {"hmp.txt"}}};
    } else if (role.value() == "map") {
        request.title = "Choose the genetic map";
        request.filters = {csv};
    } else {
        return error{"argument", "`role` must be pedigree, phenotypes, genotypes or map"};
    }
    return request;
}

void pick_file(const json& args, const bridge::reply& answer) {
    // Sends a code along with the message, so the page can tell a missing dialog from a wrong
    // role.
    const auto fail = [&answer](std::string code, std::string message) {
        answer.fail_value({{"code", std::move(code)}, {"message", std::move(message)}});
    };
    const auto& current = *state();
    // Tested before the role, so without a window even an unknown role is answered with
    // "unavailable".
    if (!current.chooser) {
        return fail("unavailable", "no file dialog can be shown without the application window");
    }
    auto request = pick_request(args);
    if (!request) return fail("argument", request.failure().message);
    current.chooser(request.value(), [answer](std::vector<fs::path> picked) {
        // An empty selection means the user closed the dialog: a success with null, not an error.
        if (picked.empty()) return answer.ok(nullptr);
        answer.ok(
            facilities::chosen_file_answer(*state()->files, picked.front(), facilities::file_use::read));
    });
}

// The last step of a switch: everything that could fail has succeeded.
void complete_switch(programme_location next, std::shared_ptr<facilities::workspace> workspace,
                     const bridge::reply& answer) {
    auto& current = *state();
    // The one step here whose result is tested, so it comes first: if the id cannot be kept, the
    // bundle, the workspace and `active` are still those of the previous programme.
    if (auto kept = current.store.remember_active(next.id); !kept) {
        current.switching = false;
        return answer.fail("cannot switch programmes: " + kept.failure().message);
    }
    facilities::use_engine_bundle(next.bundle_dir);
    facilities::use_workspace(std::move(workspace));
    current.active = std::move(next);
    // Engines still on the previous programme's model end; the page starts its next one afterwards.
    facilities::end_engines([answer, id = current.active.id] {
        state()->switching = false;
        answer.ok(id);
    });
}

void activate(const json& args, const bridge::reply& answer) {
    auto id = bridge::string_arg(args, "id", "programme_activate");
    if (!id) return answer.fail(id.failure().message);
    auto& current = *state();
    if (current.switching) return answer.fail("cannot switch programmes: another switch is in progress");
    auto next = current.store.locate(id.value());
    if (!next) return answer.fail("cannot switch programmes: " + next.failure().message);
    // Choosing the programme already in use answers at once, without reopening its workspace or
    // ending its engines.
    if (next.value().id == current.active.id) return answer.ok(current.active.id);
    // Raised on the main loop before the thread starts, so a second request cannot pass the test
    // above in between.
    current.switching = true;

    // Opening and migrating a workspace touches the disk: off the main loop.
    std::thread([next = std::move(next.value()), answer]() mutable {
        auto workspace = facilities::open_workspace_file(next.workspace);
        // Back on the main loop, where the state may be touched again. The opened workspace
        // travels with the callback and is simply dropped if a later step fails.
        facilities::post([next = std::move(next), workspace = std::move(workspace), answer]() mutable {
            if (!workspace) {
                state()->switching = false;
                return answer.fail("cannot switch programmes: its workspace cannot be opened: " +
                                   workspace.failure().message);
            }
            // `next` is copied into the callback, not moved, because the same call also reads its
            // bundle_dir and C++ does not fix the order in which arguments are evaluated.
            facilities::check_engine_bundle(
                state()->helper_dir, next.bundle_dir,
                [next, opened = std::move(workspace.value()), answer](const status& usable) mutable {
                    if (!usable) {
                        state()->switching = false;
                        return answer.fail("cannot switch programmes: " + usable.failure().message);
                    }
                    complete_switch(std::move(next), std::move(opened), answer);
                });
        });
    }).detach();
}

}  // namespace

result<programme_location> start_programmes(const facilities::host_paths& paths,
                                            std::optional<fs::path> import_root) {
    // A second call keeps the state already made and ignores its own arguments.
    if (state() == nullptr) state() = new programmes_state(paths, std::move(import_root));
    auto& current = *state();
    // Runs before this process can import anything, since the runner is made only in
    // register_programme_commands; the folders it clears are therefore not from a run started
    // here.
    current.store.remove_unfinished_imports();
    // active_id falls back to the sample when the kept programme is gone or incomplete, so a
    // removed folder does not stop the host from starting.
    auto active = current.store.locate(current.store.active_id());
    if (!active) return active.failure();
    current.active = active.value();
    facilities::use_engine_bundle(current.active.bundle_dir);
    return active;
}

fs::path active_reference_database() {
    return state()->active.reference_database;
}

std::string active_programme_id() {
    return state()->active.id;
}

void register_programme_commands(bridge::command_registry& registry, facilities::event_hub& hub,
                                 facilities::chosen_files& files, facilities::file_chooser chooser) {
    auto& current = *state();
    current.files = &files;
    current.chooser = std::move(chooser);
    // The runner refers to the store inside the state, which is never destroyed. The listener
    // holds the hub by reference, so the hub must outlive any running import.
    current.imports = std::make_unique<import_runner>(
        current.store, current.helper_dir,
        [&hub](const json& payload) { hub.emit(k_import_progress_event, payload); });

    registry.add("programme_list", [](const json&, const bridge::reply& answer) {
        answer.ok(state()->store.list(state()->active.id));
    });
    registry.add("programme_activate", activate);
    registry.add("programme_remove", [](const json& args, const bridge::reply& answer) {
        auto id = bridge::string_arg(args, "id", "programme_remove");
        if (!id) return answer.fail(id.failure().message);
        auto& current = *state();
        // `active` still names the old programme during a switch, so the store's own refusal would
        // not protect the one being opened.
        if (current.switching) return answer.fail("cannot remove a programme while a switch is in progress");
        auto removed = current.store.remove(id.value(), current.active.id);
        if (!removed) return answer.fail(removed.failure().message);
        answer.ok(nullptr);
    });
    registry.add("programme_import_start", [](const json& args, const bridge::reply& answer) {
        auto request = import_request_of(args);
        if (!request) return answer.fail(request.failure().message);
        auto started = state()->imports->start(request.value().first);
        if (!started) return answer.fail(started.failure().message);
        // Spent only after a successful start: when the request or the start is refused, the user
        // can try again without choosing the files anew.
        for (const auto& token : request.value().second) state()->files->spend(token);
        // Answers with the import id while the tool is still running; the result arrives later as
        // an event.
        answer.ok(started.value());
    });
    registry.add("programme_import_columns", [](const json& args, const bridge::reply& answer) {
        auto request = column_request_of(args);
        if (!request) return answer.fail(request.failure().message);
        list_import_columns(state()->helper_dir, request.value(), [answer](result<json> listed) {
            if (!listed) return answer.fail(listed.failure().message);
            answer.ok(std::move(listed.value()));
        });
    });
    registry.add("programme_import_cancel", [](const json& args, const bridge::reply& answer) {
        auto import_id = bridge::string_arg(args, "import_id", "programme_import_cancel");
        if (!import_id) return answer.fail(import_id.failure().message);
        // Success means the tool was asked to stop. The "cancelled" event follows when it has
        // ended.
        auto cancelled = state()->imports->cancel(import_id.value());
        if (!cancelled) return answer.fail(cancelled.failure().message);
        answer.ok(nullptr);
    });
    registry.add("programme_pick_files", pick_file);
}

void stop_programmes() {
    // Shut-down may come before the state or the runner exists, so both are tested.
    if (state() != nullptr && state()->imports) state()->imports->stop();
}

}  // namespace tandura::programmes
