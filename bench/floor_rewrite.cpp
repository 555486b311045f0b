// The write floor: rewrites every file of a tree in place with its own bytes.
//
//   floor_rewrite MODE root .c .h ...    prints: files bytes
//
// MODE:
//   truncate   read, then write the same bytes back over the file (the barest
//              rewrite; not safe: a crash leaves a cut file)
//   replace    read, write a temporary file beside it, rename it over the file
//              (what a safe in-place rewrite must do at the least)
//   backup     as replace, and the old file kept under a second name first
//              (a hard link, so the file's name is never missing)
#include "floor_common.h"

namespace {

bool write_all(int fd, const unsigned char* data, long long n)
{
    while (n > 0) {
        const ssize_t put = write(fd, data, static_cast<std::size_t>(n));
        if (put <= 0) return false;
        data += put;
        n -= put;
    }
    return true;
}

bool rewrite_truncate(const std::string& path, std::vector<unsigned char>& buffer, long long& n)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    n = floor_bench::read_all(fd, buffer);
    close(fd);
    if (n < 0) return false;
    fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return false;
    const bool ok = write_all(fd, buffer.data(), n);
    return close(fd) == 0 && ok;
}

bool rewrite_replace(const std::string& path, std::vector<unsigned char>& buffer, long long& n, bool backup)
{
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    fstat(fd, &st);
    n = floor_bench::read_all(fd, buffer);
    close(fd);
    if (n < 0) return false;
    const std::size_t slash = path.rfind('/');
    const std::string temp = path.substr(0, slash + 1) + "~floor.tmp";
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL, st.st_mode & 07777);
    if (fd < 0) return false;
    const bool ok = write_all(fd, buffer.data(), n);
    if (close(fd) != 0 || !ok) {
        unlink(temp.c_str());
        return false;
    }
    if (backup) {
        const std::string saved = path + ".$";
        unlink(saved.c_str());
        if (link(path.c_str(), saved.c_str()) != 0) {
            unlink(temp.c_str());
            return false;
        }
    }
    return rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: floor_rewrite truncate|replace|backup root ext...\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode != "truncate" && mode != "replace" && mode != "backup") return 2;
    const auto files = floor_bench::collect_files(argv[2], floor_bench::extensions_from(argc, argv, 3));
    std::vector<unsigned char> buffer;
    unsigned long long bytes = 0;
    for (const std::string& path : files) {
        long long n = 0;
        const bool ok = mode == "truncate" ? rewrite_truncate(path, buffer, n)
                                           : rewrite_replace(path, buffer, n, mode == "backup");
        if (!ok) {
            std::fprintf(stderr, "floor_rewrite: %s failed\n", path.c_str());
            return 1;
        }
        bytes += static_cast<unsigned long long>(n);
    }
    std::printf("%zu %llu\n", files.size(), bytes);
    return 0;
}
