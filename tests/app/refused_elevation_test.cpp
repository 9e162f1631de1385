// A normal user who starts the program from the desktop's menu and gets no administrator rights
// (the password prompt dismissed, or no polkit agent to ask) is told why in a message box, not
// only on standard error, which a menu never shows. Ended with Enter, the program exits with
// pkexec's status.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "x_observer.h"
#include "x_server_fixture.h"
#include "platform/win32/gdi/surface.h"

namespace {

using namespace std::chrono_literals;

struct Refusal {
  const char* name;
  const char* pkexec;  // a stand-in's script body; nullptr for the real pkexec
  int status;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class RefusedElevationTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedElevationTest, SaysWhyInAMessageBox) {
  ASSERT_EQ(::geteuid(), 0u) << "the program runs as another user here";
  e2e::XvfbServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  e2e::XObserver observer(server.display());
  ASSERT_TRUE(observer.connected());
  e2e::SharedTempDir dir;
  const std::string program = dir.copyExecutable(CORVANE_BLOCKER);
  ASSERT_FALSE(program.empty());
  std::string path = "/usr/bin:/bin";
  if (GetParam().pkexec) {
    std::ofstream(dir.path() + "/pkexec") << "#!/bin/sh\n" << GetParam().pkexec << "\n";
    ::chmod((dir.path() + "/pkexec").c_str(), 0755);
    path = dir.path() + ":" + path;
  }

  e2e::BackgroundProcess app({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program},
                             {{"DISPLAY", server.display()}, {"PATH", path}});
  // The message box bears the application's name, as the framework's message boxes do.
  unsigned long box = 0;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!(box = observer.findWindow("corvane-blocker")) || !observer.viewable(box)) {
    ASSERT_TRUE(app.running()) << "the program ended without a message box";
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no message box";
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(300ms);  // painted, for the picture
  EXPECT_TRUE(observer.screenshot(box, std::string(SCREENSHOT_DIR) + "refused_" + GetParam().name + ".png"));
  EXPECT_TRUE(app.running()) << "the box did not wait for the user";
  ASSERT_TRUE(e2e::Xdotool(server.display(), {"key", "Return"}));
  EXPECT_EQ(app.wait(10s), std::optional<int>(GetParam().status));
}

INSTANTIATE_TEST_SUITE_P(Ways, RefusedElevationTest,
                         ::testing::Values(Refusal{"dismissed", "exit 126", 126},
                                           Refusal{"no_polkit", nullptr, 127}),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

}  // namespace
