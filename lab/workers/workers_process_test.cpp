// ga_ik_lab's worker processes: the same results for any number of them,
// and none left behind or hanging.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/lab_process.h"

namespace {

TEST(LabWorkers, OutputIsTheSameForAnyNumberOfJobs) {
  const std::string commands[] = {"runs --count 40 --seed 3", "compare --count 12 --seed 9",
                                  "sweep --count 15 --vary tail=1,5,9"};
  for (const std::string& command : commands) {
    std::string out[2], csv[2], svg[2];
    for (int j = 0; j < 2; ++j) {
      const std::string c = temp_path("jobs.csv"), v = temp_path("jobs.svg");
      const Outcome outcome = run_lab(command + (j == 0 ? " --jobs 1" : " --jobs 4") + " --csv '" +
                                      c + "' --svg '" + v + "'");
      ASSERT_EQ(outcome.status, 0) << command << ": " << outcome.err;
      out[j] = without_times(outcome.out);
      csv[j] = without_seconds(slurp(c));
      svg[j] = slurp(v);
    }
    EXPECT_EQ(out[0], out[1]) << command;
    EXPECT_EQ(csv[0], csv[1]) << command;
    EXPECT_EQ(svg[0], svg[1]) << command;
    EXPECT_GT(lines_of(csv[0]).size(), 12u) << command;
  }
}

// The worker processes of a running lab: the children of pid.
std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> children;
  std::istringstream list(
      slurp("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children"));
  for (pid_t child = 0; list >> child;) children.push_back(child);
  return children;
}

bool gone(pid_t pid) {
  // Reaped by init, or at least dead: a zombie's state is Z.
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t state = stat.rfind(") ");
  return stat.empty() || (state != std::string::npos && stat[state + 2] == 'Z');
}

// Starts a lab that runs for hours in four workers, and waits until all
// four are there.
pid_t start_long_lab(std::vector<pid_t>& workers) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execl(GA_IK_LAB_PATH, GA_IK_LAB_PATH, "runs", "--count", "8", "--jobs", "4", "--stop", "1e-9",
          "--max-generations", "2000000000", static_cast<char*>(nullptr));
    _exit(127);
  }
  for (int tries = 0; tries < 500 && workers.size() < 4; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers = children_of(pid);
  }
  return pid;
}

TEST(LabWorkers, OrphanedWorkersDieWithTheirParent) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    std::vector<pid_t> workers;
    const pid_t pid = start_long_lab(workers);
    ASSERT_EQ(workers.size(), 4u) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    for (const pid_t worker : workers) {
      bool dead = false;
      for (int tries = 0; tries < 300 && !dead; ++tries) {
        dead = gone(worker);
        if (!dead) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      EXPECT_TRUE(dead) << "worker " << worker << " outlived its parent's " << strsignal(signal);
      if (!dead) kill(worker, SIGKILL);
    }
  }
}

TEST(LabWorkers, StoppedWorkerDoesNotHangTheParent) {
  std::vector<pid_t> workers;
  const pid_t pid = start_long_lab(workers);
  ASSERT_EQ(workers.size(), 4u);
  kill(workers[0], SIGSTOP);
  kill(workers[1], SIGKILL);
  int status = 0;
  bool ended = false;
  for (int tries = 0; tries < 500 && !ended; ++tries) {
    ended = waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  EXPECT_TRUE(ended) << "the parent waited on its stopped worker";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  for (const pid_t worker : workers) EXPECT_TRUE(gone(worker)) << "worker " << worker;
}

TEST(LabWorkers, WorkersFollowTheCoresTheProcessMayUse) {
  if (std::system("command -v taskset >/dev/null") != 0) GTEST_SKIP() << "taskset is not installed";
  const Outcome outcome =
      run_process("taskset", std::string("-c 0 '") + GA_IK_LAB_PATH + "' --help", "</dev/null");
  EXPECT_NE(outcome.out.find("default the online cores (1)"), std::string::npos) << outcome.out;
}

TEST(LabWorkers, FewerWorkersThanAskedForStillDoTheWork) {
  // A limit of three processes for a user of its own, which nothing else
  // runs as: the lab and two workers of the four asked for. The user is
  // this test's alone, taken from its process id, so that test runs side
  // by side (two build trees on one machine) each count their own.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  const std::string user = std::to_string(2000000000u + static_cast<unsigned>(getpid()));
  const std::string command = "bash -c \"ulimit -u 3; exec setpriv --reuid=" + user +
                              " --regid=" + user + " --clear-groups '" + GA_IK_LAB_PATH +
                              "' runs --count 12 --jobs 4\"";
  const Outcome outcome = run_process("env", command, "</dev/null");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_NE(outcome.err.find("2 of 4 workers started"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.out.find("12 of 12 solved"), std::string::npos) << outcome.out;
}

TEST(LabWorkers, WorkersSendNoUndefinedByte) {
#ifdef GA_IK_SANITIZED
  GTEST_SKIP() << "valgrind does not run a sanitized program";
#endif
  if (std::system("command -v valgrind >/dev/null") != 0) {
    if (std::getenv("CI")) FAIL() << "valgrind is not installed";
    GTEST_SKIP() << "valgrind is not installed (Debian: valgrind)";
  }
  const Outcome outcome = run_process(
      "valgrind",
      std::string("--error-exitcode=99 --quiet '") + GA_IK_LAB_PATH + "' runs --count 16 --jobs 4",
      "</dev/null");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
}

}  // namespace
