#include "fitness/fitness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

float reach_error(float theta1, float theta2) noexcept {
  // The tip is computed in double and rounded to float before the distance,
  // as the fitness has always been defined; the sum of two grid angles is exact.
  const double a = theta1;
  const double b = static_cast<double>(theta1) + static_cast<double>(theta2);
  const float x = static_cast<float>(LINK1_LENGTH * std::cos(a) + LINK2_LENGTH * std::cos(b));
  const float y = static_cast<float>(LINK1_LENGTH * std::sin(a) + LINK2_LENGTH * std::sin(b));
  const double dx = TARGET_X - static_cast<double>(x);
  const double dy = TARGET_Y - static_cast<double>(y);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

float selection_probability(float fitness, const Population& population) noexcept {
  // Summed in double without rounding the partial sums, in index order.
  double sum = 0.0;
  for (const Chromosome& member : population) sum += static_cast<double>(member.fitness);
  // The ten values 1 - f_i / S add up to 10 - 1, hence the divisor.
  constexpr double spread = POPULATION_SIZE - 1;
  return static_cast<float>((1.0 - static_cast<double>(fitness) / sum) / spread);
}

std::size_t best_index(const Population& population) noexcept {
  std::size_t best = 0;
  for (std::size_t i = 1; i < POPULATION_SIZE; ++i)
    if (population[best].fitness > population[i].fitness) best = i;
  return best;
}

std::size_t worst_index(const Population& population) noexcept {
  std::size_t worst = 0;
  for (std::size_t i = 1; i < POPULATION_SIZE; ++i)
    if (population[worst].fitness < population[i].fitness) worst = i;
  return worst;
}

std::size_t score_population(Population& population) noexcept {
  // Every probability depends on all ten fitness values, so all of them are
  // set before the first probability.
  for (Chromosome& member : population)
    member.fitness = reach_error(decode_gene(member.first), decode_gene(member.second));
  for (Chromosome& member : population)
    member.probability = selection_probability(member.fitness, population);
  return best_index(population);
}

std::size_t roulette_select(const Population& population) noexcept {
  // Slots nobody fills keep member 0: the counts are truncated, so a scored
  // population leaves up to ten slots over, and they go to the first member.
  std::size_t wheel[WHEEL_SLOTS] = {};
  int filled = 0;
  for (std::size_t j = 0; j < POPULATION_SIZE; ++j) {
    const int count =
        static_cast<int>(WHEEL_SLOTS * static_cast<double>(population[j].probability));
    // A population that was never scored may claim more than the whole wheel;
    // the fill stops at its end.
    const int end = std::min(filled + std::max(count, 0), WHEEL_SLOTS);
    for (; filled < end; ++filled) wheel[filled] = j;
  }
  return wheel[std::rand() % WHEEL_SLOTS];
}
