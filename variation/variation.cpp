#include "variation/variation.h"

#include <cassert>

namespace {

// Crossing as crossover_genes does, into child1 and child2.
void cross_genes(const Gene& a, const Gene& b, unsigned tail_draw, Gene& child1,
                 Gene& child2) noexcept {
  assert(tail_draw >= 1 && tail_draw <= GENE_BITS + 1);
  assert(&child1 != &a && &child1 != &b && &child2 != &a && &child2 != &b);
  // With the default tail only bits 5 to 9 can move, so each child stays
  // within 0.25 of its own parent; a tail of 0 returns the parents, which
  // ends the loop for valid parents with chance 1/6 an attempt.
  for (;;) {
    const std::size_t head = GENE_BITS - draw_modulo(tail_draw);
    // Every bit is chosen, not only the tail's: a loop of fixed bound with a
    // selection per bit, which took fewer instructions than copying the
    // parents and then their tails (6.7 against 8.0 million for seed 2).
    for (std::size_t j = 0; j < GENE_BITS; ++j) {
      const bool tail = j >= head;
      child1[j] = tail ? b[j] : a[j];
      child2[j] = tail ? a[j] : b[j];
    }
    if (gene_valid(child1) && gene_valid(child2)) return;
  }
}

// Mutating as mutate_gene does, in place. A further pass continues from the
// last pass's bits, not from the input.
void mutate_in_place(Gene& gene, Chance flip) noexcept {
  do {
    // These ten draws are most of a generation's work. Unrolled, the loop
    // adds five instructions a draw, the call included, to the draws
    // themselves: seed 2 of bench/instructions.sh takes 220.7 million
    // instructions with the unrolling and 232.9 million without.
#pragma GCC unroll 10
    for (std::int32_t& bit : gene)
      if (draw_below(flip)) bit = bit == 1 ? 0 : 1;
  } while (!gene_valid(gene));
}

}  // namespace

std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b, unsigned tail_draw) noexcept {
  std::pair<Gene, Gene> children;
  cross_genes(a, b, tail_draw, children.first, children.second);
  return children;
}

std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a, const Chromosome& b,
                                                        unsigned tail_draw) noexcept {
  std::pair<Chromosome, Chromosome> children;
  cross_genes(a.first, b.first, tail_draw, children.first.first, children.second.first);
  cross_genes(a.second, b.second, tail_draw, children.first.second, children.second.second);
  children.first.fitness = a.fitness;
  children.first.probability = a.probability;
  children.second.fitness = b.fitness;
  children.second.probability = b.probability;
  return children;
}

Gene mutate_gene(Gene gene, Chance flip) noexcept {
  mutate_in_place(gene, flip);
  return gene;
}

Chromosome mutate_chromosome(const Chromosome& chromosome, Chance flip) noexcept {
  // One copy, built where the result goes; a parameter by value took one
  // more (222.7 against 220.7 million instructions for seed 2).
  Chromosome mutated = chromosome;
  mutate_in_place(mutated.first, flip);
  mutate_in_place(mutated.second, flip);
  return mutated;
}
