// The problem and the scoring of a population against it.
//
// The arm is based at the origin: a first link turned by theta1 from the x
// axis, a second turned by theta2 from the first. A chromosome's fitness is
// the distance from the arm tip to the target, so lower is fitter. Scoring
// also gives every member a selection probability, fitter members more, the
// ten adding up to 1, which the roulette wheel (selection/) reads.
//
// Every operation takes the arm it works on; the overloads without one work
// on ga_ik's arm, kGaIkArm. Nothing here allocates or throws.
#pragma once

#include <cstddef>

#include "genome/genome.h"

namespace ga_ik {

inline constexpr double LINK1_LENGTH = 5.0;
inline constexpr double LINK2_LENGTH = 4.0;
inline constexpr double TARGET_X = 2.0;
inline constexpr double TARGET_Y = 3.0;

// The two links and the point the tip should reach.
struct Arm {
  double link1, link2;
  double target_x, target_y;

  friend bool operator==(const Arm&, const Arm&) = default;
};
inline constexpr Arm kGaIkArm = {LINK1_LENGTH, LINK2_LENGTH, TARGET_X, TARGET_Y};

// Where the arm's tip is at angles (theta1, theta2), in double.
struct Point {
  double x, y;
};
Point arm_tip(const Arm& arm, double theta1, double theta2) noexcept;

// Distance from the arm tip at angles (theta1, theta2) to the target, with
// the tip rounded to float before the distance is taken.
float reach_error(float theta1, float theta2, const Arm& arm) noexcept;
inline float reach_error(float theta1, float theta2) noexcept {
  return reach_error(theta1, theta2, kGaIkArm);
}

// A chromosome's fitness as scoring sets it: reach_error of its decoded
// genes, the same bits whatever path computes them.
float chromosome_fitness(const Chromosome& chromosome, const Arm& arm) noexcept;

// The fitness of every pair of valid genes on an arm, first gene high: at
// i * (kLargestValidNumber + 1) + j, chromosome_fitness's bits for the genes
// numbered i and j. REQUIRES: errors holds (kLargestValidNumber + 1)^2.
void grid_fitness(const Arm& arm, std::span<float> errors) noexcept;

// The selection probability of a member with fitness f among the fitness
// values the population of N holds: (1 - f / S) / (N - 1), S the sum of
// the N; for ga_ik's ten, (1 - f / S) / 9.
template <std::size_t N>
float selection_probability(float fitness, std::span<const Chromosome, N> population) noexcept;
inline float selection_probability(float fitness, const Population& population) noexcept {
  return selection_probability(fitness, std::span<const Chromosome, POPULATION_SIZE>(population));
}

// The first index holding the smallest fitness.
template <std::size_t N>
std::size_t best_index(std::span<const Chromosome, N> population) noexcept;
inline std::size_t best_index(const Population& population) noexcept {
  return best_index(std::span<const Chromosome, POPULATION_SIZE>(population));
}

// The first index holding the greatest fitness.
template <std::size_t N>
std::size_t worst_index(std::span<const Chromosome, N> population) noexcept;
inline std::size_t worst_index(const Population& population) noexcept {
  return worst_index(std::span<const Chromosome, POPULATION_SIZE>(population));
}

// Sets every member's fitness from its genes, then every probability, and
// returns best_index of the result.
template <std::size_t N>
std::size_t score_population(std::span<Chromosome, N> population, const Arm& arm) noexcept;
inline std::size_t score_population(Population& population, const Arm& arm) noexcept {
  return score_population(std::span<Chromosome, POPULATION_SIZE>(population), arm);
}
inline std::size_t score_population(Population& population) noexcept {
  return score_population(population, kGaIkArm);
}

}  // namespace ga_ik
