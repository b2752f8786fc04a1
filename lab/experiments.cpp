/*
 * Breeds seeded runs and computes what they are measured against: random search, the full grid of
 * gene pairs and the exact poses of the arm. run_ga and trace_ga share breed_run and differ only
 * in whether rows are kept. The runs, the random search and draws_since all work on the one global
 * std::rand generator and reseed it, so they must not overlap, and draws_since has to follow its
 * run before anything else draws. Lower fitness is better throughout, as it is a reach error.
 */
#include "lab/experiments.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>

#include "fitness/fitness.h"
#include "solver/solver.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TraceRow row_of(const Population& population, std::size_t best, int generation) {
  double sum = 0.0;
  for (const Chromosome& member : population) sum += static_cast<double>(member.fitness);
  return {generation,
          population[best].fitness,
          population[worst_index(population)].fitness,
          sum / static_cast<double>(POPULATION_SIZE),
          decode_gene(population[best].first),
          decode_gene(population[best].second)};
}

// The run itself, the same breeding as ga_ik's: rows, when given, receive
// every generation.
GaRun breed_run(unsigned seed, std::vector<TraceRow>* rows) {
  // Timing starts before seeding and stops before draws_since, whose replay would otherwise count
  // as part of the run. For a trace it includes recording the rows.
  const Clock::time_point start = Clock::now();
  std::srand(seed);
  Population current;
  Population next;
  std::size_t best = first_population(current);
  int generations = 0;
  if (rows) rows->push_back(row_of(current, best, 0));
  while (!reaches_target(current[best].fitness)) {
    breed_generation(current, next, best);
    // The new population takes over before its row is recorded and the target tested, so both look
    // at the generation just bred.
    current = next;
    ++generations;
    if (rows) rows->push_back(row_of(current, best, generations));
  }
  const double seconds = seconds_since(start);
  const std::uint64_t draws = draws_since(seed);
  // The first population is scored too, hence the + 1: with ten members, 3 generations make 10 * 4
  // = 40 evaluations.
  const std::uint64_t evaluations = POPULATION_SIZE * (static_cast<std::uint64_t>(generations) + 1);
  return {seed, generations, evaluations, draws, current[best], seconds};
}

Gene nearest_gene(double angle) {
  // Round to the nearest 1/128 and keep inside the valid range.
  constexpr long largest = LARGEST_VALID_NUMBER;
  // An angle of 1.005 gives 128.64 steps, rounded to 129, so the gene holds 1.0078125;
  // encode_angle alone would cut it to 1. The clamp catches angles that round past the largest
  // valid number.
  const long steps = std::clamp(std::lround(angle * GENE_SCALE), 0L, largest);
  return encode_angle(static_cast<float>(steps) / GENE_SCALE);
}

}  // namespace

GaRun run_ga(unsigned seed) { return breed_run(seed, nullptr); }

GaRun trace_ga(unsigned seed, std::vector<TraceRow>& rows) {
  rows.clear();
  return breed_run(seed, &rows);
}

std::uint64_t random_search(unsigned seed) {
  std::srand(seed);
  for (std::uint64_t evaluations = 1;; ++evaluations) {
    const Chromosome candidate = random_chromosome();
    if (reaches_target(reach_error(decode_gene(candidate.first), decode_gene(candidate.second))))
      return evaluations;
  }
}

GridResult exhaustive_grid() {
  GridResult grid{0, 0, 0.0f, 0.0f, INFINITY};
  for (unsigned i = 0; i <= LARGEST_VALID_NUMBER; ++i) {
    for (unsigned j = 0; j <= LARGEST_VALID_NUMBER; ++j) {
      const float theta1 = static_cast<float>(i) / GENE_SCALE;
      const float theta2 = static_cast<float>(j) / GENE_SCALE;
      const float error = reach_error(theta1, theta2);
      ++grid.pairs;
      if (reaches_target(error)) ++grid.within;
      // Strictly less, so among equal errors the first pair met stays: the smallest theta1, then
      // the smallest theta2.
      if (error < grid.best_error) {
        grid.best_theta1 = theta1;
        grid.best_theta2 = theta2;
        grid.best_error = error;
      }
    }
  }
  return grid;
}

ClosedForm closed_form() {
  // Law of cosines: |target|^2 = l1^2 + l2^2 + 2 l1 l2 cos theta2.
  const double r2 = TARGET_X * TARGET_X + TARGET_Y * TARGET_Y;
  // Must lie in [-1, 1], which means a target the arm can reach; beyond that std::acos gives NaN.
  // Links of 1 and 1 with the target at (1, 1) give c = 0: theta2 is plus or minus pi/2, and
  // theta1 is 0 or pi/2.
  const double c = (r2 - LINK1_LENGTH * LINK1_LENGTH - LINK2_LENGTH * LINK2_LENGTH) /
                   (2.0 * LINK1_LENGTH * LINK2_LENGTH);
  ClosedForm result{c, {}};
  const double turn = 2.0 * std::numbers::pi;
  for (int branch = 0; branch < 2; ++branch) {
    const double theta2 = (branch == 0 ? 1.0 : -1.0) * std::acos(c);
    const double theta1 =
        std::atan2(TARGET_Y, TARGET_X) -
        std::atan2(LINK2_LENGTH * std::sin(theta2), LINK1_LENGTH + LINK2_LENGTH * std::cos(theta2));
    ClosedFormPose& pose = result.pose[branch];
    // std::fmod keeps the sign of its first argument, so a full turn is added first: -pi/2 becomes
    // 3 pi/2.
    pose.theta1 = std::fmod(theta1 + turn, turn);
    pose.theta2 = std::fmod(theta2 + turn, turn);
    const Point tip = arm_tip(ARM, pose.theta1, pose.theta2);
    pose.tip_x = tip.x;
    pose.tip_y = tip.y;
    pose.truncated1 = encode_angle(static_cast<float>(pose.theta1));
    pose.truncated2 = encode_angle(static_cast<float>(pose.theta2));
    pose.truncated_error = reach_error(decode_gene(pose.truncated1), decode_gene(pose.truncated2));
    pose.rounded1 = nearest_gene(pose.theta1);
    pose.rounded2 = nearest_gene(pose.theta2);
    pose.rounded_error = reach_error(decode_gene(pose.rounded1), decode_gene(pose.rounded2));
  }
  return result;
}

std::uint64_t draws_since(unsigned seed) {
  const int probe[3] = {std::rand(), std::rand(), std::rand()};
  std::srand(seed);
  // Braced initialisers run left to right, so the window holds the first three draws in order.
  // After 20 draws the probe took numbers 21 to 23, and the window matches it after 20 shifts. The
  // seed must be the one the run used.
  int window[3] = {std::rand(), std::rand(), std::rand()};
  std::uint64_t draws = 0;
  while (!(window[0] == probe[0] && window[1] == probe[1] && window[2] == probe[2])) {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = std::rand();
    ++draws;
  }
  // The generator now stands right after the probe, as it did before.
  return draws;
}

Summary summarize(std::vector<double> values) {
  if (values.empty()) return {0, 0, 0, 0, 0};
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(n);
  // Nearest rank, counted from 1: four values give ceil(3.6) = 4, the largest, and ten give 9, the
  // second largest.
  const std::size_t rank = static_cast<std::size_t>(std::ceil(0.9 * static_cast<double>(n)));
  return {values.front(), median, mean, values[std::max<std::size_t>(rank, 1) - 1], values.back()};
}
