/*
 * Starts child programs with posix_spawn, and a module-wide flag can stop every start. Shell
 * commands are spawned without waiting. Their pids go into a mutex-guarded list, and each new
 * spawn first prunes the children that have ended. A print job instead hands back the spooler's
 * pid and the write end of a pipe that feeds its standard input. Only FinishPrintJob reaps that
 * pid.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/environment.h"

extern char** environ;

namespace platform {

namespace {

std::atomic<bool> programsAllowed{true};
std::mutex startedLock;
std::vector<pid_t> started;  // programs started and not reaped yet

void ReapEnded() {
  std::erase_if(started, [](pid_t pid) {
    int status = 0;
    const pid_t result = ::waitpid(pid, &status, WNOHANG);
    // A pid leaves the list once waitpid reaps it, or when waitpid reports it is no child of this
    // process (ECHILD); a result of 0 means it is still running, so it stays.
    return result == pid || (result < 0 && errno == ECHILD);
  });
}

// A child starts with the default signal handling, whatever this program changed.
struct SpawnAttributes {
  posix_spawnattr_t attributes{};
  SpawnAttributes() {
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without this flag the default set above has no effect, and a SIGPIPE this process ignores
    // would stay ignored in the child after exec.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

std::optional<std::string> FindOnPath(std::string_view program) {
  const std::string path = GetEnvironment("PATH").value_or("/usr/bin:/bin");
  size_t start = 0;
  // Using <= lets a trailing colon yield a last, empty entry: for "/usr/bin:" the loop tries
  // "/usr/bin", then, with start 9 equal to the size, ".".
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string candidate = path.substr(start, end - start);
    if (candidate.empty()) candidate = ".";
    candidate += '/';
    candidate += program;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace

void AllowProgramStarts(bool allowed) { programsAllowed = allowed; }

bool StartShellCommand(std::string_view commandLine) {
  if (!programsAllowed) return false;
  // The command reaches the shell as a C string, where an embedded NUL would cut it short.
  if (commandLine.find('\0') != std::string_view::npos) return false;
  std::string shell = "/bin/sh";
  std::string option = "-c";
  std::string line(commandLine);
  char* arguments[] = {shell.data(), option.data(), line.data(), nullptr};
  SpawnAttributes attributes;
  pid_t pid = -1;
  const std::lock_guard<std::mutex> hold(startedLock);
  ReapEnded();
  if (::posix_spawn(&pid, shell.c_str(), nullptr, &attributes.attributes, arguments, environ) != 0) {
    return false;
  }
  started.push_back(pid);
  return true;
}

std::optional<PrintJob> StartPrintJob() {
  if (!programsAllowed) return std::nullopt;
  std::optional<std::string> spooler = FindOnPath("lpr");
  if (!spooler) spooler = FindOnPath("lp");
  if (!spooler) return std::nullopt;
  int ends[2];
  // Both ends close on exec, and dup2 gives the child a copy of the read end as standard input
  // without that flag. The write end therefore never stays open in the spooler, which would then
  // never see end of file.
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  SpawnAttributes attributes;
  char* arguments[] = {spooler->data(), nullptr};
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, spooler->c_str(), &actions, &attributes.attributes,
                                   arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[0]);
  if (failed != 0) {
    ::close(ends[1]);
    return std::nullopt;
  }
  // A spooler that ends early must make writes fail, not end this program.
  std::signal(SIGPIPE, SIG_IGN);
  return PrintJob{pid, ends[1]};
}

bool FinishPrintJob(const PrintJob& job) {
  // A pid of 0 or less would make waitpid wait for other children, not this spooler.
  if (job.spooler <= 0) return false;
  int status = 0;
  pid_t result = -1;
  do {
    result = ::waitpid(job.spooler, &status, 0);
  } while (result < 0 && errno == EINTR);
  // A spooler killed by a signal or exiting non-zero counts as not having taken the job.
  return result == job.spooler && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform
