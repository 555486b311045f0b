#pragma once
// A small file system of a test's own: a tmpfs of a few pages on a fresh
// folder for the object's lifetime, so that a test can fill a disk for real.
// Mounting needs root and the right to mount, which a container may withhold:
// mounted() is then false and why() says why, and the test skips.
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace verno::testing {

class SmallDisk {
public:
    // `size` as tmpfs takes it, e.g. "size=64k" (16 pages).
    explicit SmallDisk(const char* size = "size=64k")
    {
        char templ[] = "/tmp/verno-small-XXXXXX";
        if (!mkdtemp(templ)) {
            why_ = std::strerror(errno);
            return;
        }
        dir_ = templ;
        if (geteuid() != 0) {
            why_ = "not running as root";
            return;
        }
        if (mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size) != 0) {
            why_ = std::string("mount refused: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
        if (!dir_.empty()) rmdir(dir_.c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) out.push_back(e.path().filename().string());
        return out;
    }

private:
    std::string dir_;
    std::string why_;
    bool mounted_ = false;
};

}  // namespace verno::testing
