// The process commands against a scripted sidecar placed in a temporary executable directory.
#include "lib/facilities/process/process_facility.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/bridge/command_registry.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::facilities {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Echoes short lines, measures long ones, ends on "quit" with a last line lacking its line feed.
constexpr const char* sidecar_script = R"(#!/usr/bin/perl
$| = 1;
my $stubborn = -e "$0.stubborn";  # ignores the end of its input
open(my $mark, '>', "$0.ran"); close($mark);
if (-e "$0.hold") { select(undef, undef, undef, 0.01) until -e "$0.go"; }
print STDERR "engine warming up\n";
print "ready\n";
while (my $line = <STDIN>) {
    chomp $line;
    if ($line eq 'quit') { print "bye"; exit 3; }
    if ($line eq 'detach') { system("sleep 600 &"); print "detached\n"; next; }
    if (length($line) > 100) { print "received " . length($line) . " bytes\n"; next; }
    print "echo $line\n";
}
sleep 600 if $stubborn;
)";

// Takes the character first and the count second, the reverse of std::string's own order. Both
// types convert to each other silently, so swapped arguments would compile and give a wrong text.
std::string repeated(char c, std::size_t count) {
    std::string text;
    text.assign(count, c);
    return text;
}

// Keeps messages in the order they arrive, each flattened to its channel, event and payload. The
// vector has no lock, so the tests rely on delivery happening on the thread that turns the loop
// and reads it.
struct recording_sink : bridge::event_sink {
    void to_channel(bridge::channel_id channel, json message) override {
        // The message is this method's own copy, and operator[] on a non-const object adds a
        // missing key as null. A message without a payload is therefore recorded with a null one,
        // and each entry has the three keys the readers below look up.
        messages.push_back(
            {{"channel", channel}, {"event", message["event"]}, {"payload", message["payload"]}});
    }
    std::vector<json> messages;
};

// One reply, with its text already parsed as JSON. For a refusal the value is a JSON string, so it
// can be compared with the expected message directly.
struct answer {
    bool ok;
    json value;
};

// Each test gets its own directory, sink and registry. The children are not tied to the fixture:
// end_all_children takes no registry, so TearDown has to end whatever a test left running.
class process_commands : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the string must be writable and holds
        // the real directory name afterwards.
        std::string pattern = (fs::temp_directory_path() / "tandura-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_paths.executable_dir = pattern;
        m_paths.helper_dir = m_paths.executable_dir / "binaries";
        fs::create_directories(sidecar().parent_path());
        { std::ofstream(sidecar()) << sidecar_script; }
        // An ofstream creates a file without execute permission, and the script is started
        // directly through its #! line. The stream above closes at the end of its block, so the
        // text is complete and no writer holds the file when it is run.
        fs::permissions(sidecar(), fs::perms::owner_all);
        register_process_commands(m_registry, {m_paths, m_sink});
    }
    void TearDown() override {
        bool ended = false;
        // A grace of zero gives a child no time to finish by itself, so a test that stopped
        // halfway, with its child held or sleeping, is still cleaned up quickly. The directory
        // goes last, because the script and its marker files live in it.
        end_all_children([&] { ended = true; }, std::chrono::milliseconds(0));
        run_until([&] { return ended; }, std::chrono::seconds(5));
        fs::remove_all(m_paths.executable_dir);
    }

    // The tests append .hold, .go, .stubborn or .ran to this path, and the script builds the same
    // names from $0. Both sides must agree on the path for the marker files to work.
    fs::path sidecar() const { return m_paths.helper_dir / "tandura-final-v1"; }

    // The answer slot fills when the command answers, now or on a later turn of the loop.
    std::shared_ptr<std::optional<answer>> send(const std::string& name, const json& args,
                                                bridge::page_id page = 0) {
        // The callback holds its own share of the slot, so an answer that arrives after the caller
        // has let go of it still writes to live memory.
        auto slot = std::make_shared<std::optional<answer>>();
        const bridge::command* command = m_registry.find(name);
        EXPECT_NE(command, nullptr) << name;
        (*command)(args, bridge::reply(
                             [slot](bool ok, const std::string& text) {
                                 *slot = answer{ok, json::parse(text)};
                             },
                             page));
        return slot;
    }

    // Waits for the answer by turning the loop, which may deliver events too: the sink can already
    // hold "ready" when this returns. If the limit passes, the test is marked failed and the
    // caller gets a refusal reading "no answer" instead of an empty optional.
    answer call(const std::string& name, const json& args, bridge::page_id page = 0) {
        auto slot = send(name, args, page);
        run_until([&] { return slot->has_value(); });
        EXPECT_TRUE(slot->has_value()) << name << " never answered";
        return slot->value_or(answer{false, "no answer"});
    }

    // A spawn request that is accepted as it stands, so a test names just the member it wants to
    // differ.
    static json spawn_args(const json& overrides = json::object()) {
        json args = {{"program", "binaries/tandura-final-v1"},
                     {"args", json::array()},
                     {"options", {{"sidecar", true}}},
                     {"onEvent", "__CHANNEL__:7"}};
        // update replaces whole top-level members and does not merge inside them: overriding
        // options with an empty object drops the sidecar flag as well. It can replace a member but
        // not remove one.
        args.update(overrides);
        return args;
    }

    // Turns the loop until `done`; the limit only keeps a broken build from hanging the suite.
    template <typename predicate>
    static void run_until(predicate done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        // Nothing is returned, so a caller cannot tell a met condition from a limit that passed.
        // Tests check the condition again afterwards.
        platform::run_main_loop_until(done, limit);
    }

    // True for an empty sink as well, which also keeps back() from being called on an empty
    // vector. A test that waits for the first messages must check for emptiness itself.
    bool terminated() const {
        return m_sink.messages.empty() || m_sink.messages.back()["event"] == "Terminated";
    }

    std::size_t count(const std::string& event) const {
        return static_cast<std::size_t>(std::count_if(m_sink.messages.begin(), m_sink.messages.end(),
                                                      [&](const json& m) { return m["event"] == event; }));
    }

    // Needed when several children run at once, since one sink receives the messages of them all.
    // The channel is the number given in onEvent: "__CHANNEL__:5" is found under 5.
    std::vector<json> payloads_of(bridge::channel_id channel, const std::string& event) const {
        std::vector<json> found;
        for (const auto& m : m_sink.messages) {
            if (m["channel"] == channel && m["event"] == event) found.push_back(m["payload"]);
        }
        return found;
    }

    // Looks across all channels, so it suits tests with one child at a time. get<std::string>
    // throws on other types, which limits it to Stdout and Stderr; the payload of Terminated is an
    // object.
    std::vector<std::string> payloads(const std::string& event) const {
        std::vector<std::string> lines;
        for (const auto& m : m_sink.messages) {
            if (m["event"] == event) lines.push_back(m["payload"].get<std::string>());
        }
        return lines;
    }

    host_paths m_paths;
    recording_sink m_sink;
    // Declared last and so destroyed first: the commands go before the sink and the paths they
    // were registered with.
    bridge::command_registry m_registry;
};

// Each row changes a single member of a request that would otherwise be accepted, so the refusal
// can only come from that member.
TEST_F(process_commands, spawn_refuses_anything_but_the_engine_as_a_sidecar_without_arguments) {
    struct refusal_case {
        const char* behaviour;
        json overrides;
        std::string message;
    };
    // In a JSON initializer {"--serve"} becomes an array of one string while "--serve" stays a
    // string, so args is tried in both shapes.
    const std::vector<refusal_case> cases = {
        {"another program",
         {{"program", "/bin/sh"}},
         "program not allowed on the configured shell scope: /bin/sh"},
        {"another sidecar",
         {{"program", "binaries/other"}},
         "program not allowed on the configured shell scope: binaries/other"},
        {"the engine without the sidecar flag",
         {{"options", json::object()}},
         "the program `binaries/tandura-final-v1` is a sidecar and must be spawned with the `sidecar` "
         "option"},
        {"the engine with the flag false",
         {{"options", {{"sidecar", false}}}},
         "the program `binaries/tandura-final-v1` is a sidecar and must be spawned with the `sidecar` "
         "option"},
        {"the engine with arguments",
         {{"args", {"--serve"}}},
         "arguments are not allowed for `binaries/tandura-final-v1` on the configured shell scope"},
        {"the engine with an argument string",
         {{"args", "--serve"}},
         "arguments are not allowed for `binaries/tandura-final-v1` on the configured shell scope"},
        {"no event channel",
         {{"onEvent", "not a channel"}},
         "invalid args `onEvent` for command `spawn`: expected a channel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        const answer refused = call("plugin:shell|spawn", spawn_args(c.overrides));
        EXPECT_FALSE(refused.ok);
        EXPECT_EQ(refused.value, c.message);
    }
    // An override cannot take a member away, so the request without options is built by hand.
    // Leaving them out must be refused just like an empty object.
    json without_options = spawn_args();
    without_options.erase("options");
    EXPECT_FALSE(call("plugin:shell|spawn", without_options).ok);

    // The predicate never holds, so the zero limit ends this run. It gives events that are already
    // waiting a chance to reach the sink before it is checked for being empty.
    run_until([] { return false; }, std::chrono::seconds(0));
    // The script creates this file before it prints, reads or waits for anything, so the file
    // would betray even a child that did nothing else.
    EXPECT_FALSE(fs::exists(sidecar().string() + ".ran")) << "a refused spawn must start nothing";
    EXPECT_TRUE(m_sink.messages.empty());
}

TEST_F(process_commands, the_engine_echoes_lines_in_order_and_terminates_last) {
    const answer spawned = call("plugin:shell|spawn", spawn_args());
    ASSERT_TRUE(spawned.ok) << spawned.value;
    const json pid = spawned.value;
    ASSERT_TRUE(pid.is_number_integer());

    // Far more than a pipe holds, so it cannot go through in one piece, and the "quit" sent after
    // it must still arrive behind it. Lines above 100 characters are answered with their length,
    // which keeps the reply short.
    const std::string big = repeated('x', std::size_t{12} * 1000 * 1000);
    // Sent without waiting for answers in between, so order has to be kept by the host. The first
    // two join across a line: "one\ntw" followed by the bytes 111 and 10 reads as "one" and "two".
    // The characters become numbers in JSON, so this also covers a buffer given as a byte array.
    std::vector<std::shared_ptr<std::optional<answer>>> writes = {
        send("plugin:shell|stdin_write", {{"pid", pid}, {"buffer", "one\ntw"}}),
        send("plugin:shell|stdin_write", {{"pid", pid}, {"buffer", {'o', '\n'}}}),
        send("plugin:shell|stdin_write", {{"pid", pid}, {"buffer", big + "\n"}}),
        send("plugin:shell|stdin_write", {{"pid", pid}, {"buffer", "quit\n"}}),
    };
    // The emptiness check comes first because terminated() is also true before anything has
    // arrived.
    run_until([&] { return !m_sink.messages.empty() && terminated(); });

    for (const auto& write : writes) {
        ASSERT_TRUE(write->has_value());
        EXPECT_TRUE((*write)->ok) << (*write)->value;
    }
    // Standard output and standard error are compared separately, as two pipes have no fixed order
    // between them. "bye" has no line feed and must still be delivered when the output ends.
    EXPECT_EQ(payloads("Stdout"),
              (std::vector<std::string>{"ready", "echo one", "echo two", "received 12000000 bytes", "bye"}));
    EXPECT_EQ(payloads("Stderr"), std::vector<std::string>{"engine warming up"});
    ASSERT_FALSE(m_sink.messages.empty());
    // The last message of all, after "bye". A normal exit carries a code and a null signal; a
    // killed child has them the other way round.
    EXPECT_EQ(
        m_sink.messages.back(),
        json({{"channel", 7}, {"event", "Terminated"}, {"payload", {{"code", 3}, {"signal", nullptr}}}}));

    const answer late = call("plugin:shell|stdin_write", {{"pid", pid}, {"buffer", "hello\n"}});
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.value, "no running child process with pid " + std::to_string(pid.get<int>()));
}

TEST_F(process_commands, a_large_write_to_a_child_that_is_not_reading_leaves_the_loop_free) {
    { std::ofstream(sidecar().string() + ".hold") << ""; }
    // The .hold file makes the script wait before it prints or reads, so nothing empties its input
    // until .go appears.
    const answer spawned = call("plugin:shell|spawn", spawn_args());
    ASSERT_TRUE(spawned.ok) << spawned.value;

    // Should the write block the caller, this releases the child so the suite fails instead of hanging.
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    std::thread rescue([&] {
        // At most 300 waits of 10 ms, about three seconds, and fewer once the main thread reports
        // that the send has returned.
        for (int i = 0; i < 300 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!returned) {
            rescued = true;
            std::ofstream(sidecar().string() + ".go") << "";
        }
    });
    // send and not call: call would turn the loop and wait for an answer that cannot come until
    // .go exists, which happens further down.
    auto write = send("plugin:shell|stdin_write",
                      {{"pid", spawned.value}, {"buffer", repeated('y', 12'000'000) + "\nquit\n"}});
    // Must come before the join. Otherwise the thread would run out its three seconds, release the
    // child and report a rescue that was not needed.
    returned = true;
    rescue.join();
    EXPECT_FALSE(rescued) << "stdin_write blocked until the child read";
    EXPECT_FALSE(write->has_value()) << "the write cannot have completed before the child reads";

    { std::ofstream(sidecar().string() + ".go") << ""; }
    run_until([&] { return write->has_value() && terminated(); });
    ASSERT_TRUE(write->has_value());
    EXPECT_TRUE((*write)->ok);
    EXPECT_EQ(payloads("Stdout"), (std::vector<std::string>{"ready", "received 12000000 bytes", "bye"}));
}

TEST_F(process_commands, killing_ends_the_child_and_whatever_it_started) {
    // The second round takes the direct path, kill_all_children, which does not go through a
    // command or a turn of the loop.
    for (const bool through_command : {true, false}) {
        SCOPED_TRACE(through_command ? "the kill command" : "the shutdown path");
        // Without this the second round would count the first one's lines and find its Terminated
        // message at the back.
        m_sink.messages.clear();
        const answer spawned = call("plugin:shell|spawn", spawn_args());
        ASSERT_TRUE(spawned.ok) << spawned.value;
        // The script starts a background sleep that inherits its output pipes. Killing the script
        // alone would leave that process alive and the pipes open.
        ASSERT_TRUE(call("plugin:shell|stdin_write", {{"pid", spawned.value}, {"buffer", "detach\n"}}).ok);
        // Waiting for the second line makes sure the background process exists before the kill, so
        // that ending it is really tested.
        run_until([&] { return payloads("Stdout").size() == 2; });  // "ready", "detached"
        if (through_command) {
            EXPECT_TRUE(call("plugin:shell|kill", {{"cmd", "killChild"}, {"pid", spawned.value}}).ok);
        } else {
            kill_all_children();
            // Reaped before it returns, though the loop did not turn: the host exits right after it.
            EXPECT_NE(kill(spawned.value.get<int>(), 0), 0) << "still exists (a zombie?)";
        }
        // In the shutdown round the child is already gone here, but its Terminated message still
        // has to be delivered by the loop.
        run_until([&] { return terminated(); });
        ASSERT_FALSE(m_sink.messages.empty());
        EXPECT_EQ(m_sink.messages.back()["payload"], json({{"code", nullptr}, {"signal", 9}}));
        // Killing a child that has gone is not an error.
        EXPECT_TRUE(call("plugin:shell|kill", {{"cmd", "killChild"}, {"pid", spawned.value}}).ok);
    }
}

TEST_F(process_commands, a_missing_sidecar_fails_the_spawn_with_the_system_message) {
    fs::remove(sidecar());
    const answer failed = call("plugin:shell|spawn", spawn_args());
    EXPECT_FALSE(failed.ok);
    // Just the path is looked for, as the rest of the text comes from the system and may differ
    // between platforms.
    EXPECT_NE(failed.value.get<std::string>().find(sidecar().string()), std::string::npos) << failed.value;
    EXPECT_TRUE(m_sink.messages.empty());
}

// Channels 1 and 2 fill page 1, channel 3 is refused, and channel 4 succeeds because it belongs to
// page 2. Once channel 1 has ended, channel 5 takes its place beside channel 2, which also shows
// that the refused spawn was not counted.
TEST_F(process_commands, a_page_runs_at_most_one_engine_and_its_replacement) {
    const auto spawn_on = [&](bridge::page_id page, int channel) {
        return call("plugin:shell|spawn", spawn_args({{"onEvent", "__CHANNEL__:" + std::to_string(channel)}}),
                    page);
    };
    const answer first = spawn_on(1, 1);
    ASSERT_TRUE(first.ok) << first.value;
    ASSERT_TRUE(spawn_on(1, 2).ok);
    const answer third = spawn_on(1, 3);
    EXPECT_FALSE(third.ok);
    EXPECT_EQ(third.value, "too many engine processes for this page: at most 2 may run at once");
    EXPECT_TRUE(spawn_on(2, 4).ok) << "another page has its own room";

    ASSERT_TRUE(call("plugin:shell|kill", {{"cmd", "killChild"}, {"pid", first.value}}).ok);
    // Room is expected once the end has been reported, not as soon as the kill is answered, so the
    // next spawn waits for Terminated.
    run_until([&] { return !payloads_of(1, "Terminated").empty(); });
    EXPECT_TRUE(spawn_on(1, 5).ok) << "an ended engine makes room";
    run_until([&] { return payloads_of(5, "Stdout").size() == 1; });
}

TEST_F(process_commands, the_engines_of_a_page_that_has_gone_are_ended) {
    ASSERT_TRUE(call("plugin:shell|spawn", spawn_args({{"onEvent", "__CHANNEL__:1"}}), 1).ok);
    const answer other = call("plugin:shell|spawn", spawn_args({{"onEvent", "__CHANNEL__:2"}}), 2);
    ASSERT_TRUE(other.ok);
    // Both engines are up before one page goes, so neither result depends on a child that was
    // still starting.
    run_until([&] { return payloads_of(1, "Stdout").size() == 1 && payloads_of(2, "Stdout").size() == 1; });

    end_page_children(1);
    run_until([&] { return !payloads_of(1, "Terminated").empty(); });
    // Comparing the whole list also proves that the end is reported exactly once.
    EXPECT_EQ(payloads_of(1, "Terminated"),
              std::vector<json>{json({{"code", nullptr}, {"signal", SIGKILL}})});
    ASSERT_TRUE(call("plugin:shell|stdin_write", {{"pid", other.value}, {"buffer", "still here\n"}}).ok);
    run_until([&] { return payloads_of(2, "Stdout").size() == 2; });
    EXPECT_EQ(payloads_of(2, "Stdout").back(), "echo still here");
}

// The host used to return from main with its engine killed but never reaped: a zombie where nothing
// reaps orphans.
TEST_F(process_commands, ending_all_children_lets_them_finish_kills_the_stubborn_and_reaps_every_one) {
    // Returns the flag because run_until may also stop at its 60 second limit. With a grace of ten
    // minutes, a host that waited out the grace would fail here.
    const auto end_all = [&](std::chrono::milliseconds grace) {
        bool ended = false;
        end_all_children([&] { ended = true; }, grace);
        run_until([&] { return ended; });
        return ended;
    };
    const answer willing = call("plugin:shell|spawn", spawn_args({{"onEvent", "__CHANNEL__:1"}}));
    ASSERT_TRUE(willing.ok);
    run_until([&] { return payloads_of(1, "Stdout").size() == 1; });
    // A child that ends at the end of its input is not killed, however long the grace.
    ASSERT_TRUE(end_all(std::chrono::minutes(10)));
    EXPECT_EQ(payloads_of(1, "Terminated"), std::vector<json>{json({{"code", 0}, {"signal", nullptr}})});

    { std::ofstream(sidecar().string() + ".stubborn") << ""; }
    // The script looks for .stubborn once, at its start. The file is made after the willing child
    // has ended, so it affects this child alone, which sleeps on after its input closes.
    const answer stubborn = call("plugin:shell|spawn", spawn_args({{"onEvent", "__CHANNEL__:2"}}));
    ASSERT_TRUE(stubborn.ok);
    run_until([&] { return payloads_of(2, "Stdout").size() == 1; });
    ASSERT_TRUE(end_all(std::chrono::milliseconds(50)));
    EXPECT_EQ(payloads_of(2, "Terminated"),
              std::vector<json>{json({{"code", nullptr}, {"signal", SIGKILL}})});

    for (const json& pid : {willing.value, stubborn.value}) {
        // Signal 0 sends nothing and just asks whether the process exists. It still succeeds for a
        // zombie, so a failure here means the child has been reaped.
        EXPECT_NE(kill(pid.get<int>(), 0), 0) << "still exists (a zombie?): " << pid;
    }
    EXPECT_TRUE(end_all(std::chrono::minutes(10))) << "with no children it ends at once";
}

}  // namespace
}  // namespace tandura::facilities
