// Each table is read as the import reads it, with the breeder's column choices applied; a file whose
// required columns are missing still lists its columns, so the missing role can be given to one of them.
#include "column_listing.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "column_names.hpp"
#include "map_reader.hpp"
#include "pedigree_reader.hpp"
#include "phenotype_reader.hpp"
#include "table.hpp"
#include "trait_definitions.hpp"
#include "values.hpp"

namespace tandura::import {
namespace {

namespace fs = std::filesystem;
using engine::model::direction;

// Builds one document that tells which role the import would give each column of the phenotype,
// pedigree and map tables, and which trait definitions it would use. run() goes through the tables
// in turn: the phenotype step is always tried, the other two only when a path is given. Each step
// finds its columns by index and lets columns_document turn them into an entry of m_out["files"].
// The steps share m_found, whose problems are copied into the document last, so a table that fails
// still leaves its errors beside the others' columns.
bool same(std::string_view a, std::string_view b) {
    return lower_case(a) == lower_case(b);
}

// Both sides are folded, so a header written "Plot" matches "plot" in the list of names.
bool any_same(const std::vector<std::string_view>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return same(n, name); });
}

// The roles of a table's columns as `role_of` names them from the reader's own names; left out and
// unnamed columns are "skipped" and "ignored".
template <typename RoleOf>
document columns_document(const table& sheet, RoleOf role_of) {
    document columns = document::array();
    for (std::size_t c = 0; c < sheet.header().size(); ++c) {
        document column = {{"name", sheet.written_header()[c]}};
        // The skip is tested first, so role_of is not asked about a column the breeder left out.
        column["role"] = sheet.skipped(c) ? std::string("skipped") : role_of(c);
        // Skipped and ignored columns get an entry too, which keeps entry c equal to column c;
        // list_phenotypes relies on that when it adds trait codes.
        columns.push_back(std::move(column));
    }
    return columns;
}

// The first match wins, so a column that serves as id or trial is not reported again further down.
std::string phenotype_role(const table& sheet, const phenotype_columns& shape, std::size_t c) {
    if (c == shape.id) return "id";
    if (c == shape.trial) return "trial";
    if (c == shape.year) return "year";
    if (c == shape.n) return "n";
    // The trait and value columns count only in the long form; in a wide table these two indexes
    // are not looked at.
    if (shape.long_form && c == shape.trait_column) return "trait_name";
    if (shape.long_form && c == shape.value_column) return "value";
    if (std::find(shape.trait_columns.begin(), shape.trait_columns.end(), c) != shape.trait_columns.end())
        return "trait";
    // Tested after the traits, so a column taken as a trait is called one even when its header is
    // also a design name.
    if (any_same(design_column_names, sheet.header()[c])) return "design";
    return "ignored";
}

// The order carries meaning: maximize then minimize gives "higher-or-lower", the reverse
// "lower-or-higher". The list must hold at least one direction, because front() is read in both
// cases.
std::string directions_text(const std::vector<direction>& directions) {
    if (directions.size() == 2)
        return directions.front() == direction::maximize ? "higher-or-lower" : "lower-or-higher";
    return directions.front() == direction::maximize ? "higher" : "lower";
}

// Meant for one run: run() does not clear m_found, so a second call would add its problems to
// those of the first.
class listing {
public:
    explicit listing(const import_options& options) : m_options(options) {}

    document run() {
        // Set before the steps, so "files" is an array even when no table can be read.
        m_out["files"] = document::array();
        list_phenotypes();
        if (!m_options.pedigree.empty()) list_pedigree();
        if (!m_options.map.empty()) list_map();
        // Taken after the last step; any earlier and the problems of the later tables would be
        // lost.
        const document problems = problems_document(m_found);
        for (const auto& [key, value] : problems.items()) m_out[key] = value;
        return m_out;
    }

private:
    std::optional<source_file> source(const std::string& role, const std::string& path) {
        auto file = inspect_source(role, path, m_found);
        // The choices travel with the file, so the table read here and the pedigree and map
        // readers work from the same renamed and skipped columns.
        if (file) file->columns = m_options.columns;
        return file;
    }

    std::optional<table> read_table(const std::string& role, const std::string& path) {
        const auto file = source(role, path);
        if (!file) return std::nullopt;
        return table::read(*file, m_found);
    }

    void list_phenotypes() {
        const auto sheet = read_table("phenotypes", m_options.phenotypes);
        if (!sheet) return;
        const auto shape = find_phenotype_columns(*sheet, m_found);
        document described = {{"role", "phenotypes"}, {"file", sheet->file_name()}};
        // No layout is written when the shape could not be found, which tells that case from both
        // long and wide.
        if (shape) described["layout"] = shape->long_form ? "long" : "wide";
        described["columns"] = columns_document(*sheet, [&](std::size_t c) -> std::string {
            return shape ? phenotype_role(*sheet, *shape, c) : "ignored";
        });
        // Code t belongs to column trait_columns[t]: with trait_columns {3, 5}, the second code
        // goes into entry 5. A long table has no column per trait, so there is nothing to mark.
        if (shape && !shape->long_form)
            for (std::size_t t = 0; t < shape->codes.size(); ++t)
                described["columns"][shape->trait_columns[t]]["trait"] = shape->codes[t];
        m_out["files"].push_back(std::move(described));
        if (shape) list_traits(*sheet, *shape);
    }

    // With the id, trial and year columns there, the values are read for the inferred definitions.
    void list_traits(const table& sheet, const phenotype_columns& shape) {
        const auto read = read_phenotype_table(sheet, shape, m_found);
        // Sized to the codes beforehand, so values[t] exists for every trait even when the rows
        // could not be read.
        std::vector<trait_values> values(shape.codes.size());
        if (read) values = read->values;
        std::vector<engine::model::trait_definition> from_file;
        std::string traits_file;
        if (!m_options.traits.empty()) {
            // Calls inspect_source directly rather than source(), so the column choices are not
            // attached to the trait file.
            if (const auto file = inspect_source("traits", m_options.traits, m_found))
                if (auto definitions = read_trait_file(*file, m_found)) from_file = std::move(*definitions);
            traits_file = fs::path(m_options.traits).filename().string();
        }
        // The result is read side by side with trait_columns and values below, so it must keep the
        // order of shape.codes.
        const auto defined = define_traits(shape.codes, values, from_file, traits_file, m_found);
        document traits = document::array();
        for (std::size_t t = 0; t < defined.size(); ++t) {
            const auto& d = defined[t].definition;
            document trait = {
                {"code", d.code},
                {"column", shape.long_form ? document(nullptr)
                                           : document(sheet.written_header()[shape.trait_columns[t]])},
                {"name", d.name},
                {"unit", d.unit},
                {"decimals", d.decimals},
                {"directions", directions_text(d.directions)},
                {"kind", std::string(engine::model::trait_kind_name(d.kind))},
                {"min",
                 d.kind == engine::model::trait_kind::rating ? document(d.scale_min) : document(nullptr)},
                {"max",
                 d.kind == engine::model::trait_kind::rating ? document(d.scale_max) : document(nullptr)},
                {"defined_by", defined[t].source},
                {"possible_rating", defined[t].possible_rating},
                {"records", values[t].records}};
            // Without readable rows "lines" is left out, not given as 0.
            if (read) {
                std::uint64_t lines = 0;
                // Counts lines with at least one observation of this trait: observations of 3, 0
                // and 1 give 2 lines.
                for (const auto& [id, line] : read->lines) lines += line.observations[t] > 0 ? 1 : 0;
                trait["lines"] = lines;
            }
            traits.push_back(std::move(trait));
        }
        m_out["traits"] = std::move(traits);
    }

    void list_pedigree() {
        const auto sheet = read_table("pedigree", m_options.pedigree);
        if (!sheet) return;
        const auto id = sheet->column_named(line_id_names);
        // A cohort column stands in only when there is no year column, and is then reported as
        // "year"; with both present, cohort is "ignored".
        const auto order = sheet->column("year") ? sheet->column("year") : sheet->column("cohort");
        m_out["files"].push_back({{"role", "pedigree"},
                                  {"file", sheet->file_name()},
                                  {"columns", columns_document(*sheet, [&](std::size_t c) -> std::string {
                                       // A column that was not found is an empty optional, which
                                       // equals no index, so a missing role matches nothing.
                                       if (c == id) return "id";
                                       if (c == sheet->column("parent_a")) return "parent_a";
                                       if (c == sheet->column("parent_b")) return "parent_b";
                                       if (c == order) return "year";
                                       return "ignored";
                                   })}});
        // The reader's own checks: a missing column, a line that is its own parent, …
        if (const auto file = source("pedigree", m_options.pedigree)) read_pedigree(*file, m_found);
    }

    void list_map() {
        const auto sheet = read_table("map", m_options.map);
        if (!sheet) return;
        const auto marker = sheet->column_named(marker_names);
        const auto chromosome = sheet->column_named(chromosome_names);
        const auto cm = sheet->column_named(position_cm_names);
        // Base pairs are looked for only without a cM column, so in a map with both cM and pos,
        // pos shows as "ignored".
        const auto bp = cm ? std::nullopt : sheet->column_named(bp_names);
        m_out["files"].push_back({{"role", "map"},
                                  {"file", sheet->file_name()},
                                  {"columns", columns_document(*sheet, [&](std::size_t c) -> std::string {
                                       if (c == marker) return "marker";
                                       if (c == chromosome) return "chromosome";
                                       if (c == cm) return "cm";
                                       if (c == bp) return "bp";
                                       return "ignored";
                                   })}});
        // Its checks too: base pairs under a cM header, a chromosome far too long.
        if (const auto file = source("map", m_options.map))
            read_map(*file, m_found, m_options.filters.cm_per_mb);
    }

    // Held by reference, so the options must outlive the listing; list_columns uses it up within
    // one call.
    const import_options& m_options;
    diagnostics m_found;
    document m_out = document::object();
};

}  // namespace

document list_columns(const import_options& options) {
    return listing(options).run();
}

}  // namespace tandura::import
