// Progress of an import on stderr: a line per stage with its time, or (--progress=json) one JSON object per
// line, {"stage":…, "done":…, "total":…} plus the file or trait it concerns, and a last line with the
// outcome.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tandura::import {

class progress_reporter {
public:
    enum class style { text, json };
    explicit progress_reporter(style how, std::FILE* out = stderr) : m_style(how), m_out(out) {}

    // Starts a stage; `subject` names its file or trait, `step` the part of it (either may be empty).
    void begin(std::string_view stage, std::string_view subject, std::uint64_t total,
               std::string_view step = {});
    // Throttled to a few lines a second; the last call of a stage always shows.
    void advance(std::uint64_t done, std::uint64_t total);
    // Ends the current stage (shown complete) and records its time.
    void end();

    // The last line: in JSON style {"outcome": …} with the members of `detail`; in text style a word only
    // for a cancel, as the summary on stdout says the rest.
    void outcome(std::string_view outcome, const nlohmann::ordered_json& detail);

    struct timing {
        std::string stage;
        std::string subject;
        std::string step;
        double seconds = 0;
    };
    [[nodiscard]] std::vector<timing> timings() const;

private:
    void emit(std::uint64_t done, std::uint64_t total);
    [[nodiscard]] std::string title() const;

    style m_style;
    std::FILE* m_out;
    mutable std::mutex m_lock;  // the trainer may report from its own threads
    std::string m_stage;
    std::string m_subject;
    std::string m_step;
    std::uint64_t m_total = 0;
    std::pair<std::uint64_t, std::uint64_t> m_last_shown{~std::uint64_t{0}, 0};
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_last_line;
    std::vector<timing> m_timings;
};

}  // namespace tandura::import
