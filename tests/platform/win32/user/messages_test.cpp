// Windows and messages: creation and destruction order, handles after destruction, sent versus
// posted delivery, the order of retrieval, timers on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "headless_fixture.h"
#include "platform/win32/kernel/kernel.h"

namespace {

using uitest::HeadlessFixture;

// Not visible by default, so tests that need painting or a shown window add WS_VISIBLE themselves.
// It has no minimize box either, which lets the style test add one and see a difference.
constexpr DWORD kFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
// Filter for messagesOf: whatever else a window receives is left out, so the exact comparisons
// below fix the relative order of these messages without depending on the rest.
const std::set<UINT> kLifeMessages = {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                      WM_SIZE,          WM_MOVE,     WM_DESTROY,    WM_NCDESTROY};

// An empty subclass, so that the tests get a suite name of their own while the windows, log and
// clock come from the fixture.
class MessagesTest : public HeadlessFixture {};

TEST_F(MessagesTest, CreationSendsItsMessagesInOrderAndTellsTheParent) {
  // The rectangle is left, top, right, bottom, so this window is 300 wide and 200 high.
  HWND top = createWindow(kFrame, {100, 100, 400, 300});
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(messagesOf(top, kLifeMessages),
            (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));

  clearLog();
  // The last two arguments are the parent and the control id; the id comes back in WM_PARENTNOTIFY
  // below.
  HWND child = createWindow(WS_CHILD | WS_VISIBLE, {10, 20, 60, 40}, top, 7);
  ASSERT_NE(child, nullptr);
  // Same sequence as for the top window except WM_GETMINMAXINFO, which the plain child does not
  // get.
  EXPECT_EQ(messagesOf(child, kLifeMessages),
            (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
  // WM_PARENTNOTIFY reaches the parent once the child exists.
  const auto all = log();
  // The log mixes the messages of all windows, so the search matches the receiver as well as the
  // message.
  const auto notify = std::find_if(all.begin(), all.end(), [&](const uitest::LoggedMessage& m) {
    return m.hwnd == top && m.message == WM_PARENTNOTIFY;
  });
  // Must stop the test on failure, because the lines below dereference the iterator.
  ASSERT_NE(notify, all.end());
  // WM_PARENTNOTIFY packs two values into wParam: the event in the low word and the child's id in
  // the high word. The child's handle travels in lParam.
  EXPECT_EQ(LOWORD(notify->wParam), WM_CREATE);
  EXPECT_EQ(HIWORD(notify->wParam), 7);
  EXPECT_EQ(reinterpret_cast<HWND>(notify->lParam), child);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  EXPECT_EQ(GetDlgItem(top, 7), child);
  EXPECT_EQ(GetParent(child), top);
}

// WM_DESTROY goes down the tree, a window before its children; WM_NCDESTROY comes back up,
// children before their window. For top with children a (holding a1) and b that gives top, a, a1,
// b and then a1, a, b, top.
TEST_F(MessagesTest, DestructionGoesParentFirstThenChildrenFirstAndKillsTheHandles) {
  HWND top = createWindow(kFrame | WS_VISIBLE, {100, 100, 400, 300});
  HWND a = createWindow(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, top, 1);
  HWND a1 = createWindow(WS_CHILD | WS_VISIBLE, {0, 0, 10, 10}, a, 11);
  HWND b = createWindow(WS_CHILD | WS_VISIBLE, {60, 0, 110, 50}, top, 2);
  pumpUntilIdle();
  clearLog();

  ASSERT_TRUE(DestroyWindow(top));

  // Pairs of window and message are needed here: messagesOf looks at one window and could not show
  // how the four interleave.
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& m : log()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  }
  const std::vector<std::pair<HWND, UINT>> expected = {
      {top, WM_DESTROY},  {a, WM_DESTROY},    {a1, WM_DESTROY}, {b, WM_DESTROY},
      {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},  {b, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);

  for (HWND dead : {top, a, a1, b}) {
    EXPECT_FALSE(IsWindow(dead));
    // Clears the thread's last error, so that the code read below was set by this send and not
    // left by an earlier call.
    SetLastError(0);
    // A result of 0 alone proves little, since a live window may answer 0 too; the error code
    // makes the difference.
    EXPECT_EQ(SendMessageA(dead, WM_USER, 0, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

TEST_F(MessagesTest, EveryCallOnADeadOrBogusHandleFails) {
  HWND old = createWindow(kFrame, {0, 0, 100, 100});
  ASSERT_TRUE(DestroyWindow(old));
  // The slot is used again; the old handle must not reach the new window.
  HWND fresh = createWindow(kFrame, {0, 0, 100, 100}, nullptr, 0, 0, "fresh");
  ASSERT_NE(fresh, old);
  // A value made up from an integer, to stand beside a handle that was once valid: both must fail
  // alike.
  const HWND bogus = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7FFF1234));
  for (HWND bad : {old, bogus}) {
    RECT r{1, 2, 3, 4};
    char text[16] = "x";
    SetLastError(0);
    EXPECT_FALSE(GetClientRect(bad, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
    EXPECT_FALSE(SetWindowTextA(bad, "no"));
    // The size counts the terminator; the return value is the number of characters copied, here
    // none.
    EXPECT_EQ(GetWindowTextA(bad, text, sizeof text), 0);
    EXPECT_EQ(GetWindowLongA(bad, GWL_STYLE), 0);
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_FALSE(InvalidateRect(bad, nullptr, TRUE));
    EXPECT_EQ(GetDC(bad), nullptr);
    // SetTimer returns the timer's id on success, so 0 means that no timer was started.
    EXPECT_EQ(SetTimer(bad, 1, 100, nullptr), 0u);
    EXPECT_EQ(GetParent(bad), nullptr);
  }
  char text[16];
  // Five characters without the terminator. The title also shows that SetWindowTextA on the old
  // handle did not land in the new window.
  EXPECT_EQ(GetWindowTextA(fresh, text, sizeof text), 5);
  EXPECT_STREQ(text, "fresh");
}

TEST_F(MessagesTest, SendRunsAtOnceWhilePostWaitsForTheLoopInOrder) {
  HWND w = createWindow(kFrame, {0, 0, 200, 100});
  std::vector<int> seen;
  // Records wParam and answers 40 plus it, so a result of 43 can be traced to this handler and to
  // the message that carried 3.
  handle(w, WM_USER + 1, [&](HWND, UINT, WPARAM wp, LPARAM) -> LRESULT {
    seen.push_back(static_cast<int>(wp));
    return 40 + static_cast<LRESULT>(wp);
  });
  pumpUntilIdle();

  EXPECT_TRUE(PostMessageA(w, WM_USER + 1, 1, 0));
  EXPECT_TRUE(PostMessageA(w, WM_USER + 1, 2, 0));
  // Both posts have been accepted, yet nothing has run because no loop has turned since.
  EXPECT_TRUE(seen.empty());
  // The send overtakes the two waiting posts and leaves them queued; the loop then delivers 1 and
  // 2 behind it, giving 3, 1, 2.
  EXPECT_EQ(SendMessageA(w, WM_USER + 1, 3, 0), 43);
  EXPECT_EQ(seen, (std::vector<int>{3}));
  pumpUntilIdle();
  EXPECT_EQ(seen, (std::vector<int>{3, 1, 2}));
}

// The three sources are made ready in the reverse of the expected order: timer, then paint, then
// post. Delivery by arrival would therefore fail the comparison.
TEST_F(MessagesTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  HWND w = createWindow(kFrame | WS_VISIBLE, {0, 0, 200, 100});
  pumpUntilIdle();
  ASSERT_EQ(SetTimer(w, 5, 100, nullptr), 5u);
  // advance moves the clock and also lets due messages be delivered, so this first firing is
  // logged and then cleared.
  advance(100);  // the timer is due now
  clearLog();
  // Moves the clock without running the loop: the timer falls due again but stays pending while
  // the paint and the post are added.
  screen().advanceTime(100);
  InvalidateRect(w, nullptr, FALSE);
  PostMessageA(w, WM_USER, 0, 0);
  pumpUntilIdle();
  // The exact comparison also rules out a second paint or a second timer message.
  EXPECT_EQ(messagesOf(w, {WM_USER, WM_PAINT, WM_TIMER}), (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

// The period is 250, so the clock is taken to 249 (nothing), 250 (first firing) and 500 (second
// firing), which pins the boundary to the millisecond.
TEST_F(MessagesTest, TimersFireOnTheVirtualClockUntilKilled) {
  HWND w = createWindow(kFrame, {0, 0, 200, 100});
  ASSERT_EQ(SetTimer(w, 9, 250, nullptr), 9u);
  pumpUntilIdle();
  advance(249);
  EXPECT_EQ(countOf(w, WM_TIMER), 0);
  advance(1);
  EXPECT_EQ(countOf(w, WM_TIMER), 1);
  advance(250);
  EXPECT_EQ(countOf(w, WM_TIMER), 2);
  const auto timers = log();
  // countOf does not look at wParam, so the timer's id is checked here over the whole log.
  EXPECT_EQ(std::count_if(timers.begin(), timers.end(),
                          [&](const auto& m) { return m.message == WM_TIMER && m.wParam == 9; }),
            2);
  EXPECT_TRUE(KillTimer(w, 9));
  // The first call removed the timer, so there is nothing left to kill and the result is FALSE.
  EXPECT_FALSE(KillTimer(w, 9));
  // Four more periods would have fired in this time had the timer survived.
  advance(1000);
  EXPECT_EQ(countOf(w, WM_TIMER), 2);
}

TEST_F(MessagesTest, QuitEndsGetMessageWithTheExitCode) {
  HWND w = createWindow(kFrame, {0, 0, 200, 100});
  PostMessageA(w, WM_USER, 0, 0);
  // The quit request does not jump the queue: the WM_USER posted before it is retrieved first.
  PostQuitMessage(3);
  MSG msg;
  ASSERT_EQ(GetMessageA(&msg, nullptr, 0, 0), TRUE);
  EXPECT_EQ(msg.message, WM_USER);
  // GetMessageA returns FALSE for WM_QUIT, which is what ends an ordinary message loop; the exit
  // code arrives in wParam.
  EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(MessagesTest, TextAndStyleGoThroughTheirMessages) {
  HWND w = createWindow(kFrame, {0, 0, 200, 100}, nullptr, 0, 0, "first");
  clearLog();
  ASSERT_TRUE(SetWindowTextA(w, "Corvane Blocker"));
  EXPECT_EQ(messagesOf(w, {WM_SETTEXT}).size(), 1u);
  // Room for seven characters and the terminator, so the 15-character title is cut right after its
  // first word.
  char small[8];
  EXPECT_EQ(GetWindowTextA(w, small, sizeof small), 7);  // cut to fit, terminated
  EXPECT_STREQ(small, "Corvane");
  // The full length is reported, whatever the earlier caller's buffer could hold.
  EXPECT_EQ(GetWindowTextLengthA(w), 15);
  // The title has to reach the surface on the virtual screen too, not just the window's own text.
  EXPECT_EQ(screen().info(surfaceOf(w))->title, "Corvane Blocker");

  // SetWindowLongA returns the previous value, hence the comparison with the plain kFrame. The
  // casts bridge the signed LONG and the unsigned style bits.
  const LONG old = SetWindowLongA(w, GWL_STYLE, static_cast<LONG>(kFrame | WS_MINIMIZEBOX));
  EXPECT_EQ(static_cast<DWORD>(old), kFrame);
  EXPECT_EQ(messagesOf(w, {WM_STYLECHANGING, WM_STYLECHANGED}),
            (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)), kFrame | WS_MINIMIZEBOX);
}

// Unlike a child, whose messages are nested between its parent's two, an owned window gets both of
// its messages before the owner gets its first.
TEST_F(MessagesTest, OwnedWindowsGoBeforeTheirOwner) {
  HWND owner = createWindow(kFrame | WS_VISIBLE, {100, 100, 400, 300});
  // Without WS_CHILD the window passed here becomes the owner, not a parent.
  HWND owned = createWindow(WS_POPUP | WS_CAPTION | WS_VISIBLE, {150, 150, 300, 250}, owner);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), owner);
  EXPECT_EQ(GetParent(owned), owner);  // a popup reports its owner
  pumpUntilIdle();
  clearLog();
  ASSERT_TRUE(DestroyWindow(owner));
  std::vector<std::pair<HWND, UINT>> order;
  for (const auto& m : log()) {
    if (m.message == WM_DESTROY || m.message == WM_NCDESTROY) order.emplace_back(m.hwnd, m.message);
  }
  const std::vector<std::pair<HWND, UINT>> expected = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {owner, WM_DESTROY}, {owner, WM_NCDESTROY}};
  EXPECT_EQ(order, expected);
}

TEST_F(MessagesTest, OwnedWindowsHideWhileTheirOwnerIsMinimized) {
  HWND owner = createWindow(kFrame | WS_MINIMIZEBOX | WS_VISIBLE, {100, 100, 400, 300});
  HWND owned = createWindow(WS_POPUP | WS_BORDER | WS_VISIBLE, {150, 150, 300, 250}, owner);
  // Hidden from the start, to show that restoring the owner brings back what minimizing hid and
  // nothing more.
  HWND hiddenAlready = createWindow(WS_POPUP | WS_BORDER, {150, 150, 300, 250}, owner);
  pumpUntilIdle();
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(owner));
  EXPECT_FALSE(IsWindowVisible(owned));
  // The window's state and the surface on the screen are checked separately, since they could
  // disagree.
  EXPECT_FALSE(screen().info(surfaceOf(owned))->visible);
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsIconic(owner));
  EXPECT_TRUE(IsWindowVisible(owned));
  EXPECT_FALSE(IsWindowVisible(hiddenAlready));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessagesTest, PositionsSizesAndCoordinates) {
  HWND top = createWindow(kFrame | WS_VISIBLE, {100, 100, 400, 300});
  const int caption = GetSystemMetrics(SM_CYCAPTION);
  RECT r;
  ASSERT_TRUE(GetWindowRect(top, &r));
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.bottom, 300);
  ASSERT_TRUE(GetClientRect(top, &r));
  // The window is 300 by 200 and its frame takes 3 pixels on either side, hence 6 in both
  // directions; the caption comes off the height as well.
  EXPECT_EQ(r.right, 300 - 6);
  EXPECT_EQ(r.bottom, 200 - 6 - caption);
  POINT p{0, 0};
  ClientToScreen(top, &p);
  // Client origin: 100 plus the 3-pixel frame; vertically the caption is added too.
  EXPECT_EQ(p.x, 103);
  EXPECT_EQ(p.y, 103 + caption);

  HWND child = createWindow(WS_CHILD | WS_VISIBLE, {10, 20, 60, 40}, top, 5);
  pumpUntilIdle();
  clearLog();
  // MoveWindow takes position and then width and height, relative to the parent's client area,
  // unlike the edges given to createWindow.
  ASSERT_TRUE(MoveWindow(child, 30, 40, 100, 50, TRUE));
  // The first list is a filter whose order does not matter; the vector gives the order, with
  // WM_SIZE ahead of WM_MOVE.
  EXPECT_EQ(messagesOf(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
            (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}));
  const auto all = log();
  const auto size = std::find_if(all.begin(), all.end(), [&](const auto& m) { return m.message == WM_SIZE; });
  EXPECT_EQ(LOWORD(size->lParam), 100);
  EXPECT_EQ(HIWORD(size->lParam), 50);
  ASSERT_TRUE(GetWindowRect(child, &r));
  // The parent's client origin on the screen plus the child's offset in it.
  EXPECT_EQ(r.left, 103 + 30);
  EXPECT_EQ(r.top, 103 + caption + 40);
  POINT q{1, 2};
  MapWindowPoints(child, top, &q, 1);
  // The child sits at 30, 40 in its parent, so 1, 2 maps to 31, 42.
  EXPECT_EQ(q.x, 31);
  EXPECT_EQ(q.y, 42);

  // Nothing moved or resized: no WM_MOVE or WM_SIZE.
  clearLog();
  // With these flags the four zeros are ignored; without them the child would move to the corner
  // and shrink to nothing.
  SetWindowPos(child, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(messagesOf(child, {WM_MOVE, WM_SIZE}).size(), 0u);
  // Hiding and showing report the previous visibility.
  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  EXPECT_FALSE(ShowWindow(child, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
}

// CW_USEDEFAULT picks a place and a size for an overlapped window only; a pop-up gets zeros.
TEST_F(MessagesTest, DefaultPositionAndSizeAreForOverlappedWindowsOnly) {
  HWND overlapped = CreateWindowExA(0, "UiTestPlainWindow", "", kFrame, CW_USEDEFAULT, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
  // The overlapped window is passed as the owner; the pop-up still takes no position or size from
  // it.
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW, "UiTestPlainWindow", "", WS_POPUP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, overlapped, nullptr, nullptr, nullptr);
  ASSERT_NE(overlapped, nullptr);
  ASSERT_NE(popup, nullptr);
  RECT r;
  ASSERT_TRUE(GetWindowRect(overlapped, &r));
  // Just above zero: the default size is the layer's choice and is not pinned here.
  EXPECT_GT(r.right - r.left, 0);
  EXPECT_GT(r.bottom - r.top, 0);
  ASSERT_TRUE(GetWindowRect(popup, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 0);
  EXPECT_EQ(r.bottom, 0);
  // It takes a size like any other window once it is given one.
  ASSERT_TRUE(SetWindowPos(popup, nullptr, 10, 20, 120, 30, SWP_NOZORDER | SWP_NOACTIVATE));
  ASSERT_TRUE(GetWindowRect(popup, &r));
  EXPECT_EQ(r.right - r.left, 120);
  EXPECT_EQ(r.bottom - r.top, 30);
}

TEST_F(MessagesTest, AWindowKeepsTheFontItIsGiven) {
  HWND w = createWindow(kFrame | WS_VISIBLE, {0, 0, 200, 100});
  pumpUntilIdle();
  clearLog();
  // A negative height asks for a character height of 11, not a cell height.
  HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  ASSERT_NE(font, nullptr);
  // 0 until a font is set, which means the system font.
  EXPECT_EQ(SendMessageA(w, WM_GETFONT, 0, 0), 0);
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)), font);
  pumpUntilIdle();
  // FALSE in lParam asked for no redraw, so the new font alone causes no paint.
  EXPECT_EQ(countOf(w, WM_PAINT), 0);
  // With the redraw flag the window paints again.
  SendMessageA(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  pumpUntilIdle();
  EXPECT_EQ(countOf(w, WM_PAINT), 1);
  // The window goes before the font: WM_SETFONT does not hand over ownership, so the test must
  // delete the font once nothing uses it.
  DestroyWindow(w);
  DeleteObject(font);
}

}  // namespace
