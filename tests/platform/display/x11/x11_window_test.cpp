// A window of the window layer on a real X server: what it paints is on the screen, real input
// reaches its window procedure, its cursor is the desktop's, minimizing and restoring repaint it,
// the desktop's close request closes it, and a message posted from another thread wakes the thread
// that waits for X input.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "x_observer.h"
#include "x_server_fixture.h"
#include "platform/display/x11/X11Backend.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/WindowState.h"
#include "platform/win32/user/user.h"

namespace {

using namespace std::chrono_literals;
using platform::display::x11::X11Backend;

constexpr COLORREF kClientColour = RGB(30, 120, 200);
constexpr COLORREF kMarkColour = RGB(220, 40, 40);
// A RECT leaves out its right and bottom edges, so the mark's last pixel is (59, 39), and (60, 40)
// already has the client colour.
constexpr RECT kMark{10, 10, 60, 40};  // client coordinates
constexpr UINT kPosted = WM_APP + 7;

// A COLORREF keeps red in its low byte, while screen pixels are compared as 0xRRGGBB.
// kClientColour is 0xC8781E as a COLORREF and becomes 0x1E78C8 here.
std::uint32_t rgbOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// What the window procedure saw.
struct Seen {
  std::vector<MSG> messages;
  int paints = 0;
  bool has(UINT message) const {
    for (const MSG& m : messages) {
      if (m.message == message) return true;
    }
    return false;
  }
  // Returns the first match, or null. The pointer goes into `messages`, which may reallocate when
  // the next message is recorded, so read it before pumping again.
  const MSG* find(UINT message, WPARAM wParam) const {
    for (const MSG& m : messages) {
      if (m.message == message && m.wParam == wParam) return &m;
    }
    return nullptr;
  }
};
// Global because a window procedure is a plain function with nothing captured. SetUp empties it
// before each window is created.
Seen g_seen;

LRESULT CALLBACK TestWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before any handling, so a message is already in the list while its own handling
  // destroys the window or runs a modal loop.
  g_seen.messages.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
  switch (message) {
    case WM_PAINT: {
      // Counted as the paint begins. A higher count does not yet mean that the pixels are on the X
      // server, which is why the tests poll the screen as well.
      ++g_seen.paints;
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region. Without it the window would stay invalid and
      // WM_PAINT would keep coming.
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client;
      GetClientRect(hwnd, &client);
      HBRUSH back = CreateSolidBrush(kClientColour);
      HBRUSH mark = CreateSolidBrush(kMarkColour);
      FillRect(dc, &client, back);
      FillRect(dc, &kMark, mark);
      DeleteObject(back);
      DeleteObject(mark);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR:
      // The low word is the hit-test code. Only the client area gets the hand, and TRUE ends the
      // processing there; every other part goes on to DefWindowProcA.
      if (LOWORD(lParam) == HTCLIENT) {
        SetCursor(LoadCursorA(nullptr, IDC_HAND));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

class X11WindowTest : public ::testing::TestWithParam<e2e::Desktop> {
 protected:
  // The order matters: the X server, then the observer, then the window manager if there is one,
  // and only then the backend and the window, so that the window manager is running when the
  // window is first mapped.
  void SetUp() override {
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    m_observer = std::make_unique<e2e::XObserver>(m_server.display());
    ASSERT_TRUE(m_observer->connected());
    if (GetParam().openbox) {
      m_windowManager =
          e2e::StartOpenbox(m_server.display(), [&] { return m_observer->windowManagerRunning(); });
      ASSERT_TRUE(m_windowManager) << "openbox did not start";
    }
    auto backend = X11Backend::open({m_server.display().c_str(), true});
    ASSERT_TRUE(backend);
    // Taken before the move below, which leaves `backend` empty. xWindow() needs the concrete type
    // to translate a surface into an X window.
    m_backend = backend.get();
    platform::display::SetBackend(std::move(backend));

    // Must come before CreateWindowExA, which already sends messages to the window procedure.
    g_seen = {};
    WNDCLASSA wc{};
    wc.lpfnWndProc = TestWndProc;
    wc.lpszClassName = "X11TestWindow";
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_TRUE(RegisterClassA(&wc));
    m_hwnd = CreateWindowExA(0, "X11TestWindow", "Layer window",
                             WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 100, 80, 320,
                             220, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_hwnd);
    m_icon = platform::gdi::CreateIconFromSurface(platform::gdi::Surface(16, 16, 0xFF10A040));
    SendMessageA(m_hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    SetForegroundWindow(m_hwnd);
    ASSERT_TRUE(pumpUntil([] { return g_seen.paints > 0; })) << "never painted";
    // A window manager maps the window in its own time.
    ASSERT_TRUE(pumpUntil([&] { return m_observer->viewable(xWindow()); })) << "never shown";
    pumpFor(200ms);
  }

  // Runs even when SetUp stopped half way, hence the check of m_icon. The handler goes first
  // because it may refer to locals of a finished test; the windows go before the icon they show,
  // and the backend last. The X server is a member and outlives all of this.
  void TearDown() override {
    platform::user::SetSystemMenuHandler(nullptr);
    platform::user::ResetThreadForTesting();
    if (m_icon) DestroyIcon(m_icon);
    platform::display::SetBackend(nullptr);
  }

  void dispatchAll() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Runs the message loop until `done` holds or time runs out; the loop waits for X input like the
  // program's, woken at least every 20 ms by a timer of its own.
  template <class Done>
  bool pumpUntil(Done done, std::chrono::milliseconds timeout = 5s) {
    // A timer without a window puts WM_TIMER in the thread's queue, so GetMessageA returns
    // regularly and the deadline is looked at even when no input comes.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Tested before the first wait: a condition that already holds returns at once, with no
    // message dispatched.
    bool ok = done();
    while (!ok && std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      // Zero is WM_QUIT and a negative result is an error; in both cases the loop ends with `ok`
      // still false.
      if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      ok = done();
    }
    KillTimer(nullptr, timer);
    return ok;
  }
  void pumpFor(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    // The condition itself ends the wait. The timeout is a second longer, 1200 ms for a pause of
    // 200 ms, so that it does not cut in first.
    pumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, time + 1s);
  }

  unsigned long xWindow() const {
    using namespace platform::user::detail;
    platform::display::SurfaceId surface = 0;
    {
      // The lock covers only the lookup and is released before the backend is asked. The surface
      // stays 0 if the handle no longer names a window.
      Lock lock(state().mutex);
      if (WindowPtr w = state().lookup(m_hwnd)) surface = w->surface;
    }
    return m_backend->windowOf(surface);
  }
  POINT clientToScreen(POINT p) const {
    ClientToScreen(m_hwnd, &p);
    return p;
  }
  // Window coordinates of a client point.
  POINT clientInWindow(POINT p) const {
    RECT window;
    GetWindowRect(m_hwnd, &window);
    const POINT s = clientToScreen(p);
    return {s.x - window.left, s.y - window.top};
  }
  // The X window includes the frame that the layer draws, so its pixels count from the outer
  // corner and a client point must first be shifted by the frame's size.
  std::uint32_t screenPixelAtClient(POINT p) {
    const POINT w = clientInWindow(p);
    return m_observer->pixel(xWindow(), w.x, w.y);
  }
  bool xdotool(const std::vector<std::string>& args) { return e2e::Xdotool(m_server.display(), args); }
  void moveTo(POINT screen) {
    EXPECT_TRUE(xdotool({"mousemove", std::to_string(screen.x), std::to_string(screen.y)}));
  }

  // The desktop minimizes and restores the window: a window manager on request (as its task bar
  // does), and with none, by unmapping and mapping it.
  void desktopMinimize(unsigned long window) {
    if (GetParam().openbox) {
      EXPECT_TRUE(xdotool({"windowminimize", std::to_string(window)}));
    } else {
      m_observer->unmap(window);
    }
  }
  void desktopRestore(unsigned long window) {
    if (GetParam().openbox) {
      EXPECT_TRUE(xdotool({"windowactivate", std::to_string(window)}));
    } else {
      m_observer->map(window);
    }
  }

  e2e::XvfbServer m_server;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::unique_ptr<e2e::BackgroundProcess> m_windowManager;
  X11Backend* m_backend = nullptr;
  HWND m_hwnd = nullptr;
  HICON m_icon = nullptr;
};

// Screen points of the frame's parts, found by asking the window's own hit-testing along the
// caption's middle row.
class X11FrameTest : public X11WindowTest {
 protected:
  // Sends messages to the window, so call it on the window's thread, before a script starts. The
  // result is a screen point and holds only until the window moves.
  POINT partCentre(LRESULT part) {
    RECT window;
    GetWindowRect(m_hwnd, &window);
    POINT client{0, 0};
    ClientToScreen(m_hwnd, &client);
    // Halfway between the window's top edge and the client area's: with a window at 80 and a
    // client area starting at 110, the row is 95.
    const int y = (window.top + client.y) / 2;
    int first = -1, last = -1;
    for (int x = window.left; x < window.right; ++x) {
      if (SendMessageA(m_hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == part) {
        if (first < 0) first = x;
        last = x;
      }
    }
    EXPECT_GE(first, 0) << "no part " << part << " on the caption";
    // The middle between the first and last hit. If there was none, both are still -1 and the
    // point is useless, but the expectation above has already failed the test.
    return {(first + last) / 2, y};
  }
  // How many pixels of the part's box (a square around its centre) have the colour on the screen.
  // Safe on another thread while this one runs a modal loop: it asks only the X server.
  int countAround(POINT centre, std::uint32_t rgb, int half = 9) {
    platform::gdi::Surface shot;
    EXPECT_TRUE(m_observer->capture(m_xWindow, shot));
    const auto [left, top] = m_observer->position(m_xWindow);
    // The centre is a screen point and the capture starts at the window's corner, so the window's
    // position is subtracted from each point below.
    const RECT window{left, top, left + shot.width, top + shot.height};
    // With `half` at 9 the box is 19 by 19, or 361 pixels. The tests' limit of 200 therefore asks
    // for more than half of it in one exact colour.
    int count = 0;
    for (int y = centre.y - half; y <= centre.y + half; ++y) {
      for (int x = centre.x - half; x <= centre.x + half; ++x) {
        const int wx = x - window.left, wy = y - window.top;
        // Points of the box that fall outside the capture are skipped. The mask drops the top
        // byte, leaving 0xRRGGBB to compare.
        if (wx >= 0 && wy >= 0 && wx < shot.width && wy < shot.height &&
            (shot.at(wx, wy) & 0xFFFFFF) == rgb) {
          ++count;
        }
      }
    }
    return count;
  }
  void shoot(const char* name) { m_observer->screenshot(m_xWindow, ::testing::TempDir() + name); }

  // A press on a caption part starts a modal loop inside the dispatch, which returns only when the
  // button comes up; so what the person does from then on runs on another thread, while this one
  // runs the loop.
  template <class Script>
  void whilePumping(Script script) {
    // Atomic because the person's thread sets it while this thread reads it between messages.
    std::atomic<bool> done{false};
    std::thread person([&] {
      script();
      done = true;
    });
    // Longer than the 5 s that a single eventually() may take, so a failed poll in the script is
    // reported by its own result.
    const bool finished = pumpUntil([&] { return done.load(); }, 20s);
    // The thread uses `script` and `done` by reference, so it must end before they do. After the
    // join, plain variables that the script wrote can be read here.
    person.join();
    EXPECT_TRUE(finished);
  }

  // Polls a condition on the screen from the person's thread.
  template <class Condition>
  static bool eventually(Condition condition) {
    // Unlike pumpUntil, this dispatches nothing: the window's messages belong to the other thread,
    // which is running the loop meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  void SetUp() override {
    X11WindowTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // lookup would run with no window or backend.
    if (!HasFatalFailure()) m_xWindow = xWindow();
  }
  // Kept from SetUp so that the person's thread can capture the window without going through the
  // window layer's state.
  unsigned long m_xWindow = 0;
};

TEST_P(X11WindowTest, WhatTheWindowPaintsIsOnTheScreenWithTheLayersFrame) {
  ASSERT_TRUE(m_observer->viewable(xWindow()));
  EXPECT_EQ(screenPixelAtClient({kMark.left, kMark.top}), rgbOf(kMarkColour));
  // Together with the next check this pins the mark's far corner: (59, 39) is still painted and
  // (60, 40) no longer is.
  EXPECT_EQ(screenPixelAtClient({kMark.right - 1, kMark.bottom - 1}), rgbOf(kMarkColour));
  EXPECT_EQ(screenPixelAtClient({kMark.right, kMark.bottom}), rgbOf(kClientColour));
  RECT client;
  GetClientRect(m_hwnd, &client);
  EXPECT_EQ(screenPixelAtClient({client.right - 1, client.bottom - 1}), rgbOf(kClientColour));
  // The caption above the client area is the layer's, not the client colour.
  const POINT caption = clientInWindow({client.right / 2, -8});
  EXPECT_NE(m_observer->pixel(xWindow(), caption.x, caption.y), rgbOf(kClientColour));
  m_observer->screenshot(xWindow(), ::testing::TempDir() + "x11_layer_window.png");
}

TEST_P(X11WindowTest, ClicksAndKeysReachTheWindowProcedure) {
  const POINT target = clientToScreen({40, 50});
  moveTo(target);
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pumpUntil([] { return g_seen.has(WM_LBUTTONUP); }));
  // An exact match on wParam: the left button is down, with no other button and neither Shift nor
  // Control.
  const MSG* down = g_seen.find(WM_LBUTTONDOWN, MK_LBUTTON);
  ASSERT_TRUE(down);
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 40);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 50);

  ASSERT_TRUE(xdotool({"key", "x"}));
  // The release ends the sequence, so the key down is already recorded by then. WM_CHAR exists
  // only because the loop calls TranslateMessage.
  ASSERT_TRUE(pumpUntil([] { return g_seen.has(WM_KEYUP); }));
  // WM_KEYDOWN carries the virtual key, which for a letter is its capital, while WM_CHAR below
  // carries the character typed.
  EXPECT_TRUE(g_seen.find(WM_KEYDOWN, 'X'));
  EXPECT_TRUE(g_seen.find(WM_CHAR, 'x'));
}

TEST_P(X11WindowTest, HandCursorSetInSetCursorIsTheDesktopsHand) {
  const auto hand = m_observer->handCursorImage(700, 500, [&](int x, int y) { moveTo({x, y}); });
  // With an empty image the comparisons below would prove nothing.
  ASSERT_FALSE(hand.empty());
  moveTo(clientToScreen({100, 100}));
  EXPECT_TRUE(pumpUntil([&] { return m_observer->cursorImage() == hand; })) << "no hand";
  // Over the caption the default processing shows the arrow.
  moveTo(clientToScreen({100, -10}));
  EXPECT_TRUE(pumpUntil([&] { return m_observer->cursorImage() != hand; })) << "hand on the caption";
}

TEST_P(X11WindowTest, MinimizeAndRestoreRepaintTheWholeWindow) {
  ShowWindow(m_hwnd, SW_MINIMIZE);
  // The layer's own state changes within ShowWindow, so it is checked at once. The X server
  // follows later and has to be polled.
  EXPECT_TRUE(IsIconic(m_hwnd));
  EXPECT_TRUE(pumpUntil([&] { return !m_observer->viewable(xWindow()); }));

  ShowWindow(m_hwnd, SW_RESTORE);
  EXPECT_FALSE(IsIconic(m_hwnd));
  RECT client;
  GetClientRect(m_hwnd, &client);
  // Visibility is tested first, so pixels are read only from a window that is on the screen. One
  // point near the top left and one near the bottom right stand for the whole client area.
  auto wholeOnScreen = [&] {
    return m_observer->viewable(xWindow()) &&
           screenPixelAtClient({kMark.left + 1, kMark.top + 1}) == rgbOf(kMarkColour) &&
           screenPixelAtClient({client.right - 2, client.bottom - 2}) == rgbOf(kClientColour);
  };
  EXPECT_TRUE(pumpUntil(wholeOnScreen)) << "not repainted after the restore";

  // The desktop minimizes and restores it.
  desktopMinimize(xWindow());
  ASSERT_TRUE(pumpUntil([&] { return IsIconic(m_hwnd) != FALSE; }));
  // Taken while the window is minimized, so that only a paint caused by the restore can raise the
  // count.
  const int paintsBefore = g_seen.paints;
  desktopRestore(xWindow());
  ASSERT_TRUE(pumpUntil([&] { return !IsIconic(m_hwnd) && g_seen.paints > paintsBefore; }));
  EXPECT_TRUE(pumpUntil(wholeOnScreen)) << "not repainted after the desktop's restore";
}

TEST_P(X11WindowTest, DesktopCloseRequestClosesTheWindow) {
  m_observer->requestClose(xWindow());
  ASSERT_TRUE(pumpUntil([&] { return !IsWindow(m_hwnd); }));
  const MSG* command = nullptr;
  for (const MSG& m : g_seen.messages) {
    // The system uses the low four bits of a WM_SYSCOMMAND wParam itself, so they are masked off.
    // Seen::find compares the whole value and would not do here.
    if (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_CLOSE) command = &m;
  }
  EXPECT_TRUE(command) << "no SC_CLOSE";
  EXPECT_TRUE(g_seen.has(WM_CLOSE));
}

TEST_P(X11WindowTest, MessagePostedFromAnotherThreadWakesTheWaitForInput) {
  std::thread poster([hwnd = m_hwnd] {
    // Gives the main thread time to be waiting in GetMessageA, so that the post has to wake it.
    std::this_thread::sleep_for(150ms);
    PostMessageA(hwnd, kPosted, 42, 0);
  });
  // Nothing else wakes the loop (no timer runs, the pointer rests) but, should the post not, X
  // input from a watchdog much later, so that a failure ends.
  std::atomic<bool> received{false};
  std::thread watchdog([&, display = m_server.display()] {
    // 80 rounds of 100 ms make 8 s: later than the 5 s allowed at the end, so a wake by the
    // watchdog cannot pass for one by the post.
    for (int i = 0; i < 80 && !received; ++i) std::this_thread::sleep_for(100ms);
    if (!received) e2e::Xdotool(display, {"mousemove", "3", "3"});
  });
  const auto start = std::chrono::steady_clock::now();
  MSG msg{};
  ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
  // Other messages may come first and are dispatched. The posted one ends the loop undispatched,
  // and its fields are read from `msg`.
  while (msg.message != kPosted && std::chrono::steady_clock::now() - start < 10s) {
    DispatchMessageA(&msg);
    ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
  }
  // Lets the watchdog leave within about 100 ms, so the join below is short and the pointer is not
  // moved.
  received = true;
  poster.join();
  watchdog.join();
  EXPECT_EQ(msg.message, kPosted);
  EXPECT_EQ(msg.wParam, 42u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

// ---------------------------------------------------------------------------------------------
// The frame the layer draws

constexpr std::uint32_t kCloseHot = 0xE81123;
constexpr std::uint32_t kClosePressed = 0xF1707A;
constexpr std::uint32_t kBoxHot = 0xE5E5E5;
constexpr std::uint32_t kBoxPressed = 0xCCCCCC;

TEST_P(X11FrameTest, CaptionBoxesLightUpUnderThePointerAndLookPressedWhileHeld) {
  // Both centres are found up front, because the scripts below run on a thread that may not ask
  // the window.
  const POINT close = partCentre(HTCLOSE);
  const POINT minimize = partCentre(HTMINBUTTON);
  EXPECT_EQ(countAround(close, kCloseHot), 0);

  moveTo(close);
  EXPECT_TRUE(pumpUntil([&] { return countAround(close, kCloseHot) > 200; }))
      << "close box not red under the pointer";
  EXPECT_GT(countAround(close, 0xFFFFFF), 5) << "no white glyph on the red close box";
  shoot("x11_frame_close_hot.png");

  moveTo(minimize);
  EXPECT_TRUE(pumpUntil([&] { return countAround(minimize, kBoxHot) > 200; }))
      << "minimize box not grey under the pointer";
  // Not polled: once the minimize box is seen lit, the close box must already have gone dark.
  EXPECT_EQ(countAround(close, kCloseHot), 0) << "close box still lit";

  moveTo(clientToScreen({100, 100}));
  EXPECT_TRUE(pumpUntil([&] { return countAround(minimize, kBoxHot) == 0; }))
      << "minimize box still lit in the client area";

  // Held down it looks pressed; slid off, it lets go and the release there does nothing.
  const POINT client = clientToScreen({100, 100});
  // Written by the script's thread and read only after whilePumping has joined it.
  bool pressed = false, slidOff = false;
  whilePumping([&] {
    moveTo(minimize);
    EXPECT_TRUE(xdotool({"mousedown", "1"}));
    pressed = eventually([&] { return countAround(minimize, kBoxPressed) > 200; });
    shoot("x11_frame_minimize_pressed.png");
    moveTo(client);
    slidOff = eventually([&] { return countAround(minimize, kBoxPressed) == 0; });
    EXPECT_TRUE(xdotool({"mouseup", "1"}));
  });
  EXPECT_TRUE(pressed) << "minimize box not pressed";
  EXPECT_TRUE(slidOff) << "still pressed with the pointer off the box";
  // Nothing is expected to happen, so there is no condition to wait for. The pause gives a wrong
  // minimize time to show.
  pumpFor(200ms);
  EXPECT_FALSE(IsIconic(m_hwnd)) << "released off the box, yet minimized";

  bool closePressed = false;
  whilePumping([&] {
    moveTo(close);
    EXPECT_TRUE(xdotool({"mousedown", "1"}));
    // Must be seen before the button is released, since the release closes the window and leaves
    // nothing to capture.
    closePressed = eventually([&] { return countAround(close, kClosePressed) > 200; });
    EXPECT_TRUE(xdotool({"mouseup", "1"}));
  });
  EXPECT_TRUE(closePressed) << "close box not pressed";
  EXPECT_TRUE(pumpUntil([&] { return !IsWindow(m_hwnd); })) << "close box click did not close";
}

TEST_P(X11FrameTest, MinimizeBoxMinimizesAndRestoringRepaintsEverything) {
  const POINT minimize = partCentre(HTMINBUTTON);
  moveTo(minimize);
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pumpUntil([&] { return IsIconic(m_hwnd) != FALSE; }));
  // A window manager takes the window off the screen in its own time.
  EXPECT_TRUE(pumpUntil([&] { return !m_observer->viewable(xWindow()); }));
  // Restored with the pointer elsewhere, the box must not come back lit from before.
  moveTo(clientToScreen({100, 100}));
  ShowWindow(m_hwnd, SW_RESTORE);
  EXPECT_TRUE(pumpUntil([&] {
    return m_observer->viewable(xWindow()) &&
           screenPixelAtClient({kMark.left + 1, kMark.top + 1}) == rgbOf(kMarkColour);
  })) << "not repainted after the restore";
  // Time for a stale highlight to be painted before its absence is checked.
  pumpFor(200ms);
  EXPECT_EQ(countAround(minimize, kBoxHot), 0) << "the box stayed lit after it acted";
  shoot("x11_frame_restored.png");
}

TEST_P(X11FrameTest, IconClickAndAltSpaceOpenTheSystemMenu) {
  struct Opened {
    POINT at;
    bool keyboard;
  };
  std::vector<Opened> opened;
  // Stands in for the menu: it notes each request and opens nothing. It holds `opened` by
  // reference, and TearDown removes it.
  platform::user::SetSystemMenuHandler([&](HWND hwnd, POINT at, bool keyboard) {
    if (hwnd == m_hwnd) opened.push_back({at, keyboard});
  });
  moveTo(partCentre(HTSYSMENU));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(pumpUntil([&] { return !opened.empty(); })) << "icon click opened no menu";
  EXPECT_FALSE(opened.back().keyboard);
  bool mouseMenu = false;
  for (const MSG& m : g_seen.messages) {
    mouseMenu = mouseMenu || (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_MOUSEMENU);
  }
  EXPECT_TRUE(mouseMenu) << "no WM_SYSCOMMAND SC_MOUSEMENU";
  // openbox takes Alt+Space for a menu of its own.
  if (GetParam().openbox) return;

  moveTo(clientToScreen({100, 100}));
  ASSERT_TRUE(xdotool({"key", "alt+space"}));
  // The icon click left the first entry, so the keyboard's request is the second.
  ASSERT_TRUE(pumpUntil([&] { return opened.size() >= 2; })) << "Alt+Space opened no menu";
  EXPECT_TRUE(opened.back().keyboard);
  const MSG* keyMenu = nullptr;
  for (const MSG& m : g_seen.messages) {
    if (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_KEYMENU) keyMenu = &m;
  }
  ASSERT_TRUE(keyMenu) << "no WM_SYSCOMMAND SC_KEYMENU";
  // For SC_KEYMENU, lParam is the character pressed with Alt, and a space means the window menu.
  EXPECT_EQ(keyMenu->lParam, ' ');
}

TEST_P(X11FrameTest, DraggingTheCaptionMovesTheWindow) {
  RECT before;
  GetWindowRect(m_hwnd, &before);
  const POINT grip = partCentre(HTCAPTION);
  // The press on the caption keeps this thread in the move loop until the button comes up, so the
  // drag itself has to come from the other thread.
  whilePumping([&] {
    moveTo(grip);
    EXPECT_TRUE(xdotool({"mousedown", "1"}));
    for (int step = 1; step <= 4; ++step) {
      std::this_thread::sleep_for(50ms);
      // Offsets are taken from the grip and do not add up: (15, 10), (30, 20), (45, 30) and last
      // (60, 40), the distance checked below.
      moveTo({grip.x + 15 * step, grip.y + 10 * step});
    }
    // Lets the last step take effect before the release ends the move.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(xdotool({"mouseup", "1"}));
  });
  // The result is ignored on purpose: if the window never gets there, the checks below fail and
  // show how far it went.
  pumpUntil([&] {
    RECT now;
    GetWindowRect(m_hwnd, &now);
    return now.left - before.left == 60 && now.top - before.top == 40;
  });
  RECT after;
  GetWindowRect(m_hwnd, &after);
  EXPECT_EQ(after.left - before.left, 60);
  EXPECT_EQ(after.top - before.top, 40);
  // The layer's rectangle alone could change without the real window following, so the X server's
  // position must agree with it.
  const auto [x, y] = m_observer->position(xWindow());
  EXPECT_EQ(x, after.left);
  EXPECT_EQ(y, after.top);
}

INSTANTIATE_TEST_SUITE_P(Desktops, X11WindowTest, ::testing::Values(e2e::kNoWindowManager, e2e::kOpenbox),
                         [](const auto& info) { return std::string(info.param.name); });
// The derived fixture is a suite of its own and needs its own instantiation. Its tests too run
// once for each desktop, with the desktop's name in the test name.
INSTANTIATE_TEST_SUITE_P(Desktops, X11FrameTest, ::testing::Values(e2e::kNoWindowManager, e2e::kOpenbox),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
