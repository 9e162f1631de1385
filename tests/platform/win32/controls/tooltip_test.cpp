// The tooltip control: tools relayed by their owner, the documented delays, wrapping, the empty
// text rule and the TTM_ messages that hide, update and re-text a tip.
#include <string>

#include "headless_fixture.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/controls/controls_internal.h"

namespace {

class TooltipTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    platform::controls::EnsureControlClasses();
    m_parent = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 600, 500});
    m_tool = CreateWindowExA(0, WC_BUTTON, "Tool", WS_CHILD | WS_VISIBLE, 20, 20, 120, 40, m_parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(7)), nullptr, nullptr);
    m_tip = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0,
                            0, 0, 0, m_parent, nullptr, nullptr, nullptr);
    pumpUntilIdle();
  }

  bool addWindowTool(const char* text) {
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = m_parent;
    ti.uId = reinterpret_cast<UINT_PTR>(m_tool);
    ti.lpszText = const_cast<LPSTR>(text);
    return SendMessageA(m_tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
  }

  // Moves the pointer to a client point of `hwnd` and relays the move, as an owner's
  // PreTranslateMessage would.
  void relayMove(HWND hwnd, POINT pt, UINT message = WM_MOUSEMOVE) {
    screen().moveMouse(toScreen(hwnd, pt));
    pumpUntilIdle();
    MSG msg{hwnd, message, 0, MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y)), 0, pt};
    SendMessageA(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    pumpUntilIdle();
  }

  std::string tipText() const {
    char buffer[256] = {};
    GetWindowTextA(m_tip, buffer, sizeof buffer);
    return buffer;
  }

  HWND m_parent = nullptr;
  HWND m_tool = nullptr;
  HWND m_tip = nullptr;
};

TEST_F(TooltipTest, AppearsAfterTheInitialDelayBelowThePointerAndPopsLater) {
  ASSERT_TRUE(addWindowTool("Blocks the service"));
  relayMove(m_tool, {30, 10});
  advance(499);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  advance(1);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  EXPECT_EQ(tipText(), "Blocks the service");
  RECT tip;
  GetWindowRect(m_tip, &tip);
  const POINT cursor = toScreen(m_tool, {30, 10});
  EXPECT_EQ(tip.left, cursor.x);
  EXPECT_GT(tip.top, cursor.y);
  EXPECT_LT(tip.top, cursor.y + 32);
  // The tip is a window of its own, drawn on a white face.
  const platform::gdi::Surface pixels = shown(m_tip);
  EXPECT_EQ(pixels.at(2, 2), uitest::Pixel(RGB(255, 255, 255)));
  EXPECT_EQ(pixels.at(0, 0), uitest::Pixel(RGB(0x76, 0x76, 0x76)));
  advance(4999);
  EXPECT_TRUE(IsWindowVisible(m_tip));
  advance(1);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(TooltipTest, LeavingTheToolOrPressingAButtonHidesIt) {
  ASSERT_TRUE(addWindowTool("Tip"));
  relayMove(m_tool, {30, 10});
  advance(500);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  relayMove(m_parent, {400, 300});
  EXPECT_FALSE(IsWindowVisible(m_tip));
  relayMove(m_tool, {31, 10});
  advance(500);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  relayMove(m_tool, {31, 10}, WM_LBUTTONDOWN);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  advance(2000);
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

// The owner relays nothing once the pointer has left its window: a pointer that rested on the tool
// and went off the window before the delay ended gets no tip, far from the tool.
TEST_F(TooltipTest, LeavingTheWindowDuringTheDelayShowsNothing) {
  ASSERT_TRUE(addWindowTool("Tip"));
  relayMove(m_tool, {30, 10});
  advance(200);
  screen().moveMouse({5, 5});
  pumpUntilIdle();
  advance(1000);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  // Back on the tool, it shows as before.
  relayMove(m_tool, {30, 10});
  advance(500);
  EXPECT_TRUE(IsWindowVisible(m_tip));
}

// The owner relays only what reaches the tool's own window, yet the tip goes as soon as the
// pointer leaves the tool, whichever window it goes to: the owner's background, another window
// of the program, or off the program's windows.
TEST_F(TooltipTest, LeavingTheToolForAnyWindowHidesTheTipAtOnce) {
  HWND other = createWindow(WS_POPUP | WS_VISIBLE, {700, 100, 900, 300});
  ASSERT_TRUE(addWindowTool("Tip"));
  const struct {
    const char* where;
    POINT screen;
  } away[] = {{"the owner's background", toScreen(m_parent, {400, 300})},
              {"another window", {800, 200}},
              {"no window of the program", {1100, 900}}};
  for (const auto& a : away) {
    relayMove(m_tool, {30, 10});
    advance(500);
    ASSERT_TRUE(IsWindowVisible(m_tip)) << a.where;
    screen().moveMouse(a.screen);
    pumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(m_tip)) << a.where;
    // Back on the tool, the tip shows again after the initial delay.
    advance(1000);
  }
  DestroyWindow(other);
}

TEST_F(TooltipTest, EmptyTextOrInactiveShowsNothing) {
  ASSERT_TRUE(addWindowTool(""));
  relayMove(m_tool, {30, 10});
  advance(1000);
  EXPECT_FALSE(IsWindowVisible(m_tip));

  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = m_parent;
  ti.uId = reinterpret_cast<UINT_PTR>(m_tool);
  ti.lpszText = const_cast<LPSTR>("Now with text");
  SendMessageA(m_tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
  SendMessageA(m_tip, TTM_ACTIVATE, FALSE, 0);
  relayMove(m_parent, {400, 300});
  relayMove(m_tool, {30, 10});
  advance(1000);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  SendMessageA(m_tip, TTM_ACTIVATE, TRUE, 0);
  relayMove(m_tool, {32, 10});
  advance(500);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  EXPECT_EQ(tipText(), "Now with text");
  SendMessageA(m_tip, TTM_POP, 0, 0);
  pumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(m_tip));
}

TEST_F(TooltipTest, MaxTipWidthWrapsAtSpaces) {
  const char* text = "A rather long tooltip text that cannot fit on one narrow line";
  ASSERT_TRUE(addWindowTool(text));
  relayMove(m_tool, {30, 10});
  advance(500);
  RECT oneLine;
  GetWindowRect(m_tip, &oneLine);
  SendMessageA(m_tip, TTM_POP, 0, 0);
  EXPECT_EQ(SendMessageA(m_tip, TTM_SETMAXTIPWIDTH, 0, 120), -1);
  relayMove(m_parent, {400, 300});
  relayMove(m_tool, {30, 11});
  advance(500);
  ASSERT_TRUE(IsWindowVisible(m_tip));
  RECT wrapped;
  GetWindowRect(m_tip, &wrapped);
  EXPECT_LE(wrapped.right - wrapped.left, 120);
  EXPECT_GE(wrapped.bottom - wrapped.top, 3 * (oneLine.bottom - oneLine.top) / 2);
  EXPECT_GT(oneLine.right - oneLine.left, 120);
}

TEST_F(TooltipTest, RectangleToolsAreFoundByTheirArea) {
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  ti.hwnd = m_parent;
  ti.uId = 1001;
  ti.rect = {300, 300, 400, 350};
  ti.lpszText = const_cast<LPSTR>("Area");
  ASSERT_TRUE(SendMessageA(m_tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  relayMove(m_parent, {250, 320});
  advance(600);
  EXPECT_FALSE(IsWindowVisible(m_tip));
  relayMove(m_parent, {310, 320});
  advance(500);
  EXPECT_TRUE(IsWindowVisible(m_tip));
  EXPECT_EQ(tipText(), "Area");
}

}  // namespace
