// The experiments of the lab: seeded runs of the genetic algorithm, the
// baselines it is measured against (random search, the exhaustive grid) and
// the exact answer of the two-link arm. Unlike the solver these allocate:
// traces and samples grow with the run.
#pragma once

#include <cstdint>
#include <vector>

#include "genome/genome.h"

// One run of the genetic algorithm after std::srand(seed), bred without any
// console output.
struct GaRun {
  unsigned seed;
  int generations;            // generation cycles until the best reached the target
  std::uint64_t evaluations;  // reach errors computed: ten per scoring
  std::uint64_t draws;        // std::rand values taken, seeding excluded
  Chromosome best;
  double seconds;  // wall time of the run alone
};

// Generation g's population (g = 0 is the first one).
struct TraceRow {
  int generation;
  float best, worst;
  double mean;
  float theta1, theta2;  // the best member's angles
};

GaRun run_ga(unsigned seed);

// run_ga that also records every generation.
GaRun trace_ga(unsigned seed, std::vector<TraceRow>& rows);

// Random search after std::srand(seed): random valid chromosomes scored one
// by one until one is within the stopping distance. Returns the evaluations.
std::uint64_t random_search(unsigned seed);

// All pairs of valid genes.
struct GridResult {
  std::uint64_t pairs;
  std::uint64_t within;  // pairs whose reach error stops a run
  float best_theta1, best_theta2, best_error;
};
GridResult exhaustive_grid();

// One exact pose of the arm and the grid genes next to it.
struct ClosedFormPose {
  double theta1, theta2;        // radians, in [0, 2 pi)
  double tip_x, tip_y;          // the tip at that pose, in double
  Gene truncated1, truncated2;  // encode_angle of each angle: the fraction cut
  float truncated_error;
  Gene rounded1, rounded2;  // the nearest multiple of 1/128 in range
  float rounded_error;
};
// The two branches: theta2 = +acos(c) and theta2 = -acos(c).
struct ClosedForm {
  double cos_theta2;
  ClosedFormPose pose[2];
};
ClosedForm closed_form();

// The number of std::rand values drawn since std::srand(seed), found by
// replaying the generator until its next three values are the three it gives
// now (which it then stands after, as before the replay).
std::uint64_t draws_since(unsigned seed);

// min, median, mean, 90th percentile (nearest rank) and max of a sample.
struct Summary {
  double min, median, mean, p90, max;
};
Summary summarize(std::vector<double> values);
