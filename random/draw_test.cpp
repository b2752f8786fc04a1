#include "random/draw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

using namespace ga_ik;

// The mutation's test is one multiplication against the remainder's two;
// the same answer for every value std::rand can return.
TEST(RemainderBelow, SameAsTheRemainderForEveryDrawOfAMutation) {
  const Chance flip = chance(2, 100);
  std::uint32_t wrong = 0;
  for (std::uint32_t n = 0;; ++n) {
    wrong += remainder_below(n, flip) != (n % 100 < 2);
    if (n == static_cast<std::uint32_t>(RAND_MAX)) break;
  }
  EXPECT_EQ(wrong, 0u);
}

// Around every multiple of m where the remainder wraps, for chances of
// other sizes, the edges k = 0 and k = m among them.
TEST(RemainderBelow, EdgesOfOtherChances) {
  // clang-format off
  const std::uint32_t chances[][2] = {
      // m      k
      {1,       0},
      {1,       1},
      {2,       1},
      {6,       1},
      {6,       5},
      {6,       6},
      {100,     0},
      {100,     1},
      {100,     99},
      {100,     100},
      {65535,   7},
      {65536,   1},
      {65536,   65535},
  };
  // clang-format on
  const std::uint32_t top = UINT32_MAX;
  for (const auto [m, k] : chances) {
    const Chance c = chance(k, m);
    for (const std::uint32_t base : {0u, m, 7 * m, top / m * m - m, top / m * m}) {
      for (std::uint32_t offset = 0; offset < 3 && offset < m; ++offset) {
        for (const std::uint32_t r : {offset, k - 1 - offset, k + offset, m - 1 - offset}) {
          if (r >= m || base > top - r) continue;
          const std::uint32_t n = base + r;
          EXPECT_EQ(remainder_below(n, c), n % m < k) << n << " % " << m << " < " << k;
        }
      }
    }
    EXPECT_EQ(remainder_below(top, c), top % m < k) << top << " % " << m << " < " << k;
  }
}

TEST(Draw, OneValuePerCall) {
  std::srand(42);
  const int first = std::rand();
  const int second = std::rand();
  std::srand(42);
  EXPECT_EQ(draw_modulo(6), static_cast<unsigned>(first) % 6);
  EXPECT_EQ(draw_below(chance(50, 100)), second % 100 < 50);
}

}  // namespace
