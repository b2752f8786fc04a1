/*
 * Replaces a file by writing a temporary one in the target's directory and renaming it into place.
 * open_pending creates the temporary file and records its path in a small static table;
 * commit_pending writes, closes and renames it, and falls back to discard_pending on failure. The
 * signal handler reads the same table to unlink what is still pending. An fd of -1 and an empty
 * temp mark a PendingFile that holds nothing more to release.
 */
#include "lab/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "lab/io.h"
#include "lab/text.h"

namespace ga_ik::lab {

namespace {

// The temporary files a signal must remove, as plain storage that a signal
// handler may read.
constexpr int kMaxPending = 4;
char pending_paths[kMaxPending][PATH_MAX];
volatile std::sig_atomic_t pending_used[kMaxPending];

void remove_pending_and_reraise(int signal) {
  for (int i = 0; i < kMaxPending; ++i)
    if (pending_used[i]) unlink(pending_paths[i]);
  // With the default action restored, the raised signal ends the process as that signal would, so
  // the parent sees the true cause.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void guard_signals() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) {
    struct sigaction action {};
    sigaction(signal, nullptr, &action);
    if (action.sa_handler == SIG_IGN) continue;  // left ignored, as the caller asked
    action.sa_handler = remove_pending_and_reraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(signal, &action, nullptr);
  }
}

void track(const std::string& temp, bool on) {
  for (int i = 0; i < kMaxPending; ++i) {
    if (on && !pending_used[i]) {
      // The path is copied before the flag is set, so the handler does not read a half-written
      // slot. The last byte is never written and stays zero, which ends the string.
      std::strncpy(pending_paths[i], temp.c_str(), PATH_MAX - 1);
      pending_used[i] = 1;
      return;
    }
    if (!on && pending_used[i] && temp == pending_paths[i]) {
      pending_used[i] = 0;
      return;
    }
  }
}

// "a/b.svg" gives "a", "b.svg" gives "." and "/b.svg" gives "/".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Failure cannot_write(const std::string& path, int error) {
  // Messages name the path as it was given.
  return {"cannot write " + quoted(path) + ": " + std::strerror(error)};
}

}  // namespace

Result<PendingFile> open_pending(const std::string& path) {
  guard_signals();
  PendingFile file;
  file.path = path;
  // A link is written through: the file it names gets the new bytes.
  char resolved[PATH_MAX];
  // realpath fails for a file that does not exist yet; the path is then used as given.
  file.target = realpath(path.c_str(), resolved) ? std::string(resolved) : path;
  struct stat info {};
  if (stat(file.target.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return cannot_write(path, EISDIR);
  // "out/a.svg" gives "out/.a.svg.XXXXXX", and mkstemp replaces the X's in place. Sharing the
  // target's directory lets rename work, since it cannot cross file systems.
  std::string temp = directory_of(file.target) + "/." + name_of(file.target) + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return cannot_write(path, errno);
  // The file gets the mode a new file would get, or the old file's mode.
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once.
  umask(mask);
  const mode_t mode =
      stat(file.target.c_str(), &info) == 0 ? (info.st_mode & 07777) : (0666 & ~mask);
  // mkstemp creates the file with mode 0600. With a mask of 022 a new target gets 0644 instead.
  fchmod(fd, mode);
  file.temp = temp;
  file.fd = fd;
  track(temp, true);
  return file;
}

Status commit_pending(PendingFile& file, const std::string& text) {
  if (Status written = write_all(file.fd, text.data(), text.size()); !written) {
    discard_pending(file);
    return Failure{"cannot write " + quoted(file.path) + ": " + written.error()};
  }
  const int fd = file.fd;
  // Cleared before close, so that discard_pending does not close the descriptor a second time when
  // close or rename fails.
  file.fd = -1;
  if (close(fd) != 0 || rename(file.temp.c_str(), file.target.c_str()) != 0) {
    // The message is built first, because the calls in discard_pending may change errno.
    const Failure failure = cannot_write(file.path, errno);
    discard_pending(file);
    return failure;
  }
  track(file.temp, false);
  file.temp.clear();
  return done();
}

void discard_pending(PendingFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.temp.empty()) {
    // Unlinked before it leaves the table, so a signal between the two steps still finds the path.
    unlink(file.temp.c_str());
    track(file.temp, false);
    file.temp.clear();
  }
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  const bool has_a = stat(a.c_str(), &sa) == 0;
  const bool has_b = stat(b.c_str(), &sb) == 0;
  // Links to one file, hard or symbolic, compare equal here.
  if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (has_a != has_b) return false;
  // Neither exists yet: the same name in the same resolved directory.
  char da[PATH_MAX];
  char db[PATH_MAX];
  if (!realpath(directory_of(a).c_str(), da) || !realpath(directory_of(b).c_str(), db))
    return a == b;
  return std::strcmp(da, db) == 0 && name_of(a) == name_of(b);
}

}  // namespace ga_ik::lab
