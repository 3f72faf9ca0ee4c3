// A value or an error with a code and a message: how host modules report failure to each other.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tandura {

struct error {
    std::string code;     // machine code, e.g. "sql", "argument", "permission"
    std::string message;  // human text; for own commands this is what the page receives
};

template <typename T>
class result {
public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(error failure) : m_state(std::in_place_index<1>, std::move(failure)) {}

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const error& failure() const { return std::get<1>(m_state); }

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
