// rand and srand with the GNU C library's algorithm, for builds whose C
// library draws other numbers (WebAssembly's wasi-libc has musl's), so that
// a seed means the same run everywhere. Native builds keep the C library's
// own rand; this one is checked against it.
#pragma once

#include <cstdint>

namespace ga_ik::playground {

// The generator's state: the last 34 words of its additive feedback.
struct GlibcRand {
  std::int32_t words[34];
  unsigned next;  // where the next word goes, modulo 34
};

// srand(seed): the seed read as a signed 32-bit number, 0 taken as 1.
void glibc_srand(GlibcRand& state, std::uint32_t seed) noexcept;

// rand(): a value from 0 to 2^31 - 1.
int glibc_rand(GlibcRand& state) noexcept;

}  // namespace ga_ik::playground
