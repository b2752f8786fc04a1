#include "genome/genome.h"

#include <cstdio>

#include "genome/internal/gene_bits.h"
#include "random/draw.h"

namespace ga_ik {

using internal::binary_gene;
using internal::binary_gene_in_range;
using internal::gene_number;

float decode_gene(const Gene& gene) noexcept {
  // On 0/1 bits every partial sum is a multiple of 1/128 below 8, exact in
  // float, so the sum is the gene's number over 128, the cheap value to form.
  if (binary_gene(gene))
    return static_cast<float>(gene_number(gene)) / static_cast<float>(kGeneScale);

  // Any other bit values: the sum as defined, term by term in double,
  // rounded to float after every step.
  float sum = 0.0f;
  for (std::size_t i = 0; i < GENE_BITS; ++i) {
    const double term = kBitWeight[i] * gene[i];
    sum = static_cast<float>(term + static_cast<double>(sum));
  }
  return sum;
}

bool gene_valid(const Gene& gene) noexcept {
  // A binary gene's number tells, without a conversion to float.
  if (binary_gene(gene)) return binary_gene_in_range(gene);
  return !angle_out_of_range(decode_gene(gene));
}

Gene encode_angle(float x) noexcept {
  Gene gene{};
  int whole = static_cast<int>(x);
  float fraction = static_cast<float>(static_cast<double>(x) - whole);
  for (std::size_t i = 0; i < 3; ++i) {
    const int weight = 1 << (2 - i);
    gene[i] = whole / weight;
    whole %= weight;
  }
  for (std::size_t i = 3; i < GENE_BITS; ++i) {
    fraction *= 2.0f;
    gene[i] = static_cast<int>(fraction);
    fraction -= static_cast<float>(gene[i]);
  }
  return gene;
}

bool angle_above_range(float angle) noexcept { return static_cast<double>(angle) > ANGLE_MAX; }

bool angle_below_range(float angle) noexcept { return static_cast<double>(angle) < 0.0; }

bool angle_out_of_range(float angle) noexcept {
  return angle_below_range(angle) || angle_above_range(angle);
}

Gene random_gene() noexcept {
  Gene gene;
  do {
    for (auto& bit : gene) bit = static_cast<std::int32_t>(draw_modulo(2));
  } while (!gene_valid(gene));
  return gene;
}

Chromosome random_chromosome() noexcept {
  const Gene first = random_gene();
  const Gene second = random_gene();
  return {first, second, 0.0f, 0.0f};
}

void print_gene(const Gene& gene) noexcept {
  for (std::size_t i = 0; i < GENE_BITS; ++i) {
    if (i == 3) std::printf(". ");
    std::printf("%d ", gene[i]);
  }
}

void print_chromosome(const Chromosome& chromosome) noexcept {
  print_gene(chromosome.first);
  std::printf("* ");
  print_gene(chromosome.second);
}

}  // namespace ga_ik
