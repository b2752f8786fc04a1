// What ga_ik_lab leaves on disk: files written whole or not at all, in place
// of their targets, whatever fails or stops it on the way.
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

// Faults that lost results or files, each pinned by the command that
// showed it. Every case must fail with one line on standard error.
TEST(LabFiles, LostOutputIsAFailure) {
  struct Case {
    const char* name;
    const char* redirections;
    int status;
  };
  // clang-format off
  const Case cases[] = {
      // name                          redirections           status
      {"standard_output_full",         "</dev/null >/dev/full", 1},
      {"standard_output_closed",       "</dev/null >&-",        1},
      {"standard_output_read_only",    "</dev/null 1</dev/null", 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    const Outcome outcome = run_process(GA_IK_LAB_PATH, "runs --count 3", c.redirections, false);
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.err.rfind("ga_ik_lab: cannot write standard output", 0), 0u)
        << c.name << ": " << outcome.err;
  }
}

TEST(LabFiles, TwoNamesForOneFileAreRefused) {
  const std::string d = fresh_directory("same");
  std::system(
      ("touch '" + d + "/old' && ln '" + d + "/old' '" + d + "/hard' && ln -s old '" + d + "/soft'")
          .c_str());
  struct Case {
    const char* name;
    std::string csv, svg;
  };
  const Case cases[] = {
      {"dot_in_the_path", d + "/same", d + "/./same"},
      {"relative_and_absolute", d + "/same", d + "/../same/same"},
      {"hard_link", d + "/old", d + "/hard"},
      {"symbolic_link", d + "/old", d + "/soft"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run_lab("trace --seed 10 --csv '" + c.csv + "' --svg '" + c.svg + "'");
    EXPECT_EQ(outcome.status, 2) << c.name;
    EXPECT_EQ(outcome.err, "ga_ik_lab: --csv and --svg name the same file\n") << c.name;
  }
  EXPECT_EQ(slurp(d + "/old"), "");
}

TEST(LabFiles, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  const std::string d = fresh_directory("keep");
  const std::string csv = d + "/trace.csv";
  ASSERT_EQ(run_lab("trace --seed 2 --csv '" + csv + "'").status, 0);
  const std::string before = slurp(csv);
  ASSERT_GT(before.size(), 200u * 1024);
  // A file size limit of 100 blocks with SIGXFSZ ignored makes the write fail
  // half way; then the same with the signal, which ends the process. A stop
  // distance no pair of genes reaches makes the trace 20,001 rows long,
  // whatever the breeding does.
  for (const char* trap : {"trap '' XFSZ; ", ""}) {
    const std::string command = std::string("sh -c \"ulimit -f 100; ") + trap + "exec '" +
                                GA_IK_LAB_PATH +
                                "' trace --stop 1e-9 --max-generations 20000 --csv '" + csv +
                                "'\" >/dev/null 2>&1 </dev/null";
    EXPECT_NE(std::system(command.c_str()), 0) << trap;
    EXPECT_EQ(slurp(csv), before) << trap;
    EXPECT_EQ(listing(d), "trace.csv\n") << trap;
  }
}

TEST(LabFiles, LinkIsWrittenThrough) {
  const std::string d = fresh_directory("link");
  std::system(("touch '" + d + "/data.csv' && ln -s data.csv '" + d + "/link.csv'").c_str());
  ASSERT_EQ(run_lab("trace --seed 5 --csv '" + d + "/link.csv'").status, 0);
  EXPECT_EQ(slurp(d + "/data.csv").rfind("generation,", 0), 0u);
  EXPECT_EQ(std::system(("test -L '" + d + "/link.csv'").c_str()), 0) << "the link was replaced";
  EXPECT_EQ(listing(d), "data.csv\nlink.csv\n");
}

TEST(LabFiles, DataFileOnStandardOutputIsExactlyTheFile) {
  struct Case {
    const char* command;
    const char* option;
  };
  const Case cases[] = {{"trace --seed 5", "--csv"},
                        {"trace --seed 5", "--svg"},
                        {"runs --count 20 --jobs 2", "--svg"},
                        {"sweep --count 5 --vary elitism=on,off --max-generations 300", "--svg"}};
  for (const Case& c : cases) {
    const std::string file = temp_path("data.out");
    const Outcome to_file = run_lab(std::string(c.command) + " " + c.option + " '" + file + "'");
    const Outcome to_stdout = run_lab(std::string(c.command) + " " + c.option + " -");
    ASSERT_EQ(to_stdout.status, 0) << c.command << ": " << to_stdout.err;
    EXPECT_EQ(to_stdout.out, slurp(file)) << c.command << " " << c.option;
    EXPECT_EQ(without_times(to_stdout.err), without_times(to_file.out)) << "the table moves";
  }
}

TEST(LabFiles, UnwritablePathIsFoundBeforeTheWork) {
  const Outcome outcome = run_lab("runs --count 1000000 --svg /nonexistent-dir/picture.svg");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "ga_ik_lab: cannot write '/nonexistent-dir/picture.svg': no directory "
            "'/nonexistent-dir'\n");
}

TEST(LabFiles, NewFilesTakeTheModeTheUmaskGives) {
  struct Case {
    const char* umask;
    mode_t mode;
  };
  const Case cases[] = {{"022", 0644}, {"027", 0640}, {"002", 0664}};
  for (const Case& c : cases) {
    const std::string d = fresh_directory("mode");
    const std::string command = std::string("sh -c \"umask ") + c.umask + "; exec '" +
                                GA_IK_LAB_PATH + "' runs --count 2 --csv '" + d +
                                "/new.csv'\" >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.umask;
    struct stat info {};
    ASSERT_EQ(stat((d + "/new.csv").c_str(), &info), 0) << c.umask;
    EXPECT_EQ(info.st_mode & 07777, c.mode) << "umask " << c.umask;
  }
}

// Waits until the process holds a file open in the directory: its new
// output file, named or not, which /proc shows either way.
bool wait_for_open_file(pid_t pid, const std::string& directory) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (int tries = 0; tries < 2000; ++tries) {
    const std::string list = temp_path("fds.txt");
    std::system(
        ("for f in " + fds + "/*; do readlink \"$f\"; done >'" + list + "' 2>/dev/null").c_str());
    if (slurp(list).find(directory + "/") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(LabFiles, SignalRemovesThePendingFileAndKeepsTheOldOne) {
  // A run that never reaches its stop distance takes as long as the test
  // likes; the signal comes once the pending file is there.
  // The new file has no name until it is whole, so no death leaves one
  // behind, SIGKILL's included.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGABRT, SIGUSR1, SIGUSR2,
                           SIGALRM, SIGSEGV, SIGKILL}) {
    const std::string d = fresh_directory("signal");
    const std::string csv = d + "/out.csv";
    std::system(("printf old >'" + csv + "'").c_str());
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::freopen("/dev/null", "w", stdout);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      execl(GA_IK_LAB_PATH, GA_IK_LAB_PATH, "runs", "--count", "1", "--jobs", "1", "--stop", "1e-9",
            "--max-generations", "2000000000", "--csv", csv.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_TRUE(wait_for_open_file(pid, d)) << strsignal(signal);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    bool by_the_signal = WIFSIGNALED(status) && WTERMSIG(status) == signal;
#ifdef GA_IK_SANITIZED
    // AddressSanitizer reports a SIGSEGV itself and exits instead.
    by_the_signal = by_the_signal || signal == SIGSEGV;
#endif
    EXPECT_TRUE(by_the_signal) << strsignal(signal);
    EXPECT_EQ(listing(d), "out.csv\n") << strsignal(signal);
    EXPECT_EQ(slurp(csv), "old") << strsignal(signal);
  }
}

// On a file system without O_TMPFILE (NFS) a lab's new file is named from
// its start to its end; a lab in another PID namespace over the same
// directory (another node of a cluster, another container), whose process
// IDs mean other processes, once took it for a dead process's and removed
// it, and the first lab lost its output. Now each keeps the other's.
TEST(LabFiles, ANamedNewFileOfAnotherPidNamespaceIsKept) {
#ifdef GA_IK_SANITIZED
  GTEST_SKIP() << "the shim cannot be preloaded before the sanitizers' runtime";
#else
  if (geteuid() != 0 || std::system("unshare --pid --fork --mount-proc true 2>/dev/null") != 0)
    GTEST_SKIP() << "needs root and PID namespaces (unshare --pid)";
  const std::string d = temp_path("shared");
  ASSERT_EQ(mkdir(d.c_str(), 0755), 0);
  const std::string shim = "LD_PRELOAD='" NO_TMPFILE_SHIM "' ";
  // A long trace in a namespace of its own, its CSV pending all along.
  const std::string long_run = "cd '" + d + "' && " + shim +
                               "exec unshare --pid --fork --mount-proc '" GA_IK_LAB_PATH
                               "' trace --seed 1 --stop 1e-9 --max-generations 100000000 "
                               "--csv long.csv >/dev/null 2>&1";
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", long_run.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  const auto pending = [&] {
    return run_process("/bin/sh", "-c 'ls -A \"" + d + "\" | grep \"^.ga_ik_lab\\.\"'", "").out;
  };
  for (int i = 0; i < 200 && pending().empty(); ++i) usleep(20000);
  const std::string theirs = pending();
  ASSERT_FALSE(theirs.empty()) << "the long trace named no new file";
  // A lab here, over the same directory: its own file is written, theirs kept.
  const Outcome here = run_process(
      "/bin/sh",
      "-c \"cd '" + d + "' && " + shim + "'" GA_IK_LAB_PATH "' runs --count 3 --csv mine.csv\"",
      "");
  EXPECT_EQ(here.status, 0) << here.err;
  EXPECT_EQ(pending(), theirs);
  kill(-pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_NE(slurp(d + "/mine.csv").find("seed,solved"), std::string::npos);
#endif
}

// Attacks on the lab's output paths, each named after the fault it found.
// Every case runs in a fresh directory: the setup makes what the attack
// needs, the command runs the lab ($LAB) there, and the check is a shell
// test of what is left. A case that needs root or a missing tool is
// skipped, saying why.
TEST(LabFiles, AttacksOnOutputPathsLoseNothing) {
  struct Case {
    const char* name;
    const char* needs;  // "root", a program that must be found, or ""
    const char* setup;
    const char* command;
    int status;
    const char* check;
  };
  // clang-format off
  const Case cases[] = {
      {"device_replaced_by_a_file", "root", "mknod devnull c 1 3",
       "$LAB runs --count 3 --csv devnull", 0, "test -c devnull"},
      {"fifo_replaced_and_its_reader_starved", "", "mkfifo f; (cat f >got &)",
       "$LAB runs --count 3 --csv f; sleep 0.2", 0,
       "test -p f && head -n 1 got | grep -q '^seed,solved'"},
      {"dev_full_reported_as_success", "", "",
       "$LAB runs --count 3 --csv /dev/full 2>\"$E\"", 1, "grep -q 'No space left on device' \"$E\""},
      {"dev_stdout_replaced_by_a_file", "", "",
       "$LAB runs --count 3 --csv /dev/stdout 2>/dev/null | cat >got", 0,
       "test -c /dev/null && head -n 1 got | grep -q '^seed,solved'"},
      {"dev_stdout_and_dash_as_two_outputs", "", "",
       "$LAB trace --csv - --svg /dev/stdout >out 2>\"$E\"", 2,
       "grep -q 'cannot both go to standard output' \"$E\""},
      // Standard output and error known by what they are, not their names.
      {"proc_self_fd_1_replaced_the_redirected_file", "", "",
       "$LAB runs --count 3 --csv /proc/self/fd/1 >out.txt 2>\"$E\"", 0,
       "head -n 1 out.txt | grep -q '^seed,solved' && grep -q '3 runs of' \"$E\""},
      {"improvements_lost_to_stdout_by_another_name", "", "",
       "$LAB runs --count 3 --csv /proc/self/fd/1 --improvements - >out.txt 2>\"$E\"", 2,
       "grep -q 'cannot both go to standard output' \"$E\" && test ! -s out.txt"},
      {"redirected_file_by_its_own_name_replaced", "", "",
       "$LAB runs --count 3 --csv out.txt >out.txt 2>\"$E\"", 0,
       "head -n 1 out.txt | grep -q '^seed,solved' && grep -q '3 runs of' \"$E\""},
      {"stderr_file_replaced_and_its_messages_lost", "", "",
       "$LAB runs --count 3 --csv /dev/stderr --svg - 2>log >/dev/null", 2,
       "grep -q \"is standard error's file\" log"},
      // As the kernel's protected_symlinks: another user's link in a sticky,
      // world-writable directory is not followed; one's own is.
      {"planted_link_in_a_sticky_directory_followed", "root", "mkdir -m 1777 shared;"
       " ln -s ../victim shared/l; chown -h nobody shared/l",
       "$LAB runs --count 3 --csv shared/l 2>\"$E\"", 1,
       "grep -q \"another user's link in a shared sticky directory\" \"$E\" && ! test -e victim"},
      {"own_link_in_a_sticky_directory_refused", "root", "mkdir -m 1777 shared;"
       " ln -s ../mine shared/l",
       "$LAB runs --count 3 --csv shared/l", 0, "head -n 1 mine | grep -q '^seed,solved'"},
      {"dangling_link_replaced", "", "ln -s new.csv d.csv",
       "$LAB runs --count 3 --csv d.csv", 0,
       "test -L d.csv && head -n 1 new.csv | grep -q '^seed,solved'"},
      {"dangling_link_and_its_target_as_two_files", "", "ln -s new.csv d.csv",
       "$LAB runs --count 3 --csv d.csv --svg new.csv 2>\"$E\"", 2,
       "grep -q 'name the same file' \"$E\" && ! test -e new.csv"},
      // A file's mode, which needs no root to keep: a file written anew
      // keeps it, not the umask's.
      {"mode_kept", "", "echo old >f; chmod 0604 f", "$LAB runs --count 3 --csv f", 0,
       "test \"$(stat -c %a f)\" = 604 && head -n 1 f | grep -q '^seed'"},
      {"owner_group_acl_and_xattr_lost", "root setfacl setfattr",
       "echo old >f; chown nobody:nogroup f; chmod 0640 f; setfacl -m u:daemon:rw f;"
       " setfattr -n user.test -v kept f",
       "$LAB runs --count 3 --csv f", 0,
       "test \"$(stat -c %U:%G f)\" = nobody:nogroup && getfacl -p f | grep -q '^user:daemon:rw-'"
       " && getfattr --only-values -n user.test f | grep -q kept && head -n 1 f | grep -q '^seed'"},
      {"setuid_kept_across_a_change_of_owner", "root setpriv",
       "chmod 0777 .; echo old >f; chmod 4755 f",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv f", 0,
       "test \"$(stat -c %U:%a f)\" = nobody:755"},
      {"pending_files_left_by_sigpipe", "",
       "", "$LAB trace --seed 2 --csv - --svg p.svg --html p.html 2>/dev/null | head -c10 >/dev/null",
       0, "test \"$(ls -A)\" = ''"},
      {"sigxfsz_ends_the_lab", "", "echo old >t.csv",
       "(ulimit -f 20; exec $LAB trace --stop 1e-9 --max-generations 20000 --csv t.csv 2>\"$E\")", 1,
       "grep -q 'File too large' \"$E\" && test \"$(cat t.csv)\" = old && test \"$(ls -A)\" = 't.csv'"},
      {"directory_taken_as_a_file", "", "mkdir d",
       "$LAB runs --count 3 --csv d 2>\"$E\"", 1, "grep -q 'Is a directory' \"$E\" && test -d d"},
      {"long_name_refused", "", "",
       "$LAB runs --count 3 --csv "
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn"
       "nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn.csv", 0,
       "test \"$(ls -A | wc -c)\" = 251"},
      {"proc_file_said_not_to_exist", "", "",
       "$LAB runs --count 3 --csv /proc/version 2>\"$E\"", 1,
       "grep -q \"cannot create a file in '/proc'\" \"$E\""},
      {"closed_directory_blamed_on_the_file", "root setpriv",
       "mkdir shut; chmod 0555 shut",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv shut/f.csv 2>\"$E\"",
       1, "grep -q \"cannot create a file in 'shut' (Permission denied)\" \"$E\""},
      {"sticky_directory_rename_reported", "root setpriv",
       "mkdir s; chmod 1777 s; echo old >s/f; chmod 0666 s/f",
       "setpriv --reuid=nobody --regid=nogroup --clear-groups $LAB runs --count 3 --csv s/f 2>\"$E\"", 1,
       "grep -q \"cannot write 's/f'\" \"$E\" && test \"$(cat s/f)\" = old && test \"$(ls -A s)\" = f"},
      {"table_lost_to_a_full_standard_error", "", "",
       "$LAB runs --count 30 --csv - 2>/dev/full >out", 1, "head -n 1 out | grep -q '^seed'"},
      {"table_lost_to_a_closed_standard_error", "", "",
       "$LAB runs --count 30 --csv - 2>&- >out", 1, "true"},
      {"report_table_lost_to_a_full_standard_error", "", "$LAB runs --count 5 --csv r.csv >/dev/null",
       "$LAB report r.csv --svg - 2>/dev/full >out", 1, "true"},
      {"one_failed_output_replaced_another", "", "echo old >ok.csv",
       "$LAB runs --count 3 --csv ok.csv --svg /dev/full 2>\"$E\"", 1,
       "grep -q 'No space left on device' \"$E\" && test \"$(cat ok.csv)\" = old && "
       "test \"$(ls -A)\" = ok.csv"},
      // Named by this boot of this machine (its boot id) and this PID
      // namespace (its inode): only this machine's, of a process gone here,
      // is removed; another machine's, another namespace's or an older
      // lab's name says nothing of whether its process is gone.
      {"killed_lab_left_its_named_file_behind", "",
       "me=$(tr -d - </proc/sys/kernel/random/boot_id)-$(stat -Lc %i /proc/self/ns/pid);"
       " other=0123456789abcdef0123456789abcdef-$(stat -Lc %i /proc/self/ns/pid);"
       " touch .ga_ik_lab.$me.999999999.0 .ga_ik_lab.$me.1.0 .ga_ik_lab.$other.999999999.0"
       " .ga_ik_lab.999999999.0 .ga_ik_lab.x.0",
       "$LAB runs --count 3 --csv f.csv", 0,
       "me=$(tr -d - </proc/sys/kernel/random/boot_id)-$(stat -Lc %i /proc/self/ns/pid);"
       " test ! -e .ga_ik_lab.$me.999999999.0 && test -e .ga_ik_lab.$me.1.0 &&"
       " test \"$(ls -A | wc -l)\" = 5"},
      {"hard_link_keeps_the_old_contents", "", "echo old >a; ln a b",
       "$LAB runs --count 3 --csv a", 0,
       "test \"$(cat b)\" = old && head -n 1 a | grep -q '^seed' && "
       "test \"$(stat -c %i a)\" != \"$(stat -c %i b)\""},
      {"raw_path_in_a_message", "", "",
       "$LAB runs --count 3 --csv \"$(printf 'no/such\\ndir\\033[2J')\" 2>\"$E\"", 1,
       "test \"$(wc -l <\"$E\")\" = 1 && grep -qF \"'no/such\\\\ndir\\\\x1b[2J'\" \"$E\""},
  };
  // clang-format on
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    // What a case needs: root, and the programs it names. CI has them all.
    std::string missing;
    std::istringstream needs(c.needs);
    for (std::string need; needs >> need;) {
      const bool found =
          need == "root" ? root : std::system(("command -v " + need + " >/dev/null").c_str()) == 0;
      if (!found) missing += " " + need;
    }
    if (!missing.empty()) {
      if (std::getenv("CI")) ADD_FAILURE() << c.name << " needs" << missing;
      std::printf("skipped %s: it needs%s\n", c.name, missing.c_str());
      continue;
    }
    const std::string d = fresh_directory(c.name);
    if (root) std::system(("chmod 0777 '" + d + "'").c_str());
    // The command's standard error and status go beside the directory, not
    // into it, so that the checks see only what the lab left.
    const std::string script = "cd '" + d + "' && LAB='" + GA_IK_LAB_PATH + "' && E='" + d +
                               ".err' && " + (std::string(c.setup).empty() ? "true" : c.setup) +
                               " && ( " + c.command + " ) </dev/null >/dev/null; echo $? >'" + d +
                               ".status'; " + c.check;
    const std::string file = temp_path("attack.sh");
    {
      std::FILE* out = std::fopen(file.c_str(), "w");
      std::fputs(script.c_str(), out);
      std::fclose(out);
    }
    const int result = std::system(("bash '" + file + "' >/dev/null 2>&1").c_str());
    const std::string status = slurp(d + ".status");
    EXPECT_EQ(std::atoi(status.c_str()), c.status) << c.name;
    EXPECT_EQ(result, 0) << c.name << ": the check failed: " << c.check << "\n"
                         << slurp(d + ".err");
  }
}

}  // namespace
