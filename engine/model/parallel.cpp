// How many threads the engine's parallel work may use: the processors it is allowed to run on.
#include "parallel.hpp"

#include <sched.h>

namespace tandura::engine::model {
namespace {

std::size_t allowed_processors() noexcept {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        const int count = CPU_COUNT(&allowed);
        if (count > 0) return static_cast<std::size_t>(count);
    }
    // More processors than a fixed set holds, or no answer: the machine's count is the best left.
    return std::max<std::size_t>(1, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t worker_count() noexcept {
    static const std::size_t count = allowed_processors();
    return count;
}

}  // namespace tandura::engine::model
