// A value or a failure with a machine code and a message: how engine modules report errors to each other.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace tandura::engine {

struct failure {
    std::string code;     // protocol error code where one applies, else a short word such as "io"
    std::string message;  // human text for diagnostics
};

template <typename T>
class result {
public:
    result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    result(failure error) : m_state(std::in_place_index<1>, std::move(error)) {}

    [[nodiscard]] bool ok() const noexcept { return m_state.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const failure& error() const { return std::get<1>(m_state); }

private:
    std::variant<T, failure> m_state;
};

struct unit {};
using status = result<unit>;
inline status success() {
    return unit{};
}

}  // namespace tandura::engine
