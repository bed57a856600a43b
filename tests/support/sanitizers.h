// Whether the tests and the programs they run were built with
// AddressSanitizer (the sanitizer build of scripts/test: GCC or Clang).
// There the programs run several times slower and their peak memory holds
// the sanitizer's shadow and its quarantine of freed blocks, so bounds on
// peak memory say nothing about the program, and the largest generated
// volumes are cut down to keep each test within a few seconds.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool sanitized_build = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool sanitized_build = true;
#else
inline constexpr bool sanitized_build = false;
#endif
#else
inline constexpr bool sanitized_build = false;
#endif

}  // namespace testsupport
