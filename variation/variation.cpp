#include "variation/variation.h"

#include <cassert>

#include "genome/internal/gene_bits.h"

namespace ga_ik {

using internal::binary_gene;
using internal::binary_gene_in_range;

namespace {

// Crossing as crossover_genes does, in child1 and child2, which hold copies
// of a and b on entry. The children never share storage with the parents
// (asserted below); __restrict tells the compiler so, which lets it keep
// the parents' bits in registers across the writes instead of reading them
// again after each one.
void cross_genes(const Gene& __restrict a, const Gene& __restrict b, unsigned tail_draw,
                 Gene& __restrict child1, Gene& __restrict child2) noexcept {
  assert(tail_draw >= 1 && tail_draw <= GENE_BITS + 1);
  assert(&child1 != &a && &child1 != &b && &child2 != &a && &child2 != &b);
  assert(child1 == a && child2 == b);
  // With the default tail only bits 5 to 9 can move, so each child stays
  // within 0.25 of its own parent; a tail of 0 returns the parents, which
  // ends the loop for valid parents with chance 1/6 an attempt.
  // Children of 0/1 parents hold 0/1 bits: only their range is left to test.
  const bool binary = binary_gene(a) && binary_gene(b);
  for (;;) {
    const std::size_t head = GENE_BITS - draw_modulo(tail_draw);
    // Only the tail is written: the children start as their parents, and a
    // try that fails puts the tail back.
    for (std::size_t j = head; j < GENE_BITS; ++j) {
      child1[j] = b[j];
      child2[j] = a[j];
    }
    if (binary ? binary_gene_in_range(child1) && binary_gene_in_range(child2)
               : gene_valid(child1) && gene_valid(child2))
      return;
    for (std::size_t j = head; j < GENE_BITS; ++j) {
      child1[j] = a[j];
      child2[j] = b[j];
    }
  }
}

// Mutating as mutate_gene does, in place. A further pass continues from the
// last pass's bits, not from the input.
void mutate_in_place(Gene& gene, Chance flip) noexcept {
  do {
    // These ten draws are most of a generation's work. Unrolled, the loop
    // adds five instructions a draw, the call included, to the draws
    // themselves; bench/instructions.sh counts what that saves a run.
#pragma GCC unroll 10
    for (std::int32_t& bit : gene)
      if (draw_below(flip)) bit = bit == 1 ? 0 : 1;
  } while (!gene_valid(gene));
}

}  // namespace

std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b, unsigned tail_draw) noexcept {
  std::pair<Gene, Gene> children{a, b};
  cross_genes(a, b, tail_draw, children.first, children.second);
  return children;
}

std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a, const Chromosome& b,
                                                        unsigned tail_draw) noexcept {
  // The children start as whole copies of their parents, fitness and
  // probability included, which they keep.
  std::pair<Chromosome, Chromosome> children{a, b};
  cross_genes(a.first, b.first, tail_draw, children.first.first, children.second.first);
  cross_genes(a.second, b.second, tail_draw, children.first.second, children.second.second);
  return children;
}

Gene mutate_gene(Gene gene, Chance flip) noexcept {
  mutate_in_place(gene, flip);
  return gene;
}

Chromosome mutate_chromosome(const Chromosome& chromosome, Chance flip) noexcept {
  // One copy, built where the result goes; a parameter by value would take
  // one more.
  Chromosome mutated = chromosome;
  mutate_in_place(mutated.first, flip);
  mutate_in_place(mutated.second, flip);
  return mutated;
}

}  // namespace ga_ik
