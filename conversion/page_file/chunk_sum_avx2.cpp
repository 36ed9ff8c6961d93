// XXH3 for processors with AVX2, the only file built with -mavx2 and called
// only where the processor has it. It includes nothing but xxhash.h, whose
// functions are all static here (XXH_INLINE_ALL): no function compiled for
// AVX2 can be picked by the linker for code that runs everywhere.

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace qel::detail {

unsigned long long chunk_sum_avx2(const void* bytes, unsigned long long size);

unsigned long long chunk_sum_avx2(const void* bytes, unsigned long long size) {
    static_assert(XXH_VECTOR == XXH_AVX2, "this file must be compiled with -mavx2");
    return XXH3_64bits(bytes, static_cast<size_t>(size));
}

}  // namespace qel::detail
