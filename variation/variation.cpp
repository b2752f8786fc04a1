#include "variation/variation.h"

#include <cassert>

#include "genome/internal/gene_bits.h"

namespace ga_ik {

using internal::binary_gene_in_range;
using internal::binary_genes;
using internal::binary_population;

namespace {

// Swaps the last `tail` bits of two genes by a jump into a run of swaps:
// a loop of a drawn length compiled to a call of memcpy's, dear for the
// two or three bits a tail mostly is.
inline void swap_tail(Gene& __restrict x, Gene& __restrict y, std::size_t tail) noexcept {
  static_assert(GENE_BITS == 10, "one case a bit");
  switch (tail) {
    case 10:
      std::swap(x[0], y[0]);
      [[fallthrough]];
    case 9:
      std::swap(x[1], y[1]);
      [[fallthrough]];
    case 8:
      std::swap(x[2], y[2]);
      [[fallthrough]];
    case 7:
      std::swap(x[3], y[3]);
      [[fallthrough]];
    case 6:
      std::swap(x[4], y[4]);
      [[fallthrough]];
    case 5:
      std::swap(x[5], y[5]);
      [[fallthrough]];
    case 4:
      std::swap(x[6], y[6]);
      [[fallthrough]];
    case 3:
      std::swap(x[7], y[7]);
      [[fallthrough]];
    case 2:
      std::swap(x[8], y[8]);
      [[fallthrough]];
    case 1:
      std::swap(x[9], y[9]);
      [[fallthrough]];
    default:
      break;
  }
}

// Crossing as crossover_genes does, in place: x and y start as the parents
// and end as the children. A swap of tails undoes itself, so a try that
// fails swaps the same tail back and the next try starts from the parents.
// x and y never share storage.
inline void cross_genes(Gene& __restrict x, Gene& __restrict y, unsigned tail_draw) noexcept {
  assert(tail_draw >= 1 && tail_draw <= GENE_BITS + 1);
  assert(&x != &y);
  // With the default tail only bits 5 to 9 can move, so each child stays
  // within 0.25 of its own parent; a tail of 0 returns the parents, which
  // ends the loop for valid parents with chance 1/6 an attempt.
  // Children of 0/1 parents hold 0/1 bits: only their range is left to test.
  const bool binary = binary_genes(x, y);
  for (;;) {
    const std::size_t tail = draw_modulo(tail_draw);
    swap_tail(x, y, tail);
    if (binary ? binary_gene_in_range(x) && binary_gene_in_range(y)
               : gene_valid(x) && gene_valid(y))
      return;
    swap_tail(x, y, tail);
  }
}

// Mutating as mutate_gene does, in place. A further pass continues from the
// last pass's bits, not from the input.
// Valid(gene) is the whole validity test, or only the range test for a
// gene known to hold 0/1 bits, which flips keep so.
template <class Valid>
void mutate_in_place(Gene& gene, Chance flip, Valid valid) noexcept {
  do {
    // These ten draws are most of a generation's work. Unrolled, the loop
    // adds five instructions a draw, the call included, to the draws
    // themselves; bench/instructions.sh counts what that saves a run.
#pragma GCC unroll 10
    for (std::int32_t& bit : gene)
      if (draw_below(flip)) bit = bit == 1 ? 0 : 1;
  } while (!valid(gene));
}

void mutate_in_place(Gene& gene, Chance flip) noexcept {
  mutate_in_place(gene, flip, [](const Gene& g) { return gene_valid(g); });
}

}  // namespace

void crossover_genes(Gene& first, Gene& second, unsigned tail_draw) noexcept {
  cross_genes(first, second, tail_draw);
}

void crossover_chromosomes(Chromosome& first, Chromosome& second, unsigned tail_draw) noexcept {
  cross_genes(first.first, second.first, tail_draw);
  cross_genes(first.second, second.second, tail_draw);
}

void mutate_gene(Gene& gene, Chance flip) noexcept { mutate_in_place(gene, flip); }

template <std::size_t N>
void mutate_population(std::span<Chromosome, N> population, Chance flip) noexcept {
  // One test of all the genes for 0/1 bits, and then only the range after
  // each pass.
  if (binary_population(std::span<const Chromosome, N>(population))) {
    for (Chromosome& member : population) {
      mutate_in_place(member.first, flip, binary_gene_in_range);
      mutate_in_place(member.second, flip, binary_gene_in_range);
    }
  } else {
    for (Chromosome& member : population) mutate_chromosome(member, flip);
  }
}

// ga_ik's population, its size known when compiled, and any other.
template void mutate_population(std::span<Chromosome, POPULATION_SIZE>, Chance) noexcept;
template void mutate_population(std::span<Chromosome>, Chance) noexcept;

void mutate_chromosome(Chromosome& chromosome, Chance flip) noexcept {
  mutate_in_place(chromosome.first, flip);
  mutate_in_place(chromosome.second, flip);
}

}  // namespace ga_ik
