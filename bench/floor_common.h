#pragma once
// What the floor programs share: the walk over a tree that picks files by
// extension, the way the batch's file search does, and whole-file reads.
//
// The floors are the physical limit a re-indenter is measured against: they
// do the input and output a batch must do and nothing else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace floor_bench {

// True when `name` ends in one of the extensions (".c", ".h", ...).
inline bool has_extension(const char* name, const std::vector<std::string>& extensions)
{
    const std::size_t n = std::strlen(name);
    for (const std::string& e : extensions) {
        if (n > e.size() && std::strcmp(name + n - e.size(), e.c_str()) == 0) return true;
    }
    return false;
}

// Every regular file below `root` with one of the extensions, directory by
// directory (an explicit stack: deep trees cannot overflow the C stack).
inline std::vector<std::string> collect_files(const std::string& root,
                                              const std::vector<std::string>& extensions)
{
    std::vector<std::string> files;
    std::vector<std::string> pending{root};
    while (!pending.empty()) {
        const std::string dir = pending.back();
        pending.pop_back();
        DIR* d = opendir(dir.c_str());
        if (!d) continue;
        while (const dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::string path = dir + "/" + e->d_name;
            struct stat st;
            if (lstat(path.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                pending.push_back(path);
            } else if (S_ISREG(st.st_mode) && has_extension(e->d_name, extensions)) {
                files.push_back(path);
            }
        }
        closedir(d);
    }
    return files;
}

// Reads the whole of an open file into `buffer` (grown as needed): bytes read, -1 on error.
inline long long read_all(int fd, std::vector<unsigned char>& buffer)
{
    std::size_t length = 0;
    for (;;) {
        if (buffer.size() - length < 65536) buffer.resize(buffer.size() * 2 + 65536);
        const ssize_t got = read(fd, buffer.data() + length, buffer.size() - length);
        if (got < 0) return -1;
        if (got == 0) return static_cast<long long>(length);
        length += static_cast<std::size_t>(got);
    }
}

// Usage: program root ext [ext...]: the extensions with their dots.
inline std::vector<std::string> extensions_from(int argc, char** argv, int first)
{
    std::vector<std::string> extensions;
    for (int i = first; i < argc; ++i) extensions.emplace_back(argv[i]);
    return extensions;
}

}  // namespace floor_bench
