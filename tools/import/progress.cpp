// Each line is written whole and flushed, so a reader of the pipe never sees half a line.
#include "progress.hpp"

#include "common/json_text.hpp"

namespace tandura::import {
namespace {

// Tracks one stage at a time, writing its progress as text or JSON lines and collecting its time.
// A stage runs from begin through any number of advance calls to end, and outcome closes the
// output. The public calls share the stage's state under one mutex, while title and emit take no
// lock and rely on their caller holding it. This interval is the shortest gap between two
// unfinished JSON updates.
constexpr auto minimum_interval = std::chrono::milliseconds(200);

}  // namespace

void progress_reporter::begin(std::string_view stage, std::string_view subject, std::uint64_t total,
                              std::string_view step) {
    std::lock_guard hold(m_lock);
    m_stage = stage;
    m_subject = subject;
    m_step = step;
    m_total = total;
    // A pair that 0 of any total cannot equal, so the opening line gets past the duplicate check
    // in emit.
    m_last_shown = {~std::uint64_t{0}, 0};
    m_started = std::chrono::steady_clock::now();
    m_last_line = m_started;
    if (m_style == style::text) {
        std::fprintf(m_out, "tandura-import: %s\n", title().c_str());
        std::fflush(m_out);
    } else {
        emit(0, total);
    }
}

void progress_reporter::advance(std::uint64_t done, std::uint64_t total) {
    std::lock_guard hold(m_lock);
    const auto now = std::chrono::steady_clock::now();
    // Stored before the early return, so that end reports the latest total even if this update is
    // not shown.
    m_total = total;
    // 50 of 100 arriving 120 ms after the last line is dropped, but 100 of 100 passes at once.
    if (m_style != style::json || (done < total && now - m_last_line < minimum_interval)) return;
    m_last_line = now;
    emit(done, total);
}

void progress_reporter::end() {
    std::lock_guard hold(m_lock);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    m_timings.push_back({m_stage, m_subject, m_step, seconds});
    // If advance has already shown the full count, emit drops this repeat.
    if (m_style == style::json) emit(m_total, m_total);
    if (m_style == style::text) {
        std::fprintf(m_out, "tandura-import: %s done in %.2f s\n", title().c_str(), seconds);
        std::fflush(m_out);
    }
}

void progress_reporter::outcome(std::string_view outcome, const nlohmann::ordered_json& detail) {
    std::lock_guard hold(m_lock);
    if (m_style != style::json) {
        if (outcome == "cancelled") std::fputs("tandura-import: cancelled; nothing was left behind\n", m_out);
        std::fflush(m_out);
        return;
    }
    nlohmann::ordered_json line = {{"outcome", outcome}};
    for (const auto& [key, value] : detail.items()) line[key] = value;
    // An indent of -1 keeps the object on one line, and the replace handler substitutes invalid
    // UTF-8 where dump would otherwise throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}

std::vector<progress_reporter::timing> progress_reporter::timings() const {
    std::lock_guard hold(m_lock);
    return m_timings;
}

std::string progress_reporter::title() const {
    std::string text = m_stage;
    if (!m_subject.empty()) text += " " + m_subject;
    if (!m_step.empty()) text += " (" + m_step + ")";
    return text;
}

// The caller must hold m_lock; locking it again here would be undefined, as the mutex is not
// recursive.
void progress_reporter::emit(std::uint64_t done, std::uint64_t total) {
    if (m_last_shown == std::pair{done, total}) return;
    m_last_shown = {done, total};
    std::string text = "{\"stage\":";
    json_text::append_string(text, m_stage);
    if (!m_subject.empty()) {
        text += ",\"subject\":";
        json_text::append_string_lossy(text, m_subject);
    }
    if (!m_step.empty()) {
        text += ",\"step\":";
        json_text::append_string(text, m_step);
    }
    text += ",\"done\":";
    json_text::append_unsigned(text, done);
    text += ",\"total\":";
    json_text::append_unsigned(text, total);
    text += "}\n";
    std::fwrite(text.data(), 1, text.size(), m_out);
    std::fflush(m_out);
}

}  // namespace tandura::import
