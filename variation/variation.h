// Making children: tail-swap crossover and bit-flip mutation.
//
// Both operators repeat their random step until every gene they return is
// valid, and both carry the fitness and probability fields along unchanged:
// those describe the genes again only after the next scoring. Every draw is
// a std::rand value taken in a fixed order, so a seed fixes the children.
//
// The operators work in place; their forms on copies take ga_ik's rates
// where none is given. Genes may hold any values. Nothing here allocates or
// throws.
#pragma once

#include <utility>

#include "genome/genome.h"
#include "random/draw.h"

namespace ga_ik {

// A crossover's tail length is a draw modulo this: 0 to 5 bits.
inline constexpr unsigned CROSSOVER_TAIL_DRAW = 6;
// A bit flips when a draw modulo this is 0 or 1: 2 chances in 100.
inline constexpr unsigned MUTATION_DRAW = 100;
inline constexpr Chance kMutationChance = chance(2, MUTATION_DRAW);

// Swaps a random tail of draw_modulo(tail_draw) bits (1 <= tail_draw <= 11)
// between two genes, in place: they enter as the parents and leave as the
// children, the first built on the first parent. A try whose children are
// not both valid is undone and drawn afresh. The genes must be distinct.
void crossover_genes(Gene& first, Gene& second, unsigned tail_draw) noexcept;

// Crosses the first genes, then the second genes, in place: the children
// keep the fitness and probability of the parent they are built on.
void crossover_chromosomes(Chromosome& first, Chromosome& second, unsigned tail_draw) noexcept;

// Flips each bit when its draw passes flip, one draw per bit, and repeats
// the pass on the result until it is valid.
void mutate_gene(Gene& gene, Chance flip) noexcept;

// Mutates the first gene, then the second; fitness and probability are kept.
void mutate_chromosome(Chromosome& chromosome, Chance flip) noexcept;

// Mutates every member in order, as mutate_chromosome does.
template <std::size_t N>
void mutate_population(std::span<Chromosome, N> population, Chance flip) noexcept;
inline void mutate_population(Population& population, Chance flip) noexcept {
  mutate_population(std::span<Chromosome, POPULATION_SIZE>(population), flip);
}

// The same operators on copies, with ga_ik's rates where none is given:
// the children or the mutant as values, the parents left as they are.
inline std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b,
                                             unsigned tail_draw = CROSSOVER_TAIL_DRAW) noexcept {
  std::pair<Gene, Gene> children{a, b};
  crossover_genes(children.first, children.second, tail_draw);
  return children;
}
inline std::pair<Chromosome, Chromosome> crossover_chromosomes(
    const Chromosome& a, const Chromosome& b, unsigned tail_draw = CROSSOVER_TAIL_DRAW) noexcept {
  std::pair<Chromosome, Chromosome> children{a, b};
  crossover_chromosomes(children.first, children.second, tail_draw);
  return children;
}
inline Gene mutated_gene(Gene gene, Chance flip = kMutationChance) noexcept {
  mutate_gene(gene, flip);
  return gene;
}
inline Chromosome mutated_chromosome(Chromosome chromosome,
                                     Chance flip = kMutationChance) noexcept {
  mutate_chromosome(chromosome, flip);
  return chromosome;
}

}  // namespace ga_ik
