// Test support: genes written the way people read them, bit 0 first.
#pragma once

#include <string_view>

#include "genome/genome.h"

// "0011001000" -> the gene with bits 2, 3 and 6 set. Blanks and the binary
// point are skipped, so "001.1001000" and "0 0 1 1 0 0 1 0 0 0" work too.
inline Gene gene_of(std::string_view text) {
  Gene gene{};
  std::size_t i = 0;
  for (const char c : text) {
    if (c != '0' && c != '1') continue;
    if (i < GENE_BITS) gene[i] = c - '0';
    ++i;
  }
  return gene;
}

// The gene whose bits, read as a binary number with bit 0 highest, are value.
inline Gene gene_of(unsigned value) {
  Gene gene{};
  for (std::size_t i = 0; i < GENE_BITS; ++i)
    gene[i] = static_cast<int>((value >> (GENE_BITS - 1 - i)) & 1u);
  return gene;
}
