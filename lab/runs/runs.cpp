/*
 * Carries out seeded searches, genetic or random, and works out beforehand what settings allow and
 * how near an arm can come to its target. run_ga and trace_ga both end in breed_run and differ
 * only in what they listen to; random_search keeps the same counts without breeding. Each search
 * seeds the process's one generator and takes its draws as a difference of rand_calls, so searches
 * in one process have to run one after another. The grid functions keep their scores for the life
 * of the process, and runs_can_end and the exhaustive searches draw on them.
 */
#include "lab/runs/runs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <numeric>
#include <span>

#include "fitness/fitness.h"
#include "lab/runs/rand_calls.h"
#include "lab/text/text.h"
#include "selection/selection.h"

namespace ga_ik::lab {

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

template <std::size_t N>
TraceRow row_of(std::span<const Chromosome, N> population, std::size_t best, int generation,
                std::uint64_t evaluations) {
  // Two passes in double: the mean first, then the squared differences from it. The deviation
  // divides by the population's size, so equal members give 0.
  double sum = 0.0;
  for (const Chromosome& member : population) sum += static_cast<double>(member.fitness);
  const double mean = sum / static_cast<double>(population.size());
  double squares = 0.0;
  for (const Chromosome& member : population)
    squares +=
        (static_cast<double>(member.fitness) - mean) * (static_cast<double>(member.fitness) - mean);
  return {generation,
          evaluations,
          population[best].fitness,
          population[worst_index(population)].fitness,
          mean,
          std::sqrt(squares / static_cast<double>(population.size())),
          decode_gene(population[best].first),
          decode_gene(population[best].second)};
}

// The chromosomes a run has scored, one bit for each pair of gene numbers.
class Seen {
 public:
  // Two gene numbers make a key of 2 * GENE_BITS = 20 bits; at 64 keys a word that is 2^14 words,
  // 128 KiB for each run.
  Seen() : bits_(std::size_t{1} << (2 * GENE_BITS - 6)) {}
  // Marks the chromosome; whether it was new.
  bool mark(const Chromosome& member) {
    // The first gene stands high: genes 3 and 5 give 3 * 1024 + 5 = 3077, which is bit 5 of word
    // 48.
    const std::size_t key =
        std::size_t{gene_steps(member.first)} << GENE_BITS | gene_steps(member.second);
    const std::uint64_t bit = std::uint64_t{1} << (key % 64);
    const bool fresh = (bits_[key / 64] & bit) == 0;
    bits_[key / 64] |= bit;
    return fresh;
  }
  template <std::size_t N>
  std::uint64_t count_new(std::span<const Chromosome, N> population) {
    // Marking while counting makes twins within one population count once.
    std::uint64_t fresh = 0;
    for (const Chromosome& member : population)
      if (mark(member)) ++fresh;
    return fresh;
  }

 private:
  std::vector<std::uint64_t> bits_;
};

// Fills the frame of a population, its vectors kept from one generation
// to the next.
template <std::size_t N>
void frame_of(Frame& frame, std::span<const Chromosome, N> population, std::size_t best,
              std::size_t elite, unsigned slots) {
  frame.first.resize(population.size());
  frame.second.resize(population.size());
  frame.slots.resize(population.size());
  for (std::size_t i = 0; i < population.size(); ++i) {
    frame.first[i] = gene_steps(population[i].first);
    frame.second[i] = gene_steps(population[i].second);
    // The frame's counts are unsigned, so a negative one is raised to 0 before the cast rather
    // than wrapping to a huge number.
    frame.slots[i] = static_cast<std::uint32_t>(std::max(0, wheel_slots(population[i], slots)));
  }
  frame.elite = static_cast<std::uint32_t>(elite);
  frame.best = static_cast<std::uint32_t>(best);
}

}  // namespace

BestPair best_pair_of(const Chromosome& chromosome) {
  return {gene_steps(chromosome.first), gene_steps(chromosome.second), chromosome.fitness};
}

// The inverse of gene_steps: 129 steps are 129 / 128 = 1.0078125.
float angle_of(std::uint16_t steps) { return static_cast<float>(steps) / kGeneScale; }

// Exact, since decoding gives a multiple of 1/128 below 8.
std::uint16_t gene_steps(const Gene& gene) {
  return static_cast<std::uint16_t>(decode_gene(gene) * static_cast<float>(kGeneScale));
}

namespace {

// A population as the operators take it: ga_ik's ten, its size known when
// compiled, or any other size.
std::span<Chromosome, POPULATION_SIZE> members(Population& population) { return population; }
std::span<Chromosome> members(std::vector<Chromosome>& population) { return population; }

// The run itself, the same breeding as ga_ik's with the program's settings,
// in current and next (each of settings.population members): sink, when
// given, receives every generation, with its frame where frames are asked for.
template <class Store>
SeededRun breed_run(unsigned seed, const LabSettings& settings, const TraceSink* sink,
                    TraceFrames frames, std::vector<Improvement>* improvements, Store& current,
                    Store& next) {
  const Clock::time_point start = Clock::now();
  std::srand(seed);
  // Read after the seeding, so that the difference at the end holds this run's draws alone.
  const std::uint64_t seeded = rand_calls();
  const Breeding breeding = breeding_of(settings);
  const std::size_t size = current.size();
  // Makes a new view of current at each call, so after the swap it shows the new generation. The
  // extent comes from members, which keeps the fixed size known to the compiler.
  const auto scored = [&] {
    return std::span<const Chromosome, decltype(members(current))::extent>(members(current));
  };
  std::size_t best = first_population(members(current), breeding.arm);
  int generations = 0, since_start = 0;
  std::uint64_t evaluations = size;
  Seen seen;
  std::uint64_t distinct = seen.count_new(scored());
  Frame frame;
  auto record = [&](std::size_t elite) {
    if (!sink) return;
    const bool framed = frames == TraceFrames::with;
    if (framed) frame_of(frame, scored(), best, elite, settings.slots);
    (*sink)(row_of(scored(), best, generations, evaluations), framed ? &frame : nullptr);
  };
  // Kept across fresh starts: a new population that begins worse than an earlier one adds nothing
  // to improvements, whose fitness values therefore fall strictly.
  float best_so_far = INFINITY;
  const auto improved = [&] {
    if (current[best].fitness >= best_so_far) return;
    best_so_far = current[best].fitness;
    if (improvements) improvements->push_back({evaluations, best_so_far});
  };
  // An elite index equal to the population's size means that there is none, as in the first
  // population.
  record(size);
  improved();
  bool solved = reaches_target(current[best].fitness, settings.stop), stuck = false;
  // The last population a budget of evaluations allows.
  const std::uint64_t last =
      settings.max_evaluations > 0 ? settings.max_evaluations - size : UINT64_MAX;
  // Tests whether one more whole population fits. With a budget of 35 and ten members, last is 25:
  // the run goes on at 10 and 20 evaluations and ends at 30. The subtraction needs a budget of at
  // least one population, which runs_can_end checks.
  while (!solved && generations < settings.max_generations && evaluations <= last) {
    std::size_t elite = size;
    // A fresh start takes a pass of the loop without adding a generation, so its row repeats the
    // number of the generation before it. The loop's condition comes first, so none is made once
    // the generation limit is reached.
    if (settings.restart > 0 && since_start == settings.restart) {
      // A fresh start, scored like the first: its draws and evaluations count.
      best = first_population(members(current), breeding.arm);
      since_start = 0;
      elite = fresh_start(size);
    } else {
      elite = breed_generation(scored(), members(next), best, breeding);
      // Left before the swap and the counting, so current, generations and evaluations still
      // describe the last population that was completed.
      if (elite == kStuck) {
        stuck = true;
        break;
      }
      std::swap(current, next);
      ++generations;
      ++since_start;
    }
    // Counted before record, whose row carries the evaluations including this population's, and
    // before improved, which stores the same count.
    evaluations += size;
    distinct += seen.count_new(scored());
    record(elite);
    improved();
    solved = reaches_target(current[best].fitness, settings.stop);
  }
  // The time spent in the sink is part of this, so a traced run's seconds include the tracing.
  const double seconds = seconds_since(start);
  const std::uint64_t draws = rand_calls() - seeded;
  // A run scores valid chromosomes only, each counted once.
  assert(distinct <= kValidChromosomes);
  // The best pair is that of the last population, which can be worse than an earlier one after a
  // fresh start or without elitism; improvements holds the best of the whole run.
  return {.seed = seed,
          .generations = generations,
          .evaluations = evaluations,
          .draws = draws,
          .seconds = seconds,
          .distinct = static_cast<std::uint32_t>(distinct),
          .best = best_pair_of(current[best]),
          .solved = solved,
          .stuck = stuck,
          .unused = {}};
}

// The run in populations of the settings' size.
SeededRun breed_run(unsigned seed, const LabSettings& settings, const TraceSink* sink,
                    TraceFrames frames, std::vector<Improvement>* improvements) {
  if (settings.population == POPULATION_SIZE) {
    Population current, next;
    return breed_run(seed, settings, sink, frames, improvements, current, next);
  }
  std::vector<Chromosome> current(settings.population), next(settings.population);
  return breed_run(seed, settings, sink, frames, improvements, current, next);
}

Gene nearest_gene(double angle) {
  // Round to the nearest 1/128 and keep inside the valid range.
  constexpr long largest = kLargestValidNumber;
  // An angle of 1.006 is 128.768 steps and becomes 129. The clamp turns negative angles to 0 and
  // those past the largest valid number to that number.
  const long steps = std::clamp(std::lround(angle * kGeneScale), 0L, largest);
  return encode_angle(static_cast<float>(steps) / kGeneScale);
}

// The nearest distance with as many digits as it takes to tell it from the
// stop distance: the float nearest 0.05 lies just above the double 0.05.
std::string apart(float nearest, double stop) {
  const double value = static_cast<double>(nearest);
  // Seventeen digits tell any two doubles apart, so the loop can stop there; it also ends there
  // when the two values are equal.
  int precision = 1;
  while (precision < 17 && general(value, precision) == general(stop, precision)) ++precision;
  const std::string distinct = general(value, precision);
  const std::string shortest = exact(nearest);
  // The longer text wins, so the message shows no fewer digits than the float's own shortest form,
  // even where fewer would tell the two apart.
  return distinct.size() > shortest.size() ? distinct : shortest;
}

}  // namespace

// Without a sink breed_run builds neither rows nor frames, so the run pays nothing for tracing.
SeededRun run_ga(unsigned seed, const LabSettings& settings,
                 std::vector<Improvement>* improvements) {
  return breed_run(seed, settings, nullptr, TraceFrames::without, improvements);
}

SeededRun trace_ga(unsigned seed, const LabSettings& settings, TraceFrames frames,
                   const TraceSink& sink) {
  return breed_run(seed, settings, &sink, frames, nullptr);
}

SeededRun trace_ga(unsigned seed, std::vector<TraceRow>& rows, const LabSettings& settings,
                   std::vector<Frame>* frames) {
  rows.clear();
  if (frames) frames->clear();
  return trace_ga(seed, settings, frames ? TraceFrames::with : TraceFrames::without,
                  [&](const TraceRow& row, const Frame* frame) {
                    rows.push_back(row);
                    // A copy, because breed_run fills the same Frame again for the next
                    // generation.
                    if (frames && frame) frames->push_back(*frame);
                  });
}

// What a run spends before its first fresh start is due: restarting after 5 generations of ten
// members gives 10 * (1 + 5) = 60. Without restarts the first attempt has no such end, hence
// infinity.
double first_attempt_evaluations(const LabSettings& settings) {
  return settings.restart > 0
             ? static_cast<double>(evaluations_after(settings.restart, 0, settings.population))
             : HUGE_VAL;
}

std::uint64_t unsolved_evaluations(const LabSettings& settings) {
  const std::uint64_t generations =
      evaluations_after(settings.max_generations, settings.restart, settings.population);
  // Every generation and fresh start scores a whole population.
  const std::uint64_t whole_populations =
      settings.max_evaluations / settings.population * settings.population;
  // A budget of 0 means no budget. Otherwise the lower limit counts, with the budget cut to whole
  // populations as breed_run spends it: 35 becomes 30 for ten members.
  return settings.max_evaluations > 0 ? std::min(generations, whole_populations) : generations;
}

// Random search scores one chromosome at a time, so a budget of 35 is used in full, and it has no
// fresh starts, so the restart setting is passed as 0.
std::uint64_t random_search_budget(const LabSettings& settings) {
  const std::uint64_t generations =
      evaluations_after(settings.max_generations, 0, settings.population);
  return settings.max_evaluations > 0 ? std::min(generations, settings.max_evaluations)
                                      : generations;
}

std::uint64_t evaluations_after(int generations, int restart, std::uint64_t population) {
  const auto g = static_cast<std::uint64_t>(generations);
  const auto every = static_cast<std::uint64_t>(restart);
  // A fresh start due after the last generation is not made, hence g - 1. Ten generations with a
  // restart every 5 have one fresh start, and ten members then make 10 * (1 + 10 + 1) = 120
  // evaluations. The tests for 0 keep g - 1 from wrapping and the division from a zero divisor.
  const std::uint64_t fresh = every == 0 || g == 0 ? 0 : (g - 1) / every;
  return population * (1 + g + fresh);
}

SeededRun random_search(unsigned seed, const LabSettings& settings,
                        std::vector<Improvement>* improvements) {
  const Clock::time_point start = Clock::now();
  std::srand(seed);
  const std::uint64_t seeded = rand_calls();
  const std::uint64_t budget = random_search_budget(settings);
  // Generations stay 0 and stuck stays false, since nothing here breeds.
  SeededRun run{};
  run.seed = seed;
  float best_fitness = INFINITY;
  Seen seen;
  while (!run.solved && run.evaluations < budget) {
    Chromosome candidate = random_chromosome();
    candidate.fitness = chromosome_fitness(candidate, settings.arm);
    ++run.evaluations;
    if (seen.mark(candidate)) ++run.distinct;
    // Strictly less, so of equal candidates the first is kept; unlike breed_run's, this best is
    // that of the whole run.
    if (candidate.fitness < best_fitness) {
      best_fitness = candidate.fitness;
      run.best = best_pair_of(candidate);
      if (improvements) improvements->push_back({run.evaluations, best_fitness});
    }
    run.solved = reaches_target(candidate.fitness, settings.stop);
  }
  run.seconds = seconds_since(start);
  run.draws = rand_calls() - seeded;
  return run;
}

SeededRun run_job(const Job& job) {
  return job.search == Search::genetic ? run_ga(job.seed, *job.settings)
                                       : random_search(job.seed, *job.settings);
}

SeededRun run_job(const Job& job, std::vector<Improvement>& improvements) {
  return job.search == Search::genetic ? run_ga(job.seed, *job.settings, &improvements)
                                       : random_search(job.seed, *job.settings, &improvements);
}

// Each job holds a pointer to settings and no copy, so the settings have to outlive the jobs.
std::vector<Job> seeded_jobs(unsigned long first, unsigned long count, const LabSettings& settings,
                             Search search) {
  std::vector<Job> jobs;
  jobs.reserve(count);
  for (unsigned long i = 0; i < count; ++i)
    jobs.push_back({&settings, static_cast<unsigned>(first + i), search});
  return jobs;
}

// The nearest error depends on the arm and not on the stop distance, so the arm alone is the key.
// The cache belongs to the caller and grows by one entry for each new arm.
float nearest_error(GridCache& cache, const Arm& arm) {
  for (const GridCache::Entry& entry : cache.entries)
    if (entry.arm == arm) return entry.nearest;
  cache.entries.push_back({arm, exhaustive_grid(arm).best_error});
  return cache.entries.back().nearest;
}

// The cheap checks come first and hold for bounded runs too; the grid is searched only when
// nothing but a solution would end a run.
Status runs_can_end(const LabSettings& settings, bool bounded, GridCache& cache) {
  const Arm& arm = settings.arm;
  const double distance = std::hypot(arm.target_x, arm.target_y);
  // Links of 4 and 3.5 reach distances from 0.5 to 7.5; the stop distance widens the ring at both
  // edges, as a tip that close counts as there.
  const double inner = std::abs(arm.link1 - arm.link2), outer = arm.link1 + arm.link2;
  const std::string target =
      "target (" + general(arm.target_x) + ", " + general(arm.target_y) + ")";
  if (distance > outer + settings.stop || distance < inner - settings.stop)
    return Failure{target + " is out of reach: the tip reaches distances " + general(inner) +
                   " to " + general(outer) + " from the base"};
  if (settings.max_evaluations > 0 && settings.max_evaluations < settings.population)
    return Failure{"--max-evaluations " + whole(settings.max_evaluations) +
                   " does not hold the first population of " + whole(settings.population)};
  if (bounded) return done();
  // Some pair stops a run exactly when the nearest one does.
  const float nearest = nearest_error(cache, arm);
  if (reaches_target(nearest, settings.stop)) return done();
  return Failure{"no pair of genes puts the tip within " + general(settings.stop) + " of " +
                 target + ": the nearest is " + apart(nearest, settings.stop) +
                 " away (give --max-generations or --max-evaluations to run anyway)"};
}

namespace {

// One search of the grid: its result and the pairs within the stop
// distance, first gene high.
struct GridSearch {
  Arm arm;
  double stop;
  GridResult result;
  std::vector<unsigned> within;
};

GridSearch search_grid(const Arm& arm, double stop) {
  const std::vector<float>& errors = grid_errors(arm);
  GridSearch search{arm, stop, {0, 0, 0.0f, 0.0f, INFINITY}, {}};
  GridResult& grid = search.result;
  for (unsigned i = 0; i <= kLargestValidNumber; ++i) {
    for (unsigned j = 0; j <= kLargestValidNumber; ++j) {
      // The errors lie in rows of kLargestValidNumber + 1, while the pairs kept below are packed
      // by GENE_BITS, so the two indices of one pair differ.
      const float error = errors[i * (kLargestValidNumber + 1) + j];
      ++grid.pairs;
      if (reaches_target(error, stop)) {
        ++grid.within;
        search.within.push_back(i << GENE_BITS | j);
      }
      // Of equally near pairs the first met is kept: the lowest first gene, then the lowest
      // second.
      if (error < grid.best_error) {
        grid.best_theta1 = angle_of(static_cast<std::uint16_t>(i));
        grid.best_theta2 = angle_of(static_cast<std::uint16_t>(j));
        grid.best_error = error;
      }
    }
  }
  return search;
}

// Each arm and stop distance's grid is searched once in a process: a study
// asks for it for its check, its table, its pairs and its picture.
const GridSearch& grid_of(const Arm& arm, double stop) {
  static std::deque<GridSearch> searched;  // whose entries stay where they are
  for (const GridSearch& search : searched)
    if (search.arm == arm && search.stop == stop) return search;
  // A new stop distance for an arm already scored costs one more pass over the errors that
  // grid_errors kept, and no new scoring.
  searched.push_back(search_grid(arm, stop));
  return searched.back();
}

}  // namespace

// The error of first gene i and second gene j stands at i * (kLargestValidNumber + 1) + j. The
// reference stays valid for the life of the process.
const std::vector<float>& grid_errors(const Arm& arm) {
  struct Scored {
    Arm arm;
    std::vector<float> errors;
  };
  static std::deque<Scored> scored;  // whose entries stay where they are
  for (const Scored& entry : scored)
    if (entry.arm == arm) return entry.errors;
  // Scoring's own fitness: reach_error's bits, from the table of turns.
  std::vector<float> errors((kLargestValidNumber + 1) * (kLargestValidNumber + 1));
  grid_fitness(arm, errors);
  scored.push_back({arm, std::move(errors)});
  return scored.back().errors;
}

GridResult exhaustive_grid(const Arm& arm, double stop) { return grid_of(arm, stop).result; }

std::vector<unsigned> grid_pairs_within(const Arm& arm, double stop) {
  return grid_of(arm, stop).within;
}

ClosedForm closed_form(const Arm& arm) {
  // Law of cosines: |target|^2 = l1^2 + l2^2 + 2 l1 l2 cos theta2.
  const double l1 = arm.link1, l2 = arm.link2;
  const double r2 = arm.target_x * arm.target_x + arm.target_y * arm.target_y;
  // A target out of reach would give a cosine beyond 1 or -1, and acos no number; clamped, the arm
  // lies straight or folded. Links 4 and 3.5 with target (-1.25, 2) give (5.5625 - 28.25) / 28,
  // about -0.81.
  const double c = std::clamp((r2 - l1 * l1 - l2 * l2) / (2.0 * l1 * l2), -1.0, 1.0);
  ClosedForm result{c, {}};
  const double turn = 2.0 * std::numbers::pi;
  for (int branch = 0; branch < 2; ++branch) {
    // The same cosine belongs to two elbow angles of opposite sign. For -0.81 they are about 2.52
    // and -2.52, the second stored as 3.77; at 1 or -1 the two poses coincide.
    const double theta2 = (branch == 0 ? 1.0 : -1.0) * std::acos(c);
    // The direction of the target, less the angle by which the bent second link turns the tip away
    // from the first.
    const double theta1 = std::atan2(arm.target_y, arm.target_x) -
                          std::atan2(l2 * std::sin(theta2), l1 + l2 * std::cos(theta2));
    ClosedFormPose& pose = result.pose[branch];
    // fmod keeps the sign of its argument, so whole turns are added first: theta1 can go down to
    // -2 pi and gets two, theta2 only to -pi and gets one.
    pose.theta1 = std::fmod(theta1 + 2 * turn, turn);
    pose.theta2 = std::fmod(theta2 + turn, turn);
    // Computed from the angles rather than copied from the target, so it shows where the pose
    // really ends when the cosine was clamped.
    const Point tip = arm_tip(arm, pose.theta1, pose.theta2);
    pose.tip_x = tip.x;
    pose.tip_y = tip.y;
    // Each pose is scored twice as genes, encoded straight from its angles and by way of
    // nearest_gene. Both errors use the decoded genes, so they include what the encoding loses.
    pose.truncated1 = encode_angle(static_cast<float>(pose.theta1));
    pose.truncated2 = encode_angle(static_cast<float>(pose.theta2));
    pose.truncated_error =
        reach_error(decode_gene(pose.truncated1), decode_gene(pose.truncated2), arm);
    pose.rounded1 = nearest_gene(pose.theta1);
    pose.rounded2 = nearest_gene(pose.theta2);
    pose.rounded_error = reach_error(decode_gene(pose.rounded1), decode_gene(pose.rounded2), arm);
  }
  return result;
}

// Numbers the branches as closed_form does: 2.52 has a positive sine and gives 0, 3.77 a negative
// one and gives 1. A straight arm, at angle 0, counts as branch 0.
int elbow_branch(double theta2) { return std::sin(theta2) >= 0.0 ? 0 : 1; }

std::size_t solved_count(const std::vector<SeededRun>& runs) {
  std::size_t solved = 0;
  for (const SeededRun& run : runs) solved += run.solved ? 1 : 0;
  return solved;
}

}  // namespace ga_ik::lab
