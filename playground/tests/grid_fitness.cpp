// What the browser build must give bit for bit, as this native build
// computes it, on standard output in little-endian bytes:
//   grid_fitness          the reach error of every pair of valid genes on
//                         ga_ik's arm as floats, pair (first, second) at
//                         first * (largest + 1) + second;
//   grid_fitness --turns  the cosine and sine of every angle n / 128 from
//                         0 to 2046 / 128 as doubles, in pairs.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fitness/fitness.h"

namespace {

template <class T>
int write_out(const std::vector<T>& values) {
  const bool written =
      std::fwrite(values.data(), sizeof(T), values.size(), stdout) == values.size();
  return written && std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--turns") == 0) {
    std::vector<double> turns;
    for (unsigned n = 0; n <= 2 * 1023; ++n) {
      const double angle = static_cast<double>(n) / 128;
      turns.push_back(std::cos(angle));
      turns.push_back(std::sin(angle));
    }
    return write_out(turns);
  }
  const unsigned numbers = ga_ik::kLargestValidNumber + 1;
  std::vector<float> errors;
  errors.reserve(numbers * numbers);
  for (unsigned first = 0; first < numbers; ++first)
    for (unsigned second = 0; second < numbers; ++second)
      errors.push_back(ga_ik::reach_error(static_cast<float>(first) / ga_ik::kGeneScale,
                                          static_cast<float>(second) / ga_ik::kGeneScale,
                                          ga_ik::kGaIkArm));
  return write_out(errors);
}
