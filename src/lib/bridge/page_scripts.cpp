// Page side of the bridge. Both variants offer the same two functions:
//
//   __TANDURA_HOST__.invoke(cmd, args, body?) -> Promise: resolves with the command's result, rejects
//       with its error value (a plain string for the host's own commands and for the bridge's refusals).
//       `body`, {name, text}, carries one string argument raw instead of inside the JSON (an engine
//       request line).
//   __TANDURA_HOST__.channel(onMessage) -> "__CHANNEL__:<id>": pass it as an argument (e.g. `onEvent` of
//       plugin:shell|spawn, `handler` of plugin:event|listen); messages arrive in order.
//
// Window close: the host raises the event "tandura://close-requested" when the user closes the window.
// A page that wants to finish work first listens to it:
//   invoke('plugin:event|listen', {event: 'tandura://close-requested',
//                                  target: {kind: 'Window', label: 'main'}, handler: channel(onClose)})
// and then owns the close: it must call invoke('plugin:window|destroy', {label: 'main'}) when done.
// The host closes the window by itself if that has not happened within five seconds.
#include "lib/bridge/page_scripts.hpp"

#include <algorithm>
#include <cctype>

namespace tandura::bridge {
namespace {

// What both variants share: the call message (call_message.hpp), the answer envelope (reply.hpp), channel
// frames (channel_frame.hpp) and the global. A variant defines `send(text) -> Promise<answer text>` first.
constexpr std::string_view k_core = R"JS(
  const channels = new Map();
  // Channel ids start at a random offset so a message meant for a previous page is never taken for ours.
  let nextChannel = Math.floor(Math.random() * 2 ** 40) * 1024;

  // A JSON header line, and for a raw argument a line feed and its text.
  function callText(cmd, args, body) {
    const header = { cmd, args: args === undefined ? {} : args };
    if (body === undefined) return JSON.stringify(header);
    header.body = body.name;
    return JSON.stringify(header) + '\n' + body.text;
  }

  async function invoke(cmd, args, body) {
    let text;
    try {
      text = callText(cmd, args, body);
    } catch (e) {
      throw 'bridge message refused: arguments are not JSON (' + e + ')';
    }
    const answer = JSON.parse(await send(text));
    if (answer.ok) return answer.result;
    throw answer.error;
  }

  // A frame: the JSON header {channel, ...message}, and for a line message the line, its payload.
  function deliver(header, line) {
    const message = JSON.parse(header);
    if (line !== undefined) message.payload = line;
    const callback = channels.get(message.channel);
    if (!callback) return;
    delete message.channel;
    callback(message);
  }

  function channel(onMessage) {
    const id = ++nextChannel;
    channels.set(id, onMessage);
    return '__CHANNEL__:' + id;
  }

  Object.defineProperty(window, '__TANDURA_HOST__', {
    value: Object.freeze({ invoke, channel }),
    enumerable: true,
  });
)JS";

constexpr std::string_view k_window = R"JS(
  'use strict';
  if (window.__TANDURA_HOST__ || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.tandura) return;
  const handler = window.webkit.messageHandlers.tandura;
  const send = (text) =>
    handler.postMessage(text).catch((e) => {
      throw 'bridge call failed: ' + (e && e.message ? e.message : e);
    });
  // The host hands frames over as function arguments, never as script source.
  Object.defineProperty(window, '__TANDURA_DELIVER__', { value: (header, line) => deliver(header, line) });
)JS";

constexpr std::string_view k_serve = R"JS(
  'use strict';
  if (window.__TANDURA_HOST__) return;
  const key = 'tandura-serve-token';
  const match = /(?:^#|&)token=([^&]+)/.exec(location.hash);
  // The router may drop the fragment; keep the token for reloads of this tab.
  const token = match ? decodeURIComponent(match[1]) : sessionStorage.getItem(key);
  if (!token) return;
  sessionStorage.setItem(key, token);
  // This document's id: the host counts and ends what a page started by it.
  const page = String(Math.floor(Math.random() * 2 ** 52) + 1);

  async function send(text) {
    let response;
    try {
      response = await fetch('/ipc/invoke', {
        method: 'POST',
        headers: { Authorization: 'Bearer ' + token, 'Content-Type': 'text/plain', 'X-Tandura-Page': page },
        body: text,
      });
    } catch (e) {
      throw 'bridge call failed: ' + (e && e.message ? e.message : e);
    }
    if (!response.ok) throw 'bridge call refused: HTTP ' + response.status;
    return response.text();
  }

  // An event's data is the frame's header line, then its line if it has one.
  const events = new EventSource('/ipc/events?token=' + encodeURIComponent(token) + '&page=' + page);
  events.onmessage = (e) => {
    const cut = e.data.indexOf('\n');
    if (cut < 0) deliver(e.data);
    else deliver(e.data.slice(0, cut), e.data.slice(cut + 1));
  };
)JS";

std::string assemble(std::string_view variant) {
    return "(() => {" + std::string(variant) + std::string(k_core) + "})();\n";
}

}  // namespace

std::string_view window_bridge_script() {
    static const std::string script = assemble(k_window);
    return script;
}

std::string_view serve_bridge_script() {
    static const std::string script = assemble(k_serve);
    return script;
}

std::string inject_bridge_script(std::string_view html) {
    const std::string tag = "<script src=\"" + std::string(k_serve_bridge_path) + "\"></script>";
    std::string lowered(html);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::size_t head = lowered.find("<head");
    while (head != std::string::npos && head + 5 < lowered.size() && lowered[head + 5] != '>' &&
           std::isspace(static_cast<unsigned char>(lowered[head + 5])) == 0) {
        head = lowered.find("<head", head + 5);  // skip <header>
    }
    std::string out(html);
    if (head == std::string::npos) return tag + out;
    const std::size_t end = lowered.find('>', head);
    if (end == std::string::npos) return tag + out;
    out.insert(end + 1, tag);
    return out;
}

}  // namespace tandura::bridge
