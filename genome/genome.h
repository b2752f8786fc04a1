// Genes, chromosomes and populations: how a candidate pose of the arm is held.
//
// A gene is ten bits read as an unsigned fixed-point number with three integer
// bits and seven fraction bits (bit 0 weighs 4, bit 9 weighs 1/128), so it
// decodes to a multiple of 1/128 in [0, 8). The decoded value is a joint angle
// in radians, and a gene is valid when that angle lies in [0, ANGLE_MAX]:
// 805 of the 1024 patterns, 0 to 6.28125.
//
// Everything here is a plain value: records are copied whole, nothing
// allocates and nothing throws. Random genes draw from std::rand (random/draw.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ga_ik {

inline constexpr std::size_t GENE_BITS = 10;
inline constexpr std::size_t POPULATION_SIZE = 10;
// The inclusive upper bound of a valid angle, exactly as written: a little
// below 2 pi, so that the largest valid gene is 6.28125.
inline constexpr double ANGLE_MAX = 6.283185;

// Bit i holds 0 or 1 and weighs 2^(2 - i).
using Gene = std::array<std::int32_t, GENE_BITS>;

// The weights 2^(2 - i) of the bits, exact in double.
inline constexpr std::array<double, GENE_BITS> kBitWeight = {
    4.0, 2.0, 1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125, 0.015625, 0.0078125};

struct Chromosome {
  Gene first;         // theta1, measured from the x axis
  Gene second;        // theta2, measured from the first link
  float fitness;      // distance from the arm tip to the target; lower is fitter
  float probability;  // share of the roulette wheel, set by scoring

  friend bool operator==(const Chromosome&, const Chromosome&) = default;
};

using Population = std::array<Chromosome, POPULATION_SIZE>;

// The operators take a population of any even size from 2 to
// kMaxPopulation as a span: of extent POPULATION_SIZE for ga_ik's own, its
// size known when compiled, or of dynamic extent for any other. Each is one
// function for both, and takes a Population as it stands.
inline constexpr std::size_t kMaxPopulation = 1000;

// Genes hold multiples of 1 / kGeneScale: the weight of the last bit.
inline constexpr unsigned kGeneScale = 128;

// The largest number of a valid gene: 804, which is 6.28125 * 128.
inline constexpr unsigned kLargestValidNumber = static_cast<unsigned>(ANGLE_MAX * kGeneScale);

// The angle a gene encodes.
float decode_gene(const Gene& gene) noexcept;

// The gene for an angle 0 <= x < 8; the fraction below 1/128 is cut, never
// rounded. The inverse of decode_gene on every bit pattern.
Gene encode_angle(float x) noexcept;

bool angle_above_range(float angle) noexcept;   // angle > ANGLE_MAX
bool angle_below_range(float angle) noexcept;   // angle < 0
bool angle_out_of_range(float angle) noexcept;  // either of the two

// Whether a gene decodes into the valid range.
bool gene_valid(const Gene& gene) noexcept;

// A uniformly random valid gene: ten fresh draws per attempt until one is valid.
Gene random_gene() noexcept;

// Two random valid genes, first then second, with fitness and probability 0.
Chromosome random_chromosome() noexcept;

// Writes the bits to standard output as "b b b . b b b b b b b " (no line break).
void print_gene(const Gene& gene) noexcept;

// Writes the first gene, "* ", then the second gene (no line break).
void print_chromosome(const Chromosome& chromosome) noexcept;

}  // namespace ga_ik
