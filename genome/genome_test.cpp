/*
 * Checks gene coding by exhausting it: the decode, range and round-trip tests run through the 1024
 * patterns of ten 0/1 bits and compare exactly, since these angles are exact in float. A second
 * decoder built on std::pow serves as reference for the weight table and for genes whose bits are
 * not 0 or 1. The random tests seed std::rand, let the code draw, then seed it again and replay
 * the draws by hand, so they depend on the order and the number of calls to rand. Printing is
 * checked by capturing standard output.
 */
#include "genome/genome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "genome/internal/gene_bits.h"
#include "testing/gene_literal.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::test;
using namespace ga_ik::internal;

constexpr unsigned kPatterns = 1u << GENE_BITS;

TEST(Decode, EveryPatternIsItsBinaryValueOver128) {
  for (unsigned value = 0; value < kPatterns; ++value) {
    const Gene gene = gene_of(value);
    // Exact, so EXPECT_EQ needs no tolerance: at most 1023 fits a float's significand, and
    // dividing by 128 only changes the exponent.
    const float expected = static_cast<float>(value) / 128.0f;
    EXPECT_EQ(decode_gene(gene), expected) << "pattern " << value;
    EXPECT_EQ(gene_number(gene), value) << "pattern " << value;
  }
}

// Decoding with the weights taken from pow, term by term: the definition.
float decode_with_pow(const Gene& gene) {
  // Each term is formed in double and the sum cut back to float after every bit. For 0/1 bits
  // nothing is lost, but for large bit values the rounding depends on this order, so it must stay
  // bit 0 first.
  float sum = 0.0f;
  for (std::size_t i = 0; i < GENE_BITS; ++i)
    sum = static_cast<float>(std::pow(2.0, 2 - static_cast<int>(i)) * gene[i] +
                             static_cast<double>(sum));
  return sum;
}

TEST(Decode, WeightTableIsExactlyPow) {
  // Equal weights make every decode equal, whatever the bits hold.
  for (std::size_t i = 0; i < GENE_BITS; ++i)
    EXPECT_EQ(kBitWeight[i], std::pow(2.0, 2 - static_cast<int>(i))) << "bit " << i;
  for (unsigned value = 0; value < kPatterns; ++value)
    EXPECT_EQ(decode_gene(gene_of(value)), decode_with_pow(gene_of(value))) << "pattern " << value;
  // Bit values outside 0 and 1, including the int32 extremes. 16777217 * 0.03125 is 524288.03125,
  // which a float cannot hold, so that row shows whether both decoders round alike. Some rows
  // still decode into range: a lone 2 at bit 4 gives 0.5.
  const Gene odd[] = {
      {-1, 0, 0, 0, 0, 0, 0, 0, 0, 1},
      {2147483647, 3, -7, 1, 0, 1, 0, 1, 0, 1},
      {0, 0, 0, 0, 0, 0, 0, 16777217, 1, -2147483647 - 1},
      {0, 0, 0, 0, 2, 0, 0, 0, 0, 0},
      {1, 1, 0, 0, 1, 0, 0, 1, 0, -2},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 3},
  };
  for (const Gene& gene : odd) {
    // Makes sure each row really is a gene that gene_number must not be given.
    EXPECT_FALSE(binary_gene(gene));
    EXPECT_EQ(decode_gene(gene), decode_with_pow(gene));
    // Odd bits are judged by their decoded angle, not read as a number.
    EXPECT_EQ(gene_valid(gene), !angle_out_of_range(decode_with_pow(gene)));
  }
}

TEST(Decode, EncodeIsItsInverseOnEveryPattern) {
  for (unsigned value = 0; value < kPatterns; ++value) {
    const Gene gene = gene_of(value);
    EXPECT_EQ(encode_angle(decode_gene(gene)), gene) << "pattern " << value;
  }
}

TEST(Range, ExactlyThePatternsUpTo628125AreValid) {
  unsigned valid = 0;
  // Below any decoded angle, so pattern 0 already replaces it.
  float largest = -1.0f;
  for (unsigned value = 0; value < kPatterns; ++value) {
    const float angle = decode_gene(gene_of(value));
    EXPECT_FALSE(angle_below_range(angle)) << "pattern " << value;
    EXPECT_EQ(angle_out_of_range(angle), value > kLargestValid) << "pattern " << value;
    EXPECT_EQ(gene_valid(gene_of(value)), value <= kLargestValid) << "pattern " << value;
    if (!angle_out_of_range(angle)) {
      ++valid;
      if (angle > largest) largest = angle;
    }
  }
  // Patterns 0 to 804 make 805, counting zero. The next one, 805 / 128 = 6.2890625, is past
  // ANGLE_MAX.
  EXPECT_EQ(valid, 805u);
  EXPECT_EQ(largest, 6.28125f);
}

// The upper bound has to be compared in double. Narrowed to float, ANGLE_MAX would equal
// 6.283185f, and that angle would no longer count as above. Negative zero compares equal to zero,
// so it is not below.
TEST(Range, BoundsAreCompared) {
  struct Row {
    float angle;
    bool below, above;
  };
  const Row rows[] = {
      // angle                below  above
      {0.0f, false, false},
      {-0.0f, false, false},
      {-1.0f / 128, true, false},
      {6.28125f, false, false},
      {6.283185f, false, true},  // the float nearest 6.283185 lies
                                 // above the double
      {6.2831845f, false, false},
      {6.2890625f, false, true},
      {7.9921875f, false, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(angle_below_range(row.angle), row.below) << row.angle;
    EXPECT_EQ(angle_above_range(row.angle), row.above) << row.angle;
    EXPECT_EQ(angle_out_of_range(row.angle), row.below || row.above) << row.angle;
  }
}

// The strings list bit 0 first: 1100100100 is 4 + 2 + 0.25 + 0.03125 = 6.28125.
TEST(Decode, NamedGenes) {
  struct Row {
    Gene bits;
    float angle;
  };
  // clang-format off
  const Row rows[] = {
      // bits                  angle
      {gene_of("0000000000"), 0.0f},
      {gene_of("1100100100"), 6.28125f},
      {gene_of("1100100101"), 6.2890625f},
      {gene_of("1111111111"), 7.9921875f},
      {gene_of("0011001000"), 1.5625f},
      {gene_of("0111111000"), 3.9375f},
      {gene_of("0011110011"), 1.8984375f},
      {gene_of("0000000001"), 0.0078125f},
  };
  // clang-format on
  for (std::size_t r = 0; r < std::size(rows); ++r)
    EXPECT_EQ(decode_gene(rows[r].bits), rows[r].angle) << "row " << r;
}

TEST(Encode, CutsTheFractionNeverRounds) {
  struct Row {
    float angle;
    Gene bits;
  };
  // clang-format off
  const Row rows[] = {
      // angle     bits
      {6.283185f,  gene_of("1100100100")},  // 6.28125
      {3.14159f,   gene_of("0110010010")},  // 3.140625
      {6.289f,     gene_of("1100100100")},  // not the nearer 6.2890625
      {0.0078f,    gene_of("0000000000")},  // not 1/128
      {0.0078125f, gene_of("0000000001")},
      {7.9999f,    gene_of("1111111111")},
  };
  // clang-format on
  for (std::size_t r = 0; r < std::size(rows); ++r)
    EXPECT_EQ(encode_angle(rows[r].angle), rows[r].bits) << "row " << r;
}

// Replays random_gene's draws from std::rand: ten bits per attempt until the
// pattern is at most kLargestValid. Leaves the generator where random_gene would.
Gene replay_random_gene(int* attempts) {
  // The first draw becomes the highest bit. All ten are drawn before the pattern is judged, even
  // when the leading bits already rule it out, so each attempt costs exactly ten calls.
  for (*attempts = 1;; ++*attempts) {
    unsigned value = 0;
    for (std::size_t i = 0; i < GENE_BITS; ++i)
      value = value * 2 + static_cast<unsigned>(std::rand() % 2);
    if (value <= kLargestValid) return gene_of(value);
  }
}

TEST(RandomGene, IsValidAndDrawsTenFreshBitsPerAttempt) {
  int retried = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    std::srand(seed);
    const Gene drawn = random_gene();
    // The next output stands for the generator's position: if it matches after the replay,
    // random_gene made neither more nor fewer draws.
    const int after = std::rand();

    std::srand(seed);
    int attempts = 0;
    const Gene expected = replay_random_gene(&attempts);
    EXPECT_EQ(drawn, expected) << "seed " << seed;
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
    EXPECT_FALSE(angle_out_of_range(decode_gene(drawn))) << "seed " << seed;
    if (attempts > 1) ++retried;
  }
  // About one seed in five rejects its first pattern; the retry path must be hit.
  EXPECT_GT(retried, 20);
}

TEST(RandomChromosome, DrawsFirstGeneThenSecondWithZeroFields) {
  for (unsigned seed = 1; seed <= 50; ++seed) {
    std::srand(seed);
    const Chromosome drawn = random_chromosome();
    const int after = std::rand();

    std::srand(seed);
    int attempts = 0;
    // Two separate statements fix the order of the draws, which is what the test is about.
    const Gene first = replay_random_gene(&attempts);
    const Gene second = replay_random_gene(&attempts);
    EXPECT_EQ(drawn, (Chromosome{first, second, 0.0f, 0.0f})) << "seed " << seed;
    EXPECT_EQ(after, std::rand()) << "seed " << seed;
  }
}

TEST(Print, GeneAndChromosomeAsRowsOfBits) {
  testing::internal::CaptureStdout();
  print_gene(gene_of("1100100100"));
  // Flushed while the capture is still on, so that buffered text is in it when it is read.
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 1 0 . 0 1 0 0 1 0 0 ");

  testing::internal::CaptureStdout();
  // The nonzero fitness and probability must not show up in the output.
  print_chromosome({gene_of("0000000001"), gene_of("1000000000"), 3.0f, 0.5f});
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "0 0 0 . 0 0 0 0 0 0 1 * 1 0 0 . 0 0 0 0 0 0 0 ");
}

}  // namespace
