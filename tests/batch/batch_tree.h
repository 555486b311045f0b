#pragma once
// A real directory tree per test for the batch units (streams, command line,
// search, pipeline, batch run), removed afterwards with read-only bits
// cleared. Paths are given with "/" and turned into the platform's form.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "batch/wildcard.h"
#include "support/fs.h"

namespace verno::batch::testing {

// Writes `content` to `path`, creating the folders on the way.
inline void write_whole_file(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The bytes of `path`; empty when it cannot be read. The path stays a narrow
// string, so that the runtime opens it as the code under test names it.
inline std::string read_whole_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

class BatchTree {
public:
    // A fresh tree of a random name, or of a fixed one (a death test's child
    // process must find the same tree as its parent).
    explicit BatchTree(const std::string& fixed_name = "")
    {
        std::random_device seed;
        const auto base = std::filesystem::temp_directory_path();
        root_ = base / (fixed_name.empty() ? "verno-batch-" + std::to_string(seed()) + "-" + std::to_string(seed())
                                           : "verno-batch-" + fixed_name);
        std::error_code ec;
        if (!fixed_name.empty()) std::filesystem::remove_all(root_, ec);
        std::filesystem::create_directories(root_);
        // The absolute form the system itself gives (short names and links resolved as it resolves them).
        char full[1024];
        if (support::fs_full_path(root_.string().c_str(), full, sizeof full) > 0) root_text_ = full;
        else root_text_ = root_.string();
        if (root_text_.back() != path_rules.separator) root_text_ += path_rules.separator;
    }
    ~BatchTree()
    {
        support::fs_clear_faults();
        std::error_code ec;
        for_each_entry([&](const std::filesystem::path& p) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        });
        std::filesystem::remove_all(root_, ec);
    }
    BatchTree(const BatchTree&) = delete;
    BatchTree& operator=(const BatchTree&) = delete;

    // The root with the platform's separator at the end.
    const std::string& root() const { return root_text_; }

    // A path below the root, "/" turned into the platform's separator.
    std::string path(const std::string& relative) const { return root_text_ + native(relative); }

    static std::string native(std::string text)
    {
        for (char& c : text)
            if (c == '/') c = path_rules.separator;
        return text;
    }

    void file(const std::string& relative, const std::string& content) const
    {
        write_whole_file(path(relative), content);
    }

    void dir(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    std::string read(const std::string& relative) const { return read_whole_file(path(relative)); }

    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
    }

    // The names in a directory, sorted.
    std::vector<std::string> names(const std::string& relative = "") const
    {
        std::vector<std::string> out;
        std::error_code ec;
        for (auto& e : std::filesystem::directory_iterator(path(relative), ec))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // Names of temporary files ("~ve....tmp") anywhere in the tree.
    std::vector<std::string> temp_files() const
    {
        std::vector<std::string> out;
        for_each_entry([&](const std::filesystem::path& p) {
            const std::string name = p.filename().string();
            if (name.rfind("~ve", 0) == 0 && name.size() == 12 && name.substr(8) == ".tmp") out.push_back(name);
        });
        return out;
    }

    void set_read_only(const std::string& relative, bool on) const
    {
        using std::filesystem::perms;
        std::filesystem::permissions(path(relative), perms::owner_write | perms::group_write | perms::others_write,
                                     on ? std::filesystem::perm_options::remove : std::filesystem::perm_options::add);
    }

private:
    // Every entry below the root; errors end the walk quietly (no exceptions).
    template <class Visit>
    void for_each_entry(Visit&& visit) const
    {
        std::error_code ec;
        std::filesystem::recursive_directory_iterator it(root_, ec), end;
        while (!ec && it != end) {
            visit(it->path());
            it.increment(ec);
        }
    }

    std::filesystem::path root_;
    std::string root_text_;
};

// Makes a directory the current one for a scope.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~CurrentDirectory()
    {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path saved_;
};

}  // namespace verno::batch::testing
