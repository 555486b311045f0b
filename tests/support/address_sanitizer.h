#pragma once
// Whether the tests run under AddressSanitizer: it reserves terabytes of
// address space for its shadow, so a test that limits the address space
// (RLIMIT_AS) to show how VERNO behaves when memory runs out cannot run there.

namespace verno::testing {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool under_address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool under_address_sanitizer = true;
#else
inline constexpr bool under_address_sanitizer = false;
#endif
#else
inline constexpr bool under_address_sanitizer = false;
#endif

}  // namespace verno::testing
