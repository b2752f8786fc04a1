// rand and srand with the GNU C library's algorithm, without the lock its
// rand takes at every call: the lab draws through it natively (a lock of
// some fifty instructions a draw was most of a run's cost), and so does
// the browser, whose C library (wasi-libc, musl's) draws other numbers, so
// that a seed means the same run everywhere. ga_ik and ga_ik_seeded keep
// the C library's own rand, which this one is checked against.
//
// The GNU C library's rand is its random() with the default state of 128
// bytes (TYPE_3): an additive feedback generator o_i = (r_i >> 1) with
// r_i = r_{i-3} + r_{i-31} modulo 2^32. srand(s) sets r_0 = s, then
// r_i = 16807 r_{i-1} modulo 2^31 - 1 for i = 1 to 30 (Schrage's method, on
// signed words), r_31..r_33 = r_0..r_2, and throws away the first 310
// outputs. (As described by Peter Selinger, "The GLIBC pseudo-random number
// generator", 2007.) Only the last 31 words are ever looked back at, so
// they are kept in a ring, with where r_{i-31} and r_{i-3} stand in it.
#pragma once

#include <cstdint>

namespace ga_ik {

struct GlibcRand {
  std::uint32_t words[31];
  unsigned oldest;  // where r_{i-31} stands, and where r_i goes
  unsigned third;   // where r_{i-3} stands
};

// One output: r_i from the ring, written over r_{i-31}.
constexpr int glibc_rand(GlibcRand& state) noexcept {
  const std::uint32_t word = state.words[state.oldest] + state.words[state.third];
  state.words[state.oldest] = word;
  state.oldest = state.oldest == 30 ? 0 : state.oldest + 1;
  state.third = state.third == 30 ? 0 : state.third + 1;
  return static_cast<int>(word >> 1);
}

// srand(seed): the seed read as a signed 32-bit number, 0 taken as 1.
constexpr void glibc_srand(GlibcRand& state, std::uint32_t seed) noexcept {
  std::int32_t r[34] = {};
  r[0] = seed == 0 ? 1 : static_cast<std::int32_t>(seed);
  for (int i = 1; i < 31; ++i) {
    const std::int64_t hi = r[i - 1] / 127773, lo = r[i - 1] % 127773;
    std::int64_t word = 16807 * lo - 2836 * hi;
    if (word < 0) word += 2147483647;
    r[i] = static_cast<std::int32_t>(word);
  }
  for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
  // The ring holds r_3 .. r_33; r_34 is made from r_3 (at 0) and r_31 (at 28).
  for (int i = 0; i < 31; ++i) state.words[i] = static_cast<std::uint32_t>(r[i + 3]);
  state.oldest = 0;
  state.third = 28;
  for (int i = 34; i < 344; ++i) glibc_rand(state);
}

// The generator as srand(seed) leaves it, made when compiled where asked.
constexpr GlibcRand glibc_seeded(std::uint32_t seed) noexcept {
  GlibcRand state{};
  glibc_srand(state, seed);
  return state;
}

}  // namespace ga_ik
