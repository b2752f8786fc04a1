// The sort of the grid's errors, apart for its tests and its benchmark:
// the ladders and the random search's law read quantiles off them.
#pragma once

#include <vector>

namespace ga_ik::lab::internal {

// Sorts floats from the least, leaving what std::sort leaves. Values of
// one sign without NaN (the errors, all at least +0) are ordered by their
// bits in two counting passes; any others are handed to std::sort.
void sort_floats(std::vector<float>& values);

}  // namespace ga_ik::lab::internal
