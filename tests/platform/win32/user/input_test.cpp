// Input: mouse routing with hit-testing (HTTRANSPARENT, disabled children), capture,
// WM_MOUSELEAVE tracking, double clicks, cursors, focus and keys, and the caption's boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "headless_fixture.h"

namespace {

using uitest::HeadlessFixture;
namespace keys = platform::display::keys;

constexpr DWORD kFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
const std::set<UINT> kButtons = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};

class InputTest : public HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    top = createWindow(kFrame, {100, 100, 500, 400});
    a = createWindow(kChild, {10, 10, 110, 60}, top, 1);
    b = createWindow(kChild, {200, 10, 300, 60}, top, 2);
    pumpUntilIdle();
    clearLog();
  }

  void makeTransparent(HWND hwnd) {
    handle(hwnd, WM_NCHITTEST, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return HTTRANSPARENT; });
  }

  TRACKMOUSEEVENT track(HWND hwnd, DWORD flags) {
    TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), flags, hwnd, 0};
    return t;
  }

  HWND top = nullptr;
  HWND a = nullptr;
  HWND b = nullptr;
};

TEST_F(InputTest, ClicksReachTheWindowBeneathATransparentOne) {
  struct Case {
    const char* name;
    bool overButton;   // the label lies over button `a` (else over bare parent area)
    bool transparent;  // the label answers HTTRANSPARENT, as a static without SS_NOTIFY
    int receiver;      // 0 = label, 1 = the button, 2 = the parent
  };
  const Case cases[] = {
      {"transparent label over a button", true, true, 1},
      {"transparent label over the parent", false, true, 2},
      {"label that takes the mouse", true, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RECT where = c.overButton ? RECT{10, 10, 110, 60} : RECT{10, 100, 110, 150};
    // Created after the button but put above it, as a label on top of a control.
    HWND label = createWindow(kChild, where, top, 3);
    SetWindowPos(label, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (c.transparent) makeTransparent(label);
    pumpUntilIdle();
    clearLog();

    const POINT inside{where.left + 20, where.top + 20};
    click(top, inside);
    const HWND receivers[] = {label, a, top};
    const HWND expected = receivers[c.receiver];
    EXPECT_EQ(messagesOf(expected, kButtons), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (HWND other : receivers) {
      if (other != expected) {
        EXPECT_TRUE(messagesOf(other, kButtons).empty());
      }
    }
    EXPECT_EQ(WindowFromPoint(toScreen(top, inside)), expected);
    DestroyWindow(label);
  }
}

TEST_F(InputTest, ClientCoordinatesAndKeyFlagsComeWithTheClick) {
  click(a, POINT{7, 9});
  const auto all = log();
  const auto down = std::find_if(all.begin(), all.end(), [&](const auto& m) {
    return m.hwnd == a && m.message == WM_LBUTTONDOWN;
  });
  ASSERT_NE(down, all.end());
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 7);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 9);
  EXPECT_EQ(down->wParam & MK_LBUTTON, MK_LBUTTON);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, toScreen(a, POINT{7, 9}).x);
}

TEST_F(InputTest, ADisabledChildLetsItsParentHaveTheMouse) {
  EnableWindow(a, FALSE);
  click(a, POINT{5, 5});
  EXPECT_TRUE(messagesOf(a, kButtons).empty());
  EXPECT_EQ(messagesOf(top, kButtons), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(InputTest, CaptureTakesEveryMouseMessageAndTellsWhoLosesIt) {
  moveTo(a, POINT{5, 5});
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  clearLog();

  moveTo(b, POINT{5, 5});                 // over another child
  screen().moveMouse(POINT{20, 20});      // off the window altogether
  pumpUntilIdle();
  EXPECT_EQ(countOf(b, WM_MOUSEMOVE), 0);
  std::vector<POINT> moves;
  for (const auto& m : log()) {
    if (m.hwnd == a && m.message == WM_MOUSEMOVE) moves.push_back({GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
  }
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].x, 195);  // b's (5, 5) in a's client coordinates
  EXPECT_EQ(moves[0].y, 5);
  const POINT offScreen = [&] {
    POINT p{20, 20};
    ScreenToClient(a, &p);
    return p;
  }();
  EXPECT_EQ(moves[1].x, offScreen.x);
  EXPECT_LT(moves[1].x, 0);

  SetCapture(b);
  ASSERT_EQ(countOf(a, WM_CAPTURECHANGED), 1);
  const auto all = log();
  const auto changed = std::find_if(all.begin(), all.end(), [&](const auto& m) {
    return m.hwnd == a && m.message == WM_CAPTURECHANGED;
  });
  EXPECT_EQ(reinterpret_cast<HWND>(changed->lParam), b);

  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(countOf(b, WM_CAPTURECHANGED), 1);
  clearLog();
  moveTo(b, POINT{6, 6});
  EXPECT_EQ(countOf(b, WM_MOUSEMOVE), 1);
  EXPECT_EQ(countOf(a, WM_MOUSEMOVE), 0);
}

TEST_F(InputTest, MouseLeaveComesOnceWhenThePointerLeaves) {
  struct Case {
    const char* name;
    std::function<void()> leave;
    int leaves;
  };
  const Case cases[] = {
      {"moving inside", [this] { moveTo(a, POINT{50, 20}); }, 0},
      {"onto another window", [this] { moveTo(b, POINT{5, 5}); }, 1},
      {"onto the parent and back", [this] {
         moveTo(top, POINT{150, 150});
         moveTo(a, POINT{5, 5});
         moveTo(top, POINT{150, 150});
       }, 1},
      {"off the window", [this] {
         screen().moveMouse(POINT{5, 5});
         pumpUntilIdle();
       }, 1},
      {"onto a child of the tracked window", [this] {
         HWND inner = createWindow(kChild, {40, 5, 60, 25}, a, 9);
         moveTo(inner, POINT{3, 3});
       }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    moveTo(a, POINT{5, 5});
    TRACKMOUSEEVENT t = track(a, TME_LEAVE);
    ASSERT_TRUE(_TrackMouseEvent(&t));
    pumpUntilIdle();
    clearLog();
    c.leave();
    EXPECT_EQ(countOf(a, WM_MOUSELEAVE), c.leaves);
    // Tracking is one-shot, or still armed after no leave.
    TRACKMOUSEEVENT query{sizeof(TRACKMOUSEEVENT), TME_QUERY, nullptr, 0};
    ASSERT_TRUE(_TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, c.leaves ? nullptr : a);
    TRACKMOUSEEVENT cancel = track(a, TME_CANCEL | TME_LEAVE);
    _TrackMouseEvent(&cancel);
  }
}

TEST_F(InputTest, CancelledTrackingSendsNoLeaveAndTrackingAwayLeavesAtOnce) {
  moveTo(a, POINT{5, 5});
  TRACKMOUSEEVENT t = track(a, TME_LEAVE);
  ASSERT_TRUE(_TrackMouseEvent(&t));
  TRACKMOUSEEVENT cancel = track(a, TME_CANCEL | TME_LEAVE);
  ASSERT_TRUE(_TrackMouseEvent(&cancel));
  moveTo(b, POINT{5, 5});
  EXPECT_EQ(countOf(a, WM_MOUSELEAVE), 0);

  // The pointer is over b: asking to track a means it has already left.
  TRACKMOUSEEVENT away = track(a, TME_LEAVE);
  ASSERT_TRUE(_TrackMouseEvent(&away));
  pumpUntilIdle();
  EXPECT_EQ(countOf(a, WM_MOUSELEAVE), 1);
  TRACKMOUSEEVENT bad{0, TME_LEAVE, a, 0};
  EXPECT_FALSE(_TrackMouseEvent(&bad));
}

TEST_F(InputTest, DoubleClicksForClassesThatAskForThem) {
  HWND plain = createWindow(kChild, {10, 100, 110, 150}, top, 4, 0, "", false);
  pumpUntilIdle();
  struct Case {
    const char* name;
    HWND* target;
    std::uint64_t gapMs;
    int clicks;
    std::vector<UINT> expected;
  };
  const Case cases[] = {
      {"CS_DBLCLKS", &a, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"a third click starts anew", &a, 0, 3,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"no CS_DBLCLKS", &plain, 0, 2, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
      {"within the double-click time", &a, 500, 2,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
      {"slower than the double-click time", &a, 501, 2,
       {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    advance(2000);  // forget earlier clicks
    clearLog();
    for (int i = 0; i < c.clicks; ++i) {
      if (i > 0) screen().advanceTime(c.gapMs);
      click(*c.target, POINT{20, 20});
    }
    EXPECT_EQ(messagesOf(*c.target, kButtons), c.expected);
  }
  // Two clicks far apart are two clicks, however fast.
  advance(2000);
  clearLog();
  click(a, POINT{5, 5});
  click(a, POINT{60, 40});
  EXPECT_EQ(countOf(a, WM_LBUTTONDBLCLK), 0);
}

TEST_F(InputTest, TheCursorIsTheClassCursorUnlessTheWindowSetsItsOwn) {
  const auto shape = [&] { return screen().info(surfaceOf(top))->cursor; };
  moveTo(a, POINT{5, 5});
  EXPECT_EQ(shape(), platform::display::CursorShape::Arrow);
  HCURSOR hand = LoadCursorA(nullptr, IDC_HAND);
  ASSERT_NE(hand, nullptr);
  handle(b, WM_SETCURSOR, [hand](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
    SetCursor(hand);
    return TRUE;
  });
  moveTo(b, POINT{5, 5});
  EXPECT_EQ(shape(), platform::display::CursorShape::Hand);
  EXPECT_EQ(GetCursor(), hand);
  moveTo(a, POINT{6, 6});
  EXPECT_EQ(shape(), platform::display::CursorShape::Arrow);
}

TEST_F(InputTest, FocusAndKeys) {
  SetFocus(a);
  clearLog();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetFocus(), b);
  ASSERT_EQ(countOf(a, WM_KILLFOCUS), 1);
  ASSERT_EQ(countOf(b, WM_SETFOCUS), 1);
  EXPECT_EQ(log().front().message, static_cast<UINT>(WM_KILLFOCUS));

  clearLog();
  pressKey('A', 'a');
  EXPECT_EQ(messagesOf(b, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}), (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  const auto all = log();
  const auto ch = std::find_if(all.begin(), all.end(), [](const auto& m) { return m.message == WM_CHAR; });
  EXPECT_EQ(ch->wParam, static_cast<WPARAM>('a'));
  EXPECT_EQ(GetKeyState('A') & 0x8000, 0);

  // A disabled window loses the focus.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(countOf(b, WM_ENABLE), 1);
}

// Disabling a window takes the focus from it and from any of its children: the child is told, and
// nothing has the focus afterwards.
TEST_F(InputTest, DisablingTheParentOfTheFocusedChildLeavesNoFocus) {
  SetFocus(a);
  ASSERT_EQ(GetFocus(), a);
  clearLog();
  EnableWindow(top, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_EQ(countOf(a, WM_KILLFOCUS), 1);
  EXPECT_EQ(countOf(top, WM_ENABLE), 1);
  EXPECT_EQ(countOf(b, WM_SETFOCUS) + countOf(top, WM_SETFOCUS), 0);
}

TEST_F(InputTest, AltF4ClosesTheWindow) {
  SetFocus(a);
  screen().keyDown(keys::Alt);
  screen().keyDown(keys::F4);
  screen().keyUp(keys::F4);
  screen().keyUp(keys::Alt);
  pumpUntilIdle();
  EXPECT_EQ(countOf(top, WM_CLOSE), 1);
  EXPECT_FALSE(IsWindow(top));
}

// A window manager that takes Alt+Space for its own menu keeps the keyboard until the menu
// closes: the Alt release goes to it. The layer must not go on believing Alt is held, or every
// later key would come as a system key (Enter, Tab and Escape doing nothing in a dialog).
TEST_F(InputTest, AltReleasedWhileTheDesktopHadTheKeyboardIsNotHeldAfterwards) {
  SetFocus(a);
  screen().keyDown(keys::Alt);
  screen().keyDown(keys::Space, ' ');
  pumpUntilIdle();
  EXPECT_LT(GetKeyState(VK_MENU), 0);
  screen().desktopTakesKeyUp(keys::Alt);
  pumpUntilIdle();
  EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt still held once the desktop gave the keyboard back";

  // Even without word from the desktop, the next key says what is held.
  screen().keyDown(keys::Alt);
  pumpUntilIdle();
  screen().desktopTakesKeyUp(keys::Alt);
  {
    // The backend's notice is dropped here, as when a desktop grabs and releases too fast to tell.
    platform::display::Event dropped;
    while (screen().nextEvent(dropped)) {
    }
  }
  clearLog();
  pressKey(keys::Return, '\r');
  EXPECT_EQ(messagesOf(a, {WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR, WM_KEYUP, WM_SYSKEYUP}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

// A window manager may place a window anew; one without a sizing border keeps the size the
// program gave it (a dialog stays as large as its template), and the desktop is told that size.
TEST_F(InputTest, TheDesktopMovesWindowsButResizesOnlySizableOnes) {
  struct Case {
    const char* name;
    DWORD style;
    bool keepsSize;
  };
  for (const Case& c :
       {Case{"fixed frame", kFrame, true}, Case{"sizing border", kFrame | WS_THICKFRAME, false}}) {
    SCOPED_TRACE(c.name);
    HWND w = createWindow(c.style, {100, 100, 400, 300});
    pumpUntilIdle();
    const platform::display::SurfaceId surface = surfaceOf(w);
    screen().desktopMoveResize(surface, {150, 120, 550, 470});
    pumpUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 120);
    const SIZE expected = c.keepsSize ? SIZE{300, 200} : SIZE{400, 350};
    EXPECT_EQ(r.right - r.left, expected.cx);
    EXPECT_EQ(r.bottom - r.top, expected.cy);
    const RECT onScreen = screen().info(surface)->rect;
    EXPECT_EQ(onScreen.right - onScreen.left, expected.cx);
    EXPECT_EQ(onScreen.bottom - onScreen.top, expected.cy);
    DestroyWindow(w);
  }
}

// Without a window manager nothing but the program gives its window the keyboard: restoring the
// window must, and so must a click on it when the desktop gave the keyboard elsewhere unnoticed.
TEST_F(InputTest, RestoringOrClickingAWindowGivesItTheKeyboard) {
  SetForegroundWindow(top);
  pumpUntilIdle();
  const platform::display::SurfaceId surface = surfaceOf(top);
  ASSERT_EQ(screen().focusedSurface(), surface);
  ShowWindow(top, SW_MINIMIZE);
  pumpUntilIdle();
  EXPECT_NE(screen().focusedSurface(), surface);
  screen().desktopRestore(surface);
  pumpUntilIdle();
  EXPECT_FALSE(IsIconic(top));
  EXPECT_EQ(screen().focusedSurface(), surface) << "restored without the keyboard";

  screen().focus(0);  // the keyboard went elsewhere, and the layer was not told
  click(top, {150, 150});
  EXPECT_EQ(screen().focusedSurface(), surface) << "a click did not take the keyboard back";
}

TEST_F(InputTest, TheFrameAnswersHitTests) {
  platform::gdi::Surface picture(32, 32, 0xFF336699u);
  HICON icon = platform::gdi::CreateIconFromSurface(picture);
  ASSERT_NE(icon, nullptr);
  SendMessageA(top, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  RECT r;
  GetWindowRect(top, &r);
  const int captionY = r.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2;
  struct Case {
    POINT at;
    LRESULT expected;
  };
  const Case cases[] = {
      {{r.left + 3 + 8 + 8, captionY}, HTSYSMENU},
      {{r.left + 150, captionY}, HTCAPTION},
      {{r.right - 3 - 115, captionY}, HTMINBUTTON},
      {{r.right - 3 - 69, captionY}, HTMAXBUTTON},
      {{r.right - 3 - 23, captionY}, HTCLOSE},
      {{r.left + 1, r.top + 100}, HTBORDER},
      {{r.left + 200, r.top + 150}, HTCLIENT},
      {{r.left - 5, r.top + 150}, HTNOWHERE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(SendMessageA(top, WM_NCHITTEST, 0, MAKELPARAM(c.at.x, c.at.y)), c.expected);
  }
  DestroyWindow(top);
  DestroyIcon(icon);
}

TEST_F(InputTest, CaptionBoxesCloseAndMinimize) {
  RECT frame;
  GetWindowRect(top, &frame);
  const int captionY = frame.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2;
  const POINT minimizeBox{frame.right - 3 - 46 * 2 - 23, captionY};
  const POINT closeBox{frame.right - 3 - 23, captionY};

  screen().click(minimizeBox);
  pumpUntilIdle();
  EXPECT_TRUE(IsIconic(top));
  EXPECT_TRUE(screen().info(surfaceOf(top))->iconified);
  const auto sizes = log();
  EXPECT_TRUE(std::any_of(sizes.begin(), sizes.end(), [&](const auto& m) {
    return m.hwnd == top && m.message == WM_SIZE && m.wParam == SIZE_MINIMIZED;
  }));

  clearLog();
  screen().desktopRestore(surfaceOf(top));
  pumpUntilIdle();
  EXPECT_FALSE(IsIconic(top));
  EXPECT_EQ(countOf(top, WM_PAINT), 1);

  // Pressing the close box and releasing elsewhere does nothing; a full click closes.
  screen().pressButton(closeBox);
  screen().releaseButton(POINT{frame.left + 50, frame.top + 100});
  pumpUntilIdle();
  EXPECT_TRUE(IsWindow(top));
  screen().click(closeBox);
  pumpUntilIdle();
  EXPECT_FALSE(IsWindow(top));
}

TEST_F(InputTest, DraggingTheCaptionMovesTheWindow) {
  RECT before;
  GetWindowRect(top, &before);
  const POINT grip{before.left + 150, before.top + 10};
  screen().pressButton(grip);
  screen().moveMouse(POINT{grip.x + 40, grip.y + 25});
  screen().releaseButton(POINT{grip.x + 40, grip.y + 25});
  pumpUntilIdle();
  RECT after;
  GetWindowRect(top, &after);
  EXPECT_EQ(after.left, before.left + 40);
  EXPECT_EQ(after.top, before.top + 25);
  EXPECT_EQ(screen().info(surfaceOf(top))->rect.left, after.left);
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
