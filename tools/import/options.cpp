// The import's flags, each filter's default stated in --help.
#include "options.hpp"

#include <filesystem>

#include "bundle/progeny_json.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

// A decimal number from `low` to `high`, written with a point.
std::function<status(const std::string&)> number(std::string flag, double low, double high, double& target,
                                                 bool* given = nullptr) {
    // The setter outlives this call, so it owns the flag's text but only refers to `target` and
    // `given`; both must live as long as the parser.
    return [flag = std::move(flag), low, high, &target, given](const std::string& text) -> status {
        // Command-line numbers use a point whatever decimal mark the files use.
        const auto value = parse_decimal(text, decimal_mark::point);
        // Both ends are allowed: --min-maf runs from 0 to 0.5, so 0.5 is taken and 0.6 refused.
        if (!value || *value < low || *value > high)
            return error{"argument", flag + " must be a number from " + short_number(low) + " to " +
                                         short_number(high) + ", got \"" + text + "\""};
        // Written only after the checks, so a refused value leaves the default in place.
        target = *value;
        if (given != nullptr) *given = true;
        return success();
    };
}

}  // namespace

// Binds each flag to a field of `target`, which parsing then fills in directly. The returned
// parser keeps those references, so `target` must outlive it and must not be moved while the
// parser is in use.
cli::parser make_parser(import_options& target) {
    // The defaults quoted in the help come from a fresh settings object, so they match what an
    // omitted flag leaves in place and do not depend on what `target` holds.
    const filter_settings defaults;
    cli::parser parser(
        "tandura-import", "--phenotypes FILE --genotypes FILE --out DIR [--pedigree FILE] [OPTION]...",
        "Turns a breeding programme's files into a programme Tandura can open: DIR/reference.sqlite,\n"
        "DIR/bundle/ (the trained model), DIR/programme.json and DIR/import-report.json. The folder is\n"
        "written as DIR.partial and renamed only when everything succeeded.\n"
        "Exit codes: 0 done; 2 bad input or command line (nothing written); 1 internal failure;\n"
        "130 or 143 cancelled by SIGINT or SIGTERM (nothing left behind).");
    parser
        .text("pedigree", "FILE",
              "CSV (optional): line_id, parent_a, parent_b, optional year or cohort; without it the lines\n"
              "      are those of the phenotypes and genotypes, with no recorded parents",
              target.pedigree)
        .text("phenotypes", "FILE",
              "CSV, one row per plot: line_id, trial, year, then a column per trait (wide) or trait, value "
              "(long);\n"
              "      optional n: the plots a line mean stands for",
              target.phenotypes)
        .text("traits", "FILE",
              "CSV (optional): code, name, unit, decimals, directions, kind, min, max per trait",
              target.traits)
        .text("genotypes", "FILE", "VCF (.vcf, .vcf.gz, .bcf) with GT, or HapMap (.hmp.txt)",
              target.genotypes)
        .text("map", "FILE", "CSV: marker, chromosome, cM (optional)", target.map)
        .option("cm-per-mb", "X",
                "cM per million base pairs, for markers placed by position: without a map, or a map in\n"
                "      base pairs (pos or bp) (default " +
                    short_number(defaults.cm_per_mb) + ")",
                number("--cm-per-mb", 0.01, 100, target.filters.cm_per_mb, &target.cm_per_mb_given))
        .option("progeny-type", "TYPE",
                "how lines are made from a cross: ril (single-seed descent, the default) or dh (doubled\n"
                "      haploids of the F1); sets the progeny spread's linkage kernel",
                [&target](const std::string& value) -> status {
                    // The engine's own lookup decides which names are valid, and an unknown one
                    // gives an empty result. The error text spells the names out, so it has to
                    // change along with that lookup.
                    const auto kernel = engine::bundle::progeny_type_named(value);
                    if (!kernel)
                        return error{"argument", "--progeny-type must be ril or dh, got \"" + value + "\""};
                    target.progeny = *kernel;
                    return success();
                })
        .option(
            "generation", "K",
            "ril: the selfing generation whose plants are selected, 2, 4, 6 or inf (F2, F4, F6, F∞;\n"
            "      default inf)",
            [&target](const std::string& value) -> status {
                // The stored generation is the engine's value for the text, not the text itself.
                // Whether it fits the progeny type is left to parse_command_line, because the
                // flags may come in either order.
                const auto generation = engine::bundle::generation_named(value);
                if (!generation)
                    return error{"argument", "--generation must be 2, 4, 6 or inf, got \"" + value + "\""};
                target.selection_generation = *generation;
                // The value alone cannot show that the flag was used: a typed "inf" looks the same
                // as the default. The check against doubled haploids needs to know.
                target.generation_given = true;
                return success();
            })
        .option("column", "ROLE=COLUMN",
                "read COLUMN as ROLE: id, trial, year, n, parent_a, parent_b, marker, chromosome, cm, bp,\n"
                "      or a trait code (the column becomes that trait); may be repeated",
                [&target](const std::string& value) { return add_column_choice(target.columns, value); })
        .option("skip-column", "COLUMN", "leave COLUMN out of every file; may be repeated",
                [&target](const std::string& value) { return add_skipped_column(target.columns, value); })
        .flag("list-columns",
              "read only the files given and print, as JSON, each column's role and each trait's definition\n"
              "      as the import would take them; writes nothing",
              target.list_columns)
        .text("name", "TEXT", "the programme's display name (default: the folder's name)", target.name)
        .text("out", "DIR", "the programme folder to create; it must not exist", target.out)
        .option("min-marker-call-rate", "X",
                "drop markers called in fewer of the lines (default " +
                    short_number(defaults.min_marker_call_rate) + ")",
                number("--min-marker-call-rate", 0, 1, target.filters.min_marker_call_rate))
        .option("min-maf", "X",
                "drop markers with a lower minor allele frequency (default " +
                    short_number(defaults.min_minor_allele_frequency) + ")",
                number("--min-maf", 0, 0.5, target.filters.min_minor_allele_frequency))
        .option("min-line-call-rate", "X",
                "drop the genotypes of lines called at fewer markers (default " +
                    short_number(defaults.min_line_call_rate) + ")",
                number("--min-line-call-rate", 0, 1, target.filters.min_line_call_rate))
        .option("max-heterozygosity", "X",
                "report lines with more heterozygous calls (default " +
                    short_number(defaults.max_heterozygosity) + ")",
                number("--max-heterozygosity", 0, 1, target.filters.max_heterozygosity))
        .option("progress", "FORMAT", "text (default): stage lines on stderr; json: one JSON object per line",
                [&target](const std::string& value) -> status {
                    // Checked before the assignment, so anything other than "json" reaching the
                    // next line is exactly "text".
                    if (value != "json" && value != "text")
                        return error{"argument", "--progress must be text or json, got \"" + value + "\""};
                    target.json_progress = value == "json";
                    return success();
                })
        .alias("-h", "help");
    return parser;
}

// Parses into a local options object and then applies the rules that span several flags, which no
// single setter can judge. The first broken rule is returned as the error.
result<import_options> parse_command_line(const std::vector<std::string>& arguments) {
    import_options parsed;
    // The parser is a temporary that refers to `parsed`; it is gone after this statement, so no
    // reference is left when `parsed` is returned.
    auto asked = make_parser(parsed).parse(arguments);
    if (!asked) return asked.failure();
    parsed.request = asked.value();
    // Any request other than a run returns before the required flags are checked, so asking for
    // help works without naming files.
    if (parsed.request != cli::request::run) return parsed;
    // Listing has its own rules: phenotypes are enough, and --out is refused instead of ignored.
    // It returns before the name is derived, so the name stays as given.
    if (parsed.list_columns) {
        if (parsed.phenotypes.empty()) return error{"argument", "--list-columns needs --phenotypes"};
        if (!parsed.out.empty()) return error{"argument", "--list-columns writes nothing: leave out --out"};
        return parsed;
    }
    // Checked in this order and stopped at the first gap: with all three missing, only
    // --phenotypes is named.
    for (const auto& [value, flag] :
         {std::pair{&parsed.phenotypes, "--phenotypes"}, std::pair{&parsed.genotypes, "--genotypes"},
          std::pair{&parsed.out, "--out"}})
        if (value->empty()) return error{"argument", std::string(flag) + " is required"};
    // Checked once all flags are read, so their order does not matter. Even --generation inf is
    // refused together with dh.
    if (parsed.progeny == engine::model::progeny_kernel::doubled_haploid && parsed.generation_given)
        return error{"argument",
                     "doubled haploids are made from the F1 and selected fully inbred: --generation is for "
                     "--progeny-type ril"};
    if (parsed.name.empty()) {
        std::filesystem::path folder(parsed.out);
        // A trailing slash leaves the path without a file name: "data/rice/" first becomes
        // "data/rice", and the name is then "rice", the same as without the slash.
        if (!folder.has_filename()) folder = folder.parent_path();
        parsed.name = folder.filename().string();
    }
    return parsed;
}

}  // namespace tandura::import
