#include "lab/workers/jobs.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "lab/workers/pool.h"

namespace ga_ik::lab {

Result<std::vector<SeededRun>> run_jobs(const std::vector<Job>& jobs, unsigned workers) {
  ProgressBar bar = progress_start("runs", jobs.size());
  return run_in_workers<SeededRun>(
      jobs.size(), workers, [&](std::size_t i) { return run_job(jobs[i]); },
      [&](std::size_t done) { progress_show(bar, done); },
      [&](std::size_t i) { return "seed " + std::to_string(jobs[i].seed); },
      [](const std::string& note) { std::fprintf(stderr, "ga_ik_lab: %s\n", note.c_str()); });
}

ProgressBar progress_start(const char* label, unsigned long total) {
  const auto now = std::chrono::steady_clock::now();
  return {isatty(STDERR_FILENO) != 0, label, total, now, now};
}

void progress_show(ProgressBar& bar, unsigned long done) {
  if (!bar.live) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < bar.total && now - bar.drawn < std::chrono::milliseconds(100)) return;
  bar.drawn = now;
  // Runs done, runs a second and the time left, in fewer than 80 columns.
  const double seconds = std::chrono::duration<double>(now - bar.started).count();
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  const double left = rate > 0 ? static_cast<double>(bar.total - done) / rate : 0.0;
  const unsigned long width = 20;
  const unsigned long filled = width * done / bar.total;
  const long long whole_left = static_cast<long long>(left);
  std::fprintf(stderr, "\r%.8s [%s%s] %lu/%lu, %.0f/s, %lld:%02lld left   ", bar.label,
               std::string(filled, '#').c_str(), std::string(width - filled, '.').c_str(), done,
               bar.total, rate, whole_left / 60, whole_left % 60);
  if (done == bar.total) std::fprintf(stderr, "\r%79s\r", "");
  std::fflush(stderr);
}

}  // namespace ga_ik::lab
