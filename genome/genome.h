// Genes, chromosomes and populations: how a candidate pose of the arm is held.
//
// A gene is ten bits read as an unsigned fixed-point number with three integer
// bits and seven fraction bits (bit 0 weighs 4, bit 9 weighs 1/128), so it
// decodes to a multiple of 1/128 in [0, 8). The decoded value is a joint angle
// in radians, and a gene is valid when that angle lies in [0, ANGLE_MAX]:
// 805 of the 1024 patterns, 0 to 6.28125.
//
// Everything here is a plain value: records are copied whole, nothing
// allocates and nothing throws. Random genes draw from std::rand (draw/draw.h).
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Genes hold multiples of 1 / GENE_SCALE: the weight of the last bit.
inline constexpr unsigned GENE_SCALE = 128;

// Bits 2j and 2j + 1 of a gene as one 64-bit word, bit 2j in the low half
// on this little-endian layout: five words read the whole gene.
inline std::uint64_t gene_pair(const Gene& gene, std::size_t j) noexcept {
  std::uint64_t pair;
  std::memcpy(&pair, gene.data() + 2 * j, sizeof pair);
  return pair;
}

// Whether every bit holds 0 or 1, as in every gene that random genes,
// crossover and mutation make from such genes.
inline bool binary_gene(const Gene& gene) noexcept {
  // The or of all bit values has nothing above its lowest bit exactly when
  // every bit is 0 or 1.
  const std::uint64_t any = gene_pair(gene, 0) | gene_pair(gene, 1) | gene_pair(gene, 2) |
                            gene_pair(gene, 3) | gene_pair(gene, 4);
  return (any & ~std::uint64_t{0x0000000100000001}) == 0;
}

// A binary gene's bits read as a binary number, bit 0 highest: its angle
// in steps of 1 / GENE_SCALE. REQUIRES: binary_gene(gene).
inline unsigned gene_number(const Gene& gene) noexcept {
  static_assert(std::endian::native == std::endian::little, "gene_pair puts bit 2j low");
  assert(binary_gene(gene));
  // Horner's rule on the five pairs at once: the low halves gather the even
  // bits (0, 2, ..., 8) and the high halves the odd ones, neither carrying
  // into the other, and an even bit weighs twice the odd bit after it.
  std::uint64_t halves = 0;
  for (std::size_t j = 0; j < GENE_BITS / 2; ++j) halves = 4 * halves + gene_pair(gene, j);
  return 2 * static_cast<unsigned>(halves) + static_cast<unsigned>(halves >> 32);
}

// The largest number of a valid gene: 804, which is 6.28125 * 128.
inline constexpr unsigned LARGEST_VALID_NUMBER = static_cast<unsigned>(ANGLE_MAX * GENE_SCALE);

// Whether a binary gene is in range, from its bits alone: its number is at
// most 804 = 1100100100 in binary. REQUIRES: binary_gene(gene).
inline bool binary_gene_in_range(const Gene& gene) noexcept {
  // Below 768 = 1100000000, where bits 0 and 1 are not both set, it takes no
  // sum at all.
  return (gene[0] & gene[1]) == 0 || gene_number(gene) <= LARGEST_VALID_NUMBER;
}

// The angle a gene encodes.
float decode_gene(const Gene& gene) noexcept;

// The gene for an angle 0 <= x < 8; the fraction below 1/128 is cut, never
// rounded. The inverse of decode_gene on every bit pattern.
Gene encode_angle(float x) noexcept;

bool angle_above_range(float angle) noexcept;   // angle > ANGLE_MAX
bool angle_below_range(float angle) noexcept;   // angle < 0
bool angle_out_of_range(float angle) noexcept;  // either of the two

// Whether a gene decodes into the valid range. A binary gene's number
// tells, without a conversion to float.
inline bool gene_valid(const Gene& gene) noexcept {
  if (binary_gene(gene)) return binary_gene_in_range(gene);
  return !angle_out_of_range(decode_gene(gene));
}

// A uniformly random valid gene: ten fresh draws per attempt until one is valid.
Gene random_gene() noexcept;

// Two random valid genes, first then second, with fitness and probability 0.
Chromosome random_chromosome() noexcept;

// Writes the bits to standard output as "b b b . b b b b b b b " (no line break).
void print_gene(const Gene& gene) noexcept;

// Writes the first gene, "* ", then the second gene (no line break).
void print_chromosome(const Chromosome& chromosome) noexcept;
