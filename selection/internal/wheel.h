// The owner of a given slot of the roulette wheel, for the tests:
// roulette_select draws the slot itself.
#pragma once

#include <cstddef>

#include "selection/selection.h"

namespace ga_ik::internal {

// The owner of slot 0 <= slot < wheel.slots: found by a binary search of
// the ends for a population of any size, by a scan for ga_ik's ten.
template <std::size_t N>
std::size_t wheel_owner(const WheelOf<N>& wheel, unsigned slot) noexcept;

// The same by a scan of the members in order, whatever their number: what
// the search must equal, and what it is timed against.
template <std::size_t N>
std::size_t wheel_owner_by_scan(const WheelOf<N>& wheel, unsigned slot) noexcept;

}  // namespace ga_ik::internal
