#pragma once
// How long a path may be. Windows keeps its classic limit of 259 characters
// (the long-path form is not used); elsewhere paths work up to the system's
// own limit, so that deep trees are searched and formatted as a whole.
#include <cstddef>

namespace verno::batch {

#if defined(_WIN32)
inline constexpr std::size_t PATH_LIMIT = 260;    // path buffers: at most 259 characters
#else
inline constexpr std::size_t PATH_LIMIT = 4096;   // PATH_MAX of Linux, the largest of the POSIX systems we build for
#endif

}  // namespace verno::batch
