// The order of checks is fixed so a refused call never reaches a handler and every refusal has its own text.
#include "lib/bridge/dispatcher.hpp"

#include <exception>

#include "lib/bridge/capabilities.hpp"
#include "lib/log/host_log.hpp"

namespace tandura::bridge {

namespace {

// The same answer, for the same page, with a failure also written to the host log: the command and its
// error, never its arguments (they may carry the breeder's data).
reply logging_failures(const std::string& cmd, const reply& answer) {
    return reply(
        [cmd, answer](bool ok, std::string json_text) {
            if (ok) return answer.ok_raw(std::move(json_text));
            json failure = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
            std::string why = failure.is_string() ? failure.get<std::string>() : json_text;
            if (failure.is_object() && failure.contains("message") && failure["message"].is_string()) {
                why = failure.value("code", std::string("error")) + ": " +
                      failure["message"].get<std::string>();
            }
            log::warning("bridge", "command " + cmd + " failed: " + why);
            answer.fail_value(std::move(failure));
        },
        answer.page());
}

}  // namespace

void dispatcher::dispatch(const call& request, const reply& received) const {
    const reply answer = logging_failures(request.cmd, received);
    if (is_facility_command(request.cmd) && !is_granted(m_commands, request.cmd)) {
        answer.fail(request.cmd + " not allowed: it is outside the capability set of the window `main`");
        return;
    }
    const command* handler = m_commands.find(request.cmd);
    if (handler == nullptr) {
        answer.fail("command " + request.cmd + " not found");
        return;
    }
    // The one boundary where anything a handler throws becomes the call's error.
    try {
        (*handler)(request.args, answer);
    } catch (const json::exception& e) {
        answer.fail("invalid args for command `" + request.cmd + "`: " + e.what());
    } catch (const std::exception& e) {
        answer.fail("command `" + request.cmd + "` failed: " + e.what());
    } catch (...) {
        answer.fail("command `" + request.cmd + "` failed");
    }
}

void dispatcher::dispatch_text(std::string_view text, const reply& answer) const {
    auto parsed = parse_call(text);
    if (!parsed) {
        answer.fail(parsed.failure().message);
        return;
    }
    dispatch(parsed.value(), answer);
}

}  // namespace tandura::bridge
