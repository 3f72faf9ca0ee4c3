// Text is rendered from the report document, so the file and the screen can never disagree.
#include "report.hpp"

#include "common/version.hpp"
#include "values.hpp"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace tandura::import {
namespace {

// File and value are always written; a line or column of 0 and an empty column name mean "not
// known" and are left out.
document location_document(const location& where) {
    document out = {{"file", where.file}};
    if (where.line > 0) out["line"] = where.line;
    if (where.column > 0) out["column"] = where.column;
    if (!where.column_name.empty()) out["column_name"] = where.column_name;
    out["value"] = where.value;
    return out;
}

document problem_document(const problem& p) {
    document out = {{"code", p.code}, {"message", p.message}};
    // Kept in a named variable because items() refers to the document it is called on, which has
    // to live through the loop. The members land beside code and message, where location_of looks
    // for them.
    const document where = location_document(p.where);
    for (const auto& [key, value] : where.items()) out[key] = value;
    return out;
}

// The reverse of location_document: a member left out there comes back as 0 or empty text.
location location_of(const document& p) {
    return {p.value("file", ""), p.value("line", std::size_t{0}), p.value("column", std::size_t{0}),
            p.value("column_name", ""), p.value("value", "")};
}

// Anything that is not a number, such as null for a figure that is absent, shows as "-" instead of
// throwing.
std::string count_text(const document& value) {
    return value.is_number() ? with_thousands(value.get<std::uint64_t>()) : "-";
}

std::string figure_text(const document& value) {
    return value.is_number() ? short_number(value.get<double>()) : "-";
}

// Pads the label to 18 bytes so the texts line up: "lines" gets 13 spaces. A label of 18 or more
// still gets one, and an empty label continues the entry above.
void line(std::string& out, const std::string& label, const std::string& text) {
    out += "  " + label + std::string(label.size() < 18 ? 18 - label.size() : 1, ' ') + text + "\n";
}

// Each input shows just the members it has, so one function serves the different kinds of file.
void inputs_text(std::string& out, const document& inputs) {
    out += "Inputs\n";
    for (const auto& [role, input] : inputs.items()) {
        std::string text = input.value("file", "");
        if (input.contains("format")) text += ": " + input["format"].get<std::string>();
        if (input.contains("delimiter")) text += ": " + input["delimiter"].get<std::string>() + "-separated";
        if (input.contains("decimal_mark")) text += ", decimal " + input["decimal_mark"].get<std::string>();
        if (input.contains("layout")) text += ", " + input["layout"].get<std::string>() + " layout";
        if (input.contains("rows")) text += ", " + count_text(input["rows"]) + " rows";
        // An input with samples must also have sites, which is read without a check of its own.
        if (input.contains("samples"))
            text +=
                ", " + count_text(input["sites"]) + " sites, " + count_text(input["samples"]) + " samples";
        line(out, role, text);
    }
}

// Reads its members without testing for them, so a report with counts has to carry the full set,
// including traits, markers and genotyped_lines.
void counts_text(std::string& out, const document& c) {
    out += "Programme\n";
    line(out, "lines",
         count_text(c["lines"]) + " (" + count_text(c["pedigree_lines"]) + " in the pedigree, " +
             count_text(c["lines_added_from_phenotypes"]) + " added from phenotypes, " +
             count_text(c["lines_added_from_genotypes"]) + " from genotypes)");
    line(out, "pedigree",
         count_text(c["pedigree_links"]) + " parent links, " + count_text(c["founders"]) + " founders (" +
             count_text(c["parents_not_lines"]) + " parents not listed as lines)");
    line(out, "trials",
         count_text(c["plots"]) + " plots in " + count_text(c["trials"]) + " trials over " +
             count_text(c["years"]) + " years");
    for (const auto& [code, trait] : c["traits"].items())
        line(out, code,
             count_text(trait["records"]) + " records (" + count_text(trait["observations"]) + " plots) on " +
                 count_text(trait["lines"]) + " lines");
    const auto& markers = c["markers"];
    std::string dropped;
    // Skipped sites come before dropped ones, and each reason is shown by its key: a count of 12
    // under "x" adds "; 12 x".
    for (const auto& group : {markers["skipped"], markers["dropped"]})
        for (const auto& [reason, count] : group.items()) dropped += "; " + count_text(count) + " " + reason;
    line(out, "markers",
         count_text(markers["kept"]) + " kept of " + count_text(markers["read"]) + " sites" + dropped);
    const auto& genotyped = c["genotyped_lines"];
    line(out, "genotyped lines",
         count_text(genotyped["kept"]) + " kept of " + count_text(genotyped["samples"]) + " samples (" +
             count_text(genotyped["matched"]) + " matched to listed lines, " +
             count_text(genotyped["unmatched"]) + " unmatched and added; " +
             count_text(genotyped["removed"]) + " removed by call rate; " +
             count_text(genotyped["imputed_calls"]) + " missing calls filled)");
}

void validation_text(std::string& out, const document& validation) {
    out += "Validation (without truth)\n";
    for (const auto& item : validation.items()) {
        const document& v = item.value();
        const std::string& code = item.key();
        // An absent key yields null, which figure_text prints as "-", so a trait that lacks one
        // figure still gets its line.
        const auto figure_of = [&v](const char* key) { return figure_text(v.value(key, document())); };
        line(out, code,
             "cross-validated r " + figure_of("cross_validated_spearman") + ", forward in time r " +
                 figure_of("forward_r") + ", parent-disjoint r " + figure_of("parent_disjoint_spearman") +
                 " (" + count_text(v.value("training_pair_count", document())) + " historical crosses)");
        // Line folds need no crosses: the figures a programme without a pedigree is judged by.
        if (v.contains("line_r"))
            line(out, "",
                 "line-level r " + figure_of("line_r") + " (95% " + figure_of("line_r_low") + " to " +
                     figure_of("line_r_high") + "), MAE " + figure_of("line_mae") + " against " +
                     figure_of("line_baseline_mae") + " for the mean (" +
                     count_text(v.value("line_count", document())) + " lines)");
    }
}

// A trait with too few records has no validation line: say why beside the ones that have.
void not_modelled_text(std::string& out, const document& traits) {
    // A report whose traits are not a list has nothing to show here, and that is not treated as a
    // failure.
    if (!traits.is_array()) return;
    for (const auto& trait : traits) {
        // A trait without the "modelled" member counts as modelled and is passed over.
        if (!trait.is_object() || trait.value("modelled", true)) continue;
        line(out, trait.value("code", std::string()),
             "not modelled: " + trait.value("not_modelled_reason", std::string("no model")));
    }
}

void problems_text(std::string& out, const document& report) {
    if (report.contains("internal_error"))
        out += "Internal failure\n  " + report.value("internal_error", std::string()) + "\n";
    // Stands in for an absent list. It is const like the report, so the conditionals below bind a
    // reference to one or the other without copying, and it must outlive those references.
    const document none = document::array();
    const auto& warnings = report.contains("warnings") ? report["warnings"] : none;
    if (!warnings.empty()) out += "Warnings\n";
    for (const auto& w : warnings) {
        out += "  " + count_text(w["count"]) + " × " + w["summary"].get<std::string>() + "\n";
        for (const auto& e : w["examples"])
            out += "      " + describe(location_of(e)) + " — " + e["message"].get<std::string>() + "\n";
        // The count may exceed the examples kept; the dots tell the reader that the list is cut
        // short.
        if (w["count"].get<std::size_t>() > w["examples"].size()) out += "      …\n";
    }
    // Grouped, so ten thousand slips of one kind read as one line and its first places.
    const auto& groups = report.contains("error_groups") ? report["error_groups"] : none;
    const auto& errors = report.contains("errors") ? report["errors"] : none;
    // The heading depends on the flat error list, while the entries below come from the groups, so
    // a report should carry both, as problems_document writes them.
    if (!errors.empty()) out += "Errors (" + count_text(report.value("error_count", document())) + ")\n";
    for (const auto& g : groups) {
        const auto count = g["count"].get<std::size_t>();
        const std::string file = g["file"].get<std::string>();
        out += "  " + (file.empty() ? std::string() : file + ": ") + g["message"].get<std::string>() +
               (count > 1 ? " (" + count_text(g["count"]) + ")" : std::string()) + "\n";
        for (const auto& e : g["examples"]) out += "      " + describe(location_of(e)) + "\n";
        // This test also keeps the unsigned subtraction from wrapping. With a count of 10 and 3
        // examples the line says 7 more.
        if (count > g["examples"].size())
            out += "      … and " + with_thousands(count - g["examples"].size()) + " more like this\n";
    }
}

// Declared ahead because summary_text calls it before its definition; the unnamed namespace opened
// again below is the same one.
std::string summary_of(const document& report);

}  // namespace

// Errors go in twice, one by one and grouped by kind. The text summary prints the groups, and a
// reader of the document can still go through the single errors.
document problems_document(const diagnostics& found) {
    document errors = document::array();
    for (const auto& e : found.errors()) errors.push_back(problem_document(e));
    document warnings = document::array();
    for (const auto* group : found.warnings()) {
        document examples = document::array();
        for (const auto& e : group->examples) examples.push_back(problem_document(e));
        warnings.push_back({{"code", group->code},
                            {"summary", group->summary},
                            {"count", group->count},
                            {"examples", examples}});
    }
    document groups = document::array();
    for (const auto& group : found.error_groups()) {
        document examples = document::array();
        for (const auto& e : group.examples) examples.push_back(problem_document(e));
        groups.push_back({{"code", group.code},
                          {"file", group.file},
                          {"message", group.message},
                          {"count", group.count},
                          {"examples", examples}});
    }
    return {{"error_count", found.error_count()},
            {"errors", errors},
            {"error_groups", groups},
            {"warnings", warnings}};
}

// Reading a member of the wrong type throws in the JSON library, and an exception leaving a
// noexcept function would end the program. Catching it here still gives the caller a line to
// print.
std::string summary_text(const document& report) noexcept {
    try {
        return summary_of(report);
    } catch (...) {
        return "Tandura import: failed (the report cannot be shown)\n";
    }
}

// A report for a run that broke down by itself, not over its input: the error count is 0, the
// lists are empty and the message stands in internal_error. It has no inputs or counts, so
// summary_of shows only the first line and the internal failure, and programme_document must not
// be given it.
document failure_report(const std::string& name, const std::string& message) {
    return {{"tool", "tandura-import"},
            {"version", std::string(product_version)},
            {"name", name},
            {"created", utc_timestamp()},
            {"outcome", "failed"},
            {"internal_error", message},
            {"error_count", 0},
            {"errors", document::array()},
            {"error_groups", document::array()},
            {"warnings", document::array()},
            {"timings", document::array()}};
}

namespace {

// Sections appear only if the report has them, so a run that stopped early still gives a readable
// summary.
std::string summary_of(const document& report) {
    std::string out =
        "Tandura import of \"" + report.value("name", "") + "\": " + report.value("outcome", "") + "\n";
    if (report.contains("programme")) out += "  " + report["programme"].get<std::string>() + "\n";
    if (report.contains("inputs")) inputs_text(out, report["inputs"]);
    if (report.contains("counts")) counts_text(out, report["counts"]);
    if (report.contains("filters")) {
        std::string text;
        for (const auto& [key, value] : report["filters"].items())
            text += (text.empty() ? "" : ", ") + key + " " + figure_text(value);
        line(out, "filters", text);
    }
    if (report.contains("validation")) validation_text(out, report["validation"]);
    // Comes straight after the validation so that these traits read as part of its list.
    if (report.contains("traits")) not_modelled_text(out, report["traits"]);
    problems_text(out, report);
    return out;
}

}  // namespace

// Needs the report of a complete import: inputs with size and hash, counts, filters, traits and
// validation are read without a check.
document programme_document(const document& report) {
    document sources = document::array();
    for (const auto& [role, input] : report["inputs"].items())
        sources.push_back({{"role", role},
                           {"file", input["file"]},
                           {"bytes", input["bytes"]},
                           {"sha256", input["sha256"]}});
    const auto& c = report["counts"];
    // Some counts change meaning under the same name. pedigree_lines takes lines_with_parents
    // here, not the report's own pedigree_lines, and genotyped_lines is the number kept.
    return {
        {"name", report["name"]},
        {"created", report["created"]},
        {"app_version", report["version"]},
        {"simulated", false},
        {"sources", sources},
        {"counts",
         {{"lines", c["lines"]},
          {"genotyped_lines", c["genotyped_lines"]["kept"]},
          {"phenotyped_lines", c["phenotyped_lines"]},
          {"pedigree_lines", c["lines_with_parents"]},
          {"plots", c["plots"]},
          {"trials", c["trials"]},
          {"markers", c["markers"]["kept"]}}},
        {"filters", report["filters"]},
        {"trait_table", report["traits"]},
        {"validation", report["validation"]},
    };
}

std::string utc_timestamp() {
    // The clock is read once and both parts derive from it; two readings could pair the
    // milliseconds of one second with the next.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part below a second: 1500 ms after the epoch gives 500 and the text
    // 1970-01-01T00:00:01.500Z.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    // Writes into the caller's own tm, whereas gmtime shares one buffer between threads.
    gmtime_r(&seconds, &utc);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions. The zero-padded fields
    // make these times sort correctly as plain text.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return text;
}

}  // namespace tandura::import
