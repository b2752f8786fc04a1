#include "playground/glibc_rand.h"

namespace ga_ik::playground {

// The GNU C library's rand is its random() with the default state of 128
// bytes (TYPE_3): an additive feedback generator o_i = (r_i >> 1) with
// r_i = r_{i-3} + r_{i-31} modulo 2^32. srand(s) sets r_0 = s, then
// r_i = 16807 r_{i-1} modulo 2^31 - 1 for i = 1 to 30 (Schrage's method, on
// signed words), r_31..r_33 = r_0..r_2, and throws away the first 310
// outputs. (As described by Peter Selinger, "The GLIBC pseudo-random number
// generator", 2007.) Only 34 words are ever looked back at: r_{i-3} and
// r_{i-31} of the 34 kept.

namespace {

std::int32_t step(GlibcRand& state) noexcept {
  const unsigned i = state.next;
  const std::uint32_t sum = static_cast<std::uint32_t>(state.words[(i + 34 - 31) % 34]) +
                            static_cast<std::uint32_t>(state.words[(i + 34 - 3) % 34]);
  state.words[i] = static_cast<std::int32_t>(sum);
  state.next = (i + 1) % 34;
  return static_cast<std::int32_t>(sum >> 1);
}

}  // namespace

void glibc_srand(GlibcRand& state, std::uint32_t seed) noexcept {
  std::int32_t r[34];
  r[0] = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
  for (int i = 1; i < 31; ++i) {
    const std::int64_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
    std::int64_t word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    r[i] = static_cast<std::int32_t>(word);
  }
  for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
  for (int i = 0; i < 34; ++i) state.words[i] = r[i];
  state.next = 0;
  for (int i = 34; i < 344; ++i) step(state);
}

int glibc_rand(GlibcRand& state) noexcept { return step(state); }

}  // namespace ga_ik::playground
