// The application window: GTK 3 + WebKit2GTK, showing the embedded interface with the bridge injected.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "common/result.hpp"
#include "lib/assets/asset_table.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/bridge/transport.hpp"
#include "lib/facilities/window/close_policy.hpp"
#include "lib/facilities/window/window_control.hpp"
#include "lib/facilities/window/window_place.hpp"

namespace tandura::platform {

// Opens the display; false when there is none (no window can be shown). `program_name` is what the
// desktop shell ties the window to its menu entry and icon by (WM_CLASS, Wayland app id).
bool init_gui(int* argc, char*** argv, const std::string& program_name);

struct window_options {
    std::filesystem::path data_dir;                // the web view's storage lives below it
    bool automation = false;                       // let a WebDriver session drive the web view
    std::span<const assets::embedded_file> icons;  // PNG files, any sizes
    std::string name;                              // the window's title, and the name automation reports
    // A link the page followed with a user gesture, outside the interface; null: dropped.
    std::function<status(const std::string& url)> follow_link;
    // Where the window's place and size are kept between runs; empty: always the default place.
    facilities::window_place place;
};

class app_window final : public facilities::window_control {
public:
    // Creates the window `main`, shows it and starts loading the interface. Main thread only.
    static result<std::unique_ptr<app_window>> open(const assets::asset_table& assets,
                                                    const bridge::dispatcher& dispatcher,
                                                    facilities::close_policy& close,
                                                    const window_options& options);
    ~app_window() override;
    app_window(const app_window&) = delete;
    app_window& operator=(const app_window&) = delete;
    app_window(app_window&&) = delete;
    app_window& operator=(app_window&&) = delete;

    [[nodiscard]] std::optional<facilities::window_facts> facts() const override;
    void destroy() override;
    bool toggle_maximize() override;
    // Shows the window in front of the others, restored if it was minimised, as a second launch asks.
    void present();
    // The bridge to the page this window shows.
    [[nodiscard]] bridge::transport& transport();

    struct impl;

private:
    explicit app_window(std::unique_ptr<impl> state);
    std::unique_ptr<impl> m_impl;
};

}  // namespace tandura::platform
