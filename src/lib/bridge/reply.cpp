// Exactly-once answering of a bridge call.
#include "lib/bridge/reply.hpp"

#include <atomic>

namespace tandura::bridge {

struct reply::state {
    explicit state(deliver_fn deliver) : m_deliver(std::move(deliver)) {}
    state(const state&) = delete;
    state& operator=(const state&) = delete;
    ~state() {
        if (!m_answered.exchange(true)) {
            m_deliver(false, json("command ended without an answer"));
        }
    }

    void answer(bool ok, json value) {
        if (!m_answered.exchange(true)) {
            m_deliver(ok, std::move(value));
        }
    }

    deliver_fn m_deliver;
    std::atomic<bool> m_answered{false};
};

reply::reply(deliver_fn deliver) : m_state(std::make_shared<state>(std::move(deliver))) {}

void reply::ok(json result) const { m_state->answer(true, std::move(result)); }
void reply::fail(std::string message) const { m_state->answer(false, json(std::move(message))); }
void reply::fail_value(json error) const { m_state->answer(false, std::move(error)); }

}  // namespace tandura::bridge
