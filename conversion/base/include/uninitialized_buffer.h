#pragma once
// A buffer about to be filled whole, so its bytes are not zeroed first.

#include <cstddef>
#include <memory>

namespace qel {

inline std::unique_ptr<char[]> make_buffer_for_overwrite(std::size_t bytes) {
#if defined(__cpp_lib_smart_ptr_for_overwrite)
    return std::make_unique_for_overwrite<char[]>(bytes);
#else
    // libc++ 13 (Emscripten 3.1) lacks make_unique_for_overwrite; new char[]
    // without () leaves the bytes as they are in the same way.
    return std::unique_ptr<char[]>(new char[bytes]);
#endif
}

}  // namespace qel
