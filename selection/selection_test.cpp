#include "selection/selection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "selection/internal/wheel.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::internal;

// The wheel as a table of 100 slots, every slot 0 to begin with, each member
// writing its index into its truncated count of slots in member order. The
// fill stops at the end of the table.
using SlotTable = std::array<std::size_t, 100>;
SlotTable filled_wheel(const Population& population) {
  SlotTable slots{};
  std::size_t filled = 0;
  for (std::size_t j = 0; j < POPULATION_SIZE; ++j) {
    const int count = static_cast<int>(100.0 * static_cast<double>(population[j].probability));
    for (int n = 0; n < count && filled < slots.size(); ++n) slots[filled++] = j;
  }
  return slots;
}

struct WheelCase {
  const char* name;
  float probability[POPULATION_SIZE];
  int counts[POPULATION_SIZE];  // floor(100 * p), worked out by hand
};

// Probabilities of fitness 1..10: (54 - i) / 495.
#define ONE_TO_TEN                                                                                \
  0.1090909f, 0.1070707f, 0.1050505f, 0.1030303f, 0.1010101f, 0.0989899f, 0.0969697f, 0.0949495f, \
      0.0929293f, 0.0909091f

// clang-format off
const WheelCase kWheels[] = {
    // name              probabilities of members 0 to 9                                 slots, by hand
    {"even",            {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},      {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}},
    {"one_to_ten",      {ONE_TO_TEN},                                                     {10, 10, 10, 10, 10, 9, 9, 9, 9, 9}},
    {"cut_not_rounded", {0.1f, 0.1f, 0.1f, 0.0999999f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {10, 10, 10, 9, 10, 10, 10, 10, 10, 10}},
    {"float_029",       {0, 0, 0.29f, 0, 0, 0, 0, 0, 0, 0},                               {0, 0, 28, 0, 0, 0, 0, 0, 0, 0}},
    {"never_scored",    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                                   {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    // More than the whole wheel, as an unscored population may claim: the
    // first hundred slots are filled and the rest is dropped.
    {"overfull",        {0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0, 0, 0},                          {50, 50, 0, 0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

Population with_probabilities(const float (&probability)[POPULATION_SIZE]) {
  Population population{};
  for (std::size_t i = 0; i < POPULATION_SIZE; ++i) population[i].probability = probability[i];
  return population;
}

TEST(RouletteSelect, WheelHasTheCountsWorkedOutByHand) {
  for (const WheelCase& wheel : kWheels) {
    const Population population = with_probabilities(wheel.probability);
    // The oracle's table first, then the wheel the code builds, slot by slot.
    const SlotTable slots = filled_wheel(population);
    const Wheel built = build_wheel(population);
    int filled = 0;
    for (std::size_t j = 0; j < POPULATION_SIZE; ++j) {
      for (int n = 0; n < wheel.counts[j] && filled < 100; ++n)
        EXPECT_EQ(slots[static_cast<std::size_t>(filled++)], j) << wheel.name;
    }
    for (std::size_t r = static_cast<std::size_t>(filled); r < slots.size(); ++r)
      EXPECT_EQ(slots[r], 0u) << wheel.name << ": leftover slot " << r;
    for (unsigned r = 0; r < WHEEL_SLOTS; ++r)
      EXPECT_EQ(wheel_owner(built, r), slots[r]) << wheel.name << ": slot " << r;
  }
}

// Every slot of the wheel against the filled table: the seeds are searched
// until the first draw has named each of the 100 slots.
void expect_slot_owners(const Population& population, const std::string& name) {
  const SlotTable slots = filled_wheel(population);
  bool seen[100] = {};
  int covered = 0;
  for (unsigned seed = 1; covered < 100 && seed < 20000; ++seed) {
    std::srand(seed);
    const std::size_t r = static_cast<std::size_t>(std::rand() % 100);
    const int next = std::rand();
    std::srand(seed);
    ASSERT_EQ(roulette_select(population), slots[r]) << name << ", slot " << r;
    ASSERT_EQ(std::rand(), next) << name << ": one draw per call";
    if (!seen[r]) {
      seen[r] = true;
      ++covered;
    }
  }
  EXPECT_EQ(covered, 100) << name;
}

TEST(RouletteSelect, EveryDrawPicksTheOwnerOfItsSlot) {
  for (const WheelCase& wheel : kWheels)
    expect_slot_owners(with_probabilities(wheel.probability), wheel.name);
  for (unsigned seed = 1; seed <= 30; ++seed) {
    std::srand(seed);
    Population population;
    for (Chromosome& member : population) member = random_chromosome();
    score_population(population);
    expect_slot_owners(population, "scored population " + std::to_string(seed));
  }
}

TEST(RouletteSelect, SharesFollowTheSlotCounts) {
  // Member 0 of the fitness-1..10 wheel holds 10 slots and the 5 left over.
  const Population population = with_probabilities({ONE_TO_TEN});
  constexpr int kDraws = 100000;
  int hits[POPULATION_SIZE] = {};
  std::srand(12345);
  for (int n = 0; n < kDraws; ++n) ++hits[roulette_select(population)];
  const double expected[POPULATION_SIZE] = {0.15, 0.10, 0.10, 0.10, 0.10,
                                            0.09, 0.09, 0.09, 0.09, 0.09};
  for (std::size_t j = 0; j < POPULATION_SIZE; ++j) {
    const double share = hits[j] / static_cast<double>(kDraws);
    const double standard_error = std::sqrt(expected[j] * (1 - expected[j]) / kDraws);
    EXPECT_NEAR(share, expected[j], 4 * standard_error) << "member " << j;
  }
}

}  // namespace

namespace {

TEST(RouletteSelect, AWheelOfAnySizeHasTheCountsWorkedOutByHand) {
  // Fitness 1 to 4, S = 10: probabilities (1 - f / 10) / 3 = 0.3, 0.2667,
  // 0.2333, 0.2 as floats; on 7 slots floor(7 p) = 2, 1, 1, 1, ends 2, 3,
  // 4, 5, and the two left over are member 0's.
  std::vector<Chromosome> four(4);
  for (std::size_t j = 0; j < 4; ++j) four[j].fitness = static_cast<float>(j + 1);
  for (Chromosome& member : four)
    member.probability = selection_probability(member.fitness, std::span<const Chromosome>(four));
  EXPECT_EQ(four[0].probability, 0.3f);
  EXPECT_EQ(four[3].probability, 0.2f);
  const WheelOf<std::dynamic_extent> wheel = build_wheel(std::span<const Chromosome>(four), 7);
  const std::size_t owners[7] = {0, 0, 1, 2, 3, 0, 0};
  for (unsigned slot = 0; slot < 7; ++slot)
    EXPECT_EQ(ga_ik::internal::wheel_owner(wheel, slot), owners[slot]) << slot;
  EXPECT_TRUE(two_owners(wheel));
  // One slot: member 0's alone, whatever the probabilities; two for ten
  // even members: each is cut to none, and both are left to member 0.
  EXPECT_FALSE(two_owners(build_wheel(std::span<const Chromosome>(four), 1)));
  Population even{};
  for (Chromosome& member : even) member.probability = 0.1f;
  EXPECT_FALSE(two_owners(build_wheel(even, 2)));
  EXPECT_TRUE(two_owners(build_wheel(even, 10)));
  EXPECT_TRUE(two_owners(build_wheel(even)));
}

TEST(RouletteSelect, EverySlotOfManyWheelsHasTheOwnerOfItsFilledTable) {
  // Populations of 2 to 1000 on wheels of 1 to 100,000 slots: scored ones,
  // ones where most members own no slot (probability 0, or below one slot)
  // and ones never scored whose counts claim more than the wheel. Each
  // wheel is filled slot by slot from the counts, the slots left over going
  // to member 0, and every slot's owner must be that of the table.
  const std::size_t sizes[] = {2, 3, 10, 11, 50, 200, 999, 1000};
  const unsigned wheel_sizes[] = {1, 2, 7, 100, 1000, 100000};
  std::srand(4242);
  int wheels = 0;
  for (const std::size_t size : sizes)
    for (const unsigned slots : wheel_sizes)
      for (int kind = 0; kind < 4; ++kind) {
        std::vector<Chromosome> members(size);
        for (Chromosome& member : members) member = random_chromosome();
        const std::span<Chromosome> span(members);
        score_population(span, kGaIkArm);
        if (kind == 1)  // a few owners, the rest with nothing
          for (std::size_t j = 0; j < size; ++j) members[j].probability = j % 7 ? 0.0f : 0.1f;
        if (kind == 2)  // every member below one slot of a small wheel
          for (Chromosome& member : members) member.probability = 0.9f / static_cast<float>(slots);
        if (kind == 3)  // never scored: the counts overrun the wheel
          for (Chromosome& member : members) member.probability = 0.5f;
        std::vector<std::size_t> table;
        for (std::size_t j = 0; j < size; ++j)
          for (int n = 0; n < wheel_slots(members[j], slots); ++n) table.push_back(j);
        table.resize(std::max<std::size_t>(table.size(), slots), 0);
        const WheelOf<std::dynamic_extent> wheel =
            build_wheel(std::span<const Chromosome>(span), slots);
        for (unsigned slot = 0; slot < slots; ++slot) {
          ASSERT_EQ(wheel_owner(wheel, slot), table[slot])
              << size << " members, " << slots << " slots, kind " << kind << ": slot " << slot;
          ASSERT_EQ(wheel_owner_by_scan(wheel, slot), table[slot]);
        }
        ++wheels;
      }
  EXPECT_EQ(wheels, 8 * 6 * 4);
}

}  // namespace
