// Threads that each own one context (a database connection, say) and take jobs from one queue in order.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tandura {

// With one context, jobs run one at a time in the order they were submitted. Destruction runs every job
// already submitted, then joins the threads.
template <typename Context>
class worker_pool {
public:
    using job = std::function<void(Context&)>;

    explicit worker_pool(std::vector<Context> contexts) {
        m_threads.reserve(contexts.size());
        for (auto& context : contexts) {
            m_threads.emplace_back([this, context = std::move(context)]() mutable { work(context); });
        }
    }
    worker_pool(const worker_pool&) = delete;
    worker_pool& operator=(const worker_pool&) = delete;

    ~worker_pool() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (auto& thread : m_threads) thread.join();
    }

    void submit(job next) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(next));
        }
        m_ready.notify_one();
    }

private:
    void work(Context& context) {
        for (;;) {
            job next;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_queue.empty()) return;  // stopping, and everything sent has run
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
            next(context);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<job> m_queue;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

}  // namespace tandura
