// The order of checks is fixed so a refused call never reaches a handler and every refusal has its own text.
#include "lib/bridge/dispatcher.hpp"

#include <exception>

#include "lib/bridge/capabilities.hpp"

namespace tandura::bridge {

void dispatcher::dispatch(const call& request, const reply& answer) const {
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
