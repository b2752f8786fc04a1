// Genes, chromosomes and populations: how a candidate pose of the arm is held.
//
// A gene is ten bits read as an unsigned fixed-point number with three integer
// bits and seven fraction bits (bit 0 weighs 4, bit 9 weighs 1/128), so it
// decodes to a multiple of 1/128 in [0, 8). The decoded value is a joint angle
// in radians, and a gene is valid when that angle lies in [0, ANGLE_MAX]:
// 805 of the 1024 patterns, 0 to 6.28125.
//
// Everything here is a plain value: records are copied whole, nothing
// allocates and nothing throws. Random genes draw from std::rand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

inline constexpr std::size_t GENE_BITS = 10;
inline constexpr std::size_t POPULATION_SIZE = 10;
// The inclusive upper bound of a valid angle, exactly as written: a little
// below 2 pi, so that the largest valid gene is 6.28125.
inline constexpr double ANGLE_MAX = 6.283185;

// Bit i holds 0 or 1 and weighs 2^(2 - i).
using Gene = std::array<std::int32_t, GENE_BITS>;

// The weights 2^(2 - i) of the bits, exact in double.
inline constexpr std::array<double, GENE_BITS> BIT_WEIGHT = {
    4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125};

struct Chromosome {
  Gene first;         // theta1, measured from the x axis
  Gene second;        // theta2, measured from the first link
  float fitness;      // distance from the arm tip to the target; lower is fitter
  float probability;  // share of the roulette wheel, set by scoring

  friend bool operator==(const Chromosome&, const Chromosome&) = default;
};

using Population = std::array<Chromosome, POPULATION_SIZE>;

// A std::rand value reduced modulo m, the one kind of draw the algorithm makes.
// rand never returns a negative value, so the unsigned remainder is the same
// number; it is also the cheaper one to compute.
inline int draw_modulo(unsigned m) noexcept {
  return static_cast<int>(static_cast<unsigned>(std::rand()) % m);
}

// Whether n % m < k, for 0 < k < m <= 2^16, with one multiplication and one
// comparison where the remainder itself takes two multiplications and more.
inline bool remainder_below(std::uint32_t n, std::uint32_t m, std::uint32_t k) noexcept {
  // Write n = q m + r and scale = ceil(2^64 / m) = (2^64 + e) / m, 0 <= e < m.
  // Then n * scale = r * scale + q * e modulo 2^64, and q * e < 2^32 stays
  // below scale (at least 2^48): the product falls in [r * scale, (r + 1) *
  // scale), which lies below k * scale exactly when r < k.
  const std::uint64_t scale = UINT64_MAX / m + 1;
  return n * scale < k * scale;
}

// Whether draw_modulo(m) < k, from the same one draw.
inline bool draw_below(std::uint32_t m, std::uint32_t k) noexcept {
  return remainder_below(static_cast<std::uint32_t>(std::rand()), m, k);
}

// The angle a gene encodes.
float decode_gene(const Gene& gene) noexcept;

// A bred gene, as every gene the algorithm makes by drawing, crossing or
// flipping bits is, holds only 0 and 1 bits. Its weighted sum is its bits
// read as a binary number, bit 0 first, over 128; that number is the gene's
// number.
inline unsigned gene_number(const Gene& gene) noexcept {
  unsigned number = 0;
  for (const std::int32_t bit : gene) number = 2 * number + static_cast<unsigned>(bit);
  return number;
}

// The largest number of a valid gene: 804, which is 6.28125 * 128.
inline constexpr unsigned LARGEST_VALID_NUMBER = static_cast<unsigned>(ANGLE_MAX * 128);

// decode_gene and the range test for a bred gene, from its number: the same
// results, without checking that the bits are 0 or 1.
inline float decode_bred_gene(const Gene& gene) noexcept {
  return static_cast<float>(gene_number(gene)) / 128.0f;
}
inline bool bred_gene_valid(const Gene& gene) noexcept {
  return gene_number(gene) <= LARGEST_VALID_NUMBER;
}

// The gene for an angle 0 <= x < 8; the fraction below 1/128 is cut, never
// rounded. The inverse of decode_gene on every bit pattern.
Gene encode_angle(float x) noexcept;

bool angle_above_range(float angle) noexcept;   // angle > ANGLE_MAX
bool angle_below_range(float angle) noexcept;   // angle < 0
bool angle_out_of_range(float angle) noexcept;  // either of the two

// A uniformly random valid gene: ten fresh draws per attempt until one is valid.
Gene random_gene() noexcept;

// Two random valid genes, first then second, with fitness and probability 0.
Chromosome random_chromosome() noexcept;

// Writes the bits to standard output as "b b b . b b b b b b b " (no line break).
void print_gene(const Gene& gene) noexcept;

// Writes the first gene, "* ", then the second gene (no line break).
void print_chromosome(const Chromosome& chromosome) noexcept;
