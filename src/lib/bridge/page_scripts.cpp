// Page side of the bridge. Both variants offer the same two functions:
//
//   __TANDURA_HOST__.invoke(cmd, args) -> Promise: resolves with the command's result, rejects with its
//       error value (a plain string for the host's own commands and for the bridge's refusals).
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

std::string_view window_bridge_script() {
    return R"JS((() => {
  'use strict';
  if (window.__TANDURA_HOST__ || !window.webkit || !window.webkit.messageHandlers ||
      !window.webkit.messageHandlers.tandura) return;
  const handler = window.webkit.messageHandlers.tandura;
  const channels = new Map();
  // Channel ids start at a random offset so a message meant for a previous page is never taken for ours.
  let nextChannel = Math.floor(Math.random() * 2 ** 40) * 1024;

  function invoke(cmd, args) {
    let body;
    try {
      body = JSON.stringify({ cmd, args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject('bridge message refused: arguments are not JSON (' + e + ')');
    }
    return handler.postMessage(body).then(
      (text) => {
        const answer = JSON.parse(text);
        if (answer.ok) return answer.result;
        throw answer.error;
      },
      (e) => { throw 'bridge call failed: ' + (e && e.message ? e.message : e); });
  }

  function channel(onMessage) {
    const id = ++nextChannel;
    channels.set(id, onMessage);
    return '__CHANNEL__:' + id;
  }

  Object.defineProperty(window, '__TANDURA_CHANNEL__', {
    value: (id, message) => {
      const callback = channels.get(id);
      if (callback) callback(message);
    },
  });
  Object.defineProperty(window, '__TANDURA_HOST__', {
    value: Object.freeze({ invoke, channel }),
    enumerable: true,
  });
})();
)JS";
}

std::string_view serve_bridge_script() {
    return R"JS((() => {
  'use strict';
  if (window.__TANDURA_HOST__) return;
  const key = 'tandura-serve-token';
  const match = /(?:^#|&)token=([^&]+)/.exec(location.hash);
  // The router may drop the fragment; keep the token for reloads of this tab.
  const token = match ? decodeURIComponent(match[1]) : sessionStorage.getItem(key);
  if (!token) return;
  sessionStorage.setItem(key, token);

  const channels = new Map();
  let nextChannel = Math.floor(Math.random() * 2 ** 40) * 1024;
  // This document's id: the host counts and ends what a page started by it.
  const page = String(Math.floor(Math.random() * 2 ** 52) + 1);
  const events = new EventSource(
    '/ipc/events?token=' + encodeURIComponent(token) + '&page=' + page);
  // A frame is a JSON header line, {channel, ...message}, and for a line message the line itself.
  events.onmessage = (e) => {
    const cut = e.data.indexOf('\n');
    const message = JSON.parse(cut < 0 ? e.data : e.data.slice(0, cut));
    if (cut >= 0) message.payload = e.data.slice(cut + 1);
    const callback = channels.get(message.channel);
    if (!callback) return;
    delete message.channel;
    callback(message);
  };

  async function invoke(cmd, args) {
    let body;
    try {
      body = JSON.stringify({ cmd, args: args === undefined ? {} : args });
    } catch (e) {
      throw 'bridge message refused: arguments are not JSON (' + e + ')';
    }
    let response;
    try {
      response = await fetch('/ipc/invoke', {
        method: 'POST',
        headers: {
          Authorization: 'Bearer ' + token,
          'Content-Type': 'application/json',
          'X-Tandura-Page': page,
        },
        body,
      });
    } catch (e) {
      throw 'bridge call failed: ' + (e && e.message ? e.message : e);
    }
    if (!response.ok) throw 'bridge call refused: HTTP ' + response.status;
    const answer = await response.json();
    if (answer.ok) return answer.result;
    throw answer.error;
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
})();
)JS";
}

std::string inject_bridge_script(std::string_view html) {
    const std::string tag = "<script src=\"" + std::string(k_serve_bridge_path) + "\"></script>";
    std::string lowered(html);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::size_t head = lowered.find("<head");
    while (head != std::string::npos && head + 5 < lowered.size() && lowered[head + 5] != '>' &&
           !std::isspace(static_cast<unsigned char>(lowered[head + 5]))) {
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
