// The reach error of every pair of valid genes on ga_ik's arm, as this
// native build computes it, written to standard output as little-endian
// floats, pair (first, second) at first * (largest + 1) + second: what the
// browser build must give bit for bit.
#include <cstdio>
#include <vector>

#include "fitness/fitness.h"

int main() {
  const unsigned numbers = ga_ik::kLargestValidNumber + 1;
  std::vector<float> errors;
  errors.reserve(numbers * numbers);
  for (unsigned first = 0; first < numbers; ++first)
    for (unsigned second = 0; second < numbers; ++second)
      errors.push_back(ga_ik::reach_error(static_cast<float>(first) / ga_ik::kGeneScale,
                                          static_cast<float>(second) / ga_ik::kGeneScale,
                                          ga_ik::kGaIkArm));
  const bool written = std::fwrite(errors.data(), sizeof(float), errors.size(), stdout) ==
                       errors.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}
