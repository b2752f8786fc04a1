// The one kind of random draw the algorithm makes: a std::rand value reduced
// by the remainder operator, and the test of whether that remainder falls
// below a bound.
//
// Nothing here allocates or throws. The generator is std::rand's, seeded by
// the caller; every function draws exactly one value.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace ga_ik {

// A std::rand value reduced modulo m > 0. rand never returns a negative
// value, so the unsigned remainder is the same number, and the cheaper one.
inline unsigned draw_modulo(unsigned m) noexcept {
  assert(m > 0);
  return static_cast<unsigned>(std::rand()) % m;
}

// The chance k in m that a draw modulo m falls below k, for 0 <= k <= m and
// 1 <= m <= 2^16, held so that one test decides it with one multiplication.
//
// The test is Lemire, Kaser and Kurz's remainder by direct computation
// ("Faster Remainder by Direct Computation", 2019): write n = q m + r and
// scale = ceil(2^64 / m) = (2^64 + e) / m with 0 <= e < m. Then n * scale =
// r * scale + q * e modulo 2^64, and q * e < n < 2^32 stays below scale (at
// least 2^48): the product falls in [r * scale, (r + 1) * scale), which lies
// below k * scale exactly when r < k. For k = 0 nothing passes and for k = m
// everything does; both are written as a scale of 0 against a bound of 0 or 1.
struct Chance {
  std::uint64_t scale;
  std::uint64_t bound;
};

constexpr Chance chance(std::uint32_t k, std::uint32_t m) noexcept {
  assert(m >= 1 && m <= (1u << 16) && k <= m);
  if (k == 0) return {0, 0};
  if (k == m) return {0, 1};
  const std::uint64_t scale = UINT64_MAX / m + 1;
  return {scale, k * scale};
}

// Whether the chance is k = m: every draw passes.
constexpr bool certain(Chance chance) noexcept { return chance.scale == 0 && chance.bound == 1; }

// Whether n % m < k for the k and m of the chance, for any 32-bit n.
constexpr bool remainder_below(std::uint32_t n, Chance chance) noexcept {
  return n * chance.scale < chance.bound;
}

// Whether draw_modulo(m) < k, from the same one draw.
inline bool draw_below(Chance chance) noexcept {
  return remainder_below(static_cast<std::uint32_t>(std::rand()), chance);
}

}  // namespace ga_ik
