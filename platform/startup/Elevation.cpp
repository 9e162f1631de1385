#include "platform/startup/Elevation.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace platform::startup {

namespace {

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

bool sameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

ElevationOutcome refused(int status, const std::string& why) {
  ElevationOutcome outcome;
  outcome.kind = ElevationOutcome::Kind::Refused;
  outcome.exitStatus = status;
  outcome.message = why;
  return outcome;
}

ElevationOutcome relaunched(int status) {
  ElevationOutcome outcome;
  outcome.kind = ElevationOutcome::Kind::Relaunched;
  outcome.exitStatus = status;
  return outcome;
}

// Our environment with the given NAME=value settings in place of any of the same name.
std::vector<std::string> withSettings(const std::vector<std::string>& settings) {
  std::vector<std::string> environment = settings;
  for (char** e = environ; *e; ++e) {
    const std::string_view entry = *e;
    const std::string prefix(entry.substr(0, entry.find('=') + 1));
    const bool overridden = std::any_of(settings.begin(), settings.end(), [&](const std::string& setting) {
      return setting.starts_with(prefix);
    });
    if (!overridden) environment.emplace_back(entry);
  }
  return environment;
}

// Starts `args` and waits for it. exec failures come back through a close-on-exec pipe, so that
// "pkexec could not be run" is told apart from anything pkexec itself reports.
struct RunResult {
  int execErrno = 0;
  int waitStatus = 0;
};

std::optional<RunResult> run(const std::vector<std::string>& args,
                             const std::vector<std::string>& extraEnvironment) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment = withSettings(extraEnvironment);
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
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
    ::execve(argv[0], argv.data(), envp.data());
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

// Runs this program's own executable again through pkexec with `args` and waits for it; the
// outcome as pkexec reports it. A refusal's reason is a sentence without its full stop.
ElevationOutcome relaunchThroughPkexec(const std::vector<std::string>& args,
                                       const std::vector<std::string>& pkexecEnvironment) {
  // pkexec marks the copy it starts; a copy that is still not root must not ask again and again.
  if (std::getenv("PKEXEC_UID"))
    return refused(1, "It was started through pkexec but is not running as root");
  const std::string pkexec = findProgram("pkexec");
  if (pkexec.empty()) return refused(127, "The program pkexec, which asks for them, is not installed");
  const std::string self = ownExecutable();
  if (self.empty()) return refused(1, "Its own executable cannot be found to start it again");

  std::vector<std::string> command = {pkexec, self};
  command.insert(command.end(), args.begin(), args.end());
  const auto result = run(command, pkexecEnvironment);
  if (!result)
    return refused(1, std::string("The program pkexec cannot be started: ") + std::strerror(errno));
  if (result->execErrno != 0) {
    return refused(127, "The program pkexec cannot be run: " + std::string(std::strerror(result->execErrno)));
  }
  if (WIFSIGNALED(result->waitStatus)) return relaunched(128 + WTERMSIG(result->waitStatus));
  const int status = WEXITSTATUS(result->waitStatus);
  // pkexec's own failures: 126 when the user dismissed the authentication, 127 when the request
  // was not authorised or could not be asked (no polkit agent, no polkit service).
  if (status == 126) {
    return refused(status, "The administrator password was not given (pkexec exit status 126)");
  }
  if (status == 127) {
    return refused(
        status,
        "No polkit service or authentication agent answered, or the request was not authorised (pkexec "
        "exit status 127)");
  }
  return relaunched(status);
}

// True when the process has a controlling terminal, where pkexec's own text prompt can ask.
bool hasTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::optional<unsigned> askingUser() {
  const char* value = std::getenv("PKEXEC_UID");
  if (!value || !*value) return std::nullopt;
  char* end = nullptr;
  const unsigned long uid = std::strtoul(value, &end, 10);
  if (*end != '\0') return std::nullopt;
  return static_cast<unsigned>(uid);
}

}  // namespace

ElevationOutcome EnsureAdministrator(int argc, char** argv) {
  if (::geteuid() == 0) return {};
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  // An installed action that allows it has pkexec keep DISPLAY and XAUTHORITY; the authority file
  // is named for it, since the default one in the user's home is not where root would look.
  std::vector<std::string> pkexecEnvironment;
  if (const std::string authority = xauthority(); !authority.empty()) {
    pkexecEnvironment.push_back("XAUTHORITY=" + authority);
  }
  ElevationOutcome outcome = relaunchThroughPkexec(args, pkexecEnvironment);
  if (outcome.kind == ElevationOutcome::Kind::Refused) {
    outcome.message = "This program needs administrator (root) rights and does not start without them. " +
                      outcome.message + ".";
  }
  return outcome;
}

ElevationOutcome RunAsAdministratorFromTerminal(const std::vector<std::string>& args) {
  if (::geteuid() == 0) return {};
  if (!std::getenv("PKEXEC_UID") && !hasTerminal()) {
    return refused(1, "There is no terminal to ask for the administrator password on");
  }
  return relaunchThroughPkexec(args, {});
}

std::vector<std::pair<std::string, std::string>> CarriedFrom(int pid, unsigned uid,
                                                             const std::vector<std::string>& names) {
  const std::string process = "/proc/" + std::to_string(pid);
  struct stat owner {};
  if (::stat(process.c_str(), &owner) != 0 || owner.st_uid != uid) return {};
  if (!sameFile(process + "/exe", "/proc/self/exe")) return {};
  std::ifstream in(process + "/environ", std::ios::binary);
  std::vector<std::pair<std::string, std::string>> found;
  for (std::string entry; std::getline(in, entry, '\0');) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) continue;
    const std::string name = entry.substr(0, equals);
    for (const std::string& wanted : names) {
      if (name == wanted) found.emplace_back(name, entry.substr(equals + 1));
    }
  }
  return found;
}

void TakeCarriedFromParent(
    const std::vector<std::string>& names,
    const std::function<bool(const std::string& name, const std::string& value)>& accept) {
  const auto uid = askingUser();
  if (!uid) return;
  for (const auto& [name, value] : CarriedFrom(static_cast<int>(::getppid()), *uid, names)) {
    if (accept && !accept(name, value)) continue;
    if (!std::getenv(name.c_str())) ::setenv(name.c_str(), value.c_str(), 0);
  }
}

void TakeDisplayFromParent() {
  const auto uid = askingUser();
  if (!uid) return;
  std::string display, authority, home;
  for (const auto& [name, value] :
       CarriedFrom(static_cast<int>(::getppid()), *uid, {"DISPLAY", "XAUTHORITY", "HOME"})) {
    (name == "DISPLAY" ? display : name == "XAUTHORITY" ? authority : home) = value;
  }
  if (display.empty()) return;
  if (const char* own = std::getenv("DISPLAY"); !own || !*own) ::setenv("DISPLAY", display.c_str(), 1);
  if (const char* own = std::getenv("XAUTHORITY"); own && *own) return;
  if (authority.empty() && !home.empty() && home.front() == '/') {
    const std::string fallback = home + "/.Xauthority";
    if (::access(fallback.c_str(), R_OK) == 0) authority = fallback;
  }
  if (!authority.empty()) ::setenv("XAUTHORITY", authority.c_str(), 1);
}

}  // namespace platform::startup
