#include "platform/display/x11/Elevation.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::display::x11 {

namespace {

std::string programName(int argc, char** argv) {
  if (argc < 1 || !argv[0]) return "program";
  const std::string_view path = argv[0];
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool isExecutable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Looks a program up on PATH, then in the system folders (a relaunch must not depend on the
// caller's PATH holding them).
std::string findProgram(const char* name) {
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest = path;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view folder = rest.substr(0, colon);
      if (!folder.empty() && folder.front() == '/') folders.emplace_back(folder);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) folders.emplace_back(folder);
  for (const auto& folder : folders) {
    std::string candidate = folder + "/" + name;
    if (isExecutable(candidate)) return candidate;
  }
  return {};
}

std::string ownExecutable() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

// The X authority file the copy needs: the one named, or the default in the user's home, which
// root's environment would not point at.
std::string xauthority() {
  if (const char* named = std::getenv("XAUTHORITY"); named && *named) return named;
  if (const char* home = std::getenv("HOME"); home && *home) {
    std::string path = std::string(home) + "/.Xauthority";
    if (::access(path.c_str(), R_OK) == 0) return path;
  }
  return {};
}

ElevationOutcome refused(const std::string& program, int status, const std::string& why) {
  ElevationOutcome outcome;
  outcome.kind = ElevationOutcome::Kind::Refused;
  outcome.exitStatus = status;
  outcome.message =
      program + ": this program needs administrator (root) rights and does not start without them: " + why;
  return outcome;
}

// Starts `args` and waits for it. exec failures come back through a close-on-exec pipe, so that
// "pkexec could not be run" is told apart from anything pkexec itself reports.
struct RunResult {
  int execErrno = 0;
  int waitStatus = 0;
};

std::optional<RunResult> run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    ::execv(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  RunResult result;
  ssize_t got;
  do {
    got = ::read(pipeFds[0], &result.execErrno, sizeof result.execErrno);
  } while (got < 0 && errno == EINTR);
  if (got != sizeof result.execErrno) result.execErrno = 0;
  ::close(pipeFds[0]);
  while (::waitpid(child, &result.waitStatus, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  return result;
}

}  // namespace

ElevationOutcome EnsureAdministrator(int argc, char** argv, const std::vector<std::string>& carried) {
  if (::geteuid() == 0) return {};
  const std::string program = programName(argc, argv);
  // pkexec marks the copy it starts; a copy that is still not root must not ask again and again.
  if (std::getenv("PKEXEC_UID")) {
    return refused(program, 1, "it was started through pkexec but is not running as root.");
  }
  const std::string pkexec = findProgram("pkexec");
  if (pkexec.empty()) {
    return refused(program, 127, "pkexec, which asks for them, is not installed.");
  }
  const std::string env = findProgram("env");
  const std::string self = ownExecutable();
  if (env.empty() || self.empty()) {
    return refused(program, 1, "its own executable or env(1) cannot be found to start it again.");
  }

  std::vector<std::string> args = {pkexec, env};
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    args.push_back(std::string("DISPLAY=") + display);
  }
  if (const std::string authority = xauthority(); !authority.empty()) {
    args.push_back("XAUTHORITY=" + authority);
  }
  for (const std::string& name : carried) {
    if (const char* value = std::getenv(name.c_str())) args.push_back(name + "=" + value);
  }
  args.push_back(self);
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  const auto result = run(args);
  if (!result)
    return refused(program, 1, std::string("pkexec cannot be started: ") + std::strerror(errno) + ".");
  if (result->execErrno != 0) {
    return refused(program, 127,
                   "pkexec cannot be run: " + std::string(std::strerror(result->execErrno)) + ".");
  }
  if (WIFSIGNALED(result->waitStatus)) {
    ElevationOutcome outcome;
    outcome.kind = ElevationOutcome::Kind::Relaunched;
    outcome.exitStatus = 128 + WTERMSIG(result->waitStatus);
    return outcome;
  }
  const int status = WEXITSTATUS(result->waitStatus);
  // pkexec's own failures: 126 when the user dismissed the authentication, 127 when the request
  // was not authorised or could not be asked (no polkit agent, no polkit service).
  if (status == 126 || status == 127) {
    return refused(program, status,
                   "elevation through pkexec was refused or is not possible (pkexec exit status " +
                       std::to_string(status) + ").");
  }
  ElevationOutcome outcome;
  outcome.kind = ElevationOutcome::Kind::Relaunched;
  outcome.exitStatus = status;
  return outcome;
}

}  // namespace platform::display::x11
