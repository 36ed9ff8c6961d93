// memchr for the page's module, sixteen bytes at a time. Finding the end of
// each line is most of a conversion's time, and the C library that comes with
// the WebAssembly toolchain looks at one byte, or one 4-byte word, at a time
// (measured: a fifth of a conversion under node). Defined here, it takes the
// library's place at link time for the core and the C++ library alike.

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

extern "C" void* memchr(const void* memory, int wanted, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(memory);
    const auto byte = static_cast<unsigned char>(wanted);
    const v128_t needle = wasm_i8x16_splat(static_cast<std::int8_t>(byte));
    // Whole loads only: a load past the end could fall off the module's memory.
    for (; size >= 16; p += 16, size -= 16) {
        const std::uint32_t found = wasm_i8x16_bitmask(wasm_i8x16_eq(wasm_v128_load(p), needle));
        if (found != 0) return const_cast<unsigned char*>(p + __builtin_ctz(found));
    }
    for (; size > 0; ++p, --size)
        if (*p == byte) return const_cast<unsigned char*>(p);
    return nullptr;
}
