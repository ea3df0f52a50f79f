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
