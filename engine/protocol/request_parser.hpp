// Reads one request line into a typed request, or into the error that answers it.
#pragma once

#include <memory>
#include <string_view>

#include "messages.hpp"

namespace tandura::engine::protocol {

// True for a line that is empty or white space only: such lines get no answer.
[[nodiscard]] bool is_blank(std::string_view line) noexcept;

// Holds the JSON parser between lines: its buffers are reused, and a parsed `rank` request's candidate ids
// view them until the next call of `parse`.
class request_parser {
public:
    // Trait codes are those of `traits`, the bundle's table.
    explicit request_parser(model::trait_table traits);
    ~request_parser();
    request_parser(const request_parser&) = delete;
    request_parser& operator=(const request_parser&) = delete;
    request_parser(request_parser&& other) noexcept;
    request_parser& operator=(request_parser&& other) noexcept;

    // `readable_after`: bytes after the line that the caller guarantees readable; with enough of them a large
    // line is parsed where it lies instead of being copied.
    [[nodiscard]] parsed_request parse(std::string_view line, std::size_t readable_after = 0);

private:
    struct impl;
    std::unique_ptr<impl> m_impl;
};

}  // namespace tandura::engine::protocol
