#include "fitness/fitness.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "fitness/internal/turns.h"
#include "genome/internal/gene_bits.h"

namespace ga_ik {

using internal::binary_gene;
using internal::binary_population;
using internal::gene_number;

namespace {

using internal::Turn;

// The cosine and sine of one angle.
Turn turn_of(double angle) noexcept { return {std::cos(angle), std::sin(angle)}; }

// The tip from the turns of the first link (theta1) and of the second link
// (theta1 + theta2).
Point tip_of(const Arm& arm, const Turn& first, const Turn& second) noexcept {
  return {arm.link1 * first.cos + arm.link2 * second.cos,
          arm.link1 * first.sin + arm.link2 * second.sin};
}

// The reach error from the turns: the tip is rounded to float before the
// distance is taken.
float error_from(const Arm& arm, const Turn& first, const Turn& second) noexcept {
  const Point tip = tip_of(arm, first, second);
  const double dx = arm.target_x - static_cast<double>(static_cast<float>(tip.x));
  const double dy = arm.target_y - static_cast<double>(static_cast<float>(tip.y));
  return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// The fitness of binary genes from their numbers, by the turns the build
// wrote for every angle they give (internal/turns.h).
float numbers_fitness(unsigned first, unsigned second, const Arm& arm) noexcept {
  return error_from(arm, internal::kTurns[first], internal::kTurns[first + second]);
}

// The fitness of the pairs of gene numbers scored lately, for one arm: a
// generation's children are mostly their parents again, or near them, so
// most scorings find their pair here. An entry holds what numbers_fitness
// gave for its pair, so a hit gives its very bits. 4,096 entries, each
// pair in the one its hash names; the process has one thread.
class FitnessMemo {
 public:
  // Forgets every entry when the arm is not the one they were made for.
  void use(const Arm& arm) noexcept {
    if (arm == arm_) return;
    std::fill(std::begin(keys_), std::end(keys_), 0u);
    arm_ = arm;
  }
  float fitness(const Chromosome& member) noexcept {
    const unsigned first = gene_number(member.first), second = gene_number(member.second);
    const std::uint32_t key = (first << GENE_BITS | second) + 1;  // 0: an empty entry
    const std::size_t entry = (key * 2654435761u) >> (32 - kBits);
    if (keys_[entry] != key) {
      keys_[entry] = key;
      fitness_[entry] = numbers_fitness(first, second, arm_);
    }
    return fitness_[entry];
  }

 private:
  static constexpr unsigned kBits = 12;
  std::uint32_t keys_[1u << kBits] = {};
  float fitness_[1u << kBits] = {};
  Arm arm_{0, 0, 0, 0};  // no arm: links of 0
};

FitnessMemo memo;

}  // namespace

float chromosome_fitness(const Chromosome& member, const Arm& arm) noexcept {
  // Grid angles read their turns from the table: the same bits as
  // reach_error, which the tests check over every pair of genes.
  if (binary_gene(member.first) && binary_gene(member.second))
    return numbers_fitness(gene_number(member.first), gene_number(member.second), arm);
  return reach_error(decode_gene(member.first), decode_gene(member.second), arm);
}

void grid_fitness(const Arm& arm, std::span<float> errors) noexcept {
  constexpr unsigned kNumbers = kLargestValidNumber + 1;
  assert(errors.size() == kNumbers * kNumbers);
  for (unsigned i = 0; i < kNumbers; ++i)
    for (unsigned j = 0; j < kNumbers; ++j) errors[i * kNumbers + j] = numbers_fitness(i, j, arm);
}

namespace {

// Summed in double without rounding the partial sums, in index order.
template <std::size_t N>
double fitness_sum(std::span<const Chromosome, N> population) noexcept {
  double sum = 0.0;
  for (const Chromosome& member : population) sum += static_cast<double>(member.fitness);
  return sum;
}

// The N values 1 - f_i / S add up to N - 1, hence the divisor.
float probability_from_sum(float fitness, double sum, double spread) noexcept {
  return static_cast<float>((1.0 - static_cast<double>(fitness) / sum) / spread);
}

}  // namespace

Point arm_tip(const Arm& arm, double theta1, double theta2) noexcept {
  return tip_of(arm, turn_of(theta1), turn_of(theta1 + theta2));
}

float reach_error(float theta1, float theta2, const Arm& arm) noexcept {
  // On the gene grid theta1 + theta2 is exact in any precision.
  const double first = static_cast<double>(theta1);
  return error_from(arm, turn_of(first), turn_of(first + static_cast<double>(theta2)));
}

template <std::size_t N>
float selection_probability(float fitness, std::span<const Chromosome, N> population) noexcept {
  return probability_from_sum(fitness, fitness_sum(population),
                              static_cast<double>(population.size() - 1));
}

template <std::size_t N>
std::size_t best_index(std::span<const Chromosome, N> population) noexcept {
  std::size_t best = 0;
  for (std::size_t i = 1; i < population.size(); ++i)
    if (population[best].fitness > population[i].fitness) best = i;
  return best;
}

template <std::size_t N>
std::size_t worst_index(std::span<const Chromosome, N> population) noexcept {
  std::size_t worst = 0;
  for (std::size_t i = 1; i < population.size(); ++i)
    if (population[worst].fitness < population[i].fitness) worst = i;
  return worst;
}

template <std::size_t N>
std::size_t score_population(std::span<Chromosome, N> population, const Arm& arm) noexcept {
  // Every probability depends on all ten fitness values, so all of them are
  // set before the first probability.
  const std::span<const Chromosome, N> scored = population;
  if (binary_population(scored)) {
    memo.use(arm);
    for (Chromosome& member : population) member.fitness = memo.fitness(member);
  } else {
    for (Chromosome& member : population) member.fitness = chromosome_fitness(member, arm);
  }
  // Probabilities leave the fitness values alone, so S is the same for all.
  const double sum = fitness_sum(scored);
  const auto spread = static_cast<double>(population.size() - 1);
  for (Chromosome& member : population)
    member.probability = probability_from_sum(member.fitness, sum, spread);
  return best_index(scored);
}

// ga_ik's population, its size known when compiled, and any other.
template float selection_probability(float, std::span<const Chromosome, POPULATION_SIZE>) noexcept;
template float selection_probability(float, std::span<const Chromosome>) noexcept;
template std::size_t best_index(std::span<const Chromosome, POPULATION_SIZE>) noexcept;
template std::size_t best_index(std::span<const Chromosome>) noexcept;
template std::size_t worst_index(std::span<const Chromosome, POPULATION_SIZE>) noexcept;
template std::size_t worst_index(std::span<const Chromosome>) noexcept;
template std::size_t score_population(std::span<Chromosome, POPULATION_SIZE>, const Arm&) noexcept;
template std::size_t score_population(std::span<Chromosome>, const Arm&) noexcept;

}  // namespace ga_ik
