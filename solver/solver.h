// One run of the genetic algorithm, from the clock's seed to the report.
//
// The run keeps two populations as local values (no heap) and breeds
// generation after generation until the fittest member's tip is within
// STOP_DISTANCE of the target. Breeding writes nothing; the console front end
// adds the progress line and the report. Nothing here throws.
#pragma once

#include <cstddef>

#include "genome/genome.h"

// The run stops once the best fitness, widened to double, is at most this.
inline constexpr double STOP_DISTANCE = 0.05;

// Whether a best fitness ends the run.
bool reaches_target(float fitness) noexcept;

// Fills a population with random chromosomes, scores it and returns its best.
std::size_t first_population(Population& population) noexcept;

// Breeds the generation after current into next, and moves best from
// current's best member to next's: five matings of two distinct roulette
// parents (children in slots k and k + 5), mutation of all ten, the previous
// best copied over the first member that holds the greatest stored fitness,
// scoring. Writes nothing. current must be scored and hold valid genes of 0
// and 1 bits, as every population the algorithm makes does, and must not be
// next.
void breed_generation(const Population& current, Population& next, std::size_t& best) noexcept;

// breed_generation, then one more generation counted and the progress line
// "No. de iteracoes: N    \r" written to standard output.
void run_generation(const Population& current, Population& next, std::size_t& best,
                    int& generation) noexcept;

// Runs generations from population until best reaches the target (none if it
// already does), and leaves the last generation in population. On a terminal
// the progress line is flushed often enough to be seen moving.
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
