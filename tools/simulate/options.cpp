// Parses the simulator's flags; every mistake is reported rather than defaulted.
#include "options.hpp"

#include <limits>

namespace tandura::simulate {
namespace {

// Turns the argument list into a command_line. make_parser ties each option to a field of the
// command_line it is given, and parse_command_line runs that parser, then applies the --small
// preset, then makes the checks that need the whole line. That order matters, because the last
// check has to see the final sizes. Limits on a single number belong to its option's callback,
// while rules between options belong after parsing.
constexpr std::uint64_t maximum_lines = 2'000'000;
constexpr std::uint64_t minimum_markers = 100;
constexpr std::uint64_t maximum_markers = 500'000;

}  // namespace

// The returned parser keeps references to the fields of `parsed`, so `parsed` must stay alive and
// in place for as long as the parser is used.
cli::parser make_parser(command_line& parsed) {
    cli::parser parser(
        "tandura-simulate",
        "[--seed N] [--lines N] [--markers N] [--genotyped N] [--small] [--out-db PATH]\n"
        "       [--out-genotypes PATH] [--out-truth PATH] [--out-true-model PATH] "
        "[--out-qtl-genotypes PATH]\n"
        "       [--out-years PATH] [--out-line-years PATH] [--out-record-years PATH] [--export DIR]",
        "Simulates a rice breeding programme and writes the reference database, the genotypes "
        "and the true\n"
        "genetic values, or (--export) the programme as a breeder's files. The data are "
        "simulated; they\n"
        "describe no real programme.");
    // Builds the callback for one bounded number. The name and limits are copied because the
    // callback runs after this call has returned; the name is only a view, so it must refer to
    // lasting text such as the literals used below. `target` refers to the caller's field, not to
    // a local.
    const auto count = [](std::string_view name, std::uint64_t low, std::uint64_t high, std::size_t& target) {
        return [name, low, high, &target](const std::string& value) -> status {
            auto number = cli::parse_unsigned(name, value, low, high);
            // On failure the target is left alone and keeps its earlier value.
            if (!number) return number.failure();
            target = static_cast<std::size_t>(number.value());
            return success();
        };
    };
    // --genotyped starts at 1 because 0 in the options stands for the default share, so the
    // default is chosen by leaving the option out.
    parser
        .option("seed", "N", "seed of the simulation; the same seed gives the same bytes",
                [&parsed](const std::string& value) -> status {
                    // The seed may be any 64-bit value, 0 included. It has its own callback
                    // because `count` writes through a std::size_t reference, which need not be
                    // the same type as std::uint64_t.
                    auto number =
                        cli::parse_unsigned("--seed", value, 0, std::numeric_limits<std::uint64_t>::max());
                    if (!number) return number.failure();
                    parsed.simulation.seed = number.value();
                    return success();
                })
        .option("lines", "N", "number of lines in the programme",
                count("--lines", minimum_lines, maximum_lines, parsed.simulation.lines))
        .option("markers", "N", "number of SNP markers on the genotyping panel",
                count("--markers", minimum_markers, maximum_markers, parsed.simulation.markers))
        .option("genotyped", "N", "number of genotyped lines (default: about one in nineteen)",
                count("--genotyped", 1, maximum_lines, parsed.simulation.genotyped))
        .flag("small", "the small test programme: 300 lines, 200 genotyped, 2,000 markers", parsed.small)
        .text("out-db", "PATH", "write the reference database here", parsed.database_path)
        .text("out-genotypes", "PATH", "write genotypes.bin here", parsed.genotypes_path)
        .text("out-truth", "PATH", "write the true genetic values (truth.tsv) here", parsed.truth_path)
        .text("export", "DIR",
              "write pedigree.csv, phenotypes.csv (one row per plot), genotypes.vcf.gz and map.csv here",
              parsed.export_directory)
        .text("out-true-model", "PATH", "write the true QTL (chromosome, cM, effect per trait) here",
              parsed.true_model_path)
        .text("out-qtl-genotypes", "PATH", "write every line's QTL dosages here", parsed.qtl_genotypes_path)
        .text("out-years", "PATH", "write every line's first trial year here", parsed.years_path)
        .text("out-line-years", "PATH",
              "write every line's first trial year as a calendar year, for the app, here",
              parsed.line_years_path)
        .text("out-record-years", "PATH", "write every recorded line's first year with a recorded plot here",
              parsed.record_years_path)
        .text("out-trial-records", "PATH",
              "write every line's recorded plots and their sum per trait and trial here",
              parsed.trial_records_path)
        .alias("-h", "help");
    return parser;
}

result<command_line> parse_command_line(const std::vector<std::string>& arguments) {
    command_line parsed;
    // The parser is a temporary that writes into `parsed` and is gone after this statement, so no
    // reference into `parsed` is left when it is returned.
    auto asked = make_parser(parsed).parse(arguments);
    if (!asked) return asked.failure();
    parsed.request = asked.value();
    if (parsed.small) {
        parsed.simulation.lines = small_lines;
        parsed.simulation.genotyped = small_genotyped;
        parsed.simulation.markers = small_markers;
    }
    // Only a real run needs an output; a request such as help passes without one. Every output
    // path has to be listed here, or asking for that output alone would be refused.
    if (parsed.request == cli::request::run && parsed.database_path.empty() &&
        parsed.genotypes_path.empty() && parsed.truth_path.empty() && parsed.export_directory.empty() &&
        parsed.true_model_path.empty() && parsed.qtl_genotypes_path.empty() && parsed.years_path.empty() &&
        parsed.line_years_path.empty() && parsed.record_years_path.empty() &&
        parsed.trial_records_path.empty())
        return error{
            "argument",
            "nothing to write: give at least one of --out-db, --out-genotypes, --out-truth, --export"};
    // Compares the final numbers: 500 genotyped of 300 lines is refused, 300 of 300 is accepted,
    // and the default 0 passes.
    if (parsed.simulation.genotyped > parsed.simulation.lines)
        return error{"argument", "--genotyped cannot exceed --lines"};
    return parsed;
}

}  // namespace tandura::simulate
