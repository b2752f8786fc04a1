#include "lab/runs/worked.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdio>
#include <span>
#include <string>

#include "breeding/breeding.h"
#include "fitness/fitness.h"
#include "genome/genome.h"
#include "glibc_rand/glibc_rand.h"
#include "lab/runs/rand_calls.h"
#include "lab/runs/runs.h"
#include "lab/text/text.h"
#include "selection/selection.h"
#include "variation/variation.h"

namespace ga_ik::lab {

namespace {

// The gene of a number (its angle in steps of 1/128).
Gene gene_of(std::uint16_t number) { return encode_angle(angle_of(number)); }

// The values the generator gives from a state on, read as the calls draw
// them: what the last call drew is what the count moved by.
class DrawReader {
 public:
  explicit DrawReader(const RandState& state) : ring_(state.ring), read_(state.taken) {}
  std::vector<std::uint32_t> drawn() {
    std::vector<std::uint32_t> values;
    for (const std::uint64_t now = rand_calls(); read_ < now; ++read_)
      values.push_back(static_cast<std::uint32_t>(glibc_rand(ring_)));
    return values;
  }

 private:
  GlibcRand ring_;
  std::uint64_t read_;
};

// The two populations around the step and where the generator stood
// between them, from the run made again.
struct AroundStep {
  std::size_t steps = 0;  // steps the run made, the first population included
  Frame before, after;
  RandState between{};
  std::uint64_t drawn_after = 0;
};

AroundStep run_around(unsigned seed, const LabSettings& settings, std::size_t step) {
  // Each step is a generation or a fresh start, so the run reaches step + 1
  // before step + 2 generations: a budget of those leaves every draw up to
  // it as it was, and the rest of a long run unmade.
  LabSettings shorter = settings;
  if (step + 2 < static_cast<std::size_t>(INT_MAX))
    shorter.max_generations = std::min(settings.max_generations, static_cast<int>(step + 2));
  AroundStep around;
  trace_ga(seed, shorter, TraceFrames::with, [&](const TraceRow&, const Frame* frame) {
    if (around.steps == step) {
      around.before = *frame;
      around.between = rand_state();
    } else if (around.steps == step + 1) {
      around.after = *frame;
      around.drawn_after = rand_calls();
    }
    ++around.steps;
  });
  return around;
}

// The step bred again from the generator's state before it, a call at a
// time in the order a generation draws (breed_generation's, first_population's).
Result<WorkedStep> breed_again(const AroundStep& around, const LabSettings& settings,
                               std::size_t step) {
  const std::size_t n = settings.population, matings = n / 2;
  const Breeding breeding = breeding_of(settings);
  WorkedStep worked;
  worked.step = step;
  std::vector<Chromosome> current(n), next(n);
  for (std::size_t i = 0; i < n; ++i)
    current[i] = {gene_of(static_cast<std::uint16_t>(around.before.first[i])),
                  gene_of(static_cast<std::uint16_t>(around.before.second[i])), 0.0f, 0.0f};
  std::size_t best = score_population(std::span<Chromosome>(current), breeding.arm);
  worked.best = static_cast<std::uint32_t>(best);
  resume_rand(around.between);
  DrawReader reader(around.between);
  worked.children.resize(n);
  worked.elite = static_cast<std::uint32_t>(n);
  if (around.after.elite == fresh_start(n)) {
    worked.fresh_start = true;
    best = first_population(std::span<Chromosome>(next), breeding.arm);
  } else {
    const auto wheel = build_wheel(std::span<const Chromosome>(current), breeding.slots);
    for (std::size_t k = 0; k < matings; ++k) {
      WorkedMating& mating = worked.matings.emplace_back();
      std::size_t a = 0, b = 0;
      const auto parent = [&] {
        const std::size_t member = roulette_select(wheel);
        const std::vector<std::uint32_t> drawn = reader.drawn();
        assert(drawn.size() == 1);  // one draw a parent
        const std::uint32_t slot = drawn[0] % wheel.slots;
        mating.draws.push_back({slot, static_cast<std::uint32_t>(member)});
        return member;
      };
      for (unsigned tries = 1;; ++tries) {
        a = parent();
        b = parent();
        if (a != b) break;
        if (tries % kTriesBeforeAsking == 0 && !two_owners(wheel))
          return Failure{"the step is stuck"};
      }
      next[k] = current[a];
      next[k + matings] = current[b];
      mating.crossed = mating_crosses(breeding.cross);
      for (const std::uint32_t value : reader.drawn())
        mating.cross.push_back(value % settings.crossover_d);
      for (int j = 0; j < 2 && mating.crossed; ++j) {
        Gene& first = j == 0 ? next[k].first : next[k].second;
        Gene& second = j == 0 ? next[k + matings].first : next[k + matings].second;
        crossover_genes(first, second, breeding.tail_draw);
        for (const std::uint32_t value : reader.drawn())
          mating.tails[j].push_back(value % breeding.tail_draw);
      }
    }
    for (std::size_t i = 0; i < n; ++i) {
      WorkedChild& child = worked.children[i];
      Gene* genes[2] = {&next[i].first, &next[i].second};
      for (int j = 0; j < 2; ++j) {
        child.crossed[j] = gene_steps(*genes[j]);
        mutate_gene(*genes[j], breeding.flip);
        child.passes[j] = static_cast<std::uint32_t>(reader.drawn().size() / GENE_BITS);
        child.flipped[j] = static_cast<std::uint16_t>(child.crossed[j] ^ gene_steps(*genes[j]));
      }
    }
    if (breeding.elitism) {
      worked.elite = static_cast<std::uint32_t>(worst_index(std::span<const Chromosome>(next)));
      next[worked.elite] = current[best];
    }
    score_population(std::span<Chromosome>(next), breeding.arm);
  }
  for (std::size_t i = 0; i < n; ++i) {
    WorkedChild& child = worked.children[i];
    child.genes[0] = gene_steps(next[i].first);
    child.genes[1] = gene_steps(next[i].second);
    child.fitness = next[i].fitness;
  }
  worked.draws = rand_calls() - around.between.taken;
  // The run's own next population, bred with as many draws: else what is
  // shown would not be what the run drew.
  bool same = worked.draws == around.drawn_after - around.between.taken &&
              (worked.fresh_start || worked.elite == around.after.elite);
  for (std::size_t i = 0; i < n; ++i)
    same = same && worked.children[i].genes[0] == around.after.first[i] &&
           worked.children[i].genes[1] == around.after.second[i];
  if (!same) return Failure{"step " + whole(step + 1) + " bred again is not the run's"};
  return worked;
}

}  // namespace

Result<WorkedStep> work_step(unsigned seed, const LabSettings& settings, std::size_t step) {
  // The generator is left as it stood: a caller's draws go on as before.
  const RandState before = rand_state();
  const AroundStep around = run_around(seed, settings, step);
  Result<WorkedStep> worked = around.steps > step + 1
                                  ? breed_again(around, settings, step)
                                  : Failure{"the run ends at step " + whole(around.steps - 1) +
                                            ": no step " + whole(step + 1) + " to work through"};
  resume_rand(before);
  return worked;
}

std::string worked_json(const WorkedStep& w) {
  const auto pair = [](auto a, auto b) {
    return "[" + std::to_string(a) + "," + std::to_string(b) + "]";
  };
  const auto list = [](const std::vector<std::uint32_t>& values) {
    std::string text = "[";
    for (const std::uint32_t v : values) text += (text.size() > 1 ? "," : "") + std::to_string(v);
    return text + "]";
  };
  std::string json =
      "{\"step\":" + std::to_string(w.step) + ",\"fresh\":" + (w.fresh_start ? "true" : "false") +
      ",\"best\":" + std::to_string(w.best) + ",\"elite\":" + std::to_string(w.elite) +
      ",\"draws\":" + std::to_string(w.draws) + ",\"matings\":[";
  for (std::size_t k = 0; k < w.matings.size(); ++k) {
    const WorkedMating& m = w.matings[k];
    json += k ? ",{\"draws\":[" : "{\"draws\":[";
    for (std::size_t d = 0; d < m.draws.size(); ++d)
      json += (d ? "," : "") + pair(m.draws[d].slot, m.draws[d].member);
    json += std::string("],\"crossed\":") + (m.crossed ? "true" : "false") +
            ",\"cross\":" + list(m.cross) + ",\"tails\":[" + list(m.tails[0]) + "," +
            list(m.tails[1]) + "]}";
  }
  json += "],\"children\":[";
  for (std::size_t i = 0; i < w.children.size(); ++i) {
    const WorkedChild& c = w.children[i];
    char fitness[32];
    std::snprintf(fitness, sizeof fitness, "%.9g", static_cast<double>(c.fitness));
    json += std::string(i ? "," : "") + "{\"crossed\":" + pair(c.crossed[0], c.crossed[1]) +
            ",\"flipped\":" + pair(c.flipped[0], c.flipped[1]) +
            ",\"passes\":" + pair(c.passes[0], c.passes[1]) +
            ",\"genes\":" + pair(c.genes[0], c.genes[1]) + ",\"fitness\":" + fitness + "}";
  }
  return json + "]}";
}

}  // namespace ga_ik::lab
