// A reply that records what the page would receive, for calling handlers directly in tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/bridge/reply.hpp"

namespace tandura::testing {

// Collects a handler's answers, from whichever thread they come, by giving it a bridge::reply that
// parses each text as JSON and appends it to a shared list under a mutex.
struct captured_answers {
    struct answer {
        bool ok;
        nlohmann::json value;
    };
    std::mutex mutex;
    std::vector<answer> answers;

    std::size_t count() {
        std::lock_guard lock(mutex);
        return answers.size();
    }
    answer only() {
        std::lock_guard lock(mutex);
        // No answer and a second answer both give ok == false, so a test expecting success also
        // notices a duplicate reply.
        return answers.size() == 1 ? answers.front() : answer{false, "expected exactly one answer"};
    }
};

inline bridge::reply capture(const std::shared_ptr<captured_answers>& sink) {
    return bridge::reply([sink](bool ok, std::string text) {
        std::lock_guard lock(sink->mutex);
        sink->answers.push_back({ok, nlohmann::json::parse(text)});
    });
}

}  // namespace tandura::testing
