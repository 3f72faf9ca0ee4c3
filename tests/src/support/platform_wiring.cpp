// The host's tests run the facilities on the real platform, handed over as main.cpp hands it.
#include "lib/facilities/process/process_facility.hpp"
#include "lib/facilities/ui_thread.hpp"
#include "lib/platform/main_thread.hpp"
#include "lib/platform/subprocess.hpp"

namespace {

const bool platform_handed_over = [] {
    tandura::facilities::use_ui_thread({tandura::platform::post, tandura::platform::post_after});
    tandura::facilities::use_child_launcher(tandura::platform::subprocess::launcher());
    return true;
}();

}  // namespace
