// The fast path of genes made of 0/1 bits, which random genes, crossover and
// mutation always make: the bits read five pairs at a time as a binary
// number. Only the genome, fitness and variation modules and their tests
// use it.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "genome/genome.h"

namespace ga_ik::internal {

// Bits 2j and 2j + 1 of a gene as one 64-bit word, bit 2j in the low half
// on this little-endian layout: five words read the whole gene.
inline std::uint64_t gene_pair(const Gene& gene, std::size_t j) noexcept {
  std::uint64_t pair;
  std::memcpy(&pair, gene.data() + 2 * j, sizeof pair);
  return pair;
}

// Whether every bit holds 0 or 1, as in every gene that random genes,
// crossover and mutation make from such genes.
inline bool binary_gene(const Gene& gene) noexcept {
  // The or of all bit values has nothing above its lowest bit exactly when
  // every bit is 0 or 1.
  const std::uint64_t any = gene_pair(gene, 0) | gene_pair(gene, 1) | gene_pair(gene, 2) |
                            gene_pair(gene, 3) | gene_pair(gene, 4);
  return (any & ~std::uint64_t{0x0000000100000001}) == 0;
}

// Whether both genes hold only 0/1 bits, in one test.
inline bool binary_genes(const Gene& a, const Gene& b) noexcept {
  std::uint64_t any = 0;
  for (std::size_t j = 0; j < GENE_BITS / 2; ++j) any |= gene_pair(a, j) | gene_pair(b, j);
  return (any & ~std::uint64_t{0x0000000100000001}) == 0;
}

// Whether every gene of a population holds only 0/1 bits, in one test: a
// generation's operators then test only the range of what they make.
template <std::size_t N>
inline bool binary_population(std::span<const Chromosome, N> population) noexcept {
  std::uint64_t any = 0;
  for (const Chromosome& member : population)
    for (std::size_t j = 0; j < GENE_BITS / 2; ++j)
      any |= gene_pair(member.first, j) | gene_pair(member.second, j);
  return (any & ~std::uint64_t{0x0000000100000001}) == 0;
}

// A binary gene's bits read as a binary number, bit 0 highest: its angle
// in steps of 1 / kGeneScale. REQUIRES: binary_gene(gene).
inline unsigned gene_number(const Gene& gene) noexcept {
  static_assert(std::endian::native == std::endian::little, "gene_pair puts bit 2j low");
  assert(binary_gene(gene));
  // Horner's rule on the five pairs at once: the low halves gather the even
  // bits (0, 2, ..., 8) and the high halves the odd ones, neither carrying
  // into the other, and an even bit weighs twice the odd bit after it.
  std::uint64_t halves = 0;
  for (std::size_t j = 0; j < GENE_BITS / 2; ++j) halves = 4 * halves + gene_pair(gene, j);
  return 2 * static_cast<unsigned>(halves) + static_cast<unsigned>(halves >> 32);
}

// Whether a binary gene is in range, from its bits alone: its number is at
// most 804 = 1100100100 in binary. REQUIRES: binary_gene(gene).
inline bool binary_gene_in_range(const Gene& gene) noexcept {
  // Below 768 = 1100000000, where bits 0 and 1 are not both set, it takes no
  // sum at all.
  return (gene[0] & gene[1]) == 0 || gene_number(gene) <= kLargestValidNumber;
}

}  // namespace ga_ik::internal
