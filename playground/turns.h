// The native C library's cosines and sines of the angles n / 128, which the
// browser build of the core uses in place of its own C library's (they
// differ in the last bit at some angles). The build makes the table with a
// native program (turn_table.cpp).
#pragma once

namespace ga_ik::playground {

inline constexpr unsigned kTurnSteps = 2047;  // 0 to 2 * 1023: a gene, or two summed
inline constexpr double kTurnScale = 128;
extern const double kTurnCos[kTurnSteps];
extern const double kTurnSin[kTurnSteps];

}  // namespace ga_ik::playground
