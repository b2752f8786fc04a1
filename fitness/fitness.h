// The problem and the scoring of a population against it.
//
// The arm is based at the origin: a first link of LINK1_LENGTH turned by theta1
// from the x axis, a second of LINK2_LENGTH turned by theta2 from the first.
// A chromosome's fitness is the distance from the arm tip to the target, so
// lower is fitter. Scoring also gives every member a selection probability,
// fitter members more, the ten adding up to 1, which the roulette wheel reads.
//
// Nothing here allocates or throws.
#pragma once

#include <cstddef>

#include "genome/genome.h"

inline constexpr double LINK1_LENGTH = 5.0;
inline constexpr double LINK2_LENGTH = 4.0;
inline constexpr double TARGET_X = 2.0;
inline constexpr double TARGET_Y = 3.0;
inline constexpr unsigned WHEEL_SLOTS = 100;

// Distance from the arm tip at angles (theta1, theta2) to the target.
float reach_error(float theta1, float theta2) noexcept;

// The selection probability of a member with fitness f among the fitness
// values the population holds: (1 - f / S) / 9, S the sum of the ten.
float selection_probability(float fitness, const Population& population) noexcept;

// The first index holding the smallest fitness.
std::size_t best_index(const Population& population) noexcept;

// The first index holding the greatest fitness.
std::size_t worst_index(const Population& population) noexcept;

// Sets every member's fitness from its genes, then every probability, and
// returns best_index of the result.
std::size_t score_population(Population& population) noexcept;

// score_population for a population of bred genes (0 and 1 bits only), as
// every population the algorithm makes is: the same results, each gene
// decoded from its number.
std::size_t score_bred_population(Population& population) noexcept;

// The roulette wheel of a population: WHEEL_SLOTS slots in which member j
// owns floor(100 * probability) slots in member order, from end[j - 1] (0 for
// the first member) up to end[j]. Slots from end[9] on, which truncation
// leaves over, belong to member 0.
struct Wheel {
  int end[POPULATION_SIZE];
};

Wheel build_wheel(const Population& population) noexcept;

// The owner of a slot drawn with one std::rand value.
std::size_t spin_wheel(const Wheel& wheel) noexcept;

// Draws a parent index with one std::rand draw: spin_wheel of build_wheel.
std::size_t roulette_select(const Population& population) noexcept;
