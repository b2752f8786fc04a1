// What this machine gives a command: the cores it may run on and the
// memory that bounds how many runs it holds.
#pragma once

#include <cstdint>
#include <string>

namespace ga_ik::lab {

// The most worker processes a command may ask for.
inline constexpr unsigned kMaxJobs = 256;

// The cores this process may run on, at least 1 and at most kMaxJobs; in
// a browser, which runs the lab in one worker, 1.
unsigned online_cores();

// The most runs one command holds (count times the values, twice for
// compare): a run takes 48 bytes and the statistics copy a few more, so a
// quarter of the memory this process may take at 224 bytes a run; at least
// 100,000. That memory is the least of the machine's, the limits on the
// process's address space and data (ulimit -v, -d) and its cgroup's
// (what a batch scheduler or a container allows).
unsigned long max_runs();

// The least of the limits in the files named file of the cgroup at path
// (as /proc/self/cgroup names it) under root and of every cgroup above it,
// up to root itself: a batch scheduler sets its job's limit on a cgroup
// above the one its task runs in (Slurm's job_N above step_M above
// task_K). A file that is missing or says "max" is no limit.
std::uint64_t tightest_cgroup_limit(const std::string& root, std::string path, const char* file);

}  // namespace ga_ik::lab
