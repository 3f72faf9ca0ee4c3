// tandura-import: turns a breeder's pedigree, phenotype, genotype and map files into a programme folder.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cancellation.hpp"
#include "column_listing.hpp"
#include "import_run.hpp"

namespace {

using namespace tandura;
using namespace tandura::import;

// What a cancel must undo; set once the folder exists.
struct cancel_target {
    // Guards both pointers. cancel keeps it until the process exits, so run cannot get past its
    // own lock at the end of the import and print a second outcome.
    std::mutex lock;
    // Borrowed: run owns the folder and the reporter. Null until the folder is created, and cancel
    // then has nothing to remove.
    output_folder* folder = nullptr;
    progress_reporter* progress = nullptr;
};

cancel_target& target() {
    static cancel_target instance;
    return instance;
}

// Takes this lock first and the folder's second, the same order as run, so the two cannot
// deadlock. The exit code is 128 plus the signal's number: SIGINT (2) gives 130 and SIGTERM (15)
// gives 143.
[[noreturn]] void cancel(int signal) {
    auto& t = target();
    std::lock_guard hold(t.lock);
    if (t.folder != nullptr) {
        // Waits for a write in progress to finish; the name keeps the lock held while the folder
        // is removed.
        auto writing = t.folder->hold();
        t.folder->abandon();
    }
    if (t.progress != nullptr) t.progress->outcome("cancelled", {{"signal", signal}});
    ::_exit(128 + signal);
}

void report_outcome(progress_reporter& progress, const run_outcome& outcome,
                    const std::filesystem::path& programme) {
    document detail = {{"exit_code", outcome.exit_code}};
    if (outcome.exit_code == exit_done) detail["programme"] = programme.string();
    // An internal error takes precedence over input errors as the message. Of those only the first
    // is quoted, as "file: message"; the whole list still goes out under "report".
    if (outcome.report.contains("internal_error")) {
        detail["message"] = outcome.report["internal_error"];
    } else if (outcome.report.contains("errors") && !outcome.report["errors"].empty()) {
        const auto& first = outcome.report["errors"][0];
        detail["message"] = first.value("file", "") + ": " + first.value("message", "");
    }
    detail["report"] = outcome.report;
    progress.outcome(outcome.exit_code == exit_done ? "done" : "failed", detail);
}

int refuse(const cli::parser& parser, const std::string& message) {
    std::fprintf(stderr, "tandura-import: %s\n%s\n", message.c_str(), parser.usage_line().c_str());
    return exit_bad_input;
}

int run(int argc, char** argv) {
    handle_cancel_signals(cancel);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // The parser's setters write into an options object, so one has to exist and outlive it. This
    // parser only supplies the usage line and the answers; the real values come from
    // parse_command_line.
    import_options unused;
    const cli::parser parser = make_parser(unused);
    auto parsed = parse_command_line(arguments);
    if (!parsed) return refuse(parser, parsed.failure().message);
    const import_options& options = parsed.value();
    if (parser.answer(options.request, parser.program())) return exit_done;
    if (options.list_columns) {
        // Bytes that are not valid UTF-8 are replaced, since dump would otherwise throw on them.
        std::puts(list_columns(options).dump(-1, ' ', false, document::error_handler_t::replace).c_str());
        // puts may only fill the buffer, so the flush decides whether the listing counts as
        // written.
        return std::fflush(stdout) == 0 ? exit_done : exit_internal_failure;
    }

    progress_reporter progress(options.json_progress ? progress_reporter::style::json
                                                     : progress_reporter::style::text);
    auto folder = output_folder::create(options.out);
    if (!folder) {
        progress.outcome("failed", {{"message", folder.failure().message}});
        std::fprintf(stderr, "tandura-import: %s\n", folder.failure().message.c_str());
        return folder.failure().code == "exists" ? exit_bad_input : exit_internal_failure;
    }
    {
        // The block ends the lock before run_import starts; held any longer, it would make a
        // cancel wait for the whole import.
        std::lock_guard hold(target().lock);
        target().folder = folder.value().get();
        target().progress = &progress;
    }

    const run_outcome outcome = run_import(options, *folder.value(), progress);
    std::lock_guard hold(target().lock);  // a cancel from here on would find nothing to undo
    // Done explicitly because the folder's destructor leaves a committed folder alone, while
    // abandon also removes DIR after the rename.
    if (outcome.exit_code != exit_done) {
        auto writing = folder.value()->hold();
        folder.value()->abandon();
    }
    std::fputs(summary_text(outcome.report).c_str(), stdout);
    std::fflush(stdout);
    try {
        report_outcome(progress, outcome, folder.value()->destination());
    } catch (const std::exception& thrown) {
        // The outcome line is what the app waits for: a failure to make it still gives one.
        const document report = failure_report(options.name, thrown.what());
        progress.outcome("failed", {{"exit_code", exit_internal_failure},
                                    {"message", report["internal_error"]},
                                    {"report", report}});
        return exit_internal_failure;
    }
    return outcome.exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // An exception leaving run destroys the folder object on its way here, which removes an
        // uncommitted DIR.partial.
        return run(argc, argv);
    } catch (const std::exception& thrown) {  // before the import started, or past its outcome line
        std::fprintf(stderr, "tandura-import: internal failure: %s\n", thrown.what());
    } catch (...) {
        std::fputs("tandura-import: internal failure\n", stderr);
    }
    return exit_internal_failure;
}
