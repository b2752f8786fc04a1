// How many values std::rand has given in this process: every call is
// counted where it is made, so that a run's draws cost no replay.
//
// Every program that links the runs library has its rand and srand: each
// call of rand and srand, from any module, goes to the project's own
// generator of the GNU C library's sequence (glibc_rand/), which draws
// the same values without the C library's lock.
#pragma once

#include <cstdint>

#include "glibc_rand/glibc_rand.h"

namespace ga_ik::lab {

std::uint64_t rand_calls();

// Where the generator stands, and its count: resumed, the next values and
// counts are those that followed the moment it was taken.
struct RandState {
  GlibcRand ring;
  std::uint64_t taken;
};
RandState rand_state();
void resume_rand(const RandState& state);

}  // namespace ga_ik::lab
