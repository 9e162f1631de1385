#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/win32/dnsapi/dnsapi.h"

extern char** environ;

namespace {

// nscd answers at once; one that hangs must not hold the dialog up.
constexpr auto kAnswerTime = std::chrono::seconds(5);
// The status a spawned program ends with when it could not be run at all.
constexpr int kNotRun = 127;

// Waits for the child to end within the answer time; a child that does not is killed.
std::optional<int> WaitWithin(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kAnswerTime;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
    if (done < 0 && errno != EINTR) return std::nullopt;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

BOOL DnsFlushResolverCache() {
  // posix_spawn rather than fork: the program has other threads, and nothing but the spawn runs
  // in the child. nscd's messages are no business of the user's terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  char program[] = "nscd";
  char invalidate[] = "-i";
  char table[] = "hosts";
  char* argv[] = {program, invalidate, table, nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without nscd installed there is no cache to empty.
  if (spawned == ENOENT) return TRUE;
  if (spawned != 0) return FALSE;
  const std::optional<int> status = WaitWithin(child);
  if (!status) return FALSE;
  return *status == 0 || *status == kNotRun ? TRUE : FALSE;
}
