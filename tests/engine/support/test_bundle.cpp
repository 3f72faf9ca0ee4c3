// Temporary directories and the shared synthetic bundle for the engine tests.
#include "test_bundle.hpp"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "synthetic_programme.hpp"

namespace tandura::test {
namespace {

// Owns the temporary directories and removes them when it is destroyed. It can be neither copied
// nor moved, since a second owner would delete directories that are still in use. Removal reports
// failure through the error code, so a directory that cannot be deleted does not throw out of the
// destructor.
struct cleanup {
    std::vector<std::string> directories;
    cleanup() = default;
    cleanup(const cleanup&) = delete;
    cleanup& operator=(const cleanup&) = delete;
    cleanup(cleanup&&) = delete;
    cleanup& operator=(cleanup&&) = delete;
    ~cleanup() {
        std::error_code ec;
        for (const std::string& d : directories) std::filesystem::remove_all(d, ec);
    }
};
cleanup& registry() {
    // Created at first use and destroyed at normal process exit, which is when the directories go.
    static cleanup c;
    return c;
}

}  // namespace

std::vector<std::pair<std::string, std::string_view>> file_views(const bundle_files& files) {
    // The views point into `files`, which must outlive them; after a file's bytes are changed,
    // take new views.
    std::vector<std::pair<std::string, std::string_view>> out;
    for (const auto& [name, bytes] : files) out.emplace_back(name, bytes);
    return out;
}

std::string& file_named(bundle_files& files, const std::string& name) {
    for (auto& [n, bytes] : files) {
        if (n == name) return bytes;
    }
    throw std::out_of_range(name);
}

std::string temporary_directory() {
    // `mkdtemp` overwrites the six X in place, so the pattern must be a writable string;
    // afterwards it holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tandura-engine-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    registry().directories.push_back(pattern);
    return pattern;
}

const engine::bundle::contents& synthetic_bundle_contents() {
    // Training runs at the first call and its result is shared by later callers. If training
    // throws, the next call tries again.
    static const engine::bundle::contents contents = train_synthetic_bundle();
    return contents;
}

std::string written_bundle(const engine::bundle::contents& contents) {
    std::string d = temporary_directory() + "/final-v1";
    auto written = engine::bundle::write_bundle(d, contents);
    if (!written) throw std::runtime_error("writing a synthetic bundle failed: " + written.failure().message);
    return d;
}

std::string synthetic_bundle_with(const std::function<void(engine::bundle::contents&)>& edit) {
    // The edit works on a copy, so the shared contents stay as trained for the other tests.
    engine::bundle::contents contents = synthetic_bundle_contents();
    edit(contents);
    return written_bundle(contents);
}

engine::bundle::contents relabelled_bundle(const std::vector<relabelled_trait>& traits) {
    engine::bundle::contents contents = synthetic_bundle_contents();
    // Copied before the section is emptied below, because the loop looks up each source trait's
    // entry by its old code while it fills in the new ones.
    const nlohmann::ordered_json synthetic_traits = contents.metadata.at("traits");
    std::vector<engine::model::trait_definition> definitions;
    contents.models.clear();
    contents.metadata["traits"] = nlohmann::ordered_json::object();
    for (const relabelled_trait& t : traits) {
        definitions.push_back(t.definition);
        if (!t.model_of) {
            // The empty model keeps `models` aligned with the table, one per trait. The trait gets
            // no entry in the metadata `traits`.
            contents.models.emplace_back();
            continue;
        }
        contents.models.push_back(synthetic_bundle_contents().models[engine::model::index_of(*t.model_of)]);
        contents.metadata["traits"][t.definition.code] =
            synthetic_traits.at(std::string(engine::model::info(*t.model_of).code));
    }
    auto table = engine::model::trait_table::make(std::move(definitions));
    if (!table) throw std::runtime_error("test trait table refused: " + table.failure().message);
    contents.traits = std::move(table).value();
    // Each line's values follow the new table: a relabelled trait keeps its source's column, one without a
    // model has none.
    if (contents.line_values) {
        const std::size_t sources = engine::model::all_traits.size();
        const std::vector<double> before = std::move(contents.line_values->values);
        std::vector<double>& after = contents.line_values->values;
        after.assign(contents.line_values->line_ids.size() * traits.size(),
                     std::numeric_limits<double>::quiet_NaN());
        for (std::size_t line = 0; line < contents.line_values->line_ids.size(); ++line)
            for (std::size_t t = 0; t < traits.size(); ++t)
                if (traits[t].model_of)
                    after[line * traits.size() + t] =
                        before[line * sources + engine::model::index_of(*traits[t].model_of)];
    }
    return contents;
}

const std::string& synthetic_bundle_dir() {
    static const std::string dir = synthetic_bundle_with([](engine::bundle::contents&) {});
    return dir;
}

std::string request_line(const std::string& id, const std::string& operation,
                         const nlohmann::ordered_json& members) {
    nlohmann::ordered_json request;
    request["protocol_version"] = "1.0.0";
    request["request_id"] = id;
    request["operation"] = operation;
    // A member named like an envelope member replaces that member's value.
    for (const auto& [key, value] : members.items()) request[key] = value;
    return request.dump();
}

}  // namespace tandura::test
