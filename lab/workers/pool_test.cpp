#include "lab/workers/pool.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace ga_ik;
using namespace ga_ik::lab;

// Items named as the failures show them.
std::string item_name(std::size_t i) { return "item " + std::to_string(i); }

TEST(Workers, ResultsInItemOrderForAnyNumberOfWorkers) {
  auto item = [](std::size_t i) { return static_cast<unsigned>(i * i + 7); };
  for (const unsigned jobs : {1u, 2u, 3u, 8u, 40u}) {
    std::size_t last = 0;
    const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
        37, jobs, item, [&](std::size_t done) { last = done; }, item_name);
    ASSERT_TRUE(computed) << computed.error();
    const std::vector<unsigned>& results = computed.value();
    ASSERT_EQ(results.size(), 37u);
    for (std::size_t i = 0; i < results.size(); ++i) EXPECT_EQ(results[i], item(i));
    EXPECT_EQ(last, 37u);
  }
}

TEST(Workers, AWorkerThatDiesFailsTheWorkAndNamesWhatItHeld) {
  // Items go to whichever worker answers first, so the dying worker holds
  // item 14 first and at most one other item, which need not be 15.
  const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
      30, 3,
      [](std::size_t i) {
        if (i == 14) std::raise(SIGKILL);  // in the worker that takes item 14
        return static_cast<unsigned>(i);
      },
      [](std::size_t) {}, item_name);
  ASSERT_FALSE(computed);
  const std::string& message = computed.error();
  EXPECT_EQ(message.rfind("a worker failed on item 14", 0), 0u) << message;
  std::size_t held = 0;
  for (std::size_t at = message.find("item "); at != std::string::npos;
       at = message.find("item ", at + 1))
    ++held;
  EXPECT_LE(held, 2u) << message;
  EXPECT_NE(message.find(": killed by signal 9"), std::string::npos) << message;
}

TEST(Workers, WorkersThatCannotStartBlameNoItems) {
  // With no file descriptor left for a pipe, no worker starts: the failure
  // is the system's, not that of any item.
  const int lowest_free = dup(0);
  ASSERT_GE(lowest_free, 0);
  close(lowest_free);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const Result<std::vector<unsigned>> computed = run_in_workers<unsigned>(
      10, 4, [](std::size_t i) { return static_cast<unsigned>(i); }, [](std::size_t) {}, item_name);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  ASSERT_FALSE(computed);
  EXPECT_EQ(computed.error(), "cannot start workers: Too many open files");
}

}  // namespace
