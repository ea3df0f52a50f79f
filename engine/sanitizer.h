// TESSALINE_UNDER_ASAN is defined when this translation unit is built under
// AddressSanitizer: GCC says so with __SANITIZE_ADDRESS__, clang only through
// __has_feature. Tests use it to skip what the sanitizer cannot measure and to
// shrink sweeps whose every case costs ten times as much there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_UNDER_ASAN 1
#endif
#endif

// TESSALINE_SLOW_BUILD: sanitized and unoptimised builds run the same code
// several times slower than an optimised one.
#if defined(TESSALINE_UNDER_ASAN) || !defined(__OPTIMIZE__)
#define TESSALINE_SLOW_BUILD 1
#endif

namespace engine {
// Time limits in tests are set for an optimised build; a slow build stretches
// them by this much rather than failing on a busy machine.
#if defined(TESSALINE_SLOW_BUILD)
inline constexpr double kTestTimeScale = 10;
#else
inline constexpr double kTestTimeScale = 1;
#endif
}  // namespace engine
