#include "lab/files/pending_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lab/files/internal/paths.h"
#include "lab/files/io.h"
#include "lab/text/text.h"

namespace ga_ik::lab {

namespace internal {

std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Failure cannot_write(const std::string& path, const std::string& reason) {
  return {"cannot write " + quoted(path) + ": " + reason};
}

Failure cannot_write(const std::string& path, int error) {
  return cannot_write(path, std::strerror(error));
}

// The file a path names once every link is followed, a dangling one too.
// Whether the kernel's protected_symlinks would refuse to follow this link
// for us: a link in a sticky, world-writable directory (/tmp) that neither
// we nor the directory's owner own, which another user may have planted
// there to make us write where they choose.
namespace {
bool planted_link(const std::string& link, const struct stat& info) {
  struct stat directory {};
  if (stat(directory_of(link).c_str(), &directory) != 0) return false;
  const bool shared = (directory.st_mode & S_ISVTX) != 0 && (directory.st_mode & S_IWOTH) != 0;
  return shared && info.st_uid != geteuid() && info.st_uid != directory.st_uid;
}
}  // namespace

Result<std::string> resolve(const std::string& path) {
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    if (planted_link(at, info))
      return cannot_write(path, quoted(at) +
                                    " is another user's link in a shared sticky directory, which "
                                    "the system would not follow either");
    char link[PATH_MAX];
    const ssize_t length = readlink(at.c_str(), link, sizeof link - 1);
    if (length < 0) return cannot_write(path, errno);
    const std::string to(link, static_cast<std::size_t>(length));
    at = to.front() == '/' ? to : directory_of(at) + "/" + to;
  }
  return cannot_write(path, ELOOP);
}

// Who a named new file belongs to, beyond doubt where a directory is shared
// by machines (NFS) or by containers of one machine: this boot of this
// machine (the kernel's boot id, new at every boot) and this process's PID
// namespace (its inode), in which alone its process ID means this process.
// Empty where either cannot be read: then no other lab can tell whether
// the file's process is gone, and none removes it.
const std::string& owner_tag() {
  static const std::string tag = [] {
    std::string boot;
    if (std::FILE* in = std::fopen("/proc/sys/kernel/random/boot_id", "r")) {
      for (int c; (c = std::fgetc(in)) != EOF;)
        if (std::isxdigit(c)) boot += static_cast<char>(c);
      std::fclose(in);
    }
    struct stat pid_namespace {};
    if (boot.size() != 32 || stat("/proc/self/ns/pid", &pid_namespace) != 0) return std::string();
    return boot + "-" + whole(static_cast<unsigned long long>(pid_namespace.st_ino));
  }();
  return tag;
}

// A name for the new file beside the target, short whatever the target's
// name, so that it keeps within NAME_MAX: .ga_ik_lab.OWNER.PID.N.
std::string temp_name(const std::string& directory, int attempt) {
  return directory + "/.ga_ik_lab." + (owner_tag().empty() ? "unknown" : owner_tag()) + "." +
         whole(static_cast<unsigned long long>(getpid())) + "." +
         whole(static_cast<unsigned long long>(attempt));
}

}  // namespace internal

namespace {

using internal::cannot_write;
using internal::directory_of;
using internal::owner_tag;
using internal::resolve;
using internal::temp_name;

// Named new files that a signal must remove, as plain storage that a signal
// handler may read. An unnamed file needs none: it vanishes with the
// process. A named one lives only between its link and its rename, or the
// whole time where the file system has no O_TMPFILE.
constexpr int kMaxPending = 4;
char pending_paths[kMaxPending][PATH_MAX];
volatile std::sig_atomic_t pending_used[kMaxPending];

void remove_pending_and_reraise(int signal) {
  for (int i = 0; i < kMaxPending; ++i)
    if (pending_used[i]) unlink(pending_paths[i]);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// Every signal that ends a process and can be caught.
void guard_signals() {
  static bool guarded = false;
  if (guarded) return;
  guarded = true;
  for (const int signal :
       {SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV,
        SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGPOLL, SIGSYS}) {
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
  if (on) guard_signals();
  for (int i = 0; i < kMaxPending; ++i) {
    if (on && !pending_used[i]) {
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

std::string name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why no new file can be made in the target's directory.
Failure cannot_create(const PendingFile& file, int error) {
  const std::string directory = directory_of(file.target);
  struct stat info {};
  if (stat(directory.c_str(), &info) != 0)
    return cannot_write(file.path, "no directory " + quoted(directory));
  return cannot_write(file.path, "cannot create a file in " + quoted(directory) + " (" +
                                     std::strerror(error) + ")");
}

// Tries short names beside the target until make(name) takes one, each
// known to the signal handler while it is tried; the name taken.
template <class Make>
Result<std::string> claim_name(const PendingFile& file, Make make) {
  const std::string directory = directory_of(file.target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = temp_name(directory, attempt);
    track(name, true);
    if (make(name)) return name;
    const int error = errno;
    track(name, false);
    if (error != EEXIST) return cannot_create(file, error);
  }
  return cannot_create(file, EEXIST);
}

// A named new file, where the file system has no O_TMPFILE.
Status create_named(PendingFile& file, mode_t mode) {
  Result<std::string> name = claim_name(file, [&](const std::string& path) {
    file.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    return file.fd >= 0;
  });
  if (!name) return Failure{name.error()};
  file.temp = name.value();
  return done();
}

// Gives the unnamed file a name beside the target.
Status link_unnamed(PendingFile& file) {
  const std::string source = "/proc/self/fd/" + whole(static_cast<unsigned long long>(file.fd));
  Result<std::string> name = claim_name(file, [&](const std::string& path) {
    return linkat(AT_FDCWD, source.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
  if (!name) return Failure{name.error()};
  file.temp = name.value();
  file.unnamed = false;
  return done();
}

// The old file's mode, owner, group, ACLs and extended attributes on the
// new one, as far as the process may set them.
void keep_attributes(const PendingFile& file) {
  struct stat old {};
  if (stat(file.target.c_str(), &old) != 0) return;  // a new file keeps the umask's mode
  if (fchown(file.fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int group_only = fchown(file.fd, static_cast<uid_t>(-1), old.st_gid);
  }
  struct stat now {};
  fstat(file.fd, &now);
  mode_t mode = old.st_mode & 07777;
  // A setuid or setgid bit is the old owner's grant, not the new owner's.
  if (now.st_uid != old.st_uid) mode &= static_cast<mode_t>(~(S_ISUID | S_ISGID));
  if (now.st_gid != old.st_gid) mode &= static_cast<mode_t>(~S_ISGID);
  fchmod(file.fd, mode);
  // ACLs travel as extended attributes (system.posix_acl_access).
  const ssize_t size = listxattr(file.target.c_str(), nullptr, 0);
  if (size <= 0) return;
  std::vector<char> names(static_cast<std::size_t>(size));
  const ssize_t listed = listxattr(file.target.c_str(), names.data(), names.size());
  for (ssize_t at = 0; at < listed;) {
    const char* name = names.data() + at;
    at += static_cast<ssize_t>(std::strlen(name)) + 1;
    const ssize_t length = getxattr(file.target.c_str(), name, nullptr, 0);
    if (length < 0) continue;
    std::vector<char> value(static_cast<std::size_t>(length) + 1);
    const ssize_t got = getxattr(file.target.c_str(), name, value.data(), value.size());
    if (got >= 0) fsetxattr(file.fd, name, value.data(), static_cast<std::size_t>(got), 0);
  }
}

}  // namespace

namespace {

// Whether the path names the file open as descriptor fd.
bool names_open_file(const std::string& path, int fd, bool regular_only) {
  struct stat named {};
  struct stat open {};
  if (path.empty() || fstat(fd, &open) != 0 || stat(path.c_str(), &named) != 0) return false;
  if (regular_only && !S_ISREG(open.st_mode)) return false;
  return named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

bool names_standard_output(const std::string& path) {
  return path == "-" || path == "/dev/stdout" || path == "/dev/fd/1" ||
         names_open_file(path, STDOUT_FILENO, /*regular_only=*/false);
}

bool names_standard_error_file(const std::string& path) {
  return path != "-" && names_open_file(path, STDERR_FILENO, /*regular_only=*/true);
}

Result<PendingFile> open_pending(const std::string& path) {
  PendingFile file;
  file.path = path;
  Result<std::string> target = resolve(path);
  if (!target) return Failure{target.error()};
  file.target = target.value();
  struct stat info {};
  if (stat(file.target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return cannot_write(path, EISDIR);
    if (!S_ISREG(info.st_mode)) {
      file.fd = open(file.target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
      if (file.fd < 0) return cannot_write(path, errno);
      file.direct = true;
      return file;
    }
  }
  // What a process killed outright (SIGKILL) left beside the target, where
  // a new file had to be named from the start.
  remove_stale_pending(directory_of(file.target));
  const mode_t mode = 0666;  // less the umask, as for any new file
  file.fd = open(directory_of(file.target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (file.fd >= 0) {
    file.unnamed = true;
    return file;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return cannot_create(file, errno);
  if (Status created = create_named(file, mode); !created) return Failure{created.error()};
  return file;
}

Status append_pending(PendingFile& file, std::string_view text) {
  if (Status written = write_all(file.fd, text.data(), text.size()); !written) {
    discard_pending(file);
    return cannot_write(file.path, written.error());
  }
  return done();
}

Status finish_pending(PendingFile& file, std::string_view text) {
  if (Status appended = append_pending(file, text); !appended) return appended;
  if (!file.direct) keep_attributes(file);
  file.whole = true;
  return done();
}

Status place_pending(PendingFile& file) {
  if (!file.direct) {
    if (file.unnamed) {
      if (Status linked = link_unnamed(file); !linked) {
        discard_pending(file);
        return linked;
      }
    }
  }
  const int fd = file.fd;
  file.fd = -1;
  if (close(fd) != 0 || (!file.direct && rename(file.temp.c_str(), file.target.c_str()) != 0)) {
    const int error = errno;
    discard_pending(file);
    return cannot_write(file.path, error);
  }
  track(file.temp, false);
  file.temp.clear();
  return done();
}

Status commit_pending(PendingFile& file, std::string_view text) {
  if (Status finished = finish_pending(file, text); !finished) return finished;
  return place_pending(file);
}

namespace {

int remove_entry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

}  // namespace

void remove_folder(const std::string& path) {
  // Depth first, links removed, never followed.
  nftw(path.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

void remove_stale_pending(const std::string& directory) {
  // Only files this boot of this machine, in this PID namespace, named: of
  // any other, no process ID says whether its process is gone.
  if (owner_tag().empty()) return;
  DIR* listing = opendir(directory.c_str());
  if (!listing) return;
  const std::string prefix = ".ga_ik_lab." + owner_tag() + ".";
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0) continue;
    // .ga_ik_lab.OWNER.PID.N, digits only, of a process that is gone.
    const std::size_t dot = name.find('.', prefix.size());
    if (dot == std::string::npos || dot == prefix.size() || dot + 1 == name.size() ||
        name.find_first_not_of("0123456789", prefix.size()) != dot ||
        name.find_first_not_of("0123456789", dot + 1) != std::string::npos ||
        dot - prefix.size() > 9)
      continue;
    const pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
    if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH) continue;
    const std::string path = directory + "/" + name;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0 || info.st_uid != geteuid()) continue;
    if (S_ISREG(info.st_mode)) unlink(path.c_str());
    if (S_ISDIR(info.st_mode)) remove_folder(path);
  }
  closedir(listing);
}

void discard_pending(PendingFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
  if (!file.temp.empty()) {
    unlink(file.temp.c_str());
    track(file.temp, false);
    file.temp.clear();
  }
}

bool same_file(const std::string& a, const std::string& b) {
  const Result<std::string> ra = resolve(a), rb = resolve(b);
  const std::string& ta = ra ? ra.value() : a;
  const std::string& tb = rb ? rb.value() : b;
  struct stat sa {};
  struct stat sb {};
  const bool has_a = stat(ta.c_str(), &sa) == 0;
  const bool has_b = stat(tb.c_str(), &sb) == 0;
  if (has_a && has_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (has_a != has_b) return false;
  // Neither exists yet: the same name in the same resolved directory.
  char da[PATH_MAX];
  char db[PATH_MAX];
  if (!realpath(directory_of(ta).c_str(), da) || !realpath(directory_of(tb).c_str(), db))
    return ta == tb;
  return std::strcmp(da, db) == 0 && name_of(ta) == name_of(tb);
}

}  // namespace ga_ik::lab
