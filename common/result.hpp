// A value or an error with a code and a message: how modules of the host, the engine and the tools report
// failure.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tandura {

struct error {
    std::string
        code;  // machine code: "sql", "argument", "io", or an engine protocol code such as "BUNDLE_INVALID"
    std::string message;  // human text; for the host's own commands this is what the page receives
};

template <typename T>
class result {
public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(error failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    [[nodiscard]] T& value() & { return std::get<0>(m_state); }
    [[nodiscard]] const T& value() const& { return std::get<0>(m_state); }
    [[nodiscard]] T&& value() && { return std::get<0>(std::move(m_state)); }
    [[nodiscard]] const error& failure() const { return std::get<1>(m_state); }

private:
    std::variant<T, error> m_state;
};

// For operations that produce nothing but may fail.
struct unit {};
using status = result<unit>;
inline status success() {
    return unit{};
}

}  // namespace tandura
