// Programme folders over real files: ids, the active programme and its fallback, listing, removal, and the
// files an import may read.
#include "programmes/programme_store.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "common/sqlite.hpp"
#include "programmes/import_scope.hpp"
#include "reference/reference_snapshot.hpp"

namespace tandura::programmes {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// mkdtemp overwrites the trailing X characters in place, so the pattern has to be a writable
// string, and what is returned names the folder that now exists. Removing it is left to the
// caller. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns
// a value.
fs::path make_temp_dir() {
    std::string pattern = (fs::temp_directory_path() / "tandura-programmes-XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    return pattern;
}

// Parent folders are made first because ofstream creates a file but not its directories. Opening
// truncates, so a second call on the same path replaces the text, and the temporary stream closes
// at the end of the statement, leaving the content on disk for the store to read.
void write_file(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

class programmes : public ::testing::Test {
protected:
    void SetUp() override {
        m_root = make_temp_dir();
        // These are paths alone; nothing below m_root exists yet. Tests put the sample's database
        // under app, imported programmes under the second path and the kept id under config,
        // creating folders as they need them.
        m_store.emplace(
            store_paths{m_root / "app", m_root / "data" / "tandura" / "programmes", m_root / "config"});
    }
    void TearDown() override { fs::remove_all(m_root); }

    // A folder as `tandura-import` leaves it; before its report took the bundle's names, it called the
    // forward-in-time correlation forward_in_time_r.
    fs::path make_programme(const std::string& id, const std::string& name, const std::string& created,
                            const char* forward_key = "forward_r", const json& traits = nullptr) {
        fs::path home = m_store->folder(id);
        // An empty file is enough to stand for the database. The figures the list shows for an
        // import, such as 300 lines, come from the description written below, so no schema is
        // needed here.
        write_file(home / reference_file, "");
        fs::create_directories(home / bundle_folder);
        // Some members are there to be left out again: the list test expects neither the source's
        // sha256 nor the extra figure under GY. The additional braces around the source make an
        // array holding one object, whereas counts stays a plain object.
        json description =
            json{{"name", name},
                 {"created", created},
                 {"simulated", false},
                 {"counts", {{"lines", 300}}},
                 {"sources", {{{"role", "pedigree"}, {"file", "pedigree.csv"}, {"sha256", "ab"}}}},
                 {"validation",
                  {{"GY", {{"records", 281}, {"heritability", 0.45}, {forward_key, 0.31}, {"extra", 1}}},
                   {"PH", {{"records", 120}, {"cross_validated_spearman", nullptr}, {"line_r", 0.62}}}}}};
        // With no traits given the key is absent, not null, which is the case where the list has
        // to supply the null itself.
        if (!traits.is_null()) description["trait_table"] = traits;
        write_file(home / description_file, description.dump());
        return home;
    }

    const programme_store& store() const { return *m_store; }

    fs::path m_root;
    // Optional because the store takes its paths when constructed, and they are not known until
    // SetUp has made m_root.
    std::optional<programme_store> m_store;
};

// The lengths pin the limit from both sides: 64 characters pass and 65 fail. Refusing the dot also
// keeps a folder with the .partial ending, the mark of an unfinished import, from being addressed
// as a programme.
TEST(programme_ids, only_lower_case_letters_digits_and_inner_hyphens_make_an_id) {
    const struct {
        std::string id;
        bool valid;
    } cases[] = {
        {"sample", true},
        {"rice-2024-a1b2c3", true},
        {"", false},
        {"-a", false},
        {"a-", false},
        {"A", false},
        {"a.b", false},
        {"..", false},
        {"a/b", false},
        {"a b", false},
        {"a_b", false},
        {std::string(64, 'a'), true},
        {std::string(65, 'a'), false},
        {"x.partial", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_programme_id(c.id), c.valid) << c.id;
}

// A run of characters that an id may not hold becomes one hyphen and leading ones vanish, so
// "../../etc/passwd" gives "etc-passwd-". A name with nothing usable falls back to "programme-",
// and a long one is cut to 40 characters before the hyphen.
TEST(programme_ids, a_new_id_is_a_safe_name_made_from_the_display_name) {
    const struct {
        std::string name;
        std::string stem;
    } cases[] = {
        {"IRRI Lowland 2024", "irri-lowland-2024-"},
        {"../../etc/passwd", "etc-passwd-"},
        {"  Padi—Unggul ", "padi-unggul-"},
        {"", "programme-"},
        {"///", "programme-"},
        {std::string(100, 'x'), std::string(40, 'x') + "-"},
    };
    for (const auto& c : cases) {
        const std::string id = make_programme_id(c.name);
        EXPECT_TRUE(is_valid_programme_id(id)) << id;
        EXPECT_EQ(id.substr(0, c.stem.size()), c.stem) << c.name;
        // Six characters follow the stem: "irri-lowland-2024-" has 18, so its id has 24. The
        // longest stem here, 41 with its hyphen, gives 47 and stays within the 64 an id may have.
        EXPECT_EQ(id.size(), c.stem.size() + 6) << id;
    }
    // The suffix cannot depend on the name alone, or two imports given the same display name would
    // share a folder.
    EXPECT_NE(make_programme_id("same"), make_programme_id("same"));
}

TEST_F(programmes, the_sample_is_active_when_nothing_is_kept_or_the_kept_programme_is_gone) {
    EXPECT_EQ(store().active_id(), sample_id);

    make_programme("lowland-000001", "Lowland", "2026-01-01T00:00:00Z");
    ASSERT_TRUE(store().remember_active("lowland-000001"));
    EXPECT_EQ(store().active_id(), "lowland-000001");

    // The kept id is still on disk and the reference file is still in place, so the fallback shows
    // that active_id examines the folder when asked and does not rely on what was true when the id
    // was remembered.
    fs::remove_all(store().folder("lowland-000001") / bundle_folder);  // half a programme is not one
    EXPECT_EQ(store().active_id(), sample_id);

    fs::remove_all(store().folder("lowland-000001"));
    EXPECT_EQ(store().active_id(), sample_id);

    // Written straight into the file, past remember_active, to cover content the store would not
    // have put there: a relative path, an absolute one, nothing, and two lines. Each has to end in
    // the sample, not in an error or a path outside the programmes folder.
    for (const char* kept : {"../config", "/etc", "", "sample\nother"}) {
        write_file(m_root / "config" / active_file, kept);
        EXPECT_EQ(store().active_id(), sample_id) << kept;
    }
}

TEST_F(programmes, each_programme_has_its_own_workspace_and_the_sample_keeps_todays_file) {
    make_programme("lowland-000001", "Lowland", "2026-01-01T00:00:00Z");
    const auto sample = store().locate(sample_id);
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample.value().workspace, m_root / "config" / "tandura.db");
    EXPECT_EQ(sample.value().reference_database, m_root / "app" / reference::database_relative_path);
    EXPECT_TRUE(sample.value().bundle_dir.empty());

    const auto imported = store().locate("lowland-000001");
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported.value().workspace, store().folder("lowland-000001") / workspace_file);
    EXPECT_EQ(imported.value().reference_database, store().folder("lowland-000001") / reference_file);
    EXPECT_EQ(imported.value().bundle_dir, store().folder("lowland-000001") / bundle_folder);

    // The first name is a well-formed id without a folder, the others are not ids. Both kinds have
    // to fail, since locate turns its argument into file paths.
    for (const char* unknown : {"nothing-here", "../config", "..", "/etc"}) {
        EXPECT_FALSE(store().locate(unknown)) << unknown;
    }
}

TEST_F(programmes, the_list_holds_the_sample_first_then_imports_newest_first_and_marks_the_active_one) {
    {
        // SQLITE_OPEN_CREATE makes the database file but not the folder it belongs in. The
        // enclosing block closes the connection before the store opens the same file.
        fs::create_directories(m_root / "app" / "data");
        auto db = sql::connection::open((m_root / "app" / reference::database_relative_path).string(),
                                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db.value().exec(
            "CREATE TABLE lines(line_id TEXT, has_genotype INTEGER, observation_count INTEGER);"
            "CREATE TABLE pedigree(line_id TEXT, parent_1 TEXT, parent_2 TEXT);"
            "INSERT INTO lines VALUES('A',1,3),('B',0,0),('C',1,0);"
            "INSERT INTO pedigree VALUES('A',NULL,NULL),('C','A','B');"));
    }
    write_file(
        make_programme("older-000001", "Older", "2026-01-01T00:00:00Z", "forward_in_time_r") / reference_file,
        "12345");
    const json traits = json::parse(R"([{"code":"PH","name":"Plant height","unit":"cm","decimals":0,
        "directions":["minimize"],"kind":"continuous","modelled":true}])");
    // Created after "older" but expected before it: the order follows the created text in the
    // description, newest first.
    make_programme("newer-000002", "Newer", "2026-06-01T00:00:00Z", "forward_r", traits);
    write_file(store().paths().programmes_dir / "broken-000003" / description_file, "{}");  // no database
    make_programme("halfway-000004", "Halfway", "2026-07-01T00:00:00Z");
    // A complete programme apart from its folder name. Its July date would put it ahead of "newer"
    // if the ending did not exclude it.
    fs::rename(store().folder("halfway-000004"), store().paths().programmes_dir / "halfway-000004.partial");

    // Nothing was remembered in this test, so the active mark follows the id passed in. The three
    // entries are the sample and the two complete imports.
    const json list = store().list("older-000001");
    ASSERT_EQ(list.size(), 3U) << list.dump();
    EXPECT_EQ(list[0]["id"], "sample");
    EXPECT_EQ(list[0]["name"], "Sample programme (simulated)");
    EXPECT_EQ(list[0]["builtin"], true);
    EXPECT_EQ(list[0]["active"], false);
    // Counted from the rows inserted above: three lines; A and C carry the genotype flag; A alone
    // has observations; and C alone has a parent, because a pedigree row with two nulls does not
    // count.
    EXPECT_EQ(list[0]["counts"],
              json({{"lines", 3}, {"genotyped_lines", 2}, {"phenotyped_lines", 1}, {"pedigree_lines", 1}}));
    EXPECT_EQ(list[1]["id"], "newer-000002");
    EXPECT_EQ(list[2]["id"], "older-000001");
    EXPECT_EQ(list[2]["active"], true);
    EXPECT_EQ(list[2]["builtin"], false);
    EXPECT_EQ(list[2]["name"], "Older");
    EXPECT_EQ(list[2]["created"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(list[2]["counts"], json({{"lines", 300}}));
    EXPECT_EQ(list[2]["validation"]["GY"]["heritability"], 0.45);
    EXPECT_FALSE(list[2]["validation"]["GY"].contains("extra"));
    // Without recorded crosses, the line-level r is the figure the list has.
    EXPECT_EQ(list[2]["validation"]["PH"]["line_r"], 0.62);
    // The description has no line_r under GY, so the list adds the key with a null. It must be
    // present, as operator[] on a const json does not insert a missing key.
    EXPECT_EQ(list[2]["validation"]["GY"]["line_r"], nullptr);
    // Entry 2 was described with the older key forward_in_time_r and entry 1 with forward_r; both
    // have to come out under the one name.
    for (const std::size_t at : {1U, 2U}) EXPECT_EQ(list[at]["validation"]["GY"]["forward_r"], 0.31) << at;
    EXPECT_EQ(list[2]["sources"], json::parse(R"([{"role":"pedigree","file":"pedigree.csv"}])"));
    // The size of the reference file itself, whatever it holds.
    EXPECT_EQ(list[0]["database_bytes"], fs::file_size(m_root / "app" / reference::database_relative_path));
    EXPECT_EQ(list[2]["database_bytes"], 5);
    EXPECT_EQ(list[0]["bundle"], nullptr);  // the engine's own, beside it
    // The programme's own traits; null where they are the sample's four.
    EXPECT_EQ(list[1]["trait_table"], traits);
    for (const std::size_t at : {0U, 2U}) EXPECT_EQ(list[at]["trait_table"], nullptr) << at;
    EXPECT_EQ(list[2]["bundle"], (store().folder("older-000001") / bundle_folder).string());
}

TEST_F(programmes, removal_refuses_the_sample_the_active_programme_and_unknown_ids) {
    make_programme("lowland-000001", "Lowland", "2026-01-01T00:00:00Z");
    const fs::path other = make_programme("upland-000002", "Upland", "2026-01-01T00:00:00Z");
    // Gives the folder a file that is not part of what an import leaves, so the removal at the end
    // has to take the workspace along with the rest.
    write_file(other / workspace_file, "candidates");

    // The second argument is the active id. The sample is refused even while another programme is
    // active, and an import is refused when both arguments are equal. The existence check further
    // down makes sure a refusal deleted nothing.
    EXPECT_FALSE(store().remove(sample_id, "lowland-000001"));
    EXPECT_FALSE(store().remove("lowland-000001", "lowland-000001"));
    for (const char* unknown : {"nothing-here", "..", "../config", ""}) {
        EXPECT_FALSE(store().remove(unknown, sample_id)) << unknown;
    }
    EXPECT_TRUE(fs::exists(store().folder("lowland-000001")));

    ASSERT_TRUE(store().remove("upland-000002", "lowland-000001"));
    EXPECT_FALSE(fs::exists(other));
}

TEST_F(programmes, folders_an_interrupted_import_left_are_removed_and_nothing_else) {
    make_programme("lowland-000001", "Lowland", "2026-01-01T00:00:00Z");
    write_file(store().paths().programmes_dir / "upland-000002.partial" / reference_file, "");
    // A near miss: the name contains .partial without ending in it, and it is a file, not a
    // folder.
    write_file(store().paths().programmes_dir / "notes.partial.txt", "kept");
    const std::string reserved = store().reserve_id("Upland").value();

    store().remove_unfinished_imports();
    EXPECT_FALSE(fs::exists(store().paths().programmes_dir / "upland-000002.partial"));
    EXPECT_TRUE(fs::exists(store().folder("lowland-000001")));
    EXPECT_TRUE(fs::exists(store().paths().programmes_dir / "notes.partial.txt"));
    EXPECT_TRUE(is_valid_programme_id(reserved));
    // Reserving yields a usable id, yet no folder stands under it afterwards, so the import can
    // still put its finished folder there.
    EXPECT_FALSE(fs::exists(store().folder(reserved)));
}

TEST(import_files, only_files_below_the_import_root_or_chosen_in_the_dialog_are_read) {
    const fs::path root = make_temp_dir();
    write_file(root / "import" / "pedigree.csv", "line_id,parent_a,parent_b\n");
    write_file(root / "import" / "nested" / "map.csv", "marker,chromosome,cM\n");
    write_file(root / "elsewhere" / "secret.csv", "x\n");
    write_file(root / "elsewhere" / "chosen.csv", "x\n");
    // The link's own path lies below the import root while its target does not. Refusing it
    // requires judging the resolved path, not the one that was passed in.
    fs::create_symlink(root / "elsewhere" / "secret.csv", root / "import" / "link.csv");
    // Shares its leading characters with the import root, so comparing the paths as plain text
    // prefixes would wrongly let it through.
    write_file(root / "import-sibling" / "pedigree.csv", "x\n");

    import_scope scope(root / "import");
    const struct {
        fs::path path;
        bool allowed;
    } cases[] = {
        {root / "import" / "pedigree.csv", true},
        {root / "import" / "nested" / "map.csv", true},
        {root / "elsewhere" / "chosen.csv", false},
        {root / "import" / ".." / "elsewhere" / "secret.csv", false},
        {root / "import" / "link.csv", false},
        {root / "import-sibling" / "pedigree.csv", false},
        {root / "import", false},
        {root / "import" / "missing.csv", false},
        {"/etc/passwd", false},
        {"import/pedigree.csv", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const auto checked = scope.check(c.path.string(), "pedigree");
        // The conversion to bool is written out because EXPECT_EQ does not apply an explicit one.
        // The failure text is read just when there is one.
        EXPECT_EQ(bool(checked), c.allowed) << c.path << (checked ? "" : ": " + checked.failure().message);
    }
    EXPECT_NE(scope.check("/etc/passwd", "genotypes").failure().message.find("outside the import folder"),
              std::string::npos);

    // Without a root, even the file accepted in the first case above is refused.
    const import_scope no_root(std::nullopt);
    EXPECT_FALSE(no_root.check((root / "import" / "pedigree.csv").string(), "pedigree"));

    // Chosen in the host's dialog: wherever it is, as long as it is a file.
    EXPECT_EQ(import_scope::chosen(root / "elsewhere" / "chosen.csv", "map").value(),
              fs::canonical(root / "elsewhere" / "chosen.csv"));
    // Choosing in the dialog lifts the limit on location and nothing else: a folder and a path
    // that does not exist are still refused.
    EXPECT_FALSE(import_scope::chosen(root / "elsewhere", "map"));
    EXPECT_FALSE(import_scope::chosen(root / "elsewhere" / "gone.csv", "map"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace tandura::programmes
