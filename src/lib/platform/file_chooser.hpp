// The native file chooser: pick files to open, or a file name to save under.
#pragma once

#include "lib/facilities/dialog/file_request.hpp"

namespace tandura::platform {

using file_filter = facilities::file_filter;
using file_request = facilities::file_request;
using file_choice = facilities::file_choice;

// Main thread, with a display. Shows the chooser over the application window (modal to it) and answers
// once it closes. A save chooser asks before replacing an existing file.
void choose_files(const file_request& request, file_choice done);

}  // namespace tandura::platform
