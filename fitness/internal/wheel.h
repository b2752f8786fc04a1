// The whole roulette wheel of a population, built slot by slot, for the
// tests: roulette_select finds the same owner without building it.
#pragma once

#include <cstddef>

#include "fitness/fitness.h"

namespace ga_ik::internal {

// The roulette wheel of a population: WHEEL_SLOTS slots in which member j
// owns floor(100 * probability) slots in member order, from end[j - 1] (0 for
// the first member) up to end[j]. Slots from end[9] on, which truncation
// leaves over, belong to member 0, and so do slots past the last one when a
// population that was never scored claims more than the whole wheel.
struct Wheel {
  int end[POPULATION_SIZE];
};
Wheel build_wheel(const Population& population) noexcept;

// The owner of slot 0 <= slot < WHEEL_SLOTS.
std::size_t wheel_owner(const Wheel& wheel, unsigned slot) noexcept;

}  // namespace ga_ik::internal
