#include "lab/runs/worked.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lab/runs/rand_calls.h"
#include "lab/runs/runs.h"

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// A run's frames and the draws counted after each, as the run made them.
struct Traced {
  std::vector<Frame> frames;
  std::vector<std::uint64_t> counts;
};
Traced traced(unsigned seed, const LabSettings& settings) {
  Traced t;
  trace_ga(seed, settings, TraceFrames::with, [&](const TraceRow&, const Frame* frame) {
    t.frames.push_back(*frame);
    t.counts.push_back(rand_calls());
  });
  return t;
}

// The owner of a slot on a frame's wheel: the members' slots laid end to
// end, the slots left over member 0's.
std::uint32_t owner(const Frame& frame, std::uint32_t slot) {
  std::uint32_t end = 0;
  for (std::uint32_t i = 0; i < frame.slots.size(); ++i)
    if (slot < (end += frame.slots[i])) return i;
  return 0;
}

// Everything the worked step says, checked against the two frames around it
// and the draws counted between them: the parents own the slots drawn, the
// children are their parents with the kept tails swapped and the flipped
// bits flipped, the elite is the best, and every draw is one of those.
void expect_worked(const WorkedStep& w, const Traced& t, const LabSettings& settings) {
  const Frame &before = t.frames[w.step], &after = t.frames[w.step + 1];
  const std::size_t n = before.first.size(), half = n / 2;
  EXPECT_EQ(w.draws, t.counts[w.step + 1] - t.counts[w.step]);
  ASSERT_EQ(w.children.size(), n);
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(w.children[i].genes[0], after.first[i]) << i;
    EXPECT_EQ(w.children[i].genes[1], after.second[i]) << i;
  }
  if (w.fresh_start) {
    EXPECT_EQ(after.elite, fresh_start(n));
    EXPECT_TRUE(w.matings.empty());
    return;
  }
  EXPECT_EQ(w.best, before.best);
  EXPECT_EQ(w.elite, settings.elitism ? after.elite : n);
  ASSERT_EQ(w.matings.size(), half);
  std::uint64_t draws = 0;
  for (std::size_t k = 0; k < half; ++k) {
    const WorkedMating& m = w.matings[k];
    ASSERT_GE(m.draws.size(), 2u);
    ASSERT_EQ(m.draws.size() % 2, 0u);
    for (std::size_t d = 0; d < m.draws.size(); ++d) {
      EXPECT_LT(m.draws[d].slot, settings.slots);
      EXPECT_EQ(m.draws[d].member, owner(before, m.draws[d].slot)) << k << " " << d;
      // Drawn again only while both fell to one member.
      if (d % 2 == 1 && d + 1 < m.draws.size()) {
        EXPECT_EQ(m.draws[d].member, m.draws[d - 1].member);
      }
    }
    const std::uint32_t a = m.draws[m.draws.size() - 2].member, b = m.draws.back().member;
    EXPECT_NE(a, b);
    draws += m.draws.size();
    const std::uint32_t parents[2][2] = {{before.first[a], before.second[a]},
                                         {before.first[b], before.second[b]}};
    // One draw says whether the mating crosses, where not every mating does.
    if (settings.crossover_k < settings.crossover_d) {
      ASSERT_EQ(m.cross.size(), 1u);
      EXPECT_LT(m.cross[0], settings.crossover_d);
      EXPECT_EQ(m.crossed, m.cross[0] < settings.crossover_k);
    } else {
      EXPECT_TRUE(m.cross.empty());
      EXPECT_TRUE(m.crossed);
    }
    draws += m.cross.size();
    for (int j = 0; j < 2 && !m.crossed; ++j) {
      EXPECT_TRUE(m.tails[j].empty());
      EXPECT_EQ(w.children[k].crossed[j], parents[0][j]);
      EXPECT_EQ(w.children[k + half].crossed[j], parents[1][j]);
    }
    for (int j = 0; j < 2 && m.crossed; ++j) {
      ASSERT_FALSE(m.tails[j].empty());
      draws += m.tails[j].size();
      const std::uint32_t mask = (1u << m.tails[j].back()) - 1;
      EXPECT_EQ(w.children[k].crossed[j], (parents[0][j] & ~mask) | (parents[1][j] & mask));
      EXPECT_EQ(w.children[k + half].crossed[j], (parents[1][j] & ~mask) | (parents[0][j] & mask));
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const WorkedChild& c = w.children[i];
    for (int j = 0; j < 2; ++j) {
      EXPECT_GE(c.passes[j], 1u);
      draws += 10 * c.passes[j];
      const std::uint32_t kept = j == 0 ? before.first[w.best] : before.second[w.best];
      EXPECT_EQ(c.genes[j], i == w.elite ? kept : c.crossed[j] ^ c.flipped[j]) << i << " " << j;
    }
  }
  EXPECT_EQ(draws, w.draws);
}

TEST(WorkedStep, IsTheRunsOwnDrawByDraw) {
  LabSettings plain, lesson, restarting, crossing;
  plain.max_generations = 60;
  lesson.population = 16;
  lesson.slots = 40;
  lesson.elitism = false;
  lesson.mutation_k = 1;
  lesson.max_generations = 40;
  restarting.restart = 5;  // a fresh start at step 6, 12, ...
  restarting.max_generations = 30;
  restarting.stop = 0.001;
  crossing.crossover_k = 1;  // half the matings hand their parents on
  crossing.crossover_d = 2;
  crossing.max_generations = 40;
  std::size_t fresh = 0, uncrossed = 0;
  for (const LabSettings* settings : {&plain, &lesson, &restarting, &crossing}) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
      const Traced t = traced(seed, *settings);
      for (std::size_t step = 0; step + 1 < t.frames.size(); ++step) {
        const Result<WorkedStep> w = work_step(seed, *settings, step);
        ASSERT_TRUE(w) << seed << " " << step << ": " << w.error();
        fresh += w.value().fresh_start ? 1u : 0u;
        for (const WorkedMating& m : w.value().matings) uncrossed += m.crossed ? 0u : 1u;
        expect_worked(w.value(), t, *settings);
      }
    }
  }
  EXPECT_GT(fresh, 0u);
  EXPECT_GT(uncrossed, 0u);
}

TEST(WorkedStep, RefusesTheRunsLastStepAndLeavesTheGeneratorAsItWas) {
  LabSettings settings;
  settings.max_generations = 8;
  const Traced t = traced(3, settings);
  const std::size_t last = t.frames.size() - 1;
  std::srand(77);
  const int expected = std::rand();
  std::srand(77);
  const std::uint64_t count = rand_calls();
  EXPECT_TRUE(work_step(3, settings, last - 1));
  const Result<WorkedStep> past = work_step(3, settings, last);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error(), "the run ends at step 8: no step 9 to work through");
  EXPECT_EQ(rand_calls(), count);
  EXPECT_EQ(std::rand(), expected);
}

}  // namespace
