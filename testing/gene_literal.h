// Test support: genes written the way people read them, bit 0 first.
#pragma once

#include <cstddef>

#include "genome/genome.h"

namespace ga_ik::test {

// gene_of("0011001000") is the gene with bits 2, 3 and 6 set. Blanks and the
// binary point are skipped, so "001.1001000" and "0 0 1 1 0 0 1 0 0 0" work
// too; any other character, or a count of bits other than ten, does not
// compile.
template <std::size_t N>
consteval Gene gene_of(const char (&text)[N]) {
  Gene gene{};
  std::size_t bits = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const char c = text[i];
    if (c == ' ' || c == '.') continue;
    if (c != '0' && c != '1') throw "a gene literal holds only 0, 1, blanks and the point";
    if (bits == GENE_BITS) throw "a gene literal holds exactly ten bits";
    gene[bits++] = c - '0';
  }
  if (bits != GENE_BITS) throw "a gene literal holds exactly ten bits";
  return gene;
}

// The gene whose bits, read as a binary number with bit 0 highest, are value.
constexpr Gene gene_of(unsigned value) {
  Gene gene{};
  for (std::size_t i = 0; i < GENE_BITS; ++i)
    gene[i] = static_cast<int>((value >> (GENE_BITS - 1 - i)) & 1u);
  return gene;
}

// The largest number of a valid gene, 804 = 6.28125 * 128, worked out by
// hand rather than taken from the code under test.
inline constexpr unsigned kLargestValid = 804;

}  // namespace ga_ik::test
