// Corvane Blocker on a Wayland desktop, where X programs run through XWayland: Debian's weston
// with XWayland, started as a normal user, its X server admitting only clients that hold the
// session's cookie (XAUTHORITY), as GNOME's and KDE's do. The program starts as that user and
// relaunches itself through a stand-in pkexec, which clears the environment as the real one does
// and runs the copy as root of a user namespace of its own with a private /etc/hosts; the copy
// reaches the display only if the elevation carried DISPLAY and XAUTHORITY across.
//
// weston's headless backend has no seat: XWayland then has no input device of its own, and input
// faked through XTEST (xdotool) brings XWayland 22 down. The headless case shows the window and
// closes it the window manager's way; the case that clicks runs weston on a private Xvfb instead
// (its x11 backend), so that xdotool's input takes the path a person's does on a Wayland desktop:
// from the compositor's seat through Wayland to XWayland and the program.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "blocking/HostsFile.h"
#include "platform/win32/gdi/surface.h"
#include "x_observer.h"
#include "x_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using Env = std::map<std::string, std::optional<std::string>>;

constexpr char kMainTitle[] = "Corvane Blocker - www.quenfort.com";
constexpr char kMessageTitle[] = "Corvane Blocker";
constexpr uid_t kNobody = 65534;

// The main window at 96 DPI: the 515 x 346 client area, the 23-pixel caption and a 3-pixel frame.
constexpr int kWindowWidth = 515 + 2 * 3;
constexpr int kWindowHeight = 346 + 23 + 2 * 3;
// The action button's centre in the window, from its dialog units (43,137 143x30 of 343x213).
constexpr int kActionX = 3 + (43 + 143 / 2) * 515 / 343;
constexpr int kActionY = 3 + 23 + (137 + 30 / 2) * 346 / 213;

const char kHosts[] = "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n";

// XWayland as a desktop starts it: only clients with a cookie of the authority file get in.
const char kXwayland[] = "#!/bin/sh\nexec /usr/bin/Xwayland \"$@\" -auth \"$CB_XAUTHORITY\"\n";

// Stands in for pkexec: records its command line, then runs the command as pkexec does for the
// installed action, whose allow_gui keeps DISPLAY and XAUTHORITY (an environment holding little
// more than those and PKEXEC_UID, as root), here as root of new user, mount and network
// namespaces, where private_etc.sh puts the test's hosts file in place of the system's. From there
// the copy cannot read the environment of the one that asked, as the real root copy can, so the
// two variables must come this way.
const char kPkexec[] =
    "#!/bin/sh\n"
    "dir=$(dirname \"$0\")\n"
    "echo \"$@\" > \"$dir/pkexec-args\"\n"
    "exec env -i PKEXEC_UID=\"$(id -u)\" DISPLAY=\"$DISPLAY\" XAUTHORITY=\"$XAUTHORITY\" \\\n"
    "  PATH=/usr/sbin:/usr/bin:/sbin:/bin \\\n"
    "  unshare -rmn sh \"$dir/private_etc.sh\" \"$dir\" rw \"$@\"\n";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  ::chmod(path.c_str(), mode);
}

template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool Uniform(const platform::gdi::Surface& s) {
  return std::all_of(s.pixels.begin(), s.pixels.end(),
                     [&](std::uint32_t p) { return p == s.pixels.front(); });
}

std::string NewCookie() {
  std::random_device random;
  std::string cookie;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    cookie += part;
  }
  return cookie;
}

enum class Backend { Headless, NestedOnXvfb };

class WaylandDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() == 0) {
      // X servers put their sockets in /tmp/.X11-unix, which other tests' servers share and may
      // tidy up: this test and all it starts get a folder of their own (the display numbers stay
      // taken in /tmp, which all share).
      ::mkdir("/tmp/.X11-unix", 01777);
      ASSERT_EQ(::unshare(CLONE_NEWNS), 0);
      ASSERT_EQ(::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0);
      ASSERT_EQ(::mount("tmpfs", "/tmp/.X11-unix", "tmpfs", 0, "mode=1777"), 0);
    }
    std::vector<std::string> probe = asRunner({"unshare", "-rmn", "true"});
    if (e2e::RunProcess(probe).exitStatus != 0) {
      GTEST_SKIP() << "unshare -rmn (user, mount and network namespaces) is not permitted here";
    }
    m_program = m_dir.copyExecutable(CORVANE_BLOCKER);
    ASSERT_FALSE(m_program.empty());
    WriteFile(path("xwayland"), kXwayland, 0755);
    WriteFile(path("pkexec"), kPkexec, 0755);
    ASSERT_FALSE(m_dir.copyExecutable(CB_PRIVATE_ETC).empty());
    // weston would otherwise blank its output after five minutes of no input.
    WriteFile(path("weston.ini"), "[core]\nidle-time=0\n[xwayland]\npath=" + path("xwayland") + "\n");
    WriteFile(path("hosts"), kHosts);
    for (const char* folder : {"etc", "runtime"}) ASSERT_EQ(::mkdir(path(folder).c_str(), 0700), 0);
    for (const char* file : {"", "/etc", "/runtime", "/hosts"}) giveToRunner(m_dir.path() + file);
  }

  std::string path(const std::string& name) const { return m_dir.path() + "/" + name; }

  // Run as root, the test starts the desktop and the program as nobody, a normal user.
  static std::vector<std::string> asRunner(std::vector<std::string> args) {
    if (::geteuid() == 0) {
      const std::string id = std::to_string(kNobody);
      args.insert(args.begin(), {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    return args;
  }
  static void giveToRunner(const std::string& file) {
    if (::geteuid() == 0) {
      ASSERT_EQ(::chown(file.c_str(), kNobody, kNobody), 0) << file;
    }
  }

  // Starts weston with XWayland and waits until the X server lets in a client with the cookie.
  void startDesktop(Backend backend) {
    Env env{{"XDG_RUNTIME_DIR", path("runtime")},
            {"CB_XAUTHORITY", path("xauthority")},
            {"WAYLAND_DISPLAY", std::nullopt}};
    std::vector<std::string> args = {
        "weston",       "--xwayland",   "--config=" + path("weston.ini"), "--socket=wayland-cb",
        "--width=1200", "--height=900", "--log=" + path("weston.log")};
    if (backend == Backend::Headless) {
      args.push_back("--backend=headless-backend.so");
    } else {
      m_xvfb = std::make_unique<e2e::XvfbServer>(1200, 900);
      ASSERT_FALSE(m_xvfb->display().empty()) << "Xvfb did not start";
      args.insert(args.end(), {"--backend=x11-backend.so", "--use-pixman"});
      env["DISPLAY"] = m_xvfb->display();
    }
    m_weston = std::make_unique<e2e::BackgroundProcess>(asRunner(args), env);
    // weston names XWayland's display once it listens on it; XWayland itself starts with the
    // first client.
    const std::string marker = "xserver listening on display ";
    ASSERT_TRUE(WaitUntil([&] {
      return ReadFile(path("weston.log")).find(marker) != std::string::npos || !m_weston->running();
    })) << ReadFile(path("weston.log"));
    const std::string log = ReadFile(path("weston.log"));
    const std::size_t at = log.find(marker);
    ASSERT_NE(at, std::string::npos) << "weston ended:\n" << log;
    m_display = log.substr(at + marker.size(), log.find('\n', at) - at - marker.size());

    const e2e::ProcessResult added = e2e::RunProcess(
        asRunner({"xauth", "-q", "-f", path("xauthority"), "add", m_display, ".", NewCookie()}));
    ASSERT_EQ(added.exitStatus, 0) << added.err;
    ::setenv("XAUTHORITY", path("xauthority").c_str(), 1);
    m_observer = std::make_unique<e2e::XObserver>(m_display);
    ASSERT_TRUE(m_observer->connected()) << "XWayland let no client with the cookie in";
  }

  // A client without the cookie is turned away, so that a program that reaches the display
  // shows that it was given XAUTHORITY.
  void expectCookieRequired() {
    const e2e::ProcessResult run =
        e2e::RunProcess(asRunner({"xdpyinfo"}),
                        Env{{"DISPLAY", m_display}, {"XAUTHORITY", std::nullopt}, {"HOME", path("runtime")}});
    EXPECT_NE(run.exitStatus, 0) << "XWayland let a client without the cookie in";
  }

  // Starts the program as the desktop's user and waits for its painted main window.
  void startProgram() {
    m_app = std::make_unique<e2e::BackgroundProcess>(asRunner({m_program}),
                                                     Env{{"DISPLAY", m_display},
                                                         {"XAUTHORITY", path("xauthority")},
                                                         {"WAYLAND_DISPLAY", "wayland-cb"},
                                                         {"XDG_RUNTIME_DIR", path("runtime")},
                                                         {"HOME", path("runtime")},
                                                         {"PATH", m_dir.path() + ":/usr/bin:/bin"}});
    ASSERT_TRUE(WaitUntil(
        [&] {
          m_window = m_observer->findWindow(kMainTitle);
          return (m_window && m_observer->viewable(m_window)) || !m_app->running();
        },
        20s))
        << "no main window";
    ASSERT_TRUE(m_app->running()) << "the program ended at start";
    ASSERT_TRUE(WaitUntil([&] { return m_observer->capture(m_window, m_picture) && !Uniform(m_picture); }))
        << "the main window was never painted";
  }

  void shoot(unsigned long window, const std::string& name) {
    const std::string file = std::string(SCREENSHOT_DIR) + name;
    EXPECT_TRUE(m_observer->screenshot(window, file));
    std::printf("screenshot: %s\n", file.c_str());
  }

  unsigned long shownWindow(const char* title) {
    const unsigned long window = m_observer->findWindow(title);
    return window && m_observer->viewable(window) ? window : 0;
  }

  void TearDown() override {
    m_app.reset();
    m_observer.reset();
    m_weston.reset();
    m_xvfb.reset();
  }

  e2e::SharedTempDir m_dir;
  std::string m_program;
  std::unique_ptr<e2e::XvfbServer> m_xvfb;
  std::unique_ptr<e2e::BackgroundProcess> m_weston;
  std::string m_display;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::unique_ptr<e2e::BackgroundProcess> m_app;
  unsigned long m_window = 0;
  platform::gdi::Surface m_picture;
};

TEST_F(WaylandDesktopTest, HeadlessTheRelaunchedCopyShowsItsWindowAtItsSize) {
  ASSERT_NO_FATAL_FAILURE(startDesktop(Backend::Headless));
  expectCookieRequired();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  EXPECT_EQ(m_picture.width, kWindowWidth);
  EXPECT_EQ(m_picture.height, kWindowHeight);
  // It is the copy pkexec started that shows the window: the user's copy asked for it.
  EXPECT_NE(ReadFile(path("pkexec-args")).find(m_program), std::string::npos);
  shoot(m_window, "wayland_headless_main.png");
  m_observer->requestClose(m_window);
  const auto status = m_app->wait(10s);
  ASSERT_TRUE(status.has_value()) << "the program did not end when its window was closed";
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(ReadFile(path("hosts")), kHosts);
}

TEST_F(WaylandDesktopTest, WhenTheDesktopEndsTheProgramEndsWithIt) {
  ASSERT_NO_FATAL_FAILURE(startDesktop(Backend::Headless));
  ASSERT_NO_FATAL_FAILURE(startProgram());
  // The session ends: the compositor goes, and XWayland with it.
  m_observer.reset();
  m_weston.reset();
  const auto status = m_app->wait(10s);
  ASSERT_TRUE(status.has_value()) << "the program outlived its display";
  EXPECT_EQ(*status, 1);
}

// weston places the window where it likes, now at the place the program asked for, now at its own,
// and moves its frame there without telling the window: the click lands on the button either way.
TEST_F(WaylandDesktopTest, OnTheCompositorsSeatAClickBlocksAndEscapeEnds) {
  ASSERT_NO_FATAL_FAILURE(startDesktop(Backend::NestedOnXvfb));
  expectCookieRequired();
  ASSERT_NO_FATAL_FAILURE(startProgram());
  EXPECT_EQ(m_picture.width, kWindowWidth);
  EXPECT_EQ(m_picture.height, kWindowHeight);
  shoot(m_window, "wayland_main.png");

  // What a person sees is weston's output, which covers the Xvfb screen from its corner in
  // XWayland's coordinates; their keys go to the window weston gives the keyboard. Input sent
  // before a window shows there, or before it has the keyboard, would go elsewhere. The X input
  // focus alone does not say where weston sends keys (an X client may set it without weston):
  // weston names the window it activated, and so gave its seat's keyboard, in _NET_ACTIVE_WINDOW
  // on XWayland's root.
  e2e::XObserver output(m_xvfb->display());
  ASSERT_TRUE(output.connected());
  const auto activeInWeston = [&](unsigned long window) {
    const std::vector<long> active = m_observer->longs(m_observer->rootWindow(), "_NET_ACTIVE_WINDOW");
    return !active.empty() && static_cast<unsigned long>(active.front()) == window &&
           m_observer->inputFocus() == window;
  };
  const auto shownAndFocused = [&](unsigned long window) {
    platform::gdi::Surface picture, screen;
    if (!activeInWeston(window) || !m_observer->capture(window, picture) ||
        !output.capture(output.rootWindow(), screen)) {
      return false;
    }
    const auto [left, top] = m_observer->position(window);
    if (left < 0 || top < 0 || left + picture.width > screen.width || top + picture.height > screen.height) {
      return false;
    }
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        if (screen.at(left + x, top + y) != picture.at(x, y)) return false;
      }
    }
    return true;
  };
  const auto xdotool = [&](const std::vector<std::string>& args) {
    EXPECT_TRUE(e2e::Xdotool(m_xvfb->display(), args));
  };
  // weston draws the pointer into its output, where it would cover a window's pixels: while the
  // test compares them it rests on weston's panel, in the top left corner, where no window goes.
  // weston's x11 backend moves its own pointer by the steps the Xvfb pointer takes, so the two
  // start apart (a click would land elsewhere, such as on the panel's terminal launcher); clamped
  // at the output's edges, they meet after a move to one corner and then to the opposite one.
  const auto restOnPanel = [&] { xdotool({"mousemove", "0", "0"}); };
  xdotool({"mousemove", "1199", "899"});
  restOnPanel();
  ASSERT_TRUE(WaitUntil([&] { return shownAndFocused(m_window); })) << "weston never showed the window";
  const auto [left, top] = m_observer->position(m_window);
  xdotool({"mousemove", std::to_string(left + kActionX), std::to_string(top + kActionY)});
  // XWayland learns of the pointer from weston only when it enters one of its windows: a press
  // sent before then would reach weston's panel, where the pointer was.
  ASSERT_TRUE(WaitUntil([&] {
    return m_observer->pointer() == std::pair{left + kActionX, top + kActionY};
  })) << "the pointer never reached the action button in XWayland";
  xdotool({"click", "1"});
  restOnPanel();
  unsigned long box = 0;
  ASSERT_TRUE(WaitUntil([&] { return (box = shownWindow(kMessageTitle)) != 0; })) << "no message box";
  const std::string blocked = ReadFile(path("hosts"));
  EXPECT_EQ(blocked.rfind(kHosts, 0), 0u) << blocked;
  for (LPCSTR entry : g_BlockList) {
    EXPECT_NE(blocked.find(std::string(entry) + "\n"), std::string::npos) << entry;
  }
  ASSERT_TRUE(WaitUntil([&] { return shownAndFocused(box); })) << "weston never showed the message box";
  shoot(box, "wayland_message.png");

  xdotool({"key", "Return"});
  EXPECT_TRUE(WaitUntil([&] { return shownWindow(kMessageTitle) == 0; }))
      << "Enter did not close the message box";
  ASSERT_TRUE(WaitUntil([&] { return activeInWeston(m_window); }))
      << "the keyboard did not go back to the main window";
  xdotool({"key", "Escape"});
  const auto status = m_app->wait(10s);
  ASSERT_TRUE(status.has_value()) << "Escape did not end the program";
  EXPECT_EQ(*status, 0);
}

}  // namespace
