// Compares the workspace's triggers with the migrations' schema and puts the migrations' set in place.
#include "lib/facilities/sql/workspace_triggers.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "lib/facilities/sql/migrations.hpp"
#include "lib/facilities/sql/workspace_copy.hpp"

namespace tandura::sql {
namespace {

namespace fs = std::filesystem;

// Makes a name usable as an SQL identifier by doubling each quote inside it: a"b becomes "a""b".
// Without that, a quote in a name would end the identifier early and the rest would be read as
// SQL.
std::string quoted(const std::string& name) {
    std::string text = "\"";
    for (const char c : name) {
        text += c;
        if (c == '"') text += '"';
    }
    return text + "\"";
}

// Compares type and name but not the text, so an altered trigger still finds its original. The
// pointer leads into `entries` and holds only while that vector lives unchanged; null means no
// match.
const schema_entry* find_entry(const std::vector<schema_entry>& entries, const schema_entry& like) {
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const schema_entry& e) {
        return e.type == like.type && e.name == like.name;
    });
    return found == entries.end() ? nullptr : &*found;
}

}  // namespace

result<std::optional<workspace_recovery>> remove_foreign_triggers(connection& db, const fs::path& file,
                                                                  std::chrono::system_clock::time_point now) {
    auto expected = migrated_schema();
    if (!expected) return expected.failure();
    auto found = schema_of(db);
    if (!found) return found.failure();
    std::vector<schema_entry> foreign;
    for (const auto& entry : found.value()) {
        if (entry.type != "trigger") continue;
        const schema_entry* own = find_entry(expected.value(), entry);
        // Null means the migrations have no such trigger; a differing entry means they have one
        // with another text. Both are dropped below, and the second kind is made again.
        if (own == nullptr || *own != entry) foreign.push_back(entry);
    }
    // Returns before any copy is made, so an ordinary start leaves no extra file.
    if (foreign.empty()) return std::optional<workspace_recovery>();

    const std::string stem = file.native() + ".before-repair-" + file_timestamp(now);
    fs::path kept = stem;
    // A name already taken is never overwritten: the next tries end in "-2", then "-3".
    for (int n = 2; fs::exists(kept); ++n) kept = stem + "-" + std::to_string(n);
    // Taken before the first drop, so the copy still holds the foreign triggers; if it fails, the
    // workspace stays as it was.
    if (auto copied = copy_database(db, kept); !copied) {
        return error{"sql",
                     "the workspace carries triggers Tandura does not make, and no copy could be kept "
                     "before removing them: " +
                         copied.failure().message};
    }
    // Drops and replacements are committed together, and each failure below returns before the
    // commit.
    auto tx = transaction::begin(db);
    if (!tx) return tx.failure();
    std::string names;
    for (const auto& entry : foreign) {
        if (auto dropped = db.exec(("DROP TRIGGER " + quoted(entry.name)).c_str()); !dropped) {
            return dropped.failure();
        }
        // The drop has to come first, because SQLite refuses to create a trigger whose name is in
        // use.
        if (const schema_entry* own = find_entry(expected.value(), entry)) {
            if (auto made = db.exec(own->sql.c_str()); !made) return made.failure();
        }
        names += (names.empty() ? "" : ", ") + entry.name;
    }
    if (auto done = tx.value().commit(); !done) return done.failure();
    return std::optional<workspace_recovery>(workspace_recovery{
        recovery_kind::repaired,
        kept.filename().string(),
        kept,
        "the workspace carried triggers Tandura does not make (" + names + "); they were removed",
        {}});
}

}  // namespace tandura::sql
