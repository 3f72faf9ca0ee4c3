// Output writers; each writes beside the target and renames, so a failed run never leaves a half file.
#include "outputs.hpp"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

#include "common/line_years_file.hpp"
#include "reference_database.hpp"

namespace tandura::simulate {

// Turns the simulated dataset into the reference database and a set of tab-separated tables. Most
// writers build the whole table in a string and pass it to write_text_file, which fills a
// temporary file and has move_into_place rename it; the database and the line years go to shared
// writers instead. Plots name their line and trial by index, and effects name their locus the same
// way, so these indices must be in range when a writer looks them up.
status move_into_place(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return error{"io", path + ": cannot move the finished file into place"};
    }
    return unit{};
}

namespace {

// Writes `text` through a temporary file.
status write_text_file(const std::string& path, const std::string& text) {
    // The temporary file sits in the target's own directory, because a rename cannot be relied on
    // to cross file systems.
    const std::string temporary = path + ".partial";
    // Binary mode keeps each newline a single byte on every platform.
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return error{"io", temporary + ": cannot create"};
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose flushes what is still buffered, so a full disk may show up only here. It is tested
    // first so that the file is closed even after a short write.
    if (std::fclose(file) != 0 || !written) {
        std::remove(temporary.c_str());
        return error{"io", temporary + ": write failed"};
    }
    return move_into_place(temporary, path);
}

}  // namespace

status write_reference_database(const std::string& path, const simulated_dataset& dataset) {
    tools::reference_content content;
    content.lines = reference_lines(dataset);
    content.marker_count = dataset.genotypes.marker_count();
    content.chromosome_count = tools::max_chromosome;
    // The flag and the seed are valid JSON as they stand; the notice is free text and has to be
    // quoted and escaped first.
    content.extra_figures = {
        {"simulated", "true"},
        {"simulation_seed", std::to_string(dataset.seed)},
        {"data_notice", tools::json_string_literal(data_notice)},
    };
    return tools::write_reference_database(path, content);
}

status write_truth_file(const std::string& path, const simulated_dataset& dataset) {
    // The column names are written by hand and must follow the order of the trait enum, since the
    // values below are written in array order.
    std::string text = "line_id\tGY\tDTF\tNO\tLB\n";
    char buffer[128];
    for (const auto& line : dataset.lines) {
        text += line.id;
        for (const double value : line.truth) {
            std::snprintf(buffer, sizeof buffer, "\t%.6f", value);
            text += buffer;
        }
        text += '\n';
    }
    return write_text_file(path, text);
}

status write_true_model_file(const std::string& path, const simulated_dataset& dataset) {
    const auto& model = dataset.truth_model;
    std::string text;
    char buffer[160];
    // The intercepts come before the column header, marked with '#'. With an intercept of 5, an
    // effect of 0.2 at dosage 2 and one of 0.1 at dosage 0, a line's value is 5 + 0.2 - 0.1 = 5.1.
    for (int t = 0; t < trait_count; ++t) {
        std::snprintf(buffer, sizeof buffer, "#intercept\t%s\t%.9g\n", trait_codes[t],
                      model.traits[t].intercept);
        text += buffer;
    }
    text += "trait\tlocus\tchromosome\tcM\teffect\n";
    for (int t = 0; t < trait_count; ++t) {
        for (const auto& effect : model.traits[t].effects) {
            const auto& locus = model.loci[effect.locus];
            std::snprintf(buffer, sizeof buffer, "%s\t%u\t%u\t%.9g\t%.9g\n", trait_codes[t], effect.locus,
                          static_cast<unsigned>(locus.chromosome), locus.cm, effect.per_allele);
            text += buffer;
        }
    }
    return write_text_file(path, text);
}

status write_qtl_genotypes_file(const std::string& path, const simulated_dataset& dataset) {
    std::string text = "line_id\tdosages\n";
    for (const auto& line : dataset.lines) {
        text += line.id;
        text += '\t';
        // One digit per locus needs no separator because dosages run from 0 to 2: {0, 2, 1}
        // becomes "021". The character at position k, counted from 0, belongs to locus k of the
        // true model file.
        for (const std::uint8_t d : line.qtl_dosages) text += static_cast<char>('0' + d);
        text += '\n';
    }
    return write_text_file(path, text);
}

status write_years_file(const std::string& path, const simulated_dataset& dataset) {
    std::string text = "line_id\tyear\n";
    // Writes the year as the line stores it, not as a calendar year; write_line_years_file does
    // that conversion.
    for (const auto& line : dataset.lines) text += line.id + "\t" + std::to_string(line.year) + "\n";
    return write_text_file(path, text);
}

status write_line_years_file(const std::string& path, const simulated_dataset& dataset) {
    // A line's year counts from the programme's first year, the year of its earliest trial.
    int first_year = 0;
    // Trials may come in any order; 0 means none seen yet. Trials in 2003, 2001 and 2002 give
    // 2001, so a line with year 3 is written as 2004. Without trials the base stays 0.
    for (const simulated_trial& trial : dataset.trials)
        first_year = first_year == 0 ? trial.year : std::min(first_year, trial.year);
    line_years::year_table years;
    for (const auto& line : dataset.lines) years.emplace(line.id, first_year + line.year);
    return line_years::write(path, years);
}

status write_record_years_file(const std::string& path, const simulated_dataset& dataset) {
    std::vector<std::optional<int>> first(dataset.lines.size());
    for (const simulated_plot& plot : dataset.plots) {
        const int year = dataset.trials[plot.trial].year;
        auto& seen = first[plot.line];
        // Keeps the earliest calendar year whatever the order of the plots. Lines without a plot
        // stay empty and get no row below.
        if (!seen || year < *seen) seen = year;
    }
    std::string text = "line_id\tyear\n";
    for (std::size_t i = 0; i < dataset.lines.size(); ++i)
        if (first[i]) text += dataset.lines[i].id + "\t" + std::to_string(*first[i]) + "\n";
    return write_text_file(path, text);
}

status write_trial_records_file(const std::string& path, const simulated_dataset& dataset) {
    // (line, trait, trial) -> recorded plots and their sum; ordered so the file reads line by line.
    std::map<std::tuple<std::uint32_t, std::uint8_t, std::uint32_t>, std::pair<std::uint32_t, double>> counts;
    for (const simulated_plot& plot : dataset.plots) {
        // A new key starts at zero records and a zero sum, so the first plot needs no special
        // case.
        auto& [records, sum] = counts[{plot.line, plot.trait, plot.trial}];
        ++records;
        sum += plot.value;
    }
    std::string text = "line_id\ttrait\tyear\ttrial\trecords\tsum\n";
    for (const auto& [key, tally] : counts) {
        const auto& [line, trait, trial] = key;
        char sum[32];
        // Seventeen significant digits let a reader recover the exact double. The longest result
        // has 24 characters, which fits the buffer with its terminator.
        std::snprintf(sum, sizeof sum, "%.17g", tally.second);
        text += dataset.lines[line].id + "\t" + std::string(trait_codes[trait]) + "\t" +
                std::to_string(dataset.trials[trial].year) + "\t" + dataset.trials[trial].name + "\t" +
                std::to_string(tally.first) + "\t" + sum + "\n";
    }
    return write_text_file(path, text);
}

}  // namespace tandura::simulate
