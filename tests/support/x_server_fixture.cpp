#include "x_server_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

std::vector<std::string> mergedEnvironment(const Env& changes) {
  std::vector<std::string> result;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (!changes.count(name)) result.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
};

// Starts `args` with stdout and stderr to the given descriptors (-1: inherited).
pid_t spawn(const std::vector<std::string>& args, const Env& env, int outFd, int errFd,
            const std::vector<int>& keepFds = {}) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const std::vector<std::string> envStrings = mergedEnvironment(env);
  std::vector<char*> envp;
  for (const auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  for (int fd : keepFds) posix_spawn_file_actions_adddup2(&actions, fd, fd);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

void readAvailable(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

XvfbServer::XvfbServer(int width, int height) {
  // -displayfd: the server takes the first free display number and writes it to the descriptor
  // once it accepts connections, so there is neither a race for the number nor a guessed delay.
  int fds[2];
  if (::pipe(fds) != 0) return;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Its output goes nowhere: a server that outlives a crashed test must not hold the test's pipes.
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  m_pid = spawn(
      {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"},
      {}, nowhere, nowhere, {fds[1]});
  ::close(nowhere);
  ::close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (m_pid > 0 && ::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) m_display = ":" + number;
}

XvfbServer::~XvfbServer() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
}

ProcessResult RunProcess(const std::vector<std::string>& args, const Env& env,
                         std::chrono::milliseconds timeout) {
  ProcessResult result;
  Pipe out, err;
  const pid_t pid = spawn(args, env, out.write, err.write);
  ::close(out.write);
  ::close(err.write);
  if (pid < 0) {
    ::close(out.read);
    ::close(err.read);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[2] = {{outOpen ? out.read : -1, POLLIN, 0}, {errOpen ? err.read : -1, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      }
    }
  }
  ::close(out.read);
  ::close(err.read);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && !result.timedOut) result.exitStatus = WEXITSTATUS(status);
  return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& args, const Env& env) {
  Pipe out;
  m_pid = spawn(args, env, out.write, -1);
  ::close(out.write);
  m_outFd = out.read;
  ::fcntl(m_outFd, F_SETFL, O_NONBLOCK);
}

BackgroundProcess::~BackgroundProcess() {
  if (m_pid > 0 && !m_status) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  if (m_outFd >= 0) ::close(m_outFd);
}

bool BackgroundProcess::running() {
  if (m_pid <= 0 || m_status) return false;
  int status = 0;
  if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  return true;
}

std::optional<int> BackgroundProcess::wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (running()) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!m_status || *m_status < 0) return std::nullopt;
  return m_status;
}

std::string BackgroundProcess::output() {
  if (m_outFd >= 0) readAvailable(m_outFd, m_out);
  return m_out;
}

std::unique_ptr<BackgroundProcess> StartOpenbox(const std::string& display,
                                                const std::function<bool()>& running) {
  auto openbox = std::make_unique<BackgroundProcess>(std::vector<std::string>{"openbox", "--sm-disable"},
                                                     Env{{"DISPLAY", display}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!running()) {
    if (std::chrono::steady_clock::now() > deadline || !openbox->running()) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return openbox;
}

bool Xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> command = {"xdotool"};
  command.insert(command.end(), args.begin(), args.end());
  return RunProcess(command, {{"DISPLAY", display}}).exitStatus == 0;
}

}  // namespace e2e
