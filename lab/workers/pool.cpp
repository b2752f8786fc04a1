#include "lab/workers/pool.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "lab/files/io.h"

namespace ga_ik::lab {

namespace {

// Items handed to a worker at a time: two, so that it never waits for the
// next while the parent reads its last result.
constexpr std::size_t kInFlight = 2;

struct Worker {
  pid_t pid = -1;
  int to = -1;                         // the pipe the parent sends item numbers on
  int from = -1;                       // the pipe the worker sends results on
  std::deque<std::size_t> held;        // items sent and not yet answered, in order
  std::vector<unsigned char> partial;  // a result read in part
};

// In a worker: computes the items it is sent until its pipe ends, then
// ends without running the parent's exit handlers or flushing its buffers.
[[noreturn]] void work(int to, int from, const WorkItems& items, pid_t parent) {
  // A worker dies with its parent, however the parent ends; one whose
  // parent is already gone (it died before the call) ends at once.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  // A signal ends a worker plainly: the parent's output files are the
  // parent's to clean up.
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS})
    std::signal(signal, SIG_DFL);
  // Each result goes out as its size and its bytes.
  std::vector<unsigned char> result;
  std::uint64_t index = 0;
  while (read_all(to, &index, sizeof index)) {
    result.clear();
    items.item(static_cast<std::size_t>(index), result);
    const std::uint64_t size = result.size();
    if (!write_all(from, &size, sizeof size) || !write_all(from, result.data(), result.size()))
      _exit(1);
  }
  _exit(0);
}

std::string status_text(int status) {
  if (WIFSIGNALED(status)) {
    const char* name = strsignal(WTERMSIG(status));
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           (name ? name : "unknown") + ")";
  }
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  return "stopped";
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The parent ignores SIGPIPE while it hands out work, so that a worker that
// died shows as a failed write, not as the parent's end.
struct IgnoreSigpipe {
  struct sigaction old {};
  IgnoreSigpipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &old);
  }
  ~IgnoreSigpipe() { sigaction(SIGPIPE, &old, nullptr); }
  IgnoreSigpipe(const IgnoreSigpipe&) = delete;
  IgnoreSigpipe& operator=(const IgnoreSigpipe&) = delete;
};

// The parent's side of a running pool.
struct Pool {
  const WorkItems& items;
  std::vector<Worker> workers;
  std::map<std::size_t, std::vector<unsigned char>> early;  // results ahead of the next to take
  std::size_t next = 0;                                     // the next item to hand out
  std::size_t taken = 0;                                    // results taken, all in item order
  std::size_t done = 0;                                     // results arrived
  std::size_t open = 0;                                     // workers whose results have not ended
};

// Ends every worker for good: their results are no longer wanted, and
// SIGKILL ends a stopped worker too, where SIGTERM would wait until it went
// on.
void stop_all(Pool& pool) {
  for (Worker& worker : pool.workers) {
    close_fd(worker.to);
    close_fd(worker.from);
    if (worker.pid > 0) kill(worker.pid, SIGKILL);
  }
  for (Worker& worker : pool.workers) {
    if (worker.pid > 0) waitpid(worker.pid, nullptr, 0);
    worker.pid = -1;
  }
}

// A failure of the system calls themselves, which every item shares.
Failure cannot(Pool& pool, const char* what, int error) {
  stop_all(pool);
  return {std::string(what) + ": " + strerror(error)};
}

// A failure of one worker, naming the items it held.
Failure failed(Pool& pool, const Worker& worker, const std::string& reason) {
  std::string held;
  for (const std::size_t item : worker.held) {
    if (!held.empty()) held += " and ";
    held += pool.items.name(item);
  }
  stop_all(pool);
  if (held.empty()) return {"a worker " + reason};
  return {"a worker failed on " + held + ": " + reason};
}

// The status of a worker that has ended, or is to be ended.
int reap(Worker& worker) {
  close_fd(worker.to);
  close_fd(worker.from);
  int status = 0;
  waitpid(worker.pid, &status, 0);
  worker.pid = -1;
  return status;
}

// Starts worker w; false, with errno set, when it cannot be.
bool start_worker(Pool& pool, std::size_t w) {
  int to[2], from[2];
  if (pipe(to) != 0) return false;
  if (pipe(from) != 0) {
    const int error = errno;
    for (const int fd : to) close(fd);
    errno = error;
    return false;
  }
  const pid_t parent = getpid();
  Worker& worker = pool.workers[w];
  worker.pid = fork();
  if (worker.pid < 0) {
    const int error = errno;
    for (const int fd : {to[0], to[1], from[0], from[1]}) close(fd);
    errno = error;
    return false;
  }
  if (worker.pid == 0) {
    close(to[1]);
    close(from[0]);
    for (std::size_t e = 0; e < w; ++e) {
      close(pool.workers[e].to);
      close(pool.workers[e].from);
    }
    work(to[0], from[1], pool.items, parent);
  }
  close(to[0]);
  close(from[1]);
  worker.to = to[1];
  worker.from = from[0];
  return true;
}

// Starts the workers; when the system lets fewer start (a limit on
// processes, say), the work goes on with those that did, and a note says
// so. Fails only when none starts.
Status start_workers(Pool& pool) {
  std::size_t started = 0;
  while (started < pool.workers.size() && start_worker(pool, started)) ++started;
  if (started == 0) return cannot(pool, "cannot start workers", errno);
  if (started < pool.workers.size()) {
    const int error = errno;
    if (pool.items.note)
      pool.items.note(std::to_string(started) + " of " + std::to_string(pool.workers.size()) +
                      " workers started (" + strerror(error) + "); the work goes on with those");
    pool.workers.resize(started);
  }
  pool.open = pool.workers.size();
  return done();
}

// Items go out in order, a few to each worker, and the next to whichever
// answers: long runs do not hold up a share of short ones. A worker that
// cannot be written to has ended: its status tells why.
Status hand_out(Pool& pool, Worker& worker) {
  while (pool.next < pool.items.count && worker.held.size() < kInFlight) {
    const std::uint64_t index = pool.next;
    if (!write_all(worker.to, &index, sizeof index))
      return failed(pool, worker, status_text(reap(worker)));
    worker.held.push_back(pool.next++);
  }
  if (pool.next == pool.items.count) close_fd(worker.to);  // no more work: the worker ends
  return done();
}

// Hands on the results that are next in item order.
void take_results(Pool& pool) {
  for (auto next = pool.early.begin(); next != pool.early.end() && next->first == pool.taken;
       next = pool.early.erase(next)) {
    pool.items.take(next->first, next->second);
    ++pool.taken;
  }
}

// Files the whole results in worker's partial bytes: each is its size and
// its bytes.
Status file_results(Pool& pool, Worker& worker) {
  std::size_t used = 0;
  std::uint64_t size = 0;
  while (worker.partial.size() - used >= sizeof size) {
    std::memcpy(&size, worker.partial.data() + used, sizeof size);
    if (worker.partial.size() - used - sizeof size < size) break;
    if (worker.held.empty()) return failed(pool, worker, "sent a result it was not asked for");
    const auto first = worker.partial.begin() + static_cast<long>(used + sizeof size);
    pool.early[worker.held.front()].assign(first, first + static_cast<long>(size));
    worker.held.pop_front();
    used += sizeof size + size;
    pool.items.progress(++pool.done);
  }
  take_results(pool);
  worker.partial.erase(worker.partial.begin(), worker.partial.begin() + static_cast<long>(used));
  return done();
}

// Reads what a worker has sent, and hands it more work.
Status read_worker(Pool& pool, Worker& worker) {
  unsigned char buffer[4096];
  const ssize_t n = read(worker.from, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return done();
  if (n <= 0) {
    // The end of its results: fine once it holds nothing and has no
    // partial result, a failure otherwise.
    const bool clean = worker.held.empty() && worker.partial.empty();
    const int status = reap(worker);
    --pool.open;
    if (!clean || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return failed(pool, worker, status_text(status));
    return done();
  }
  worker.partial.insert(worker.partial.end(), buffer, buffer + n);
  if (Status filed = file_results(pool, worker); !filed) return filed;
  if (worker.to >= 0) return hand_out(pool, worker);
  return done();
}

// Waits for results until every worker has ended.
Status collect(Pool& pool) {
  while (pool.open > 0) {
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    for (Worker& worker : pool.workers) {
      if (worker.from < 0) continue;
      polled.push_back({worker.from, POLLIN, 0});
      owners.push_back(&worker);
    }
    if (poll(polled.data(), polled.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return cannot(pool, "cannot wait for workers", errno);
    }
    for (std::size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      if (Status read = read_worker(pool, *owners[p]); !read) return read;
    }
  }
  return done();
}

}  // namespace

Status run_items(const WorkItems& items, unsigned jobs) {
  Pool pool{items, {}, {}};
  const std::size_t wanted = std::min<std::size_t>(std::max(jobs, 1u), items.count);
  if (wanted <= 1) {
    std::vector<unsigned char> result;
    for (std::size_t i = 0; i < items.count; ++i) {
      result.clear();
      items.item(i, result);
      items.progress(i + 1);
      items.take(i, result);
    }
    return done();
  }

  const IgnoreSigpipe ignore_sigpipe;
  std::fflush(nullptr);  // nothing buffered is written twice by a worker
  pool.workers.resize(wanted);
  if (Status started = start_workers(pool); !started) return started;
  for (Worker& worker : pool.workers)
    if (Status given = hand_out(pool, worker); !given) return given;
  return collect(pool);
}

}  // namespace ga_ik::lab
