// `reference_snapshot` on a reader thread of its own: the main loop keeps answering while the file is read.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "lib/worker_pool.hpp"
#include "reference/reference_snapshot.hpp"
#include "reference/reference_source.hpp"

namespace tandura::reference {
namespace {

struct reader_thread {};  // the reader needs no state of its own: each call opens the file afresh

// Never destroyed at exit: the thread is joined by stop_reference_reader, not by static destruction.
struct reader_state {
    std::mutex mutex;
    std::atomic<bool> stopping{false};
    std::shared_ptr<worker_pool<reader_thread>> reader;
    std::function<std::filesystem::path()> source;  // unset: the shipped database
};

reader_state& state() {
    static auto* instance = new reader_state;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)
    return *instance;
}

}  // namespace

void use_reference_source(std::function<std::filesystem::path()> database) {
    std::lock_guard lock(state().mutex);
    state().source = std::move(database);
}

void register_reference_commands(bridge::command_registry& registry,
                                 const facilities::facility_context& context) {
    {
        std::lock_guard lock(state().mutex);
        state().stopping = false;
        if (!state().reader) {
            state().reader = std::make_shared<worker_pool<reader_thread>>(std::vector<reader_thread>(1));
        }
    }
    registry.add("reference_snapshot", [resource_dir = context.paths.resource_dir](
                                           const bridge::json& /*args*/, const bridge::reply& answer) {
        std::shared_ptr<worker_pool<reader_thread>> reader;
        std::optional<std::filesystem::path> file;
        {
            std::lock_guard lock(state().mutex);
            reader = state().reader;
            if (state().source) file = state().source();
        }
        if (!reader) return answer.fail("reference database: Tandura is closing");
        // Named now: a programme switch after this call must not change what it reads.
        reader->submit([resource_dir, file, answer](reader_thread&) {
            const read_options options{.cancel = &state().stopping};
            auto snapshot = file ? read_reference_database(*file, options)
                                 : read_reference_snapshot(resource_dir, options);
            if (snapshot) {
                answer.ok_raw(std::move(snapshot.value()));
            } else {
                answer.fail(snapshot.failure().message);
            }
        });
    });
}

void stop_reference_reader() {
    std::shared_ptr<worker_pool<reader_thread>> reader;
    {
        std::lock_guard lock(state().mutex);
        state().stopping = true;
        reader = std::move(state().reader);
    }
    // Out of the lock: the last reference joins the thread once the calls already sent have ended.
}

}  // namespace tandura::reference
