// One host per configuration folder: the lock refuses a second holder, and a second launch reaches the first.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <gtest/gtest.h>

#include "lib/platform/instance_lock.hpp"
#include "lib/platform/main_thread.hpp"

namespace tandura::platform {
namespace {

namespace fs = std::filesystem;

class instance_lock_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        m_config = m_root / "config" / "com.tandura.desktop";
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    fs::path m_config;
};

TEST_F(instance_lock_test, a_second_holder_is_refused_until_the_first_lets_go) {
    auto first = instance_lock::acquire(m_config);
    ASSERT_TRUE(first) << first.failure().message;

    auto second = instance_lock::acquire(m_config);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.failure().code, k_instance_running);
    EXPECT_NE(second.failure().message.find(m_config.string()), std::string::npos)
        << second.failure().message;

    // Another folder is another set of workspaces.
    EXPECT_TRUE(instance_lock::acquire(m_root / "other"));

    first.value().reset();
    EXPECT_TRUE(instance_lock::acquire(m_config));
}

TEST_F(instance_lock_test, a_second_launch_asks_the_holder_to_show_its_window) {
    auto held = instance_lock::acquire(m_config);
    ASSERT_TRUE(held);
    // Nobody listens (a host serving a browser never does): once the wait for a starting host is over, the
    // ask fails instead of hanging.
    EXPECT_FALSE(ask_running_instance(m_config, std::chrono::milliseconds(0)));

    // An ask sent while the holder is still starting is answered once it listens.
    int presented = 0;
    auto early = std::async(std::launch::async, [this] { return ask_running_instance(m_config); });
    ASSERT_TRUE(held.value()->listen([&presented] { ++presented; }));
    EXPECT_TRUE(run_main_loop_until([&] { return presented == 1; }, std::chrono::seconds(30)));
    EXPECT_TRUE(early.get());
    for (int round = 2; round <= 3; ++round) {
        auto asked = std::async(std::launch::async, [this] { return ask_running_instance(m_config); });
        EXPECT_TRUE(run_main_loop_until([&] { return presented == round; }, std::chrono::seconds(30)));
        const status answer = asked.get();
        EXPECT_TRUE(answer) << answer.failure().message;
    }

    // A holder serving a browser has no window to show, and says so.
    held.value().reset();
    auto serving = instance_lock::acquire(m_config);
    ASSERT_TRUE(serving);
    ASSERT_TRUE(serving.value()->listen({}));
    // Connections are accepted on the main loop.
    auto asking = std::async(std::launch::async, [this] { return ask_running_instance(m_config); });
    EXPECT_TRUE(run_main_loop_until(
        [&] { return asking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(30)));
    const status refused = asking.get();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure().code, k_instance_windowless) << refused.failure().message;

    // A socket left by a holder that ended is replaced by the next one's.
    serving.value().reset();
    std::ofstream(m_config / "tandura.socket") << "left behind";
    auto next = instance_lock::acquire(m_config);
    ASSERT_TRUE(next);
    bool shown = false;
    ASSERT_TRUE(next.value()->listen([&shown] { shown = true; }));
    auto asked = std::async(std::launch::async, [this] { return ask_running_instance(m_config); });
    EXPECT_TRUE(run_main_loop_until([&] { return shown; }, std::chrono::seconds(30)));
    EXPECT_TRUE(asked.get());
}

}  // namespace
}  // namespace tandura::platform
