// The cosine and sine of every angle n / 128 that binary genes give, as the
// C library of the machine that built the program gives them: theta1 up to
// 1023 steps and theta1 + theta2 up to 2046. A gene's angle, and the sum of
// two in double, is exactly n / 128, so an entry holds the very values the
// library gives for that double. The build writes the table (turn_table.cpp)
// and a test checks it against the library's own calls at every angle.
#pragma once

#include "genome/genome.h"

namespace ga_ik::internal {

struct Turn {
  double cos, sin;
};
inline constexpr unsigned kTurnSteps = 2 * ((1u << GENE_BITS) - 1) + 1;
extern const Turn kTurns[kTurnSteps];

}  // namespace ga_ik::internal
