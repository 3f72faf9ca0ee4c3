// tandura-final-v1: loads and verifies its model bundle, then answers one JSON request per line on stdin.
#include <malloc.h>
#include <simdjson.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bundle/bundle.hpp"
#include "protocol/errors.hpp"
#include "protocol/responses.hpp"
#include "server/engine_server.hpp"
#include "transport/line_reader.hpp"
#include "transport/line_writer.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tandura::engine;

constexpr std::size_t max_request_bytes = std::size_t{64} << 20U;
constexpr int exit_bundle_invalid = 2;

// Beside an installed engine (binaries/) the bundle sits in _internal/bundles/; tests point elsewhere.
fs::path bundle_directory() {
    if (const char* over = std::getenv("TANDURA_BUNDLE_DIR"); over != nullptr && *over != '\0') return over;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path() / ".." / "_internal" / "bundles" / std::string(bundle_version);
}

}  // namespace

int main() {
    std::signal(SIGPIPE, SIG_IGN);  // a vanished reader shows up as a failed write, handled below
    // A `rank` request needs tens of megabytes for a moment. Keep freed memory in the heap instead of
    // returning it to the system, so the next request reuses pages already mapped rather than faulting in
    // fresh ones.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    transport::line_writer out(STDOUT_FILENO);

    const auto started = std::chrono::steady_clock::now();
    const fs::path directory = bundle_directory();
    auto bundle = bundle::load_bundle(directory);
    if (!bundle) {
        std::fprintf(stderr, "tandura-final-v1: bundle %s refused: %s\n", directory.c_str(),
                     bundle.failure().message.c_str());
        (void)out.write_line(protocol::error_line(std::nullopt, protocol::codes::bundle_invalid,
                                                  "Model bundle invalid: " + bundle.failure().message));
        return exit_bundle_invalid;
    }
    const auto loaded_after =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started)
            .count();
    std::fprintf(stderr, "tandura-final-v1: bundle loaded from %s in %lld ms (%zu reference lines)\n",
                 directory.c_str(), static_cast<long long>(loaded_after), bundle.value().model.line_count());

    server::engine_server engine(std::move(bundle.value().metadata_text), std::move(bundle.value().model));
    transport::line_reader in(STDIN_FILENO, max_request_bytes, simdjson::SIMDJSON_PADDING);
    for (;;) {
        const transport::line_reader::next_line next = in.next();
        if (next.what == transport::line_reader::kind::end) return EXIT_SUCCESS;
        std::optional<std::string> response;
        if (next.what == transport::line_reader::kind::too_long) {
            response = protocol::error_line(
                std::nullopt, protocol::codes::request_invalid,
                "request line longer than " + std::to_string(max_request_bytes) + " bytes");
        } else {
            response = engine.answer(next.text, next.readable_after);
        }
        if (response && !out.write_line(std::move(*response)))
            return EXIT_SUCCESS;  // nobody is listening any more
    }
}
