// Exactly-once answering of a bridge call.
#include "lib/bridge/reply.hpp"

#include <atomic>

namespace tandura::bridge {
namespace {

// Text from child processes may hold invalid UTF-8; it must not make an answer impossible to send.
std::string to_text(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

struct reply::state {
    explicit state(deliver_fn deliver) : m_deliver(std::move(deliver)) {}
    state(const state&) = delete;
    state& operator=(const state&) = delete;
    ~state() {
        if (!m_answered.exchange(true)) {
            try {
                m_deliver(false, json("command ended without an answer").dump());
            } catch (...) {
                // Nothing sensible remains to be done for this call; a destructor must not throw.
            }
        }
    }

    void answer(bool ok, std::string json_text) {
        if (!m_answered.exchange(true)) {
            m_deliver(ok, std::move(json_text));
        }
    }

    deliver_fn m_deliver;
    std::atomic<bool> m_answered{false};
};

reply::reply(deliver_fn deliver, page_id page)
    : m_state(std::make_shared<state>(std::move(deliver))), m_page(page) {}

void reply::ok(json result) const {
    m_state->answer(true, to_text(result));
}
void reply::ok_raw(std::string json_text) const {
    m_state->answer(true, std::move(json_text));
}
void reply::fail(std::string message) const {
    m_state->answer(false, to_text(json(std::move(message))));
}
void reply::fail_value(json error) const {
    m_state->answer(false, to_text(error));
}

std::string envelope(bool ok, std::string_view json_text) {
    std::string out(ok ? R"({"ok":true,"result":)" : R"({"ok":false,"error":)");
    out.reserve(out.size() + json_text.size() + 1);
    out += json_text;
    out += '}';
    return out;
}

}  // namespace tandura::bridge
