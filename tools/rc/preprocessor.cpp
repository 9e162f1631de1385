/*
 * Runs the C compiler driver as a child process and collects its standard output through a pipe.
 * Preprocess() builds the argument list, spawns the child with its output redirected, reads until
 * the pipe closes and only then waits for the exit status. That order matters: a child with more
 * output than the pipe holds would block for good if the parent waited first.
 */
#include "tools/rc/preprocessor.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace platform::rc {

namespace {

// A pipe's two ends, closed when they go out of use.
class Pipe {
 public:
  Pipe() {
    // Both ends become -1 on failure, which valid() tests and closeFd() skips.
    if (::pipe(m_fds) != 0) m_fds[0] = m_fds[1] = -1;
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;

  bool valid() const { return m_fds[0] >= 0; }
  int readEnd() const { return m_fds[0]; }
  int writeEnd() const { return m_fds[1]; }
  void closeRead() { closeFd(m_fds[0]); }
  void closeWrite() { closeFd(m_fds[1]); }

 private:
  static void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    // Resetting makes a second close harmless; the destructor would otherwise close a number that
    // may since belong to another file.
    fd = -1;
  }
  int m_fds[2];
};

}  // namespace

bool Preprocess(const PreprocessorCommand& command, const std::string& script, std::string& output,
                std::string& error) {
  std::vector<std::string> args = {command.program, "-E", "-x", "c", "-undef", "-nostdinc", "-DRC_INVOKED"};
  for (const std::string& dir : command.includeDirs) args.push_back("-I" + dir);
  for (const std::string& define : command.defines) args.push_back("-D" + define);
  args.push_back(script);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn is done.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  Pipe pipe;
  if (!pipe.valid()) {
    error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe.writeEnd(), STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe.readEnd());
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    // posix_spawnp returns the error number instead of setting errno.
    error = "cannot run the preprocessor '" + command.program + "': " + std::strerror(spawned);
    return false;
  }
  // While the parent holds a write end, read() would never report the end of the output.
  pipe.closeWrite();

  output.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(pipe.readEnd(), buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal counts as failed too.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = "the preprocessor failed on '" + script + "'";
    return false;
  }
  return true;
}

}  // namespace platform::rc
