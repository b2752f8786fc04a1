// How the pictures label their ticks, for the tests.
#pragma once

#include <string>

namespace ga_ik::lab::internal {

// A tick label as people write it: 1, 10, 100, 1k, 10k, 1M; 0.1, 0.01.
std::string tick_label(double value);

}  // namespace ga_ik::lab::internal
