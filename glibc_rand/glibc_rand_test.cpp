#include "glibc_rand/glibc_rand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace ga_ik;

// The C library here is the GNU one: its rand is the reference.
TEST(GlibcRand, EqualsTheCLibrarysRand) {
  GlibcRand state{};
  auto same = [&](std::uint32_t seed, int draws) {
    std::srand(seed);
    glibc_srand(state, seed);
    for (int k = 0; k < draws; ++k) {
      const int expected = std::rand();
      const int got = glibc_rand(state);
      if (got != expected) {
        ADD_FAILURE() << "seed " << seed << ", draw " << k << ": " << got << " not " << expected;
        return;
      }
    }
  };
  for (std::uint32_t seed = 0; seed <= 1000; ++seed) same(seed, 10000);
  // The extremes of a 32-bit seed, read as signed: 2^31 - 1, -2^31, -1.
  for (const std::uint32_t seed : {0u, 1u, 2147483647u, 2147483648u, 2147483649u, 4294967295u})
    same(seed, 100000);
  // Seeds across the whole range.
  for (std::uint64_t seed = 12345; seed < (1ull << 32); seed += 42949673)
    same(static_cast<std::uint32_t>(seed), 1000);
}

}  // namespace
