// The engine's request parser on arbitrary lines: no crash, no undefined behaviour, and a line that is not
// JSON is never taken for a request.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/errors.hpp"
#include "protocol/request_parser.hpp"

using namespace tandura::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept across lines, as the engine keeps it, with the traits a bundle without its own table has.
    static protocol::request_parser parser(model::trait_table::reference());
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    if (protocol::is_blank(line)) return 0;
    const protocol::parsed_request parsed = parser.parse(line);
    // The parser may refuse more than nlohmann does (numbers past double range, nesting past 1024), never
    // less.
    if (!nlohmann::json::accept(line)) {
        if (parsed.body || parsed.body.failure().code != protocol::codes::request_invalid) std::abort();
    }
    return 0;
}
