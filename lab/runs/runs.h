// The experiments of the lab: seeded runs of the genetic algorithm, the
// baselines it is measured against (random search, the exhaustive grid) and
// the exact answer of the two-link arm. Unlike the solver these allocate:
// traces and samples grow with the run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "genome/genome.h"
#include "lab/result/result.h"
#include "lab/settings/settings.h"

namespace ga_ik::lab {

// The best chromosome a search met: its genes' numbers (their angles in
// steps of 1/128) and its fitness.
struct BestPair {
  std::uint16_t first, second;
  float fitness;

  friend bool operator==(const BestPair&, const BestPair&) = default;
};
BestPair best_pair_of(const Chromosome& chromosome);
// The angle of a gene number, as decode_gene gives it, and a gene's number.
float angle_of(std::uint16_t steps);
std::uint16_t gene_steps(const Gene& gene);

// The chromosomes of valid genes, which are all a run can score: its
// distinct evaluations are at most this many.
inline constexpr std::uint32_t kValidChromosomes =
    (kLargestValidNumber + 1) * (kLargestValidNumber + 1);

// One seeded search: a run of the genetic algorithm after std::srand(seed),
// bred without any console output, or a random search. Every byte is a
// member, so a run sent between processes sends no undefined byte, and a
// study holds 48 bytes a run.
struct SeededRun {
  unsigned seed = 0;
  int generations = 0;            // generation cycles run (0 for random search)
  std::uint64_t evaluations = 0;  // reach errors computed: a population's size per scoring
  std::uint64_t draws = 0;        // std::rand values taken, seeding excluded
  double seconds = 0;             // wall time of the search alone
  std::uint32_t distinct = 0;     // evaluations of chromosomes scored for the first time
  BestPair best = {};             // the last population's fittest chromosome
  bool solved = false;            // whether the best reached the stop distance
  bool stuck = false;             // whether it ended for want of two parents to draw
  bool unused[2] = {};            // zero: what would be padding
};
static_assert(sizeof(SeededRun) == 48, "a SeededRun has no padding");

// One seeded search to run: the settings, the seed and which search.
// The two searches the lab runs on the same seeds.
enum class Search { genetic, random };

struct Job {
  const LabSettings* settings;
  unsigned seed;
  Search search;
};
SeededRun run_job(const Job& job);

// A moment a search's best so far fell: the evaluations made by then and
// the best fitness met. A run's first is its first population (its first
// evaluation for random search); without elitism a population's best can
// rise again, so these are of the best so far, never of the population.
struct Improvement {
  std::uint64_t evaluations;
  float best;
};
// The improvements of a search's runs, kept whole for a file that needs
// them all: run r's are records[starts[r]] up to records[starts[r + 1]].
struct KeptImprovements {
  std::vector<Improvement> records;
  std::vector<std::size_t> starts{0};
};

// run_job that appends the run's improvements, in order, to improvements.
SeededRun run_job(const Job& job, std::vector<Improvement>& improvements);

// count jobs of one search on the seeds first, first + 1, ...
std::vector<Job> seeded_jobs(unsigned long first, unsigned long count, const LabSettings& settings,
                             Search search);

// How many of the runs reached the stop distance.
std::size_t solved_count(const std::vector<SeededRun>& runs);

// Generation g's population (g = 0 is the first one).
struct TraceRow {
  int generation;
  std::uint64_t evaluations;  // reach errors computed so far, restarts included
  float best, worst;
  double mean, std;      // of the population's fitness values, the deviation over N
  float theta1, theta2;  // the best member's angles
};

// Generation g's whole population of N, for a replay: each member's gene
// numbers (its angles in steps of 1/128), its slots on the wheel, the slot
// the previous best was copied to (N when none, fresh_start(N) for the
// first population of a restart) and the best. A restart's frame follows
// the frame of the generation it ends, with the same generation number.
constexpr std::size_t fresh_start(std::size_t population) { return population + 1; }
struct Frame {
  std::vector<std::uint16_t> first, second;
  std::vector<std::uint32_t> slots;
  std::uint32_t elite = 0;
  std::uint32_t best = 0;
};

SeededRun run_ga(unsigned seed, const LabSettings& settings = {},
                 std::vector<Improvement>* improvements = nullptr);

// Receives every generation of a traced run as it is bred: its row, and
// its population's frame when frames are asked for (nullptr otherwise).
using TraceSink = std::function<void(const TraceRow&, const Frame*)>;

// Whether a trace hands its sink each generation's frame too.
enum class TraceFrames { without, with };

// run_ga that hands every generation to sink as it goes, keeping none.
SeededRun trace_ga(unsigned seed, const LabSettings& settings, TraceFrames frames,
                   const TraceSink& sink);

// trace_ga into vectors, for runs short enough to hold.
SeededRun trace_ga(unsigned seed, std::vector<TraceRow>& rows, const LabSettings& settings = {},
                   std::vector<Frame>* frames = nullptr);

// Random search after std::srand(seed): random valid chromosomes scored one
// by one until one is within the stop distance, or until its budget.
SeededRun random_search(unsigned seed, const LabSettings& settings = {},
                        std::vector<Improvement>* improvements = nullptr);

// Random search's budget: as many evaluations as a run of max_generations
// without restarts makes, in populations of the settings' size, or
// max_evaluations where that is fewer.
std::uint64_t random_search_budget(const LabSettings& settings);

// The reach errors a run of the genetic algorithm has computed after the
// given number of generations: a population (ga_ik's ten) for the first
// population and one for every generation after it; with a restart every
// `restart` generations (0: never), one more for each fresh start, which
// follows every restart-th generation once the run goes on. (A run that
// ends on a fresh start has made one population more than that.)
std::uint64_t evaluations_after(int generations, int restart = 0,
                                std::uint64_t population = POPULATION_SIZE);

// The evaluations a run has made when its first attempt ends, before its
// first fresh start; infinite for settings without restarts.
double first_attempt_evaluations(const LabSettings& settings);

// The evaluations at which the genetic algorithm's unsolved runs end under
// the settings: evaluations_after their budget of generations and restarts,
// or the whole populations within max_evaluations where that is fewer.
std::uint64_t unsolved_evaluations(const LabSettings& settings);

// All pairs of valid genes.
struct GridResult {
  std::uint64_t pairs;
  std::uint64_t within;  // pairs whose reach error stops a run
  float best_theta1, best_theta2, best_error;
};
GridResult exhaustive_grid(const Arm& arm = kGaIkArm, double stop = STOP_DISTANCE);

// Every pair of valid genes' reach error as scoring gives it, pair (first,
// second) of gene numbers at first * (kLargestValidNumber + 1) + second;
// scored once a process for each arm.
const std::vector<float>& grid_errors(const Arm& arm);

// The pairs of valid genes whose reach error stops a run, each as its gene
// numbers (first << 10 | second), in order.
std::vector<unsigned> grid_pairs_within(const Arm& arm, double stop);

// The nearest pair of genes of each arm already searched, so that settings
// that share an arm search its grid once, whatever their stop distances.
struct GridCache {
  struct Entry {
    Arm arm;
    float nearest;  // the grid's best reach error
  };
  std::vector<Entry> entries;
};
float nearest_error(GridCache& cache, const Arm& arm);

// Whether runs with these settings can end: the target within reach, and
// some pair of genes within the stop distance of it unless bounded (the user
// gave --max-generations or --max-evaluations). The failure says why not.
Status runs_can_end(const LabSettings& settings, bool bounded, GridCache& cache);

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
// REQUIRES: the target is within the arm's reach.
ClosedForm closed_form(const Arm& arm = kGaIkArm);

// Which of the two elbow branches a pose is nearer: 0 (theta2 = +acos) when
// sin theta2 >= 0, else 1.
int elbow_branch(double theta2);

}  // namespace ga_ik::lab
