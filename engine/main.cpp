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
#include "common/app_layout.hpp"
#include "common/command_line.hpp"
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
constexpr int exit_usage = 64;  // 2 already means a refused bundle

// TANDURA_BUNDLE_DIR (tests, imported programmes), else the bundle among the application's resources.
fs::path bundle_directory() {
    if (const char* over = std::getenv("TANDURA_BUNDLE_DIR"); over != nullptr && *over != '\0') return over;
    const auto self = tandura::layout::own_directory();
    if (!self) return {};
    return tandura::layout::bundle_dir(tandura::layout::from_helper_dir(self.value()).resource_dir,
                                       bundle_version);
}

tandura::cli::parser make_parser() {
    return {
        "tandura-final-v1", "[--version]",
        "Tandura's prediction engine, started by the Tandura window: it verifies its model bundle, then "
        "answers "
        "one JSON request per line on standard input with one JSON response per line on standard output.\n"
        "The bundle is $TANDURA_BUNDLE_DIR when set, else the one installed with the application."};
}

}  // namespace

int main(int argc, char** argv) {
    const tandura::cli::parser parser = make_parser();
    const auto asked = parser.parse(argc, argv);
    if (!asked) {
        std::fprintf(stderr, "tandura-final-v1: %s\n%s\n", asked.failure().message.c_str(),
                     parser.usage_line().c_str());
        return exit_usage;
    }
    if (parser.answer(asked.value(), parser.program())) return EXIT_SUCCESS;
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
