// Making children: tail-swap crossover and bit-flip mutation.
//
// Both operators repeat their random step until every gene they return is
// valid, and both carry the fitness and probability fields along unchanged:
// those describe the genes again only after the next scoring. Every draw is
// a std::rand value taken in a fixed order, so a seed fixes the children.
// Nothing here allocates or throws.
#pragma once

#include <utility>

#include "genome/genome.h"

// A crossover's tail length is a draw modulo this: 0 to 5 bits.
inline constexpr unsigned CROSSOVER_TAIL_DRAW = 6;
// A bit flips when a draw modulo this is 0 or 1: 2 chances in 100.
inline constexpr unsigned MUTATION_DRAW = 100;

// Swaps a random tail of 0 to 5 bits between a and b, drawing afresh from the
// unchanged parents until both children are valid. The first child is built
// on a, the second on b.
std::pair<Gene, Gene> crossover_genes(const Gene& a, const Gene& b) noexcept;

// Crosses the first genes, then the second genes. Child 1 is built on a and
// carries a's fitness and probability; child 2 likewise on b.
std::pair<Chromosome, Chromosome> crossover_chromosomes(const Chromosome& a,
                                                        const Chromosome& b) noexcept;

// Flips each bit with chance 2 in 100, one draw per bit, and repeats the pass
// on the result until it is valid.
Gene mutate_gene(Gene gene) noexcept;

// Mutates the first gene, then the second; fitness and probability are kept.
Chromosome mutate_chromosome(Chromosome chromosome) noexcept;

// The generation cycle's cases, where every gene is bred (0 and 1 bits only)
// and valid: the parents are members of a scored population, and the
// children come from crossover. The same draws and the same results as
// crossover_chromosomes and mutate_chromosome, for less work: a gene that an
// operator gives back unchanged needs no second look, and the others are
// judged by their number. The children are written straight to their
// places, which must not be a or b.
void crossover_bred_chromosomes(const Chromosome& a, const Chromosome& b, Chromosome& child1,
                                Chromosome& child2) noexcept;
// Mutates the chromosome where it stands.
void mutate_bred_chromosome(Chromosome& chromosome) noexcept;
