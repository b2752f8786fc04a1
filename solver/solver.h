// One run of the genetic algorithm, from the clock's seed to the report.
//
// The run keeps two populations as local values (no heap), breeds generation
// after generation until the fittest member's tip is within STOP_DISTANCE of
// the target, and reports that member. Nothing here throws.
#pragma once

#include <cstddef>

#include "genome/genome.h"

// The run stops once the best fitness, widened to double, is at most this.
inline constexpr double STOP_DISTANCE = 0.05;

// Seeds std::rand from the clock, runs to a solution, writes the report,
// waits for one character on standard input. Returns the exit status.
int run_solver() noexcept;

// Writes the report on member best to standard output.
void write_report(const Population& population, std::size_t best) noexcept;
