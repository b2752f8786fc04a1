#include "variation/variation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>

#include "testing/gene_literal.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::test;

// Genes as ten-bit numbers, bit 0 highest, so that a tail of k bits is the
// low k bits: the model the operators are checked against.
unsigned value_of(const Gene& gene) {
  unsigned value = 0;
  for (const int bit : gene) value = value * 2 + static_cast<unsigned>(bit);
  return value;
}

struct GenePair {
  unsigned first, second;
};

// Replays crossover_genes from std::rand on ten-bit numbers.
GenePair replay_crossover(unsigned a, unsigned b, int* draws) {
  for (;;) {
    ++*draws;
    const unsigned tail = (1u << (std::rand() % 6)) - 1;
    const unsigned child1 = (a & ~tail) | (b & tail);
    const unsigned child2 = (b & ~tail) | (a & tail);
    if (child1 <= kLargestValid && child2 <= kLargestValid) return {child1, child2};
  }
}

// The next seed from start on whose first draws modulo m are the given values.
unsigned seed_with_draws(std::initializer_list<int> residues, int m, unsigned start = 1) {
  for (unsigned seed = start;; ++seed) {
    std::srand(seed);
    bool match = true;
    for (const int residue : residues) match = match && std::rand() % m == residue;
    if (match) return seed;
  }
}

const unsigned kParents[][2] = {
    {0, 31},    {800, 31},          {804, 804}, {0, 804}, {512 + 256 + 16 + 8, 127},
    {400, 401}, {0b1100100000, 31},
};

TEST(CrossoverGenes, DrawsOncePerAttemptFromTheUnchangedParents) {
  int retried = 0;
  for (const auto& parents : kParents) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
      std::srand(seed);
      const auto [child1, child2] = crossover_genes(gene_of(parents[0]), gene_of(parents[1]));
      const int after = std::rand();
      std::srand(seed);
      int draws = 0;
      const GenePair expected = replay_crossover(parents[0], parents[1], &draws);
      EXPECT_EQ(value_of(child1), expected.first) << parents[0] << " x " << parents[1];
      EXPECT_EQ(value_of(child2), expected.second) << parents[0] << " x " << parents[1];
      EXPECT_EQ(after, std::rand()) << "seed " << seed;
      if (draws > 1) ++retried;
    }
  }
  EXPECT_GT(retried, 50);
}

TEST(CrossoverGenes, TailOfThreeBits) {
  std::srand(seed_with_draws({3}, 6));
  const auto [child1, child2] = crossover_genes(gene_of("0000000000"), gene_of("0000011111"));
  EXPECT_EQ(child1, gene_of("0000000111"));
  EXPECT_EQ(child2, gene_of("0000011000"));
}

TEST(CrossoverGenes, EqualParentsGiveThemselves) {
  const Gene parent = gene_of("0101101011");
  for (int k = 0; k < 6; ++k) {
    std::srand(seed_with_draws({k}, 6));
    const auto [child1, child2] = crossover_genes(parent, parent);
    EXPECT_EQ(child1, parent) << "k = " << k;
    EXPECT_EQ(child2, parent) << "k = " << k;
  }
}

TEST(CrossoverGenes, RejectedTailsStartAgainFromTheParents) {
  // a = 6.25 takes the tail of b = 0000011111; tails of 3 bits or more push
  // the first child past the range.
  struct Row {
    int k;
    float child1;  // what the tail makes of a
    bool accepted;
  };
  const Row rows[] = {
      {1, 6.2578125f, true},  {2, 6.2734375f, true},  {3, 6.3046875f, false},
      {4, 6.3671875f, false}, {5, 6.4921875f, false},
  };
  const Gene a = gene_of("1100100000");
  const Gene b = gene_of("0000011111");
  for (const Row& row : rows) {
    // The first draw gives k; the second, if asked for, gives 0: the parents.
    std::srand(seed_with_draws({row.k, 0}, 6));
    const auto [child1, child2] = crossover_genes(a, b);
    const int after = std::rand();
    std::srand(seed_with_draws({row.k, 0}, 6));
    std::rand();
    if (!row.accepted) std::rand();
    EXPECT_EQ(after, std::rand()) << "k = " << row.k;
    EXPECT_EQ(decode_gene(child1), row.accepted ? row.child1 : 6.25f) << "k = " << row.k;
    // a's tail is all zeros, so b gives up its last k ones.
    EXPECT_EQ(child2, row.accepted ? gene_of(31u >> row.k << row.k) : b) << "k = " << row.k;
  }
}

TEST(CrossoverGenes, AcceptedTailLengthsFollowTheValidityRule) {
  // With a = 0 and b = 31 every tail is valid; with a = 6.25 only 0 to 2 are.
  // The accepted length is the number of b's ones the first child took.
  struct Row {
    Gene a;
    double share[6];
  };
  // clang-format off
  const Row rows[] = {
      // a                      share of each accepted tail length 0 to 5
      {gene_of("0000000000"), {1 / 6., 1 / 6., 1 / 6., 1 / 6., 1 / 6., 1 / 6.}},
      {gene_of("1100100000"), {1 / 3., 1 / 3., 1 / 3., 0,      0,      0}},
  };
  // clang-format on
  constexpr int kCrossings = 30000;
  std::srand(777);
  for (const Row& row : rows) {
    int hits[6] = {};
    for (int n = 0; n < kCrossings; ++n) {
      const Gene child1 = crossover_genes(row.a, gene_of("0000011111")).first;
      ++hits[std::popcount(value_of(child1) & 31u)];
    }
    for (int k = 0; k < 6; ++k) {
      const double p = row.share[k];
      const double tolerance = 4 * std::sqrt(p * (1 - p) / kCrossings);
      EXPECT_NEAR(hits[k] / static_cast<double>(kCrossings), p, tolerance)
          << "a = " << value_of(row.a) << ", k = " << k;
    }
  }
}

TEST(CrossoverGenes, ParentsWithOtherBitValuesAreJudgedByTheirAngles) {
  // Bits other than 0 and 1 weigh in the angle as any bit does; a child is
  // kept when its angle is in range. Replayed on bit arrays with the
  // decoded angle as the rule.
  const Gene a = {1, 1, 0, 0, 1, 0, 0, 0, 0, 2};  // 6.25 + 2/128 = 6.265625
  const Gene b = {0, 0, 0, 0, 0, 3, 1, 1, 1, 1};  // 3/8 + 15/128
  int retried = 0;
  for (unsigned seed = 1; seed <= 200; ++seed) {
    std::srand(seed);
    const auto [child1, child2] = crossover_genes(a, b);
    const int after = std::rand();
    std::srand(seed);
    Gene x{}, y{};
    for (int tries = 1;; ++tries) {
      const std::size_t head = GENE_BITS - static_cast<std::size_t>(std::rand() % 6);
      for (std::size_t j = 0; j < GENE_BITS; ++j) {
        x[j] = j < head ? a[j] : b[j];
        y[j] = j < head ? b[j] : a[j];
      }
      if (!angle_out_of_range(decode_gene(x)) && !angle_out_of_range(decode_gene(y))) {
        retried += tries > 1;
        break;
      }
    }
    EXPECT_EQ(child1, x) << "seed " << seed;
    EXPECT_EQ(child2, y) << "seed " << seed;
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
  }
  EXPECT_GT(retried, 20) << "tails that carry b's 3 into a's head are refused";
}

TEST(CrossoverChromosomes, FirstGenesThenSecondGenesAndParentsFields) {
  const Chromosome a{gene_of(800u), gene_of(100u), 1.5f, 0.08f};
  const Chromosome b{gene_of(31u), gene_of(700u), 0.25f, 0.12f};
  for (unsigned seed = 1; seed <= 100; ++seed) {
    std::srand(seed);
    const auto [child1, child2] = crossover_chromosomes(a, b);
    const int after = std::rand();
    std::srand(seed);
    int draws = 0;
    const GenePair first = replay_crossover(800, 31, &draws);
    const GenePair second = replay_crossover(100, 700, &draws);
    EXPECT_EQ(child1, (Chromosome{gene_of(first.first), gene_of(second.first), 1.5f, 0.08f}));
    EXPECT_EQ(child2, (Chromosome{gene_of(first.second), gene_of(second.second), 0.25f, 0.12f}));
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
  }
}

// Replays mutate_gene from std::rand: ten draws a pass, a flip on 0 or 1, a
// further pass from the last one's bits while the value is out of range.
Gene replay_mutation(Gene gene, int* passes) {
  for (*passes = 1;; ++*passes) {
    int value = 0;
    for (int& bit : gene) {
      if (std::rand() % 100 < 2) bit = bit == 1 ? 0 : 1;
      value = value * 2 + bit;
    }
    if (value >= 0 && value <= static_cast<int>(kLargestValid)) return gene;
  }
}

TEST(MutateGene, TenDrawsPerPassUntilValid) {
  Gene odd_bit = gene_of("0000000000");
  odd_bit[9] = -1;  // not a bit at all: decodes below the range, flips to 1
  const Gene inputs[] = {gene_of(0u),   gene_of(804u), gene_of("1100100000"),
                         gene_of(511u), gene_of(777u), odd_bit};
  int retried = 0;
  for (const Gene& input : inputs) {
    for (unsigned seed = 1; seed <= 2000; ++seed) {
      std::srand(seed);
      const Gene mutated = mutated_gene(input);
      const int after = std::rand();
      std::srand(seed);
      int passes = 0;
      EXPECT_EQ(mutated, replay_mutation(input, &passes)) << "seed " << seed;
      EXPECT_EQ(after, std::rand()) << "seed " << seed;
      if (passes > 1) ++retried;
    }
  }
  EXPECT_GT(retried, 100);
}

// A seed whose first draws modulo 100 flip exactly the listed bits of each pass.
unsigned seed_flipping(std::initializer_list<std::initializer_list<int>> passes) {
  for (unsigned seed = 1;; ++seed) {
    std::srand(seed);
    bool match = true;
    for (const auto& flips : passes) {
      for (int i = 0; i < static_cast<int>(GENE_BITS); ++i) {
        const bool flip = std::rand() % 100 < 2;
        match = match && flip == (std::find(flips.begin(), flips.end(), i) != flips.end());
      }
    }
    if (match) return seed;
  }
}

TEST(MutateGene, PassesOfKnownDraws) {
  struct Row {
    const char* name;
    Gene input;
    std::initializer_list<std::initializer_list<int>> flips;  // bits flipped, pass by pass
    Gene output;
  };
  // clang-format off
  const Row rows[] = {
      // name                 input                  flips       output
      {"no flip",             gene_of("0110011011"), {{}},       gene_of("0110011011")},
      {"bits 3 and 9",        gene_of("0000000000"), {{3, 9}},   gene_of("0001000001")},
      // 6.25 becomes 6.75, and the second pass starts from 6.75: 2.75, not 2.25.
      {"continues from 6.75", gene_of("1100100000"), {{3}, {0}}, gene_of("0101100000")},
      // A bit that is neither 0 nor 1 becomes 1 when it flips; the gene is
      // judged by its angle, 0.5 + 5 / 128.
      {"odd bit flips to one", Gene{0, 0, 0, 1, 0, 0, 0, 0, 0, 7}, {{9}}, gene_of("0001000001")},
  };
  // clang-format on
  for (const Row& row : rows) {
    std::srand(seed_flipping(row.flips));
    const Gene mutated = mutated_gene(row.input);
    const int after = std::rand();
    std::srand(seed_flipping(row.flips));
    for (std::size_t n = 0; n < 10 * row.flips.size(); ++n) std::rand();
    EXPECT_EQ(mutated, row.output) << row.name;
    EXPECT_EQ(after, std::rand()) << row.name;
  }
}

TEST(MutateGene, FlipsTwoBitsInAHundred) {
  constexpr int kGenes = 40000;
  int ones[GENE_BITS] = {};
  std::srand(4242);
  for (int n = 0; n < kGenes; ++n) {
    const Gene mutated = mutated_gene(gene_of(0u));
    for (std::size_t i = 0; i < GENE_BITS; ++i) ones[i] += mutated[i];
  }
  int total = 0;
  for (std::size_t i = 0; i < GENE_BITS; ++i) {
    EXPECT_NEAR(ones[i], 0.02 * kGenes, 4 * std::sqrt(0.02 * 0.98 * kGenes)) << "bit " << i;
    total += ones[i];
  }
  constexpr double kBits = 10.0 * kGenes;
  EXPECT_NEAR(total, 0.02 * kBits, 4 * std::sqrt(0.02 * 0.98 * kBits));
}

TEST(MutateChromosome, FirstGeneThenSecondFieldsKept) {
  const Chromosome input{gene_of("1100100000"), gene_of(300u), 0.75f, 0.11f};
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::srand(seed);
    const Chromosome mutated = mutated_chromosome(input);
    const int after = std::rand();
    std::srand(seed);
    int passes = 0;
    const Gene first = replay_mutation(input.first, &passes);
    const Gene second = replay_mutation(input.second, &passes);
    EXPECT_EQ(mutated, (Chromosome{first, second, 0.75f, 0.11f})) << "seed " << seed;
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
  }
}

}  // namespace
