// Runs independent pieces of work on a few threads: the engine's heavy requests split into chunks this way.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace tandura::engine::model {

// The processors this process may run on (its affinity, as `taskset` or a container sets it), read once;
// the machine's count where the affinity cannot be read.
[[nodiscard]] std::size_t worker_count() noexcept;

// Calls work(i) once for every i in [0, count), on up to worker_count() threads, and returns when all are
// done. Pieces are handed out one at a time, so uneven pieces still share the threads well.
template <typename F>
void parallel_for(std::size_t count, F&& work) {
    const std::size_t threads = std::min(worker_count(), count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(run);
    run();
}

}  // namespace tandura::engine::model
