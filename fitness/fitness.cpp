#include "fitness/fitness.h"

#include <cmath>

float reach_error(float theta1, float theta2) noexcept {
  // The tip is worked out in double and rounded to float before the distance
  // is taken; on the gene grid theta1 + theta2 is exact in any precision.
  const double a = static_cast<double>(theta1);
  const double b = static_cast<double>(theta1) + static_cast<double>(theta2);
  const float x = static_cast<float>(LINK1_LENGTH * std::cos(a) + LINK2_LENGTH * std::cos(b));
  const float y = static_cast<float>(LINK1_LENGTH * std::sin(a) + LINK2_LENGTH * std::sin(b));
  const double dx = TARGET_X - static_cast<double>(x);
  const double dy = TARGET_Y - static_cast<double>(y);
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

namespace {

// Summed in double without rounding the partial sums, in index order.
double fitness_sum(const Population& population) noexcept {
  double sum = 0.0;
  for (const Chromosome& member : population) sum += static_cast<double>(member.fitness);
  return sum;
}

float probability_from_sum(float fitness, double sum) noexcept {
  // The ten values 1 - f_i / S add up to 10 - 1, hence the divisor.
  constexpr double spread = POPULATION_SIZE - 1;
  return static_cast<float>((1.0 - static_cast<double>(fitness) / sum) / spread);
}

}  // namespace

float selection_probability(float fitness, const Population& population) noexcept {
  return probability_from_sum(fitness, fitness_sum(population));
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

namespace {

float angle(const Gene& gene, bool bred) noexcept {
  return bred ? decode_bred_gene(gene) : decode_gene(gene);
}

std::size_t score(Population& population, bool bred) noexcept {
  // Every probability depends on all ten fitness values, so all of them are
  // set before the first probability.
  for (Chromosome& member : population)
    member.fitness = reach_error(angle(member.first, bred), angle(member.second, bred));
  // Probabilities leave the fitness values alone, so S is the same for all ten.
  const double sum = fitness_sum(population);
  for (Chromosome& member : population)
    member.probability = probability_from_sum(member.fitness, sum);
  return best_index(population);
}

}  // namespace

std::size_t score_population(Population& population) noexcept { return score(population, false); }

std::size_t score_bred_population(Population& population) noexcept {
  return score(population, true);
}

Wheel build_wheel(const Population& population) noexcept {
  // A population that claims more than the whole wheel (one never scored) has
  // its runs end past the last slot; the draw never reaches that far.
  Wheel wheel;
  int filled = 0;
  for (std::size_t j = 0; j < POPULATION_SIZE; ++j) {
    const int count =
        static_cast<int>(WHEEL_SLOTS * static_cast<double>(population[j].probability));
    if (count > 0) filled += count;
    wheel.end[j] = filled;
  }
  return wheel;
}

std::size_t spin_wheel(const Wheel& wheel) noexcept {
  // The truncated counts leave up to ten slots unfilled at the end of the
  // wheel, and those have always gone to member 0.
  const int slot = draw_modulo(WHEEL_SLOTS);
  for (std::size_t j = 0; j < POPULATION_SIZE; ++j)
    if (slot < wheel.end[j]) return j;
  return 0;
}

std::size_t roulette_select(const Population& population) noexcept {
  return spin_wheel(build_wheel(population));
}
