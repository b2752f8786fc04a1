// One run of the genetic algorithm, from the clock's seed to the report.
//
// The run keeps two populations as local values (no heap) and breeds
// generation after generation until the fittest member's tip is within
// STOP_DISTANCE of the target. Breeding writes nothing; the console front end
// adds the progress line and the report. Nothing here throws.
#pragma once

#include <cstddef>

#include "breeding/breeding.h"
#include "genome/genome.h"

namespace ga_ik {

// Writes the progress line "No. de iteracoes: N    \r" for generation N to
// standard output, byte for byte what printf with that format writes.
void write_progress(int generation) noexcept;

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

}  // namespace ga_ik
