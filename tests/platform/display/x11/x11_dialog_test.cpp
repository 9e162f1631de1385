// The test dialog program on a private Xvfb, driven like a person would with xdotool (real X
// pointer and keys) and looked at through screenshots: the default button, Escape and the close
// box, the window menu from the caption icon and from Alt+Space with the program's own entry, a
// tooltip, the hand over a link, minimize and restore, centring beside a panel, and the refused
// elevation. Every test runs twice: with no window manager, and under openbox, which takes
// Alt+Space for a menu of its own.
#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "x_observer.h"
#include "x_server_fixture.h"
#include "platform/win32/gdi/surface.h"

namespace {

using namespace std::chrono_literals;

constexpr char kTitle[] = "X11 dialog test";
constexpr int kPanelHeight = 48;

struct Point {
  int x = 0;
  int y = 0;
};

class X11DialogTest : public ::testing::TestWithParam<e2e::Desktop> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    m_observer = std::make_unique<e2e::XObserver>(m_server.display());
    ASSERT_TRUE(m_observer->connected());
    // A panel along the top, as a desktop has: the dialog is centred in what it leaves. It is
    // there before the window manager starts, which takes it in with the windows it finds.
    m_observer->addTopPanel(kPanelHeight, !GetParam().openbox);
    if (GetParam().openbox) {
      m_windowManager =
          e2e::StartOpenbox(m_server.display(), [&] { return m_observer->windowManagerRunning(); });
      ASSERT_TRUE(m_windowManager) << "openbox did not start";
    }
    ASSERT_TRUE(waitUntil([&] {
      const std::vector<long> area = m_observer->workArea();
      return area.size() == 4 && area[1] == kPanelHeight;
    })) << "no work area below the panel: "
        << ::testing::PrintToString(m_observer->workArea());
    m_app = std::make_unique<e2e::BackgroundProcess>(
        std::vector<std::string>{TEST_DIALOG},
        std::map<std::string, std::optional<std::string>>{{"DISPLAY", m_server.display()}});
    ASSERT_TRUE(waitForLine("ready")) << "the program did not start: " << m_app->output();
    parseLayout();
    m_window = m_observer->findWindow(kTitle);
    ASSERT_NE(m_window, 0u);
    // A window manager maps the dialog in its own time.
    ASSERT_TRUE(waitUntil([&] { return m_observer->viewable(m_window); })) << "never shown";
    // "ready" comes before the first paint is on the screen: wait until the look stops changing.
    platform::gdi::Surface previous, now;
    ASSERT_TRUE(waitUntil([&] {
      const bool settled =
          m_observer->capture(m_window, now) && !previous.pixels.empty() && now.pixels == previous.pixels;
      previous = now;
      std::this_thread::sleep_for(100ms);
      return settled;
    })) << "the dialog never settled";
    // A window manager may keep windows of its own above everything (openbox has one); the
    // program's menus and tooltips are those that come after.
    m_desktopPopups = m_observer->popups();
    m_shownAtStart = m_observer->topLevels();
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

  // "part close 512 300", "control ok 400 420", "window 300 200 640 400": where things are, as
  // the program measured them.
  void parseLayout() {
    std::istringstream lines(m_app->output());
    for (std::string l; std::getline(lines, l);) {
      std::istringstream words(l);
      std::string kind, name;
      words >> kind;
      if (kind == "window") {
        words >> m_windowRect[0] >> m_windowRect[1] >> m_windowRect[2] >> m_windowRect[3];
        continue;
      }
      Point p;
      words >> name >> p.x >> p.y;
      if (kind == "part" || kind == "control") m_places[name] = p;
    }
    for (const char* name : {"close", "minimize", "icon", "caption", "ok", "tipped", "link", "status"}) {
      ASSERT_TRUE(m_places.count(name)) << name << " not announced";
    }
  }
  // Where a part is now: a window manager may have moved the dialog since the program told.
  Point at(const std::string& name) {
    const auto [x, y] = m_observer->position(m_window);
    const Point announced = m_places.at(name);
    return {announced.x + x - static_cast<int>(m_windowRect[0]),
            announced.y + y - static_cast<int>(m_windowRect[1])};
  }

  bool xdotool(const std::vector<std::string>& args) { return e2e::Xdotool(m_server.display(), args); }
  void moveTo(Point p) { EXPECT_TRUE(xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)})); }
  void clickAt(Point p) {
    moveTo(p);
    EXPECT_TRUE(xdotool({"click", "1"}));
  }
  void key(const std::string& keys) { EXPECT_TRUE(xdotool({"key", keys})); }
  std::string shotName(const std::string& name) {
    return std::string("x11_dialog_") + GetParam().name + "_" + name;
  }
  void shoot(unsigned long window, const std::string& name) {
    const std::string path = ::testing::TempDir() + shotName(name);
    EXPECT_TRUE(m_observer->screenshot(window, path));
    std::printf("screenshot: %s\n", path.c_str());
  }
  std::vector<unsigned long> popups() {
    std::vector<unsigned long> shown = m_observer->popups();
    std::erase_if(shown, [&](unsigned long w) {
      return std::count(m_desktopPopups.begin(), m_desktopPopups.end(), w) > 0;
    });
    return shown;
  }
  std::size_t popupCount() { return popups().size(); }
  // Windows shown since the start, of the program or of the window manager (its menus).
  std::size_t newWindowCount() {
    std::vector<unsigned long> shown = m_observer->topLevels();
    std::erase_if(shown, [&](unsigned long w) {
      return std::count(m_shownAtStart.begin(), m_shownAtStart.end(), w) > 0;
    });
    return shown.size();
  }
  // The appended entry is the menu's last: a click a few pixels above the menu's bottom edge.
  void clickLastMenuEntry() {
    const unsigned long menu = popups().front();
    platform::gdi::Surface pixels;
    ASSERT_TRUE(m_observer->capture(menu, pixels));
    const auto [x, y] = m_observer->position(menu);
    clickAt({x + pixels.width / 2, y + pixels.height - 10});
  }
  bool ended(int status = 0) {
    const auto exit = m_app->wait(10s);
    return exit && *exit == status;
  }
  // Return runs the dialog's default command: the keyboard reaches the dialog.
  bool keysReachTheDialog() {
    const int before = countLines("default command");
    key("Return");
    return waitForLine("default command", before + 1, 5s);
  }

  e2e::XvfbServer m_server;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::unique_ptr<e2e::BackgroundProcess> m_windowManager;
  std::unique_ptr<e2e::BackgroundProcess> m_app;
  std::map<std::string, Point> m_places;
  long m_windowRect[4] = {};
  unsigned long m_window = 0;
  std::vector<unsigned long> m_desktopPopups;
  std::vector<unsigned long> m_shownAtStart;
};

TEST_P(X11DialogTest, EnterAndAClickRunTheDefaultButtonsCommand) {
  shoot(m_window, "start.png");
  key("Return");
  ASSERT_TRUE(waitForLine("default command", 1)) << m_app->output();
  clickAt(at("ok"));
  ASSERT_TRUE(waitForLine("default command", 2)) << m_app->output();
  EXPECT_TRUE(m_app->running());
  shoot(m_window, "default_command.png");
}

TEST_P(X11DialogTest, EscapeEndsTheProgram) {
  key("Escape");
  EXPECT_TRUE(waitForLine("cancel"));
  EXPECT_TRUE(ended());
  EXPECT_EQ(countLines("ended 2"), 1) << m_app->output();
}

TEST_P(X11DialogTest, CloseBoxEndsTheProgram) {
  clickAt(at("close"));
  EXPECT_TRUE(ended());
  EXPECT_EQ(countLines("ended 2"), 1) << m_app->output();
}

TEST_P(X11DialogTest, WindowMenuOpensFromTheIconAndFromAltSpaceAndItsEntryReachesTheDialog) {
  ASSERT_EQ(popupCount(), 0u);
  clickAt(at("icon"));
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from the caption icon";
  shoot(popups().front(), "menu_from_icon.png");
  // It opens below the caption, as from the keyboard.
  EXPECT_GT(m_observer->position(popups().front()).second, at("caption").y + 5);
  clickLastMenuEntry();
  ASSERT_TRUE(waitForLine("system menu entry", 1)) << m_app->output();
  EXPECT_TRUE(waitUntil([&] { return popupCount() == 0; })) << "menu stayed open";
  // openbox takes Alt+Space for its own menu; the next test covers that.
  if (GetParam().openbox) return;

  moveTo(at("status"));  // the pointer rests on the dialog, away from the caption
  key("alt+space");
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from Alt+Space";
  shoot(popups().front(), "menu_from_alt_space.png");
  clickLastMenuEntry();
  EXPECT_TRUE(waitForLine("system menu entry", 2)) << m_app->output();
  EXPECT_TRUE(m_app->running());
}

// Alt+Space opens a menu (the window manager's under openbox, the dialog's own without one);
// Escape closes it, and the keyboard goes on working.
TEST_P(X11DialogTest, KeysWorkAfterTheMenuAltSpaceOpened) {
  clickAt(at("status"));
  key("alt+space");
  ASSERT_TRUE(waitUntil([&] { return newWindowCount() == 1; })) << "no menu from Alt+Space";
  key("Escape");
  ASSERT_TRUE(waitUntil([&] { return newWindowCount() == 0; })) << "Escape left the menu open";
  moveTo({5, 5});
  EXPECT_TRUE(keysReachTheDialog()) << "Enter lost after the Alt+Space menu: " << m_app->output();
  EXPECT_TRUE(m_app->running());
}

// With the dialog's window menu open from the icon, a letter chooses its entry: "Mi&nimize".
TEST_P(X11DialogTest, WindowMenuMnemonicChoosesItsEntry) {
  clickAt(at("icon"));
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from the caption icon";
  key("n");
  EXPECT_TRUE(waitUntil([&] { return !m_observer->viewable(m_window); })) << "the mnemonic did not minimize";
}

// Move from the window menu, by the keyboard: the arrows move the dialog, Enter keeps the place.
TEST_P(X11DialogTest, KeyboardMoveFromTheWindowMenu) {
  const auto start = m_observer->position(m_window);
  clickAt(at("icon"));
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; })) << "no menu from the caption icon";
  key("m");
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 0; }));
  key("Right");
  key("Right");
  key("Down");
  key("Return");
  const bool moved = waitUntil([&] {
    const auto now = m_observer->position(m_window);
    return now.first - start.first == 16 && now.second - start.second == 8;
  });
  const auto end = m_observer->position(m_window);
  EXPECT_TRUE(moved) << "moved by " << end.first - start.first << ", " << end.second - start.second;
  // The move is over: Enter is the dialog's again.
  moveTo({5, 5});
  EXPECT_TRUE(keysReachTheDialog());
}

TEST_P(X11DialogTest, TooltipAppearsAfterTheDelayOverItsToolAndGoesAway) {
  const Point tool = at("tipped");
  moveTo(tool);
  // The initial delay is half a second: not at once.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(popupCount(), 0u) << "tooltip without the delay";
  ASSERT_TRUE(waitUntil([&] { return popupCount() == 1; }, 3s)) << "no tooltip";
  const unsigned long tip = popups().front();
  const auto [tipX, tipY] = m_observer->position(tip);
  EXPECT_GT(tipY, tool.y) << "the tip is below the pointer";
  EXPECT_LT(std::abs(tipX - tool.x), 60);
  shoot(tip, "tooltip.png");

  moveTo(at("status"));
  EXPECT_TRUE(waitUntil([&] { return popupCount() == 0; }, 2s)) << "tooltip stayed";
}

TEST_P(X11DialogTest, PointerOverTheLinkIsTheHand) {
  const auto hand = m_observer->handCursorImage(900, 700, [&](int x, int y) { moveTo({x, y}); });
  ASSERT_FALSE(hand.empty());
  moveTo(at("link"));
  EXPECT_TRUE(waitUntil([&] { return m_observer->cursorImage() == hand; }, 2s)) << "no hand over the link";
  moveTo(at("status"));
  EXPECT_TRUE(waitUntil([&] { return m_observer->cursorImage() != hand; }, 2s)) << "hand off the link";
  clickAt(at("link"));
  EXPECT_TRUE(waitForLine("link clicked")) << m_app->output();
}

TEST_P(X11DialogTest, MinimizeAndRestoreRepaintTheWholeDialogAndKeepTheKeyboard) {
  platform::gdi::Surface before;
  ASSERT_TRUE(m_observer->capture(m_window, before));
  clickAt(at("minimize"));
  ASSERT_TRUE(waitUntil([&] { return !m_observer->viewable(m_window); })) << "not minimized";
  moveTo({5, 5});
  // Restored by the desktop: a task bar asks the window manager, and with none it maps the window.
  if (GetParam().openbox) {
    EXPECT_TRUE(xdotool({"windowactivate", std::to_string(m_window)}));
  } else {
    m_observer->map(m_window);
  }
  platform::gdi::Surface after;
  const bool same = waitUntil([&] {
    return m_observer->viewable(m_window) && m_observer->capture(m_window, after) &&
           after.pixels == before.pixels;
  });
  shoot(m_window, "restored.png");
  EXPECT_TRUE(same) << "the restored dialog differs from the one minimized";
  // The pointer is away from the dialog: the keys reach it because it has the focus.
  EXPECT_TRUE(keysReachTheDialog()) << "no keyboard after the restore";

  // The keyboard goes elsewhere; a click on the dialog takes it back.
  m_observer->focusPointerRoot();
  clickAt(at("status"));
  moveTo({5, 5});
  EXPECT_TRUE(keysReachTheDialog()) << "a click did not take the keyboard back";
  EXPECT_TRUE(m_app->running());
}

// The dialog is centred in the work area the desktop's panel leaves, and keeps its size when
// something asks the window to be larger.
TEST_P(X11DialogTest, CentredBesideThePanelAndKeepsItsSize) {
  const std::vector<long> area = m_observer->workArea();
  ASSERT_EQ(area.size(), 4u);
  platform::gdi::Surface before;
  ASSERT_TRUE(m_observer->capture(m_window, before));
  const auto [x, y] = m_observer->position(m_window);
  EXPECT_LE(std::abs(x + before.width / 2 - (area[0] + area[2]) / 2), 1);
  EXPECT_LE(std::abs(y + before.height / 2 - (area[1] + area[3]) / 2), 1);
  EXPECT_GE(y, kPanelHeight) << "the panel covers the dialog";

  EXPECT_TRUE(xdotool({"windowsize", std::to_string(m_window), "700", "500"}));
  std::this_thread::sleep_for(300ms);
  platform::gdi::Surface after;
  const bool kept = waitUntil([&] {
    return m_observer->capture(m_window, after) && after.width == before.width &&
           after.height == before.height && after.pixels == before.pixels;
  });
  shoot(m_window, "after_resize_request.png");
  EXPECT_TRUE(kept) << "now " << after.width << " x " << after.height << ", was " << before.width << " x "
                    << before.height;
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11DialogTest, ::testing::Values(e2e::kNoWindowManager, e2e::kOpenbox),
                         [](const auto& info) { return std::string(info.param.name); });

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
