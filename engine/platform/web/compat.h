#pragma once
// What the browser toolchain's C++ library (libc++ 13) lacks of C++20, filled in for the page
// build only: included first in every file of it, never in the desktop build.
#ifdef __cplusplus
#include <version>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <experimental/coroutine>

namespace std {

// The coroutine types live in std::experimental here; the compiler finds its traits there.
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;

#ifndef __cpp_lib_bit_cast
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
#endif

// The shortest text that reads back as the same value, like the standard's plain to_chars.
template <class F, int MaxDigits>
inline to_chars_result ShortestFloatChars(char* first, char* last, F value) {
    char buf[48];
    int n = 0;
    for (int digits = 1; digits <= MaxDigits; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, double(value));
        if (F(std::strtod(buf, nullptr)) == value) break;
    }
    if (n < 0 || n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buf[i];
    return {first + n, errc{}};
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return ShortestFloatChars<float, 9>(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return ShortestFloatChars<double, 17>(first, last, value);
}

}  // namespace std
#endif
