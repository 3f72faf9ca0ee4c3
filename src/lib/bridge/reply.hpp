// The answer to one bridge call: resolved or rejected exactly once, from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tandura::bridge {

using json = nlohmann::json;

// The document that made a call: a page's resources (its engine processes) are counted and ended per page.
// 0 stands for a caller that names no page (a test client of serve mode).
using page_id = std::uint64_t;

// A copyable handle. The first ok()/fail() wins; later ones are ignored. A reply dropped
// without an answer rejects the call with "command ended without an answer", so a call is
// never left hanging. ok()/fail() may be called from worker threads: delivery to the page is
// posted to the main loop by the transport that created the reply.
class reply {
public:
    // Receives the answer already serialised as JSON text: both transports send text, and
    // large results (the reference snapshot) are written as text without a JSON tree.
    using deliver_fn = std::function<void(bool ok, std::string json_text)>;
    explicit reply(deliver_fn deliver, page_id page = 0);

    void ok(json result) const;
    void ok_raw(std::string json_text) const;  // `json_text` must be one valid JSON value
    void fail(std::string message) const;      // the page receives the plain string
    void fail_value(json error) const;         // for facilities whose error is not a string

    [[nodiscard]] page_id page() const noexcept { return m_page; }

private:
    struct state;
    std::shared_ptr<state> m_state;
    page_id m_page;
};

// The one shape every call is answered with, on every transport: {"ok":true,"result":R} or
// {"ok":false,"error":E}, where `json_text` is R or E.
std::string envelope(bool ok, std::string_view json_text);

}  // namespace tandura::bridge
