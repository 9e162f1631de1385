// A private Xvfb for the tests of this folder (the server picks a free display number itself), and
// running the X tools (xdotool) and other programs against it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace e2e {

class XvfbServer {
 public:
  // Starts Xvfb with one 24-bit screen; the display name is empty when it could not start.
  explicit XvfbServer(int width = 1024, int height = 768);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return m_display; }

 private:
  pid_t m_pid = -1;
  std::string m_display;
};

struct ProcessResult {
  int exitStatus = -1;  // -1 when killed by a signal or not started
  bool timedOut = false;
  std::string out;
  std::string err;
};

// Runs a program (looked up on PATH) with `env` added to (or, value nullopt, removed from) this
// process's environment, and waits for it at most `timeout`.
ProcessResult RunProcess(const std::vector<std::string>& args,
                         const std::map<std::string, std::optional<std::string>>& env = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));

// A started program that runs on while the test talks to it; killed when destroyed.
class BackgroundProcess {
 public:
  BackgroundProcess(const std::vector<std::string>& args,
                    const std::map<std::string, std::optional<std::string>>& env = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  bool running();
  // Waits for the program to end; the exit status, or nullopt on timeout or signal.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // What the program wrote so far on standard output.
  std::string output();

 private:
  pid_t m_pid = -1;
  int m_outFd = -1;
  std::string m_out;
  std::optional<int> m_status;
};

// The folder of an end-to-end test: every user may enter it, since the tests run programs as
// another user (copied into it with copyExecutable: the build folder may be closed to them).
struct SharedTempDir : testsupport::TempDir {
  SharedTempDir() : TempDir("x11-e2e", Access::Everyone) {}
};

// xdotool with the server's DISPLAY; true when it succeeded.
bool Xdotool(const std::string& display, const std::vector<std::string>& args);

// openbox, Debian's light window manager, on the server with its stock configuration (which takes
// Alt+Space for a menu of its own). Null when it has not taken the screen within ten seconds;
// `running` says whether a window manager has it.
std::unique_ptr<BackgroundProcess> StartOpenbox(const std::string& display,
                                                const std::function<bool()>& running);

// The desktops the end-to-end tests run on: none, as at a bare X server, and openbox.
struct Desktop {
  const char* name;
  bool openbox;
};
inline constexpr Desktop kNoWindowManager{"no_wm", false};
inline constexpr Desktop kOpenbox{"openbox", true};
inline void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

}  // namespace e2e
