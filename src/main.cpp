// Host start-up: context, facilities in order, own commands, then the window (or serve mode) until it ends.
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/app_layout.hpp"
#include "common/command_line.hpp"
#include "lib/assets/asset_table.hpp"
#include "lib/bridge/command_registry.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/relay_sink.hpp"
#include "lib/commands/automatic_backup.hpp"
#include "lib/commands/greet.hpp"
#include "lib/commands/log_commands.hpp"
#include "lib/commands/workspace_backup.hpp"
#include "lib/commands/workspace_recovery.hpp"
#include "lib/facilities/app/app_commands.hpp"
#include "lib/facilities/app/app_identity.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/dialog/dialog_commands.hpp"
#include "lib/facilities/dialog/remembered_folder.hpp"
#include "lib/facilities/dialog/scripted_chooser.hpp"
#include "lib/facilities/event/event_commands.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/facility_context.hpp"
#include "lib/facilities/opener/opener.hpp"
#include "lib/facilities/path/directories.hpp"
#include "lib/facilities/path/path_commands.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "lib/facilities/window/close_guard.hpp"
#include "lib/facilities/window/window_commands.hpp"
#include "lib/facilities/window/window_geometry.hpp"
#include "lib/facilities/window/window_slot.hpp"
#include "lib/log/host_log.hpp"
#include "lib/platform/app_window.hpp"
#include "lib/platform/failure_dialog.hpp"
#include "lib/platform/file_chooser.hpp"
#include "lib/platform/http_transport.hpp"
#include "lib/platform/instance_lock.hpp"
#include "lib/platform/main_thread.hpp"
#include "lib/platform/signals.hpp"
#include "lib/platform/subprocess.hpp"
#include "lib/platform/uri_launcher.hpp"
#include "lib/platform/user_folders.hpp"

#include "lib/facilities/process/process_facility.hpp"
#include "lib/facilities/sql/sql_facility.hpp"
#include "programmes/programme_commands.hpp"
#include "reference/reference_snapshot.hpp"
#include "reference/reference_source.hpp"

namespace {

using namespace tandura;

// These are the codes the process ends with: 2 when main refuses the command line, 1 for a failure
// reported through fatal(), and 101 when make_context cannot produce a context.
constexpr int k_exit_usage = 2;
constexpr int k_exit_fatal = 1;
constexpr int k_exit_context = 101;
// 8 MiB, or 8,388,608 bytes. make_context gives this to the builder thread, so its depth limit
// does not depend on the stack limit the host was launched under.
constexpr std::size_t k_context_stack_bytes = std::size_t{8} * 1024 * 1024;
// How long the host waits at exit for its children to end and be reaped.
constexpr std::chrono::milliseconds k_reap_limit{2000};

// The parser's callbacks write straight into one of these, and build_context copies it into the
// context. The defaults are therefore what a launch without arguments runs with: a window, no
// automation, no import root.
struct options {
    bool serve = false;
    std::uint16_t port = 0;
    bool automation = false;
    // Kept apart from the port because `--port 0` leaves the port at its default value. Only this
    // flag lets main refuse `--port` without `--serve` in that case too.
    bool port_given = false;
    std::chrono::seconds header_timeout = platform::k_default_header_timeout;
    bool header_timeout_given = false;
    // Once set, this is absolute and lexically normal. Empty means the option was not given.
    std::optional<std::filesystem::path> import_root;
};

struct app_context {
    // A copy of the parsed options. After the context is built, main reads the mode, port and
    // timeout from here.
    options flags;
    facilities::host_paths paths;
    // Held by pointer so that the table keeps its address when the context is moved out of the
    // builder thread's job and into main. The HTTP server and the window are both given a
    // reference to it.
    std::unique_ptr<assets::asset_table> assets;
};

// Launched from a menu, a window-mode host has no terminal: its start-up failures are shown in a dialog too.
struct failure_audience {
    // False until main has parsed the command line and knows the mode.
    bool window = false;
    std::filesystem::path log_dir;
};

// One object for the whole process, made on first use. fatal() can read it from any depth of
// start-up without its callers handing it down.
failure_audience& audience() {
    static failure_audience target;
    return target;
}

// Ends the process on the spot: std::_Exit runs no destructors and no atexit handlers, so neither
// main's locals nor stop_facilities get a turn. Anything that must happen on a fatal path has to
// be done before this call. The message goes to the log and stderr before the dialog, so both have
// it even if the dialog cannot be shown.
[[noreturn]] void fatal(const std::string& message, int code = k_exit_fatal) {
    log::failure("start-up", message);
    std::fprintf(stderr, "tandura: %s\n", message.c_str());
    // Flushed by hand because std::_Exit need not flush the C streams.
    std::fflush(stderr);
    if (audience().window) platform::show_failure_dialog(message, audience().log_dir);
    std::_Exit(code);
}

// One host per configuration folder: two writing the same workspaces would lose each other's changes. A
// second launch with a window shows the running one's window instead, and ends: it is given no lock.
std::unique_ptr<platform::instance_lock> lock_configuration(const facilities::host_paths& paths, bool serve) {
    auto lock = platform::instance_lock::acquire(paths.config_dir);
    // Ownership passes to the caller. main keeps the lock in a local, so it is held until main
    // returns, after the facilities have stopped.
    if (lock) return std::move(lock.value());
    // Only this code means another host holds the folder. Other failures say nothing about a
    // running instance, so asking one to come forward would be pointless.
    if (lock.failure().code != platform::k_instance_running) {
        fatal("running the application failed: " + lock.failure().message);
    }
    // A serve launch has no use for another host's window: its caller waits for a URL. It ends
    // with code 1 instead of handing over.
    if (serve) {
        fatal(lock.failure().message +
              "; this one did not start. Stop the other first, or give this one another XDG_CONFIG_HOME");
    }
    // The running host answers this through the listener main sets up late in its start-up. If the
    // request fails the user would see nothing happen, so it is reported as fatal with both
    // reasons.
    if (auto asked = platform::ask_running_instance(paths.config_dir); !asked) {
        fatal(lock.failure().message + ", and its window could not be shown: " + asked.failure().message +
              "; this one did not start");
    }
    log::info("start-up", "already running: the running window was brought to the front");
    std::fprintf(stderr, "tandura: already running; its window was brought to the front\n");
    // Null means the launch was handed over, not that it failed; main turns it into exit code 0.
    return nullptr;
}

// The parser keeps references to `parsed` in its flags and callbacks, so the options must outlive
// it. main declares them first for that reason.
cli::parser make_parser(options& parsed) {
    cli::parser parser(
        "tandura", "[--serve [--port N] [--header-timeout S]] [--import-root DIR] [--automation] [--version]",
        "Opens the Tandura window; with --serve, serves the same interface to a local browser instead.");
    parser
        .flag("serve", "serve the interface over HTTP on 127.0.0.1 instead of opening a window", parsed.serve)
        .option("port", "N", "port for --serve (default: any free port)",
                [&parsed](const std::string& value) -> status {
                    // The upper bound makes the narrowing cast below lossless: 65535 is the
                    // largest value 16 bits hold, and 65536 would wrap to 0, which asks for any
                    // free port.
                    auto port = cli::parse_unsigned("--port", value, 0, 65535);
                    if (!port) return port.failure();
                    parsed.port = static_cast<std::uint16_t>(port.value());
                    parsed.port_given = true;
                    return success();
                })
        .option("header-timeout", "S",
                "seconds a --serve connection may take to send its request head (default: " +
                    std::to_string(platform::k_default_header_timeout.count()) + ")",
                [&parsed](const std::string& value) -> status {
                    // Zero is refused, so a connection always has some time to send its head; the
                    // cap of 3600 seconds is one hour.
                    auto seconds = cli::parse_unsigned("--header-timeout", value, 1, 3600);
                    if (!seconds) return seconds.failure();
                    parsed.header_timeout = std::chrono::seconds(seconds.value());
                    parsed.header_timeout_given = true;
                    return success();
                })
        .option("import-root", "DIR",
                "files below DIR may be imported as programmes without the file dialog (serve mode has none)",
                [&parsed](const std::string& value) -> status {
                    // Refused before the path is made absolute, since an empty value names no
                    // folder that could be a root.
                    if (value.empty()) return error{"argument", "--import-root needs a folder"};
                    // A relative folder is fixed against the directory the host was launched from.
                    // Normalising works on the text alone: from /srv/data, `../lines` becomes
                    // /srv/lines. Symbolic links are not resolved by this.
                    parsed.import_root = std::filesystem::absolute(value).lexically_normal();
                    return success();
                })
        .flag("automation", "allow a WebDriver session to drive the web view", parsed.automation)
        .epilogue(
            "Environment:\n"
            "  TANDURA_RESOURCE_DIR  read the reference data from here instead of the installed copy\n"
            "  XDG_CONFIG_HOME       holds com.tandura.desktop/ (default ~/.config)\n"
            "  XDG_DATA_HOME         holds com.tandura.desktop/ (default ~/.local/share)\n"
            "\n"
            "Files:\n"
            "  $XDG_CONFIG_HOME/com.tandura.desktop/tandura.db\n"
            "                        the workspace: saved candidate crosses, their notes and analyses\n"
            "  $XDG_DATA_HOME/com.tandura.desktop/\n"
            "                        the window's own storage: language, theme and density\n"
            "  $XDG_DATA_HOME/tandura/programmes/\n"
            "                        imported programmes, each with its own workspace\n"
            "  $XDG_CONFIG_HOME/com.tandura.desktop/active-programme\n"
            "                        the programme in use (the sample when absent)\n"
            "  $XDG_CONFIG_HOME/com.tandura.desktop/tandura.lock\n"
            "                        held while Tandura runs: one Tandura per configuration folder\n"
            "  PREFIX/share/tandura/\n"
            "                        the reference data (simulated) and the model bundle\n"
            "  PREFIX/libexec/tandura/\n"
            "                        the prediction engine and tandura-import\n");
    return parser;
}

// Runs on its own thread with a known stack size, so a deep structure cannot overflow the main stack.
struct context_job {
    options flags;
    // Filled only when every step of build_context succeeded. make_context tests this, not the
    // failure text, to tell the outcomes apart.
    std::optional<app_context> context;
    std::string failure;
};

// Has the signature pthread_create asks for. The return value carries nothing; the outcome travels
// through the job that `data` points to.
void* build_context(void* data) {
    auto* job = static_cast<context_job*>(data);
    // An exception that leaves a thread's start function ends the whole process, so each one is
    // caught here and turned into text for make_context to report.
    try {
        const auto own_directory = layout::own_directory();
        if (!own_directory) {
            job->failure = own_directory.failure().message;
            return nullptr;
        }
        // Built in a local and moved into the job as the last step. If making the paths or the
        // asset table throws, the job's context stays empty and no half-built one is seen.
        app_context context;
        context.flags = job->flags;
        context.paths = facilities::make_host_paths(facilities::process_environment(), own_directory.value());
        context.assets = std::make_unique<assets::asset_table>(assets::embedded_files());
        job->context = std::move(context);
    } catch (const std::exception& e) {
        job->failure = e.what();
    } catch (...) {
        job->failure = "unknown failure";
    }
    return nullptr;
}

app_context make_context(const options& flags) {
    // Lives on this stack frame while the other thread writes to it, which holds only because the
    // join below comes before any return.
    context_job job{flags, std::nullopt, {}};
    pthread_attr_t attributes;
    pthread_t thread{};
    // The steps run left to right and stop at the first that fails, so the thread is never created
    // from attributes that were not set up. These calls return an error number, with 0 for
    // success.
    if (pthread_attr_init(&attributes) != 0 ||
        pthread_attr_setstacksize(&attributes, k_context_stack_bytes) != 0 ||
        pthread_create(&thread, &attributes, build_context, &job) != 0) {
        fatal("could not build the application context: no thread", k_exit_context);
    }
    // The attributes matter only while the thread is created; destroying them leaves the running
    // thread untouched.
    pthread_attr_destroy(&attributes);
    // The join also orders memory: after it, everything the builder wrote to the job is visible
    // here without a lock.
    pthread_join(thread, nullptr);
    // main has not stored the log folder yet when this runs, so the failure dialog is given an
    // empty one.
    if (!job.context) fatal("could not build the application context: " + job.failure, k_exit_context);
    return std::move(*job.context);
}

// The log may name these folders; any other path it is given is masked.
void start_log(const facilities::host_paths& paths, bool serve) {
    const std::vector<std::filesystem::path> own = {paths.config_dir, paths.data_dir, paths.log_dir,
                                                    paths.resource_dir, paths.executable_dir};
    // A host without a log is still usable, so a failure here is told on stderr and start-up goes
    // on. Each log file setting is passed by position; 1024 * 1024 is 1,048,576, computed in
    // uintmax_t.
    if (auto started = log::start_host_log({paths.log_dir, std::uintmax_t{1024} * 1024, 5, own}); !started) {
        std::fprintf(stderr, "tandura: no diagnostic log: %s\n", started.failure().message.c_str());
        return;
    }
    log::info("start-up", std::string(facilities::k_identity.name) + " " +
                              std::string(facilities::k_identity.version) + " starting" +
                              (serve ? " in serve mode" : " with a window"));
}

// The seam is named in the environment the host starts with; serve mode without it has no dialog at all.
facilities::file_chooser make_file_chooser(bool serve, const std::filesystem::path& config_dir) {
    // Checked before the mode, so a scripted chooser works in serve mode as well. A variable that
    // is set but empty counts as unset.
    if (const char* answers = std::getenv(facilities::dialog_answers_variable);
        answers != nullptr && *answers != '\0') {
        std::fprintf(stderr, "tandura: file dialogs answered from %s (test seam)\n", answers);
        log::warning("start-up", "file dialogs are answered by the test seam");
        return facilities::scripted_chooser(answers);
    }
    // An empty chooser stands for having no dialog. The dialog and programme commands are both
    // handed it as it is.
    if (serve) return {};
    // The starting folder to fall back on. When the desktop names no documents folder, an empty
    // path is passed on.
    const auto documents = platform::user_folder_path(facilities::user_folder::documents);
    return facilities::remembering_chooser(
        platform::choose_files, std::make_shared<facilities::remembered_folder>(
                                    config_dir / "last-folder", documents.value_or(std::filesystem::path{})));
}

// The facilities reach the desktop only through what they are handed here.
void hand_platform_to_facilities() {
    // main calls this before it registers any command, because those commands may post work to the
    // main thread or start a child.
    facilities::use_ui_thread({platform::post, platform::post_after});
    facilities::use_child_launcher(platform::subprocess::launcher());
}

// Children are ended and reaped before the host returns: an orphan is left a zombie where nothing reaps
// it (PID 1 of a container often does not).
void stop_facilities() {
    // The callback stops the loop that the next line runs. The wait thus ends as soon as the
    // children are gone, or after 2000 ms, whichever comes first. The loop has to run here because
    // the children's endings are handled on it.
    facilities::end_all_children([] { platform::quit_main_loop(); });
    platform::run_main_loop(k_reap_limit);
    // Whatever outlasted the limit is killed, so one stuck child cannot hold up the exit. The
    // services are stopped only after this.
    facilities::kill_all_children();
    programmes::stop_programmes();
    reference::stop_reference_reader();
    facilities::stop_sql_facility();
}

}  // namespace

// Start-up is a fixed sequence: refuse bad options, build the context, open the log, take the
// lock, start the programme and SQL services, register commands, then open a transport and run the
// loop. Commands are registered before a page exists, so no call can arrive to find its command
// absent. The registry, hub, chosen files and window slot are locals handed to handlers by
// reference; they stay alive because main does not return until the loop has ended and
// stop_facilities has run.
int main(int argc, char** argv) {
    options parsed;
    const cli::parser parser = make_parser(parsed);
    auto asked = parser.parse(argc, argv);
    // Tested only while `asked` is a success, so an earlier parse error is not overwritten. The
    // first refusal wins: `--port 80 --header-timeout 5` without `--serve` reports the port alone.
    if (asked && parsed.port_given && !parsed.serve) asked = error{"argument", "--port needs --serve"};
    if (asked && parsed.header_timeout_given && !parsed.serve)
        asked = error{"argument", "--header-timeout needs --serve"};
    if (!asked) {
        std::fprintf(stderr, "tandura: %s\n%s\n", asked.failure().message.c_str(),
                     parser.usage_line().c_str());
        return k_exit_usage;
    }
    // True means the request was answered by printing something and nothing is to be run. It comes
    // before the context and the lock, so it works while another host is running.
    if (parser.answer(asked.value(), facilities::k_identity.name)) return 0;
    // Set before make_context, so a context that cannot be built is shown in a dialog too.
    audience().window = !parsed.serve;
    app_context context = make_context(parsed);
    audience().log_dir = context.paths.log_dir;
    // Started before the lock is taken, so a launch that is refused or handed over leaves a trace
    // as well.
    start_log(context.paths, context.flags.serve);
    // By default, writing to a pipe or socket whose reader has gone ends the process with SIGPIPE.
    // This is settled before any child or connection exists.
    platform::ignore_broken_pipes();
    // Taken before the programme and SQL services start, since those open the workspace the lock
    // protects.
    const auto instance = lock_configuration(context.paths, context.flags.serve);
    if (!instance) return 0;

    hand_platform_to_facilities();
    // Created with no transport behind it, so the facilities can be given it now. A server or page
    // is attached once it exists and detached again before the facilities stop.
    bridge::relay_sink events;
    const facilities::facility_context facility_context{context.paths, events};
    bridge::command_registry registry;

    // The active programme decides which workspace, reference database and model the host serves.
    auto programme = programmes::start_programmes(context.paths, parsed.import_root);
    if (!programme) fatal("running the application failed: " + programme.failure().message);

    // Files the user chose in a dialog: the page may use them by token, and reveal them.
    facilities::chosen_files chosen_files;

    // Facilities, in this order: process launching, URL/file opening, SQL access.
    facilities::register_process_commands(registry, facility_context);
    facilities::register_opener_commands(
        registry, {{context.paths.config_dir, context.paths.data_dir, context.paths.log_dir}, chosen_files},
        platform::desktop_links());
    // Needs the workspace that start_programmes chose, so it cannot move above that call.
    if (auto started = facilities::start_sql_facility(facility_context, programme.value().workspace);
        !started) {
        fatal("running the application failed: " + started.failure().message);
    }
    facilities::register_sql_commands(registry, facility_context);
    // One chooser serves both the dialog commands and the programme import, so the two share the
    // same remembered folder or the same scripted answers.
    const facilities::file_chooser file_chooser =
        make_file_chooser(context.flags.serve, context.paths.config_dir);
    facilities::register_dialog_commands(registry, chosen_files, file_chooser);
    facilities::event_hub hub(events);
    facilities::register_event_commands(registry, hub);
    facilities::register_path_commands(registry, facility_context, platform::user_folder_path);
    facilities::register_app_commands(registry);
    // Without a window (serve mode) `destroy` ends the process, once its own answer has been sent.
    facilities::window_slot window([] { platform::quit_main_loop_after(std::chrono::milliseconds(200)); });
    // The commands are registered against the slot while it is empty. The window is put into it
    // later, and in serve mode it stays empty.
    facilities::register_window_commands(registry, window);

    // Own commands.
    commands::register_greet_command(registry);
    // A function and not a path, because the active programme can change while the host runs; each
    // call works out the folder anew. The configuration folder is captured by value, so copies of
    // this function do not depend on the context.
    const auto backups = [config = context.paths.config_dir] {
        return commands::automatic_backup_folder(config, programmes::active_programme_id());
    };
    commands::register_workspace_recovery(registry, hub, backups);
    commands::register_workspace_backup(registry, chosen_files, programmes::active_programme_id);
    commands::register_automatic_backup_commands(registry, backups, programmes::active_programme_id);
    commands::register_log_commands(registry, chosen_files, platform::launch_default_handler);
    reference::register_reference_commands(registry, facility_context);
    // The function itself is passed, not its result, so the reference database is looked up again
    // after a change of programme.
    reference::use_reference_source(programmes::active_reference_database);
    programmes::register_programme_commands(registry, hub, chosen_files, file_chooser);
    // Built after the last registration. Both transports below call commands through this one
    // dispatcher.
    const bridge::dispatcher dispatcher(registry);
    // Once the workspace is known sound: the day's copy of it, or the late full check for a large file.
    commands::keep_automatic_backup(backups(), programme.value().id, hub,
                                    [backups] { return commands::current_recovery(backups()); });

    // The signal only ends the loop. The code after it then detaches the events and reaps the
    // children, which leaving the process directly would skip.
    platform::on_stop_signal([] { platform::quit_main_loop(); });

    if (context.flags.serve) {
        auto server = platform::http_transport::start(*context.assets, dispatcher, context.flags.port,
                                                      context.flags.header_timeout);
        if (!server) fatal("running the application failed: " + server.failure().message);
        // Children started for a page have no one to report to once it has gone, so they are ended
        // with it. The window does the same below.
        server.value()->on_page_gone(facilities::end_page_children);
        // A launch with a window is told why none comes to the front.
        if (auto listening = instance->listen({}); !listening) {
            log::warning("start-up", "a second launch cannot be told this host serves a browser: " +
                                         listening.failure().message);
        }
        events.attach(server.value().get());
        // The URL is the only thing this function prints to stdout, so a caller can read it from a
        // pipe; notices go to stderr. The flush is needed because piped output is buffered and the
        // loop that follows does not return until the host stops.
        std::printf("%s\n", server.value()->url().c_str());
        std::fflush(stdout);
        std::fprintf(stderr, "tandura: serving on 127.0.0.1 only; stop with Ctrl+C\n");
        platform::run_main_loop();
        // Detached before stop_facilities, which runs the loop once more: events from ending
        // children must not be sent to a transport that is closing down.
        events.attach(nullptr);
        stop_facilities();
        return 0;
    }

    // Reached only after the serve branch has returned, which is why serve mode runs without a
    // display.
    if (!platform::init_gui(&argc, &argv, std::string(facilities::k_identity.identifier))) {
        fatal(
            "running the application failed: no graphical display was found (serve mode needs none: tandura "
            "--serve)");
    }
    // Declared before the window that refers to it, so it is destroyed after it.
    facilities::close_guard close(hub);
    auto opened = platform::app_window::open(
        *context.assets, dispatcher, close,
        {context.paths.data_dir, context.flags.automation, assets::icon_files(),
         std::string(facilities::k_identity.name),
         [desktop = platform::desktop_links()](const std::string& url) {
             // A link followed in the page is opened through the desktop's own handler; the link
             // set is captured by value and lives as long as the callback.
             return facilities::open_followed_link(url, desktop);
         },
         facilities::window_place_kept_in(context.paths.config_dir / "window-geometry")});
    if (!opened) fatal("running the application failed: " + opened.failure().message);
    // From here on the window commands registered earlier act on a real window.
    window.attach(opened.value().get());
    // A borrowed pointer: `opened` owns the window and stays alive through both runs of the loop,
    // so the listener below can use it.
    platform::app_window* shown = opened.value().get();
    // Without a listener this host works as usual; only a second launch loses the way to bring it
    // forward, hence a warning and no exit.
    if (auto listening = instance->listen([shown] { shown->present(); }); !listening) {
        log::warning("start-up",
                     "a second launch cannot bring this window to the front: " + listening.failure().message);
    }
    bridge::transport& page = opened.value()->transport();
    page.on_page_gone(facilities::end_page_children);
    events.attach(&page);
    platform::run_main_loop();
    // Events and window commands are both cut off first, so nothing that runs during the final
    // wait for children reaches the page or the window.
    events.attach(nullptr);
    window.attach(nullptr);
    stop_facilities();
    return 0;
}
