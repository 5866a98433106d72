// Included ahead of every C++ file of the browser build: what Emscripten's C++ library (LLVM 14's
// libc++) lacks of C++20 that our code uses.
#pragma once

#include <version>

#if !defined(__cpp_lib_bit_cast)
#include <bit>
namespace std {
// libc++ 14 has the compiler's built-in but not yet the function.
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
