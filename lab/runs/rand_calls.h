// How many values std::rand has given in this process: every call is
// counted where it is made, so that a run's draws cost no replay.
//
// The count needs the program linked with -Wl,--wrap=rand, which the runs
// library asks of every program that links it: each call of rand, from any
// module, then goes through the counting wrapper to the C library's rand.
#pragma once

#include <cstdint>

namespace ga_ik::lab {

std::uint64_t rand_calls();

}  // namespace ga_ik::lab
