// The answer to one bridge call: resolved or rejected exactly once, from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace tandura::bridge {

using json = nlohmann::json;

// A copyable handle. The first ok()/fail() wins; later ones are ignored. A reply dropped
// without an answer rejects the call with "command ended without an answer", so a call is
// never left hanging. ok()/fail() may be called from worker threads: delivery to the page is
// posted to the main loop by the transport that created the reply.
class reply {
public:
    // Receives the answer already serialised as JSON text: both transports send text, and
    // large results (the reference snapshot) are written as text without a JSON tree.
    using deliver_fn = std::function<void(bool ok, std::string json_text)>;
    explicit reply(deliver_fn deliver);

    void ok(json result) const;
    void ok_raw(std::string json_text) const;  // `json_text` must be one valid JSON value
    void fail(std::string message) const;      // the page receives the plain string
    void fail_value(json error) const;         // for facilities whose error is not a string

private:
    struct state;
    std::shared_ptr<state> m_state;
};

}  // namespace tandura::bridge
