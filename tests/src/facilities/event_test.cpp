// Page events: listening through channels, emitting to all or to one target, and the close request.
#include <gtest/gtest.h>

#include "lib/bridge/dispatcher.hpp"
#include "lib/facilities/event/event_commands.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/window/close_guard.hpp"
#include "support/captured_reply.hpp"
#include "support/recording_sink.hpp"

namespace tandura::facilities {
namespace {

using bridge::json;

// Drives the event commands through the dispatcher and records what the hub sends out. A listen
// call ties an event name to a channel and answers an id; a later emit goes from the command
// through the hub to the sink, where tests compare channel, id and payload in order. The close
// tests put a close_guard on the same hub, so whether the page is asked depends on the listeners
// registered through the commands.
struct event_fixture : ::testing::Test {
    // The hub is built from this sink, so the sink must be declared first.
    testing::recording_sink sink;
    event_hub hub{sink};
    bridge::command_registry registry;

    void SetUp() override { register_event_commands(registry, hub); }

    // Sends one command through a temporary dispatcher and reads the single answer at once, so the
    // command must have replied by the time dispatch returns.
    testing::captured_answers::answer call(const std::string& cmd, json args) {
        auto answers = std::make_shared<testing::captured_answers>();
        bridge::dispatcher(registry).dispatch({cmd, std::move(args)}, testing::capture(answers));
        return answers->only();
    }
};

TEST_F(event_fixture, emits_reach_each_listener_in_order_until_it_unlistens) {
    // Without a target this listener hears emits to any label, while the second one hears only
    // those that include main.
    const auto first = call("plugin:event|listen", {{"event", "progress"}, {"handler", "__CHANNEL__:5"}});
    const auto second = call("plugin:event|listen", {{"event", "progress"},
                                                     {"target", {{"kind", "Window"}, {"label", "main"}}},
                                                     {"handler", "__CHANNEL__:6"}});
    ASSERT_TRUE(first.ok && second.ok);
    // Channel 7 must stay silent, since nothing is emitted under its event name.
    call("plugin:event|listen", {{"event", "other"}, {"handler", "__CHANNEL__:7"}});

    EXPECT_TRUE(call("plugin:event|emit", {{"event", "progress"}, {"payload", 1}}).ok);
    EXPECT_TRUE(call("plugin:event|emit_to", {{"target", "main"}, {"event", "progress"}, {"payload", 2}}).ok);
    EXPECT_TRUE(
        call("plugin:event|emit_to", {{"target", "elsewhere"}, {"event", "progress"}, {"payload", 3}}).ok);
    // The id answered by listen, not the channel number, selects the listener to remove.
    EXPECT_TRUE(call("plugin:event|unlisten", {{"event", "progress"}, {"eventId", first.value}}).ok);
    EXPECT_TRUE(call("plugin:event|emit", {{"event", "progress"}, {"payload", 4}}).ok);

    // Payload 1 goes to both channels and so does 2, because its target is main. Payload 3 is for
    // another label and reaches only channel 5. Payload 4 comes after channel 5 has unlistened and
    // reaches only channel 6.
    std::vector<std::pair<bridge::channel_id, json>> expected = {
        {5, {{"event", "progress"}, {"id", first.value}, {"payload", 1}}},
        {6, {{"event", "progress"}, {"id", second.value}, {"payload", 1}}},
        {5, {{"event", "progress"}, {"id", first.value}, {"payload", 2}}},
        {6, {{"event", "progress"}, {"id", second.value}, {"payload", 2}}},
        {5, {{"event", "progress"}, {"id", first.value}, {"payload", 3}}},  // listens to every target
        {6, {{"event", "progress"}, {"id", second.value}, {"payload", 4}}},
    };
    EXPECT_EQ(sink.messages, expected);
}

TEST_F(event_fixture, a_retained_event_reaches_listeners_that_come_later_and_after_a_reload) {
    const json news = {{"keptFile", "tandura.db.damaged-20250601T083000Z"}};
    hub.retain("tandura://workspace-recovered", news);  // before the page listens
    const auto first = call("plugin:event|listen",
                            {{"event", "tandura://workspace-recovered"}, {"handler", "__CHANNEL__:5"}});
    // Clearing drops the listeners but keeps the retained event, which is why the next listen
    // receives it again.
    hub.clear();  // the page reloaded
    const auto again = call("plugin:event|listen",
                            {{"event", "tandura://workspace-recovered"}, {"handler", "__CHANNEL__:9"}});
    call("plugin:event|listen", {{"event", "other"}, {"handler", "__CHANNEL__:7"}});

    // Exactly two messages: one on channel 5 at the first listen, one on channel 9 at the second.
    // Channel 7 listens to another event and gets no copy.
    std::vector<std::pair<bridge::channel_id, json>> expected = {
        {5, {{"event", "tandura://workspace-recovered"}, {"id", first.value}, {"payload", news}}},
        {9, {{"event", "tandura://workspace-recovered"}, {"id", again.value}, {"payload", news}}},
    };
    EXPECT_EQ(sink.messages, expected);
}

TEST_F(event_fixture, refuses_bad_event_names_and_handlers) {
    // Names with a space or no characters, a handler that is not a channel string, and a missing
    // handler or event are each refused.
    const json cases[] = {
        {{"event", "has space"}, {"handler", "__CHANNEL__:1"}},
        {{"event", ""}, {"handler", "__CHANNEL__:1"}},
        {{"event", "ok"}, {"handler", "not a channel"}},
        {{"event", "ok"}},
        {{"handler", "__CHANNEL__:1"}},
    };
    for (const auto& args : cases) EXPECT_FALSE(call("plugin:event|listen", args).ok) << args;
    EXPECT_FALSE(call("plugin:event|emit", {{"event", "bad name"}}).ok);
    // Two of the refused calls used this valid name, so a listener here would mean that a failed
    // listen still left something registered.
    EXPECT_FALSE(hub.has_listeners("ok"));
}

TEST_F(event_fixture, close_request_is_handed_to_a_listening_page_once_and_falls_back_to_closing) {
    close_guard guard(hub);
    EXPECT_EQ(guard.on_close_request(), close_guard::outcome::close_now);  // nobody listens
    EXPECT_TRUE(sink.messages.empty());

    ASSERT_TRUE(call("plugin:event|listen", {{"event", std::string(k_close_requested_event)},
                                             {"target", {{"kind", "Window"}, {"label", "main"}}},
                                             {"handler", "__CHANNEL__:9"}})
                    .ok);
    EXPECT_EQ(guard.on_close_request(), close_guard::outcome::asked_page);
    // While the first request is unanswered a second one sends nothing, so the sink still holds a
    // single message.
    EXPECT_EQ(guard.on_close_request(), close_guard::outcome::already_asked);
    ASSERT_EQ(sink.messages.size(), 1u);
    EXPECT_EQ(sink.messages[0].first, 9u);
    // Spelled out instead of using the constant, so that a change to the name the page listens for
    // is noticed.
    EXPECT_EQ(sink.messages[0].second["event"], "tandura://close-requested");
    // True tells the caller to close the window itself, as the request is still pending.
    EXPECT_TRUE(guard.on_fallback_expired());  // the page never destroyed the window
}

TEST_F(event_fixture, a_page_that_goes_away_loses_its_listeners_and_a_pending_close_completes) {
    close_guard guard(hub);
    call("plugin:event|listen",
         {{"event", std::string(k_close_requested_event)}, {"handler", "__CHANNEL__:1"}});
    // The result is false as no close was waiting, yet the listener is dropped all the same; the
    // next request therefore closes at once.
    EXPECT_FALSE(guard.on_page_gone());  // a reload with no close pending
    EXPECT_EQ(guard.on_close_request(), close_guard::outcome::close_now);

    call("plugin:event|listen",
         {{"event", std::string(k_close_requested_event)}, {"handler", "__CHANNEL__:2"}});
    // Closing at once left nothing pending, otherwise this would answer already_asked.
    EXPECT_EQ(guard.on_close_request(), close_guard::outcome::asked_page);
    EXPECT_TRUE(guard.on_page_gone());  // the web process died while closing
}

}  // namespace
}  // namespace tandura::facilities
