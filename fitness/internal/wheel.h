// The owner of a given slot of the roulette wheel, for the tests:
// roulette_select draws the slot itself.
#pragma once

#include <cstddef>

#include "fitness/fitness.h"

namespace ga_ik::internal {

// The owner of slot 0 <= slot < wheel.slots.
template <std::size_t N>
std::size_t wheel_owner(const WheelOf<N>& wheel, unsigned slot) noexcept;

}  // namespace ga_ik::internal
