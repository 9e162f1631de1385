// Runs a command, waits for it and writes what it cost to a file: user and system CPU time in
// microseconds and its peak memory (maximum resident set size) in KiB, as wait4 reports them for
// the command and the children it waited for. /usr/bin/time gives the same figures, but its CPU
// times are rounded to 10 ms, too coarse for a start-up of a few tens of milliseconds.
//
// Usage: run_measured OUTPUT COMMAND [ARGUMENTS...]   (exits with the command's status)
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUTPUT COMMAND [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  pid_t pid = -1;
  if (const int error = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ); error != 0) {
    std::fprintf(stderr, "%s: cannot run %s\n", argv[0], argv[2]);
    return 127;
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return 127;
  }
  const auto microseconds = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1'000'000 + t.tv_usec; };
  if (FILE* out = std::fopen(argv[1], "w")) {
    std::fprintf(out, "%lld %lld %ld\n", microseconds(usage.ru_utime), microseconds(usage.ru_stime),
                 usage.ru_maxrss);
    std::fclose(out);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
