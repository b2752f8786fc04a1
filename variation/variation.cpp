#include "variation/variation.h"

namespace {

bool valid(const Gene& gene) noexcept { return !angle_out_of_range(decode_gene(gene)); }

// Crossing as crossover_genes does, into child1 and child2. With parents
// known to be valid, a tail swap that moves no differing bit gives the
// parents back, valid as they are, without decoding them again.
void cross_genes(const Gene& a, const Gene& b, bool parents_valid, Gene& child1,
                 Gene& child2) noexcept {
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
    if (parents_valid && !tails_differ) return;
    if (valid(child1) && valid(child2)) return;
  }
}

std::pair<Chromosome, Chromosome> cross_chromosomes(const Chromosome& a, const Chromosome& b,
                                                    bool parents_valid) noexcept {
  std::pair<Chromosome, Chromosome> children{{{}, {}, a.fitness, a.probability},
                                             {{}, {}, b.fitness, b.probability}};
  cross_genes(a.first, b.first, parents_valid, children.first.first, children.second.first);
  cross_genes(a.second, b.second, parents_valid, children.first.second, children.second.second);
  return children;
}

}  // namespace

std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b) noexcept {
  std::pair<Gene, Gene> children;
  cross_genes(a, b, false, children.first, children.second);
  return children;
}

std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a,
                                                        const Chromosome& b) noexcept {
  return cross_chromosomes(a, b, false);
}

std::pair<Chromosome, Chromosome> crossover_valid_chromosomes(const Chromosome& a,
                                                              const Chromosome& b) noexcept {
  return cross_chromosomes(a, b, true);
}

namespace {

// One pass of ten draws, one per bit. Returns whether any bit flipped.
bool mutation_pass(Gene& gene) noexcept {
  bool flipped = false;
  // These ten draws are most of a generation's work: unrolled, the loop
  // costs nothing beyond the draws and their tests.
#pragma GCC unroll 10
  for (auto& bit : gene) {
    if (draw_modulo(MUTATION_DRAW) <= 1) {
      bit = bit == 1 ? 0 : 1;
      flipped = true;
    }
  }
  return flipped;
}

// Passes until the gene is valid; a further pass continues from the last
// pass's bits, not from the input.
void mutate_in_place(Gene& gene) noexcept {
  do mutation_pass(gene);
  while (!valid(gene));
}

// The same for a gene known to be valid. A pass that flips nothing leaves a
// valid gene valid, so only a pass that flips something needs the decode.
void mutate_valid_in_place(Gene& gene) noexcept {
  if (mutation_pass(gene) && !valid(gene)) mutate_in_place(gene);
}

}  // namespace

Gene mutate_gene(Gene gene) noexcept {
  mutate_in_place(gene);
  return gene;
}

Chromosome mutate_chromosome(Chromosome chromosome) noexcept {
  mutate_in_place(chromosome.first);
  mutate_in_place(chromosome.second);
  return chromosome;
}

void mutate_valid_chromosome(Chromosome& chromosome) noexcept {
  mutate_valid_in_place(chromosome.first);
  mutate_valid_in_place(chromosome.second);
}
