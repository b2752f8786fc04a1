// The breeding step that ga_ik and the lab share: the first population, one
// generation bred from the last, and the test that ends a run.
//
// A generation is N / 2 matings of two distinct roulette parents (five for
// ga_ik's ten), tail-swap crossover, bit-flip mutation of all N children, the
// previous best carried over and the new population scored. Every draw is a
// std::rand value taken in a fixed order, so a seed fixes the run. Nothing
// here allocates, throws or writes.
#pragma once

#include <cstddef>

#include "fitness/fitness.h"
#include "genome/genome.h"
#include "random/draw.h"
#include "selection/selection.h"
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
// draw, the mutation's flip chance, whether the best member is carried
// over, the roulette wheel's slots and the chance that a mating crosses
// its parents (certain, as ga_ik's do). kGaIkBreeding is the program's own.
struct Breeding {
  Arm arm;
  unsigned tail_draw;
  Chance flip;
  bool elitism;
  unsigned slots = WHEEL_SLOTS;
  Chance cross = chance(1, 1);
};
inline constexpr Breeding kGaIkBreeding = {kGaIkArm, CROSSOVER_TAIL_DRAW, kMutationChance, true};

// Fills a population with random chromosomes, scores it and returns its best.
template <std::size_t N>
std::size_t first_population(std::span<Chromosome, N> population, const Arm& arm) noexcept;
inline std::size_t first_population(Population& population, const Arm& arm) noexcept {
  return first_population(std::span<Chromosome, POPULATION_SIZE>(population), arm);
}
inline std::size_t first_population(Population& population) noexcept {
  return first_population(population, kGaIkArm);
}

// What breed_generation returns when fewer than two members own slots of
// the wheel: two distinct parents can never be drawn, and nothing is bred.
inline constexpr std::size_t kStuck = static_cast<std::size_t>(-1);

// Whether a mating crosses its parents: one draw against the chance, or
// none where the chance is certain, so that ga_ik's matings draw nothing
// for it.
bool mating_crosses(Chance cross) noexcept;

// Tries of a mating drawn before the wheel is asked whether two parents
// can differ at all: a wheel that lets them is seldom so lopsided.
inline constexpr unsigned kTriesBeforeAsking = 16;

// Breeds the generation after current (of N members, N even) into next,
// of as many (which must not be current): N / 2 matings of two distinct
// roulette parents (children in slots k and k + N / 2; for ga_ik's ten, k
// and k + 5), each crossed where mating_crosses says so (else the
// children are copies of their parents), mutation of all N, the previous
// best copied over the first member that holds the greatest stored
// fitness, scoring. best goes from current's best member to next's.
// Returns the slot the previous best was copied to, or N without elitism;
// kStuck, having drawn only the tries of the first mating, when two
// parents can never differ.
// REQUIRES: current is scored, best is its best_index, its genes are valid.
template <std::size_t N>
std::size_t breed_generation(std::span<const Chromosome, N> current, std::span<Chromosome, N> next,
                             std::size_t& best, const Breeding& breeding) noexcept;
inline std::size_t breed_generation(const Population& current, Population& next, std::size_t& best,
                                    const Breeding& breeding) noexcept {
  return breed_generation(std::span<const Chromosome, POPULATION_SIZE>(current),
                          std::span<Chromosome, POPULATION_SIZE>(next), best, breeding);
}
inline std::size_t breed_generation(const Population& current, Population& next,
                                    std::size_t& best) noexcept {
  return breed_generation(current, next, best, kGaIkBreeding);
}

}  // namespace ga_ik
