// Embedded assets: decompressed on request, index.html for "/" and for every unknown path.
#include "lib/assets/asset_table.hpp"

#include <gtest/gtest.h>
#include <zstd.h>

#include "lib/bridge/page_scripts.hpp"

namespace tandura::assets {
namespace {

// Checks how an asset table turns a request path into a stored file, and where the bridge script
// tag lands in a page. The texts are compressed with zstd at run time and listed as raw pointers
// with packed and unpacked sizes, the form the table takes. Lookups must then give back the
// original text, or an error when the sizes disagree or no index page exists.
std::string pack(const std::string& text) {
    std::string packed(ZSTD_compressBound(text.size()), '\0');
    // The buffer starts at the worst-case size; ZSTD_compress returns the bytes really written,
    // and resize cuts the rest.
    packed.resize(ZSTD_compress(packed.data(), packed.size(), text.data(), text.size(), 3));
    return packed;
}

struct fixture_files {
    std::string index = pack("<html>index</html>");
    std::string script = pack("console.log(1)");
    // The entries point into the two strings above, so those must stay alive and unchanged while a
    // table uses them.
    std::vector<embedded_file> files;
    fixture_files() {
        // The last number is the unpacked length: 6 + 5 + 7 = 18 characters for this page.
        files.push_back({"/index.html", "text/html; charset=utf-8",
                         reinterpret_cast<const unsigned char*>(index.data()), index.size(), 18});
        files.push_back({"/assets/app.js", "text/javascript; charset=utf-8",
                         reinterpret_cast<const unsigned char*>(script.data()), script.size(), 14});
    }
};

TEST(asset_table, serves_known_files_and_falls_back_to_index_html) {
    fixture_files fixture;
    asset_table table(fixture.files);
    const struct {
        const char* request;
        const char* path;
        const char* body;
    } cases[] = {
        {"/assets/app.js", "/assets/app.js", "console.log(1)"},
        {"/assets/app.js?v=2", "/assets/app.js", "console.log(1)"},
        {"/", "/index.html", "<html>index</html>"},
        {"", "/index.html", "<html>index</html>"},
        {"/cross-lab", "/index.html", "<html>index</html>"},
        {"/lines?select=GID_1", "/index.html", "<html>index</html>"},
        {"/assets/missing.js", "/index.html", "<html>index</html>"},
    };
    // A query string plays no part in the lookup, and a missing script under /assets/ also yields
    // the index page, not an error.
    for (const auto& c : cases) {
        auto found = table.find(c.request);
        ASSERT_TRUE(found) << c.request;
        EXPECT_EQ(found.value().path, c.path);
        EXPECT_EQ(*found.value().body, c.body);
    }
    EXPECT_EQ(table.find("/assets/app.js").value().mime, "text/javascript; charset=utf-8");
}

TEST(asset_table, reports_a_damaged_file_and_a_missing_interface) {
    fixture_files fixture;
    // The script really unpacks to 14 bytes.
    fixture.files[1].original_size = 99;  // does not match the frame
    asset_table table(fixture.files);
    EXPECT_FALSE(table.find("/assets/app.js"));
    asset_table empty({});
    EXPECT_FALSE(empty.find("/"));
}

TEST(serve_page, bridge_script_comes_before_every_page_script) {
    const std::string tag = "<script src=\"/__tandura/bridge.js\"></script>";
    const struct {
        const char* html;
        std::string expected;
    } cases[] = {
        {"<html><head><script type=module src=/a.js></script></head>",
         "<html><head>" + tag + "<script type=module src=/a.js></script></head>"},
        {"<HTML><HEAD lang=en><title>T</title>", "<HTML><HEAD lang=en>" + tag + "<title>T</title>"},
        {"<header></header><head>", "<header></header><head>" + tag},
        {"<body></body>", tag + "<body></body>"},
    };
    // The cases cover upper case, attributes on the head tag, and a `<header>` that must not be
    // taken for `<head>`. Without a head the tag goes to the very front.
    for (const auto& c : cases) EXPECT_EQ(bridge::inject_bridge_script(c.html), c.expected);
}

}  // namespace
}  // namespace tandura::assets
