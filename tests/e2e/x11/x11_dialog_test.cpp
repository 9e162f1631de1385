// The test dialog program on a private Xvfb, driven like a person would with xdotool (real X
// pointer and keys) and looked at through screenshots: the default button, Escape and the close
// box, the window menu from the caption icon and from Alt+Space with the program's own entry, a
// tooltip, the hand over a link, minimize and restore, and the refused elevation.
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "XObserver.h"
#include "XServerFixture.h"
#include "platform/win32/gdi/surface.h"

namespace {

using namespace std::chrono_literals;

constexpr char kTitle[] = "X11 dialog test";

struct Point {
  int x = 0;
  int y = 0;
};

class X11DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    m_observer = std::make_unique<e2e::XObserver>(m_server.display());
    ASSERT_TRUE(m_observer->connected());
    m_app = std::make_unique<e2e::BackgroundProcess>(
        std::vector<std::string>{TEST_DIALOG},
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", m_server.display()}});
    ASSERT_TRUE(waitForLine("ready")) << "the program did not start: " << m_app->output();
    parseLayout();
    m_window = m_observer->findWindow(kTitle);
    ASSERT_NE(m_window, 0u);
    // The pointer starts away from the dialog, as a person's would.
    moveTo({5, 5});
  }

  // How often `line` has been printed so far.
  int countLines(const std::string& line) {
    std::istringstream lines(m_app->output());
    int count = 0;
    for (std::string l; std::getline(lines, l);) count += l == line;
    return count;
  }
  bool waitForLine(const std::string& line, int times = 1, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (countLines(line) < times) {
      if (std::chrono::steady_clock::now() > deadline || !m_app->running()) return countLines(line) >= times;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }
  template <class Condition>
  bool waitUntil(Condition condition, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // "part close 512 300", "control ok 400 420": where things are, as the program measured them.
  void parseLayout() {
    std::istringstream lines(m_app->output());
    for (std::string l; std::getline(lines, l);) {
      std::istringstream words(l);
      std::string kind, name;
      Point p;
      words >> kind >> name >> p.x >> p.y;
      if (kind == "part" || kind == "control") m_places[name] = p;
    }
    for (const char* name : {"close", "minimize", "icon", "caption", "ok", "tipped", "link", "status"}) {
      ASSERT_TRUE(m_places.count(name)) << name << " not announced";
    }
  }
  Point at(const std::string& name) { return m_places.at(name); }

  bool xdotool(const std::vector<std::string>& args) { return e2e::Xdotool(m_server.display(), args); }
  void moveTo(Point p) { EXPECT_TRUE(xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)})); }
  void clickAt(Point p) {
    moveTo(p);
    EXPECT_TRUE(xdotool({"click", "1"}));
  }
  void key(const std::string& keys) { EXPECT_TRUE(xdotool({"key", keys})); }
  void shoot(unsigned long window, const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(m_observer->screenshot(window, path));
    std::printf("screenshot: %s\n", path.c_str());
  }
  std::size_t popupCount() { return m_observer->popups().size(); }
  // The appended entry is the menu's last: a click a few pixels above the menu's bottom edge.
  void clickLastMenuEntry() {
    const unsigned long menu = m_observer->popups().front();
    platform::gdi::Surface pixels;
    ASSERT_TRUE(m_observer->capture(menu, pixels));
    const auto [x, y] = m_observer->position(menu);
    clickAt({x + pixels.width / 2, y + pixels.height - 10});
  }
  bool ended(int status = 0) {
    const auto exit = m_app->wait(10s);
    return exit && *exit == status;
  }

  e2e::XvfbServer m_server;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::unique_ptr<e2e::BackgroundProcess> m_app;
  std::map<std::string, Point> m_places;
  unsigned long m_window = 0;
};

TEST_F(X11DialogTest, EnterAndAClickRunTheDefaultButtonsCommand) {
  shoot(m_window, "x11_dialog_start.png");
  key("Return");
  ASSERT_TRUE(waitForLine("default command", 1)) << m_app->output();
  clickAt(at("ok"));
  ASSERT_TRUE(waitForLine("default command", 2)) << m_app->output();
  EXPECT_TRUE(m_app->running());
  shoot(m_window, "x11_dialog_default_command.png");
}

TEST_F(X11DialogTest, EscapeEndsTheProgram) {
  key("Escape");
  EXPECT_TRUE(waitForLine("cancel"));
  EXPECT_TRUE(ended());
  EXPECT_EQ(countLines("ended 2"), 1) << m_app->output();
}

TEST_F(X11DialogTest, CloseBoxEndsTheProgram) {
  clickAt(at("close"));
  EXPECT_TRUE(ended());
  EXPECT_EQ(countLines("ended 2"), 1) << m_app->output();
}

TEST_F(X11DialogTest, WindowMenuOpensFromTheIconAndFromAltSpaceAndItsEntryReachesTheDialog) {
  ASSERT_EQ(popupCount(), 0u);
  clickAt(at("icon"));
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from the caption icon";
  shoot(m_observer->popups().front(), "x11_dialog_menu_from_icon.png");
  clickLastMenuEntry();
  ASSERT_TRUE(waitForLine("system menu entry", 1)) << m_app->output();
  EXPECT_TRUE(waitUntil([&] { return popupCount() == 0; })) << "menu stayed open";

  moveTo(at("status"));  // the pointer rests on the dialog, away from the caption
  key("alt+space");
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from Alt+Space";
  shoot(m_observer->popups().front(), "x11_dialog_menu_from_alt_space.png");
  clickLastMenuEntry();
  EXPECT_TRUE(waitForLine("system menu entry", 2)) << m_app->output();
  EXPECT_TRUE(m_app->running());
}

TEST_F(X11DialogTest, TooltipAppearsAfterTheDelayOverItsToolAndGoesAway) {
  const Point tool = at("tipped");
  moveTo(tool);
  // The initial delay is half a second: not at once.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(popupCount(), 0u) << "tooltip without the delay";
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; }, 3s)) << "no tooltip";
  const unsigned long tip = m_observer->popups().front();
  const auto [tipX, tipY] = m_observer->position(tip);
  EXPECT_GT(tipY, tool.y) << "the tip is below the pointer";
  EXPECT_LT(std::abs(tipX - tool.x), 60);
  shoot(tip, "x11_dialog_tooltip.png");

  moveTo(at("status"));
  EXPECT_TRUE(waitUntil([&] { return popupCount() == 0; }, 2s)) << "tooltip stayed";
}

TEST_F(X11DialogTest, PointerOverTheLinkIsTheHand) {
  const auto hand = m_observer->handCursorImage(900, 700, [&](int x, int y) { moveTo({x, y}); });
  ASSERT_FALSE(hand.empty());
  moveTo(at("link"));
  EXPECT_TRUE(waitUntil([&] { return m_observer->cursorImage() == hand; }, 2s)) << "no hand over the link";
  moveTo(at("status"));
  EXPECT_TRUE(waitUntil([&] { return m_observer->cursorImage() != hand; }, 2s)) << "hand off the link";
  clickAt(at("link"));
  EXPECT_TRUE(waitForLine("link clicked")) << m_app->output();
}

TEST_F(X11DialogTest, MinimizeAndRestoreRepaintTheWholeDialog) {
  platform::gdi::Surface before;
  ASSERT_TRUE(m_observer->capture(m_window, before));
  clickAt(at("minimize"));
  ASSERT_TRUE(waitUntil([&] { return !m_observer->viewable(m_window); })) << "not minimized";
  moveTo({5, 5});
  // Restored by the desktop, as a task bar would.
  m_observer->map(m_window);
  platform::gdi::Surface after;
  const bool same = waitUntil([&] {
    return m_observer->viewable(m_window) && m_observer->capture(m_window, after) &&
           after.pixels == before.pixels;
  });
  shoot(m_window, "x11_dialog_restored.png");
  EXPECT_TRUE(same) << "the restored dialog differs from the one minimized";
  EXPECT_TRUE(m_app->running());
}

// The program's manifest asks for administrator rights; a normal user whom pkexec cannot elevate
// (no polkit here) gets no dialog, a message and a failure status.
TEST(X11DialogElevationTest, NormalUserIsRefusedWithAMessage) {
  e2e::XvfbServer server;
  ASSERT_FALSE(server.display().empty());
  e2e::SharedTempDir dir;
  const std::string program = dir.copyExecutable(TEST_DIALOG);
  ASSERT_FALSE(program.empty());
  const auto run = e2e::RunProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program},
                                   {{"DISPLAY", server.display()}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_EQ(run.out.find("ready"), std::string::npos) << "the dialog ran without the rights";
  EXPECT_NE(run.err.find("administrator"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("pkexec"), std::string::npos) << run.err;
  e2e::XObserver observer(server.display());
  EXPECT_EQ(observer.findWindow(kTitle), 0u);
}

TEST(X11DialogElevationTest, NoDisplayIsAClearFailure) {
  const auto run = e2e::RunProcess({TEST_DIALOG}, {{"DISPLAY", std::nullopt}});
  EXPECT_NE(run.exitStatus, 0);
  EXPECT_NE(run.err.find("DISPLAY"), std::string::npos) << run.err;
}

}  // namespace
