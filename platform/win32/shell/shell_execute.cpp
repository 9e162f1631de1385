#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win32/shell/shell.h"
#include "platform/win32/shell/shell_testing.h"

extern char** environ;

namespace platform::shell {
namespace {

constexpr int kStarted = 42;  // any value above 32 reports success
constexpr const char* kOpener = "xdg-open";

std::mutex g_launcherMutex;
Launcher g_launcher;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// An RFC 3986 scheme: a letter, then letters, digits, '+', '-' or '.', then ':'. A single letter
// is not taken for one, as Windows reads "c:" as a drive.
bool HasScheme(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAsciiLetter(text[0])) return false;
  for (char c : text.substr(1, colon - 1)) {
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

// What the opener is given for lpFile, or nothing when Windows would answer "file not found".
std::optional<std::string> OpenTarget(std::string_view file) {
  if (file.empty()) return std::nullopt;
  if (HasScheme(file)) return std::string(file);
  // Windows applies its URL prefixes only once the name failed as a file; "www" gets "http://".
  const std::string name(file);
  if (access(name.c_str(), F_OK) == 0) return name;
  if (StartsWithNoCase(file, "www.")) return "http://" + name;
  return std::nullopt;
}

// The user an elevated program acts for: pkexec and sudo leave the caller's uid behind.
std::optional<unsigned> CallingUser() {
  if (geteuid() != 0) return std::nullopt;
  for (const char* variable : {"PKEXEC_UID", "SUDO_UID"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    char* end = nullptr;
    errno = 0;
    const unsigned long uid = std::strtoul(value, &end, 10);
    if (errno == 0 && *end == '\0' && uid != 0 && uid <= 0xFFFFFFFEul) return static_cast<unsigned>(uid);
  }
  return std::nullopt;
}

std::optional<std::string> FindProgram(const std::string& name) {
  auto isRunnable = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return isRunnable(name) ? std::optional(name) : std::nullopt;
  const char* pathVariable = std::getenv("PATH");
  const std::string_view path = pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string_view folder = path.substr(start, end - start);
    const std::string candidate = (folder.empty() ? std::string(".") : std::string(folder)) + "/" + name;
    if (isRunnable(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Everything the child needs to become the user, gathered before fork: after fork only
// async-signal-safe calls are allowed, and the C library's user lookups are not among them.
struct Identity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string name;
  std::string home;
  std::string shell;
};

std::optional<Identity> LookUpUser(uid_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return std::nullopt;
  Identity who{uid, entry.pw_gid, {}, entry.pw_name, entry.pw_dir, entry.pw_shell};
  int count = 32;
  who.groups.resize(static_cast<std::size_t>(count));
  while (getgrouplist(entry.pw_name, entry.pw_gid, who.groups.data(), &count) < 0) {
    who.groups.resize(static_cast<std::size_t>(count));
  }
  who.groups.resize(static_cast<std::size_t>(count));
  return who;
}

void SetVariable(std::vector<std::string>& environment, std::string_view name, const std::string& value) {
  const std::string prefix = std::string(name) + "=";
  std::erase_if(environment, [&](const std::string& entry) { return entry.starts_with(prefix); });
  environment.push_back(prefix + value);
}

// The caller's environment; for another user, the variables that name the user and their home,
// and the user's own session bus, so that the browser opens in their session.
std::vector<std::string> ChildEnvironment(const Identity* who) {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    environment.emplace_back(*entry);
  if (who == nullptr) return environment;
  SetVariable(environment, "HOME", who->home);
  SetVariable(environment, "USER", who->name);
  SetVariable(environment, "LOGNAME", who->name);
  SetVariable(environment, "SHELL", who->shell);
  const std::string runtime = "/run/user/" + std::to_string(who->uid);
  struct stat st {};
  if (stat(runtime.c_str(), &st) == 0 && st.st_uid == who->uid) {
    SetVariable(environment, "XDG_RUNTIME_DIR", runtime);
    if (stat((runtime + "/bus").c_str(), &st) == 0) {
      SetVariable(environment, "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    }
  }
  return environment;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ResultFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return SE_ERR_ACCESSDENIED;
    case ENOMEM:
    case EAGAIN:
      return SE_ERR_OOM;
    case ENOENT:
      return SE_ERR_FNF;
    default:
      return SE_ERR_NOASSOC;
  }
}

// The read end of a close-on-exec pipe tells the parent whether exec happened: it reads end of
// file once the program runs, or the errno of the step that failed.
[[noreturn]] void ReportAndExit(int reportFd, int error) {
  [[maybe_unused]] const ssize_t ignored = write(reportFd, &error, sizeof error);
  _exit(127);
}

[[noreturn]] void RunOpener(int reportFd, const std::string& program, char* const* argv, char* const* envp,
                            const Identity* who) {
  setsid();  // out of our session, so that closing our terminal does not take the browser along
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &byDefault, nullptr);
  if (who != nullptr) {
    if (setgroups(who->groups.size(), who->groups.data()) != 0 || setgid(who->gid) != 0 ||
        setuid(who->uid) != 0 || getuid() != who->uid || geteuid() != who->uid) {
      ReportAndExit(reportFd, EPERM);
    }
    if (chdir(who->home.c_str()) != 0 && chdir("/") != 0) ReportAndExit(reportFd, errno);
  }
  // Descriptors we hold (the display connection, files) are not the browser's business.
  close_range(3, ~0u, CLOSE_RANGE_CLOEXEC);
  execve(program.c_str(), argv, envp);
  ReportAndExit(reportFd, errno);
}

int WaitForStart(pid_t child, int reportFd) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  while ((got = read(reportFd, &error, sizeof error)) < 0 && errno == EINTR) {
  }
  return got == static_cast<ssize_t>(sizeof error) ? ResultFromErrno(error) : kStarted;
}

class Pipe {
 public:
  Pipe() {
    if (pipe2(m_fds, O_CLOEXEC) != 0) m_fds[0] = m_fds[1] = -1;
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    closeWriteEnd();
    if (m_fds[0] >= 0) close(m_fds[0]);
  }
  bool valid() const { return m_fds[0] >= 0; }
  int readEnd() const { return m_fds[0]; }
  int writeEnd() const { return m_fds[1]; }
  void closeWriteEnd() {
    if (m_fds[1] >= 0) close(std::exchange(m_fds[1], -1));
  }

 private:
  int m_fds[2] = {-1, -1};
};

}  // namespace

int LaunchDetached(const OpenRequest& request) {
  if (request.argv.empty()) return SE_ERR_FNF;
  const std::optional<std::string> program = FindProgram(request.argv.front());
  if (!program) return SE_ERR_NOASSOC;

  std::optional<Identity> who;
  if (request.switchUser) {
    who = LookUpUser(request.uid);
    if (!who) return SE_ERR_ACCESSDENIED;
  }
  std::vector<std::string> arguments = request.argv;
  std::vector<std::string> environment = ChildEnvironment(who ? &*who : nullptr);
  const std::vector<char*> argv = PointersTo(arguments);
  const std::vector<char*> envp = PointersTo(environment);

  Pipe report;
  if (!report.valid()) return SE_ERR_OOM;
  // Two forks: the middle child ends at once and is reaped here, so the opener is adopted by
  // init and never lingers as our zombie, and we never wait for the browser.
  const pid_t child = fork();
  if (child < 0) return SE_ERR_OOM;
  if (child == 0) {
    const pid_t grandchild = fork();
    if (grandchild < 0) ReportAndExit(report.writeEnd(), errno);
    if (grandchild > 0) _exit(0);
    RunOpener(report.writeEnd(), *program, argv.data(), envp.data(), who ? &*who : nullptr);
  }
  report.closeWriteEnd();
  return WaitForStart(child, report.readEnd());
}

void SetLauncherForTesting(Launcher launcher) {
  std::lock_guard lock(g_launcherMutex);
  g_launcher = std::move(launcher);
}

}  // namespace platform::shell

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR, LPCSTR, INT) {
  using namespace platform::shell;
  auto result = [](int code) { return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code)); };
  if (lpOperation != nullptr && *lpOperation != '\0' && strcasecmp(lpOperation, "open") != 0) {
    return result(SE_ERR_NOASSOC);
  }
  const std::optional<std::string> target = OpenTarget(lpFile != nullptr ? lpFile : "");
  if (!target) return result(SE_ERR_FNF);

  OpenRequest request{{kOpener, *target}, static_cast<unsigned>(geteuid()), false};
  if (const std::optional<unsigned> user = CallingUser()) {
    request.uid = *user;
    request.switchUser = true;
  }
  Launcher launcher;
  {
    std::lock_guard lock(g_launcherMutex);
    launcher = g_launcher;
  }
  return result(launcher ? launcher(request) : LaunchDetached(request));
}
