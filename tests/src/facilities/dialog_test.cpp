// The file dialogs as the page calls them: what it may ask, what it gets back, and writing through a token.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/dialog/chosen_files.hpp"
#include "lib/facilities/dialog/dialog_commands.hpp"
#include "lib/facilities/dialog/scripted_chooser.hpp"
#include "support/captured_reply.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Runs the dialog commands through a real command registry, with a script file standing in for the
// person at the dialog. A test writes the script with answers(), then invokes commands by name
// with call(); the chooser notes each request in m_asked and replies from the script. Tokens
// granted by a dialog land in m_files, where the write commands look them up, so one fixture
// carries a choice from dialog to disk. The script and the chosen files share one temporary folder
// per test.
class file_dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-dialog-XXXXXX").string();
        // mkdtemp fills in the X's in place, so it needs the string's own buffer. m_root is set
        // only after it succeeds, so TearDown never gets the raw pattern.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        // The chooser is built anew for each request, so a script written after registration is
        // still found. The request is copied first because done may run before the chooser
        // returns.
        register_dialog_commands(m_registry, m_files, [this](const file_request& request, file_choice done) {
            m_asked = request;
            scripted_chooser(m_root / "answers")(request, std::move(done));
        });
    }
    void TearDown() override { fs::remove_all(m_root); }

    // Takes the registry as an argument so that a test can also use one registered without a
    // chooser.
    static testing::captured_answers::answer call(bridge::command_registry& registry, const std::string& name,
                                                  const json& args) {
        // The name must be registered, since the lookup is dereferenced directly. The answer is
        // read as soon as the handler returns, so it must have arrived by then.
        auto sink = std::make_shared<testing::captured_answers>();
        (*registry.find(name))(args, testing::capture(sink));
        return sink->only();
    }
    testing::captured_answers::answer call(const std::string& name, const json& args) {
        return call(m_registry, name, args);
    }
    // Replaces the whole script; the temporary stream closes at the end of the statement, so the
    // next call sees the text.
    void answers(const std::string& lines) { std::ofstream(m_root / "answers") << lines; }
    static std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path m_root;
    chosen_files m_files;
    bridge::command_registry m_registry;
    // The last request that reached the chooser.
    file_request m_asked;
};

TEST_F(file_dialogs, a_save_dialog_answers_a_token_that_writes_the_chosen_file_once) {
    // An answer ending in a slash picks a folder, and the suggested name completes the path.
    answers(m_root.string() + "/\n");
    const auto chosen = call("dialog_save", {{"title", "Export"},
                                             {"suggestedName", "tandura-candidates.csv"},
                                             {"filters", {{{"name", "CSV"}, {"extensions", {"csv"}}}}}});
    ASSERT_TRUE(chosen.ok) << chosen.value;
    EXPECT_TRUE(m_asked.save);
    EXPECT_EQ(m_asked.suggested_name, "tandura-candidates.csv");
    ASSERT_EQ(m_asked.filters.size(), 1U);
    EXPECT_EQ(m_asked.filters[0].extensions, std::vector<std::string>{"csv"});
    const fs::path file = m_root / "tandura-candidates.csv";
    EXPECT_EQ(chosen.value.at("path"), file.string());
    EXPECT_EQ(chosen.value.at("name"), "tandura-candidates.csv");

    // The old text has 39 bytes and the new one 33 in UTF-8, so a write that failed to replace the
    // whole file would leave six old bytes behind.
    std::ofstream(file) << "old content that is longer than the new";
    const std::string text = "id,name\r\nc1,\"Ñandú, × \"\"x\"\"\"\r\n";
    const auto written = call("dialog_write_text", {{"token", chosen.value.at("token")}, {"text", text}});
    ASSERT_TRUE(written.ok) << written.value;
    EXPECT_EQ(written.value.at("path"), file.string());
    EXPECT_EQ(read(file), text);
    // Spent: the page cannot write there again, nor anywhere by naming a path.
    EXPECT_EQ(
        call("dialog_write_text", {{"token", chosen.value.at("token")}, {"text", "again"}}).value.at("code"),
        "token");
    EXPECT_EQ(call("dialog_write_text", {{"token", file.string()}, {"text", "x"}}).value.at("code"), "token");
    EXPECT_EQ(read(file), text);
    // Neither the finished write nor the two refused ones may leave a partial file in the folder.
    for (const auto& entry : fs::directory_iterator(m_root)) {
        EXPECT_EQ(entry.path().filename().string().find("partial"), std::string::npos) << entry.path();
    }
}

TEST_F(file_dialogs, bytes_sent_as_base64_are_written_exactly_and_other_text_is_refused_unwritten) {
    // One line for each of the two save dialogs below.
    answers(m_root.string() + "/\n" + m_root.string() + "/\n");
    const auto chosen = call("dialog_save", {{"suggestedName", "pedigree.png"}});
    ASSERT_TRUE(chosen.ok) << chosen.value;
    // A PNG signature, a zero byte and a byte above 0x7f: nothing a text write could carry.
    const std::string bytes("\x89PNG\r\n\x1a\n\0\xff", 10);
    // Sixteen characters with two pad signs decode to 4 * 3 - 2 = 10 bytes, the last two being the
    // zero byte and 0xff.
    const auto written =
        call("dialog_write_bytes", {{"token", chosen.value.at("token")}, {"base64", "iVBORw0KGgoA/w=="}});
    ASSERT_TRUE(written.ok) << written.value;
    EXPECT_EQ(written.value.at("bytes"), bytes.size());
    EXPECT_EQ(read(m_root / "pedigree.png"), bytes);

    const auto next = call("dialog_save", {{"suggestedName", "other.png"}});
    ASSERT_TRUE(next.ok) << next.value;
    // Wrong characters, a character after the padding, and a value that is not a string. All three
    // use the same token, and each must fail as "argument", not "token".
    for (const json& refused : {json("not base64!"), json("iVBORw0KGgo=A"), json(7)}) {
        EXPECT_EQ(call("dialog_write_bytes", {{"token", next.value.at("token")}, {"base64", refused}})
                      .value.at("code"),
                  "argument")
            << refused;
    }
    // A refusal must not even create an empty file.
    EXPECT_FALSE(fs::exists(m_root / "other.png"));
}

TEST_F(file_dialogs, an_open_dialog_answers_one_token_per_file_for_reading_only) {
    // A tab separates files within one answer. The second line is empty and serves the next
    // dialog.
    answers((m_root / "a.sqlite").string() + "\t" + (m_root / "b.sqlite").string() + "\n\n");
    const auto chosen = call("dialog_open", {{"multiple", true}});
    ASSERT_TRUE(chosen.ok);
    ASSERT_EQ(chosen.value.size(), 2U);
    EXPECT_FALSE(m_asked.save);
    EXPECT_TRUE(m_asked.multiple);
    EXPECT_EQ(chosen.value[1].at("name"), "b.sqlite");
    EXPECT_NE(chosen.value[0].at("token"), chosen.value[1].at("token"));
    // Neither file exists on disk: the lookup goes by token and use, and a read grant gives
    // nothing for writing.
    EXPECT_EQ(m_files.find(chosen.value[0].at("token"), file_use::read), m_root / "a.sqlite");
    EXPECT_EQ(m_files.find(chosen.value[0].at("token"), file_use::write), std::nullopt);
    EXPECT_EQ(
        call("dialog_write_text", {{"token", chosen.value[0].at("token")}, {"text", "x"}}).value.at("code"),
        "token");
    // The next dialog takes the next answer: an empty line cancels.
    EXPECT_EQ(call("dialog_open", json::object()).value, nullptr);
    // Both script lines are used up by now; running out of answers also gives null.
    EXPECT_EQ(call("dialog_open", json::object()).value, nullptr);
}

TEST_F(file_dialogs, arguments_that_could_name_a_place_or_a_pattern_are_refused) {
    const std::vector<std::pair<const char*, json>> refused = {
        {"a folder in the name", {{"suggestedName", "../../.bashrc"}}},
        {"a dot name", {{"suggestedName", ".."}}},
        {"a pattern as extension", {{"filters", {{{"name", "All"}, {"extensions", {"*"}}}}}}},
        {"a leading dot", {{"filters", {{{"name", "CSV"}, {"extensions", {".csv"}}}}}}},
        {"no extensions", {{"filters", {{{"name", "CSV"}, {"extensions", json::array()}}}}}},
        {"a number as title", {{"title", 7}}},
    };
    for (const auto& [what, args] : refused) {
        SCOPED_TRACE(what);
        const auto answer = call("dialog_save", args);
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value.at("code"), "argument");
    }
    // A dot inside an extension is allowed, unlike a leading one. No script exists here, so ok
    // shows that the arguments passed, not that a file was chosen.
    EXPECT_TRUE(call("dialog_save", {{"filters", {{{"name", "Logs"}, {"extensions", {"tar.gz"}}}}}}).ok);
}

TEST_F(file_dialogs, without_a_chooser_the_dialogs_say_they_are_unavailable) {
    bridge::command_registry headless;
    // An empty chooser still registers both commands, so the page gets an error answer rather than
    // an unknown name.
    register_dialog_commands(headless, m_files, {});
    for (const char* dialog : {"dialog_save", "dialog_open"}) {
        const auto answer = call(headless, dialog, json::object());
        EXPECT_FALSE(answer.ok);
        EXPECT_EQ(answer.value.at("code"), "unavailable");
    }
}

TEST(chosen_files, a_token_lapses_after_its_lifetime) {
    chosen_files files;
    // Time is passed in, so the test needs no waiting. The lifetime's end is exclusive: the token
    // works one second before it and is gone exactly at it.
    const auto granted = chosen_files::clock::now();
    const std::string token = files.grant("/tmp/x", file_use::write, granted);
    EXPECT_TRUE(
        files.find(token, file_use::write, granted + chosen_files::lifetime - std::chrono::seconds(1)));
    EXPECT_FALSE(files.find(token, file_use::write, granted + chosen_files::lifetime));
}

}  // namespace
}  // namespace tandura::facilities
