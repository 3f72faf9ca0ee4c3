// Parses the simulator's flags; every mistake is reported rather than defaulted.
#include "options.hpp"

#include <limits>

namespace tandura::simulate {
namespace {

constexpr std::uint64_t maximum_lines = 2'000'000;

}  // namespace

cli::parser make_parser(command_line& parsed) {
    cli::parser parser("tandura-simulate",
                       "[--seed N] [--lines N] [--out-db PATH] [--out-genotypes PATH] [--out-truth PATH]",
                       "Simulates a rice breeding programme and writes the reference database, the genotypes "
                       "and the true\n"
                       "genetic values. The data are simulated; they describe no real programme.");
    parser
        .option("seed", "N", "seed of the simulation; the same seed gives the same bytes",
                [&parsed](const std::string& value) -> status {
                    auto number =
                        cli::parse_unsigned("--seed", value, 0, std::numeric_limits<std::uint64_t>::max());
                    if (!number) return number.failure();
                    parsed.simulation.seed = number.value();
                    return success();
                })
        .option("lines", "N", "number of lines in the programme",
                [&parsed](const std::string& value) -> status {
                    auto number = cli::parse_unsigned("--lines", value, minimum_lines, maximum_lines);
                    if (!number) return number.failure();
                    parsed.simulation.lines = static_cast<std::size_t>(number.value());
                    return success();
                })
        .text("out-db", "PATH", "write the reference database here", parsed.database_path)
        .text("out-genotypes", "PATH", "write genotypes.bin here", parsed.genotypes_path)
        .text("out-truth", "PATH", "write the true genetic values (truth.tsv) here", parsed.truth_path)
        .alias("-h", "help");
    return parser;
}

result<command_line> parse_command_line(const std::vector<std::string>& arguments) {
    command_line parsed;
    auto asked = make_parser(parsed).parse(arguments);
    if (!asked) return asked.failure();
    parsed.request = asked.value();
    if (parsed.request == cli::request::run && parsed.database_path.empty() &&
        parsed.genotypes_path.empty() && parsed.truth_path.empty())
        return error{"argument",
                     "nothing to write: give at least one of --out-db, --out-genotypes, --out-truth"};
    return parsed;
}

}  // namespace tandura::simulate
