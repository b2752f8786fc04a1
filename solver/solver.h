// One run of the genetic algorithm, from the clock's seed to the report.
//
// The run keeps two populations as local values (no heap) and breeds
// generation after generation until the fittest member's tip is within
// STOP_DISTANCE of the target. Breeding writes nothing; the console front end
// adds the progress line and the report. Nothing here throws.
#pragma once

#include <cstddef>

#include "draw/draw.h"
#include "fitness/fitness.h"
#include "genome/genome.h"
#include "variation/variation.h"

// The run stops once the best fitness, widened to double, is at most this.
inline constexpr double STOP_DISTANCE = 0.05;

// Whether a best fitness ends a run that stops at the given distance.
bool reaches_target(float fitness, double stop_distance) noexcept;
inline bool reaches_target(float fitness) noexcept {
  return reaches_target(fitness, STOP_DISTANCE);
}

// How a generation is bred: the arm scored against, the crossover's tail
// draw, the mutation's flip chance and whether the best member is carried
// over. GA_IK is the program's own.
struct Breeding {
  Arm arm;
  unsigned tail_draw;
  Chance flip;
  bool elitism;
};
inline constexpr Breeding GA_IK = {ARM, CROSSOVER_TAIL_DRAW, MUTATION_CHANCE, true};

// Fills a population with random chromosomes, scores it and returns its best.
std::size_t first_population(Population& population, const Arm& arm) noexcept;
inline std::size_t first_population(Population& population) noexcept {
  return first_population(population, ARM);
}

// Breeds the generation after current into next (which must not be
// current): five matings of two distinct roulette parents (children in
// slots k and k + 5), mutation of all ten, the previous best copied over the
// first member that holds the greatest stored fitness, scoring. best goes
// from current's best member to next's. Returns the slot the previous best
// was copied to, or POPULATION_SIZE without elitism. Writes nothing.
// REQUIRES: current is scored, best is its best_index, its genes are valid.
std::size_t breed_generation(const Population& current, Population& next, std::size_t& best,
                             const Breeding& breeding) noexcept;
inline std::size_t breed_generation(const Population& current, Population& next,
                                    std::size_t& best) noexcept {
  return breed_generation(current, next, best, GA_IK);
}

// Writes the progress line "No. de iteracoes: N    \r" for generation N to
// standard output, byte for byte what printf with that format writes.
void write_progress(int generation) noexcept;

// One cycle of the program: breed_generation of ga_ik into next, which then
// becomes current (next's contents are scratch), one more generation
// counted, and the progress line "No. de iteracoes: N    \r" written to
// standard output.
void run_generation(Population& current, Population& next, std::size_t& best,
                    int& generation) noexcept;

// Runs generations until best reaches the target (none if it already does).
// On a terminal the progress line is flushed often enough to be seen moving.
void run_until_solved(Population& population, std::size_t& best, int& generation) noexcept;

// Where a run ends: its last population, the index of its best member and
// the number of generation cycles it ran.
struct SolvedRun {
  Population population;
  std::size_t best;
  int generations;
};

// std::srand(seed), the first population, then run_until_solved with its
// progress line.
SolvedRun solve_seeded(unsigned seed) noexcept;

// Writes the report on member best to standard output.
void write_report(const Population& population, std::size_t best) noexcept;

// Seeds std::rand with seed, runs to a solution, writes the report and waits
// for one character on standard input. Returns the exit status: 0, or 1 when
// standard output could not be written.
int run_seeded(unsigned seed) noexcept;

// run_seeded with the clock's current time as the seed.
int run_solver() noexcept;
