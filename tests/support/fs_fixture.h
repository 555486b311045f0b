/*
 * Gives each test an empty directory of its own and puts the file layer back to its defaults
 * afterwards. SetUp makes root_ before the test body runs, and path() turns a short name into a
 * full one below it. The write and read helpers go through the layer under test, so a fault set by
 * a test can hit them too.
 */
#pragma once
// A scratch directory per test, removed afterwards (read-only bits cleared first).
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "support/fs.h"

namespace fs_fixture {

#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

class ScratchDir : public testing::Test {
protected:
    void SetUp() override {
        std::random_device seed;
        auto base = std::filesystem::temp_directory_path();
        // A random number keeps test programs running side by side apart; should a name be taken,
        // fs_make_directory fails and the test stops.
        root_ = (base / ("verno-fs-" + std::to_string(seed()))).string();
        ASSERT_EQ(verno::support::fs_make_directory(root_.c_str()), 0) << root_;
    }
    void TearDown() override {
        // Faults and the long-name switch outlive a test, so they are reset even when it failed
        // halfway.
        verno::support::fs_clear_faults();
        verno::support::fs_set_long_names(true);
        std::error_code ec;
        for (auto& e : std::filesystem::recursive_directory_iterator(root_, ec))
            std::filesystem::permissions(e.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
    }

    // An empty name gives the root with a separator at its end.
    std::string path(const std::string& name) const { return root_ + separator + name; }

    // Writes a file through the layer; returns false on any failure.
    bool write_file(const std::string& name, const std::string& content) {
        using namespace verno::support;
        FsHandle h = fs_create(path(name).c_str(), FS_PERM_WRITE);
        if (h < 0) return false;
        int n = fs_write(h, content.data(), static_cast<std::uint32_t>(content.size()));
        // The close comes first in the condition so that it also runs after a short write.
        return fs_close(h) == 0 && n == static_cast<int>(content.size());
    }

    std::string read_file(const std::string& name) {
        using namespace verno::support;
        FsHandle h = fs_open(path(name).c_str(), FS_READ);
        // An error comes back as text, such as "<error -2>", so a comparison with the expected
        // content fails and shows the number.
        if (h < 0) return "<error " + std::to_string(h) + ">";
        std::string content;
        char buffer[4096];
        for (int n; (n = fs_read(h, buffer, sizeof buffer)) > 0;) content.append(buffer, n);
        fs_close(h);
        return content;
    }

    std::string root_;
};

}  // namespace fs_fixture
