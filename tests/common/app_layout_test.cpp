// The application layout: an install under any prefix and the build tree each find their resources and
// helpers from the executable's own directory.
#include <gtest/gtest.h>
#include <cstdlib>

#include <filesystem>
#include <string>

#include "common/app_layout.hpp"

namespace tandura::layout {
namespace {

namespace fs = std::filesystem;

// Builds throwaway directory trees and checks which resource and helper directories are worked out
// from them. Each test starts in a fresh root made by `SetUp` and removed by `TearDown`, so only
// the folders a test creates can sway the result. The layout is asked for from both ends, the
// host's directory and the helper's, and both must give the same pair.
class app_layout_test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tandura-layout-XXXXXX").string();
        // `mkdtemp` writes the chosen name over the six X's, so it needs a writable buffer, and
        // `pattern` names the real directory only after the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
};

TEST_F(app_layout_test, an_installed_host_finds_share_and_libexec_beside_its_bin) {
    const fs::path prefix = m_root / "opt" / "somewhere";
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share" / "tandura");

    // With a trailing slash the path's last component is empty, so its plain parent would be `bin`
    // itself and not the prefix.
    for (const fs::path& host_dir : {prefix / "bin", fs::path((prefix / "bin").string() + "/")}) {
        const app_layout found = from_host_dir(host_dir);
        EXPECT_EQ(found.resource_dir, prefix / "share" / "tandura") << host_dir;
        // `libexec` is never created here: the helper directory is derived, not looked up.
        EXPECT_EQ(found.helper_dir, prefix / "libexec" / "tandura") << host_dir;
    }
    const app_layout from_helper = from_helper_dir(prefix / "libexec" / "tandura");
    EXPECT_EQ(from_helper.resource_dir, prefix / "share" / "tandura");
    EXPECT_EQ(from_helper.helper_dir, prefix / "libexec" / "tandura");
}

TEST_F(app_layout_test, the_build_tree_and_anything_without_an_installed_share_keep_everything_together) {
    const fs::path app = m_root / "build" / "app";
    fs::create_directories(app / "binaries");
    // A folder named bin is not an install unless share/tandura sits beside it.
    const fs::path lone_bin = m_root / "copy" / "bin";
    fs::create_directories(lone_bin);

    struct row {
        fs::path host_dir;
        fs::path resources;
        fs::path helpers;
    };
    for (const row& r : {row{app, app, app / "binaries"}, row{lone_bin, lone_bin, lone_bin / "binaries"}}) {
        const app_layout found = from_host_dir(r.host_dir);
        EXPECT_EQ(found.resource_dir, r.resources) << r.host_dir;
        EXPECT_EQ(found.helper_dir, r.helpers) << r.host_dir;
    }
    // Going back, the resource directory is the parent of `binaries`.
    const app_layout from_helper = from_helper_dir(app / "binaries");
    EXPECT_EQ(from_helper.resource_dir, app);
    EXPECT_EQ(from_helper.helper_dir, app / "binaries");
}

}  // namespace
}  // namespace tandura::layout
