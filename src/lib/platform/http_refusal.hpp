// Serve mode's way out of a request it will not read: answer it directly and close the connection.
#pragma once

#include <string_view>

#include <libsoup/soup.h>

namespace tandura::platform {

// Stops reading `msg` at once, then (on the next turn of the main loop) takes its connection from libsoup,
// writes a plain-text answer with `status`, and closes the connection: the request's body is never read
// into memory. Whatever the client still sends is read and thrown away for a moment first, so the answer
// is not lost to a reset. Callable from any libsoup signal handler of `msg`.
void refuse_and_close(SoupServerMessage* msg, guint status, std::string_view text);

// Takes the connection of `msg` from libsoup and closes it (an event stream whose page has gone).
void close_connection(SoupServerMessage* msg);

}  // namespace tandura::platform
