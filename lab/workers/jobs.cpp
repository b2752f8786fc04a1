#include "lab/workers/jobs.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "lab/workers/pool.h"

namespace ga_ik::lab {

namespace {

// A run travels as its bytes and then each improvement's evaluations and
// best, twelve bytes without padding.
constexpr std::size_t kImprovementBytes = sizeof(std::uint64_t) + sizeof(float);

void put_run(std::vector<unsigned char>& out, const SeededRun& run,
             std::span<const Improvement> improvements) {
  out.resize(sizeof run + improvements.size() * kImprovementBytes);
  unsigned char* at = out.data();
  std::memcpy(at, &run, sizeof run);
  at += sizeof run;
  for (const Improvement& improvement : improvements) {
    std::memcpy(at, &improvement.evaluations, sizeof improvement.evaluations);
    std::memcpy(at + sizeof improvement.evaluations, &improvement.best, sizeof improvement.best);
    at += kImprovementBytes;
  }
}

}  // namespace

Status run_jobs(const std::vector<Job>& jobs, unsigned workers, const TakeRun& take) {
  ProgressBar bar = progress_start("runs", jobs.size());
  std::vector<Improvement> improvements;
  const WorkItems work{
      jobs.size(),
      [&](std::size_t i, std::vector<unsigned char>& out) {
        improvements.clear();
        const SeededRun run = run_job(jobs[i], improvements);
        put_run(out, run, improvements);
      },
      [&](std::size_t i, std::span<const unsigned char> bytes) {
        SeededRun run;
        std::memcpy(&run, bytes.data(), sizeof run);
        improvements.resize((bytes.size() - sizeof run) / kImprovementBytes);
        const unsigned char* at = bytes.data() + sizeof run;
        for (Improvement& improvement : improvements) {
          std::memcpy(&improvement.evaluations, at, sizeof improvement.evaluations);
          std::memcpy(&improvement.best, at + sizeof improvement.evaluations,
                      sizeof improvement.best);
          at += kImprovementBytes;
        }
        take(i, run, improvements);
      },
      [&](std::size_t done) { progress_show(bar, done); },
      [&](std::size_t i) { return "seed " + std::to_string(jobs[i].seed); },
      [](const std::string& note) { std::fprintf(stderr, "ga_ik_lab: %s\n", note.c_str()); }};
  return run_items(work, workers);
}

namespace {

// What a signal that ends the lab found before the bar took it, to hand it
// on: removing pending files, then the default end.
struct sigaction before_bar[3];
constexpr int kEndingSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Clears the bar's line, so that the shell's prompt starts on a clean one,
// and hands the signal on to what was there before.
void clear_bar_and_hand_on(int signal) {
  static constexpr char kClear[] = "\r\033[K";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kClear, sizeof kClear - 1);
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
    if (kEndingSignals[i] == signal) sigaction(signal, &before_bar[i], nullptr);
  std::raise(signal);
}

void clear_bar_on_signals() {
  for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
    sigaction(kEndingSignals[i], nullptr, &before_bar[i]);
    if (before_bar[i].sa_handler == SIG_IGN) continue;  // left ignored, as the caller asked
    struct sigaction action {};
    action.sa_handler = clear_bar_and_hand_on;
    sigemptyset(&action.sa_mask);
    sigaction(kEndingSignals[i], &action, nullptr);
  }
}

}  // namespace

ProgressBar progress_start(const char* label, unsigned long total) {
  const auto now = std::chrono::steady_clock::now();
  const bool live = isatty(STDERR_FILENO) != 0;
  if (live) clear_bar_on_signals();
  return {live, label, total, now, now};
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
  const long long whole_left = static_cast<long long>(left);
  char counts[96];
  std::snprintf(counts, sizeof counts, " %lu/%lu, %.0f/s, %lld:%02lld left", done, bar.total, rate,
                whole_left / 60, whole_left % 60);
  // The line keeps within the terminal's width, less a column, or a
  // redraw would wrap onto a new line each time; the bar takes what is
  // left, up to 20 columns.
  winsize size{};
  const std::size_t columns =
      ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
  std::string line = std::string(bar.label).substr(0, 8);
  const std::size_t room = columns - 1 > line.size() + 3 + std::strlen(counts)
                               ? columns - 1 - line.size() - 3 - std::strlen(counts)
                               : 0;
  const std::size_t width = std::min<std::size_t>(20, room);
  if (width > 0) {
    const std::size_t filled = width * done / bar.total;
    line += " [" + std::string(filled, '#') + std::string(width - filled, '.') + "]";
  }
  line += counts;
  line.resize(std::min(line.size(), columns - 1));
  std::fprintf(stderr, "\r%s\033[K", line.c_str());
  if (done == bar.total) std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace ga_ik::lab
