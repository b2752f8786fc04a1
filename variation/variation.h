// Making children: tail-swap crossover and bit-flip mutation.
//
// Both operators repeat their random step until every gene they return is
// valid, and both carry the fitness and probability fields along unchanged:
// those describe the genes again only after the next scoring. Every draw is
// a std::rand value taken in a fixed order, so a seed fixes the children.
//
// Each operator takes its rate; the overloads without one use ga_ik's. The
// parents are read only and may be any genes. Nothing here allocates or
// throws.
#pragma once

#include <utility>

#include "draw/draw.h"
#include "genome/genome.h"

namespace ga_ik {

// A crossover's tail length is a draw modulo this: 0 to 5 bits.
inline constexpr unsigned CROSSOVER_TAIL_DRAW = 6;
// A bit flips when a draw modulo this is 0 or 1: 2 chances in 100.
inline constexpr unsigned MUTATION_DRAW = 100;
inline constexpr Chance kMutationChance = chance(2, MUTATION_DRAW);

// Swaps a random tail of draw_modulo(tail_draw) bits (1 <= tail_draw <= 11)
// between a and b, drawing afresh from the unchanged parents until both
// children are valid. The first child is built on a, the second on b.
std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b, unsigned tail_draw) noexcept;
inline std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b) noexcept {
  return crossover_genes(a, b, CROSSOVER_TAIL_DRAW);
}

// Crosses the first genes, then the second genes. Child 1 is built on a and
// carries a's fitness and probability; child 2 likewise on b.
std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a, const Chromosome& b,
                                                        unsigned tail_draw) noexcept;
inline std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a,
                                                               const Chromosome& b) noexcept {
  return crossover_chromosomes(a, b, CROSSOVER_TAIL_DRAW);
}

// Flips each bit when its draw passes flip, one draw per bit, and repeats
// the pass on the result until it is valid.
Gene mutate_gene(Gene gene, Chance flip) noexcept;
inline Gene mutate_gene(Gene gene) noexcept { return mutate_gene(gene, kMutationChance); }

// Mutates the first gene, then the second; fitness and probability are kept.
Chromosome mutate_chromosome(const Chromosome& chromosome, Chance flip) noexcept;
inline Chromosome mutate_chromosome(const Chromosome& chromosome) noexcept {
  return mutate_chromosome(chromosome, kMutationChance);
}

}  // namespace ga_ik
