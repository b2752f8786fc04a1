// The breeding step that ga_ik and the lab share: the first population, one
// generation bred from the last, and the test that ends a run.
//
// A generation is five matings of two distinct roulette parents, tail-swap
// crossover, bit-flip mutation of all ten children, the previous best carried
// over and the new population scored. Every draw is a std::rand value taken
// in a fixed order, so a seed fixes the run. Nothing here allocates, throws
// or writes.
#pragma once

#include <cstddef>

#include "draw/draw.h"
#include "fitness/fitness.h"
#include "genome/genome.h"
#include "variation/variation.h"

namespace ga_ik {

// The run stops once the best fitness, widened to double, is at most this.
inline constexpr double STOP_DISTANCE = 0.05;

// Whether a best fitness ends a run that stops at the given distance.
bool reaches_target(float fitness, double stop_distance) noexcept;
inline bool reaches_target(float fitness) noexcept {
  return reaches_target(fitness, STOP_DISTANCE);
}

// How a generation is bred: the arm scored against, the crossover's tail
// draw, the mutation's flip chance and whether the best member is carried
// over. kGaIkBreeding is the program's own.
struct Breeding {
  Arm arm;
  unsigned tail_draw;
  Chance flip;
  bool elitism;
};
inline constexpr Breeding kGaIkBreeding = {kGaIkArm, CROSSOVER_TAIL_DRAW, kMutationChance, true};

// Fills a population with random chromosomes, scores it and returns its best.
std::size_t first_population(Population& population, const Arm& arm) noexcept;
inline std::size_t first_population(Population& population) noexcept {
  return first_population(population, kGaIkArm);
}

// Breeds the generation after current into next (which must not be
// current): five matings of two distinct roulette parents (children in
// slots k and k + 5), mutation of all ten, the previous best copied over the
// first member that holds the greatest stored fitness, scoring. best goes
// from current's best member to next's. Returns the slot the previous best
// was copied to, or POPULATION_SIZE without elitism.
// REQUIRES: current is scored, best is its best_index, its genes are valid.
std::size_t breed_generation(const Population& current, Population& next, std::size_t& best,
                             const Breeding& breeding) noexcept;
inline std::size_t breed_generation(const Population& current, Population& next,
                                    std::size_t& best) noexcept {
  return breed_generation(current, next, best, kGaIkBreeding);
}

}  // namespace ga_ik
