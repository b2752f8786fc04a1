#include "variation/variation.h"

namespace {

// Whether a gene is valid; for a bred gene (0 and 1 bits only, which a tail
// swap or a bit flip of bred genes keeps) its number tells.
bool valid(const Gene& gene, bool bred) noexcept {
  return bred ? bred_gene_valid(gene) : !angle_out_of_range(decode_gene(gene));
}

// Crossing as crossover_genes does, into child1 and child2. With bred, valid
// parents, a tail swap that moves no differing bit gives the parents back,
// valid as they are, without looking at them again. Inlined: a call costs
// about a third of a crossing.
[[gnu::always_inline]] inline void cross_genes(const Gene& a, const Gene& b, bool bred,
                                               Gene& child1, Gene& child2) noexcept {
  // Only bits 5 to 9 can move, so each child stays within 0.25 of its own
  // parent; k = 0 returns the parents, which ends the loop with chance 1/6.
  for (;;) {
    const std::size_t head = GENE_BITS - static_cast<std::size_t>(draw_modulo(CROSSOVER_TAIL_DRAW));
    child1 = a;
    child2 = b;
    bool tails_differ = false;
    for (std::size_t j = head; j < GENE_BITS; ++j) {
      child1[j] = b[j];
      child2[j] = a[j];
      tails_differ = tails_differ || a[j] != b[j];
    }
    if (bred && !tails_differ) return;
    if (valid(child1, bred) && valid(child2, bred)) return;
  }
}

void cross_chromosomes(const Chromosome& a, const Chromosome& b, bool bred, Chromosome& child1,
                       Chromosome& child2) noexcept {
  cross_genes(a.first, b.first, bred, child1.first, child2.first);
  cross_genes(a.second, b.second, bred, child1.second, child2.second);
  child1.fitness = a.fitness;
  child1.probability = a.probability;
  child2.fitness = b.fitness;
  child2.probability = b.probability;
}

}  // namespace

std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b) noexcept {
  std::pair<Gene, Gene> children;
  cross_genes(a, b, false, children.first, children.second);
  return children;
}

std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a,
                                                        const Chromosome& b) noexcept {
  std::pair<Chromosome, Chromosome> children;
  cross_chromosomes(a, b, false, children.first, children.second);
  return children;
}

void crossover_bred_chromosomes(const Chromosome& a, const Chromosome& b, Chromosome& child1,
                                Chromosome& child2) noexcept {
  cross_chromosomes(a, b, true, child1, child2);
}

namespace {

// One pass of ten draws, one per bit. Returns whether any bit flipped.
bool mutation_pass(Gene& gene) noexcept {
  bool flipped = false;
  // These ten draws are most of a generation's work: unrolled, the loop
  // costs nothing beyond the draws and their tests.
#pragma GCC unroll 10
  for (auto& bit : gene) {
    if (draw_below(MUTATION_DRAW, 2)) {
      bit = bit == 1 ? 0 : 1;
      flipped = true;
    }
  }
  return flipped;
}

// Passes until the gene is valid; a further pass continues from the last
// pass's bits, not from the input.
void mutate_in_place(Gene& gene, bool bred) noexcept {
  do mutation_pass(gene);
  while (!valid(gene, bred));
}

// The same for a bred, valid gene. A pass that flips nothing leaves it valid,
// so only a pass that flips something needs a look.
void mutate_bred_in_place(Gene& gene) noexcept {
  if (mutation_pass(gene) && !bred_gene_valid(gene)) mutate_in_place(gene, true);
}

}  // namespace

Gene mutate_gene(Gene gene) noexcept {
  mutate_in_place(gene, false);
  return gene;
}

Chromosome mutate_chromosome(Chromosome chromosome) noexcept {
  mutate_in_place(chromosome.first, false);
  mutate_in_place(chromosome.second, false);
  return chromosome;
}

void mutate_bred_chromosome(Chromosome& chromosome) noexcept {
  mutate_bred_in_place(chromosome.first);
  mutate_bred_in_place(chromosome.second);
}
