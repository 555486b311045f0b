// The read floor: reads every file of a tree whole and looks at every byte
// once (counts line ends and blanks, the least a re-indenter must know).
//
//   floor_scan root .c .h ...     prints: files bytes lines blanks
#include "floor_common.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor_scan root ext...\n");
        return 2;
    }
    const auto files = floor_bench::collect_files(argv[1], floor_bench::extensions_from(argc, argv, 2));
    std::vector<unsigned char> buffer;
    unsigned long long bytes = 0, lines = 0, blanks = 0;
    for (const std::string& path : files) {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0) return 1;
        const long long n = floor_bench::read_all(fd, buffer);
        close(fd);
        if (n < 0) return 1;
        // One pass over the bytes; the counts keep the loop from being dropped.
        for (long long i = 0; i < n; ++i) {
            const unsigned char c = buffer[static_cast<std::size_t>(i)];
            lines += c == '\n';
            blanks += c == ' ' || c == '\t';
        }
        bytes += static_cast<unsigned long long>(n);
    }
    std::printf("%zu %llu %llu %llu\n", files.size(), bytes, lines, blanks);
    return 0;
}
