// `plugin:event|*`: listen, unlisten, emit, emit_to.
#pragma once

#include "lib/bridge/command_registry.hpp"
#include "lib/facilities/event/event_hub.hpp"
#include "lib/facilities/facility_context.hpp"

namespace tandura::facilities {

// Arguments: listen {event, target?, handler: channel} → listener id; unlisten {event, eventId};
// emit {event, payload?}; emit_to {target, event, payload?}. A target is a label string or
// {kind: "Any"|"AnyLabel"|"Window"|"Webview"|"WebviewWindow"|"App", label?}.
void register_event_commands(bridge::command_registry& registry, event_hub& hub);

}  // namespace tandura::facilities
