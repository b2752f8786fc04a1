#include "variation/variation.h"

#include <cstdlib>

namespace {

bool valid(const Gene& gene) noexcept { return !angle_out_of_range(decode_gene(gene)); }

}  // namespace

std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b) noexcept {
  // Only bits 5 to 9 can move, so each child stays within 0.25 of its own
  // parent; k = 0 returns the parents, which ends the loop with chance 1/6.
  for (;;) {
    const int k = std::rand() % CROSSOVER_TAIL_DRAW;
    Gene child1 = a;
    Gene child2 = b;
    for (std::size_t j = GENE_BITS - static_cast<std::size_t>(k); j < GENE_BITS; ++j) {
      child1[j] = b[j];
      child2[j] = a[j];
    }
    if (valid(child1) && valid(child2)) return {child1, child2};
  }
}

std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a,
                                                        const Chromosome& b) noexcept {
  const auto [first1, first2] = crossover_genes(a.first, b.first);
  const auto [second1, second2] = crossover_genes(a.second, b.second);
  return {{first1, second1, a.fitness, a.probability}, {first2, second2, b.fitness, b.probability}};
}

Gene mutate_gene(Gene gene) noexcept {
  // A further pass continues from the last pass's bits, not from the input.
  do {
    for (auto& bit : gene)
      if (std::rand() % MUTATION_DRAW <= 1) bit = bit == 1 ? 0 : 1;
  } while (!valid(gene));
  return gene;
}

Chromosome mutate_chromosome(Chromosome chromosome) noexcept {
  chromosome.first = mutate_gene(chromosome.first);
  chromosome.second = mutate_gene(chromosome.second);
  return chromosome;
}
