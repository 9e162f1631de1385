// How the window layer's calls find their window: every call that takes a window fails on a
// destroyed one with its failure value and ERROR_INVALID_WINDOW_HANDLE; NULL and the desktop keep
// their own meanings; and a helper that needs the layer's lock refuses to run without it.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <type_traits>
#include <vector>

#include "headless_fixture.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/user/WindowState.h"

namespace {

using uitest::HeadlessFixture;
namespace detail = platform::user::detail;

// Runs tables of window calls and judges each by its result together with the thread's last error,
// which is planted before the call. The first table hands one destroyed handle to call after call;
// the second gives NULL, the desktop or a live window and expects the planted error to survive.
// Between them a test follows window properties through setting, replacing and removing. The last
// test works below the public calls: it hands a helper locks that do not hold the layer's mutex
// and expects the process to die.
constexpr DWORD kFrame = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
// Planted as the last error before a call: the dead-window table expects it to be replaced, the
// NULL and desktop table expects to find it still there.
constexpr DWORD kUntouched = 0xC0FFEE;

// Brings handles, pointers, BOOLs and counts to one type, so that one table can hold all the
// calls. The branch is chosen at compile time because neither cast compiles for both kinds of
// type. A null pointer and FALSE both become 0.
template <class T>
LONG_PTR asValue(T result) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<LONG_PTR>(result);
  } else {
    return static_cast<LONG_PTR>(result);
  }
}

// One row of the dead-window table. The default failure of 0 covers null, FALSE and an empty
// count; GetMessageA needs -1, as its 0 already means WM_QUIT.
struct DeadWindowCall {
  const char* name;
  std::function<LONG_PTR(HWND)> call;
  LONG_PTR failure = 0;
};

class LookupTest : public HeadlessFixture {};

TEST_F(LookupTest, EveryCallOnADestroyedWindowFailsWithInvalidHandle) {
  // The handle named a real window and was then destroyed, so the calls meet a stale handle and
  // not a made-up number.
  HWND dead = createWindow(kFrame, {0, 0, 200, 100});
  ASSERT_TRUE(DestroyWindow(dead));

  // The rows capture these by reference, so they must live until the loop below has ended. Their
  // contents are not checked.
  RECT rect{};
  POINT point{};
  PAINTSTRUCT paint{};
  MSG msg{};
  char text[16] = "x";
  DWORD process = 0;
  // The size is filled in properly, so that the call fails for its window and not for a malformed
  // structure. The row puts the handle in.
  TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, nullptr, 0};
  const std::vector<DeadWindowCall> calls = {
      {"GetWindowLongA", [&](HWND h) { return asValue(GetWindowLongA(h, GWL_STYLE)); }},
      {"GetWindowLongPtrA", [&](HWND h) { return asValue(GetWindowLongPtrA(h, GWLP_USERDATA)); }},
      {"SetWindowLongA(GWL_STYLE)", [&](HWND h) { return asValue(SetWindowLongA(h, GWL_STYLE, WS_POPUP)); }},
      {"SetWindowLongPtrA", [&](HWND h) { return asValue(SetWindowLongPtrA(h, GWLP_USERDATA, 5)); }},
      {"GetClassNameA", [&](HWND h) { return asValue(GetClassNameA(h, text, sizeof text)); }},
      {"GetClassLongPtrA", [&](HWND h) { return asValue(GetClassLongPtrA(h, GCLP_HCURSOR)); }},
      {"SetClassLongPtrA", [&](HWND h) { return asValue(SetClassLongPtrA(h, GCL_STYLE, 0)); }},
      {"CreateWindowExA(parent)",
       [&](HWND h) {
         // Here the dead handle is the parent. A null result alone could also mean an unknown
         // class; the error code tells the two apart.
         return asValue(CreateWindowExA(0, "UiTestPlainWindow", "", WS_CHILD, 0, 0, 10, 10, h, nullptr,
                                        nullptr, nullptr));
       }},
      {"DestroyWindow", [&](HWND h) { return asValue(DestroyWindow(h)); }},
      {"GetParent", [&](HWND h) { return asValue(GetParent(h)); }},
      {"GetWindow", [&](HWND h) { return asValue(GetWindow(h, GW_HWNDNEXT)); }},
      {"GetTopWindow", [&](HWND h) { return asValue(GetTopWindow(h)); }},
      {"GetDlgItem", [&](HWND h) { return asValue(GetDlgItem(h, 1)); }},
      {"GetDlgCtrlID", [&](HWND h) { return asValue(GetDlgCtrlID(h)); }},
      {"GetWindowThreadProcessId", [&](HWND h) { return asValue(GetWindowThreadProcessId(h, &process)); }},
      {"SetWindowTextA", [&](HWND h) { return asValue(SetWindowTextA(h, "late")); }},
      {"GetWindowTextA", [&](HWND h) { return asValue(GetWindowTextA(h, text, sizeof text)); }},
      {"GetWindowTextLengthA", [&](HWND h) { return asValue(GetWindowTextLengthA(h)); }},
      {"SetPropA", [&](HWND h) { return asValue(SetPropA(h, "Page", text)); }},
      {"GetPropA", [&](HWND h) { return asValue(GetPropA(h, "Page")); }},
      {"RemovePropA", [&](HWND h) { return asValue(RemovePropA(h, "Page")); }},
      {"SetFocus", [&](HWND h) { return asValue(SetFocus(h)); }},
      {"SetActiveWindow", [&](HWND h) { return asValue(SetActiveWindow(h)); }},
      {"SetForegroundWindow", [&](HWND h) { return asValue(SetForegroundWindow(h)); }},
      {"EnableWindow", [&](HWND h) { return asValue(EnableWindow(h, FALSE)); }},
      {"TrackMouseEvent",
       [&](HWND h) {
         track.hwndTrack = h;
         return asValue(TrackMouseEvent(&track));
       }},
      {"SendMessageA", [&](HWND h) { return asValue(SendMessageA(h, WM_USER, 0, 0)); }},
      {"PostMessageA", [&](HWND h) { return asValue(PostMessageA(h, WM_USER, 0, 0)); }},
      {"GetMessageA", [&](HWND h) { return asValue(GetMessageA(&msg, h, 0, 0)); }, -1},
      {"PeekMessageA", [&](HWND h) { return asValue(PeekMessageA(&msg, h, 0, 0, PM_REMOVE)); }},
      {"DispatchMessageA",
       [&](HWND h) {
         // The message is built by hand, since the handle to test travels inside it. A window
         // procedure may also return 0 for WM_USER, so only the last error proves the failure.
         const MSG m{h, WM_USER, 0, 0, 0, {}};
         return asValue(DispatchMessageA(&m));
       }},
      {"SetTimer", [&](HWND h) { return asValue(SetTimer(h, 1, 100, nullptr)); }},
      {"BeginPaint", [&](HWND h) { return asValue(BeginPaint(h, &paint)); }},
      {"GetDC", [&](HWND h) { return asValue(GetDC(h)); }},
      {"GetWindowDC", [&](HWND h) { return asValue(GetWindowDC(h)); }},
      {"InvalidateRect", [&](HWND h) { return asValue(InvalidateRect(h, nullptr, TRUE)); }},
      {"ValidateRect", [&](HWND h) { return asValue(ValidateRect(h, nullptr)); }},
      {"GetUpdateRect", [&](HWND h) { return asValue(GetUpdateRect(h, &rect, FALSE)); }},
      {"UpdateWindow", [&](HWND h) { return asValue(UpdateWindow(h)); }},
      {"RedrawWindow", [&](HWND h) { return asValue(RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE)); }},
      {"SetWindowPos", [&](HWND h) { return asValue(SetWindowPos(h, nullptr, 1, 1, 5, 5, SWP_NOZORDER)); }},
      {"MoveWindow", [&](HWND h) { return asValue(MoveWindow(h, 1, 1, 5, 5, TRUE)); }},
      {"BringWindowToTop", [&](HWND h) { return asValue(BringWindowToTop(h)); }},
      {"ShowWindow", [&](HWND h) { return asValue(ShowWindow(h, SW_SHOW)); }},
      {"GetClientRect", [&](HWND h) { return asValue(GetClientRect(h, &rect)); }},
      {"GetWindowRect", [&](HWND h) { return asValue(GetWindowRect(h, &rect)); }},
      {"ClientToScreen", [&](HWND h) { return asValue(ClientToScreen(h, &point)); }},
      {"ScreenToClient", [&](HWND h) { return asValue(ScreenToClient(h, &point)); }},
      {"MapWindowPoints(from)", [&](HWND h) { return asValue(MapWindowPoints(h, nullptr, &point, 1)); }},
      {"MapWindowPoints(to)", [&](HWND h) { return asValue(MapWindowPoints(nullptr, h, &point, 1)); }},
  };

  for (const auto& c : calls) {
    SCOPED_TRACE(c.name);
    // Planted anew for each row; otherwise the error left by the row before would pass for one set
    // by this call.
    SetLastError(kUntouched);
    EXPECT_EQ(c.call(dead), c.failure);
    // The result is not enough by itself: GetPropA also gives null for a missing property, and
    // GetWindowTextLengthA gives 0 for an empty title.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

// A window's property is found by its name in any case, as Windows keeps names as atoms, or by an
// atom; setting it again replaces its data, and removing it gives the data back once.
TEST_F(LookupTest, APropertyIsFoundByItsNameInAnyCaseOrItsAtom) {
  HWND w = createWindow(kFrame, {0, 0, 200, 100});
  HWND other = createWindow(kFrame, {0, 0, 200, 100});
  // Only the addresses matter: three variables give three distinct pointers to tell apart.
  int first = 0, second = 0, byAtom = 0;
  EXPECT_TRUE(SetPropA(w, "LinkPage", &first));
  // MAKEINTATOM packs a 16-bit number into the name pointer, so the call must recognise it before
  // reading the name as a string.
  EXPECT_TRUE(SetPropA(w, MAKEINTATOM(0xC123), &byAtom));
  EXPECT_EQ(GetPropA(w, "linkpage"), &first);
  EXPECT_EQ(GetPropA(other, "LinkPage"), nullptr);
  // A third spelling must reach the same entry. Were it stored as a new one, the second
  // RemovePropA below would still find an entry instead of giving null.
  EXPECT_TRUE(SetPropA(w, "LINKPAGE", &second));
  EXPECT_EQ(GetPropA(w, "LinkPage"), &second);
  EXPECT_EQ(GetPropA(w, MAKEINTATOM(0xC123)), &byAtom);
  EXPECT_EQ(RemovePropA(w, "LinkPage"), &second);
  EXPECT_EQ(RemovePropA(w, "LinkPage"), nullptr);
  EXPECT_EQ(GetPropA(w, "LinkPage"), nullptr);
  EXPECT_EQ(GetPropA(w, MAKEINTATOM(0xC123)), &byAtom);
}

// NULL and the desktop name something of their own in these calls: they succeed, and no error is
// set.
TEST_F(LookupTest, NullAndTheDesktopKeepTheirMeanings) {
  // Placed away from the screen's corner, so that client and screen coordinates differ in the
  // mapping row.
  HWND w = createWindow(kFrame, {40, 30, 240, 130});
  pumpUntilIdle();
  const HWND desktop = GetDesktopWindow();
  const SIZE screenSize = screen().screenSize();
  auto sameRect = [&](const RECT& r) {
    return r.left == 0 && r.top == 0 && r.right == screenSize.cx && r.bottom == screenSize.cy;
  };

  RECT rect{};
  POINT point{7, 9};
  MSG msg{};
  struct Case {
    const char* name;
    std::function<bool()> succeeds;
  };
  // The rows run in order on the same window, and some build on others: the RDW_VALIDATE row
  // clears the update region that the InvalidateRect row left. Keep the order when adding rows.
  const std::vector<Case> cases = {
      {"PostMessageA(NULL) posts to the thread",
       [&] {
         // The narrow filter keeps other queued messages out of the way, and the null hwnd shows
         // that the message belongs to the thread and to no window.
         return PostMessageA(nullptr, WM_USER + 3, 0, 0) &&
                PeekMessageA(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE) && !msg.hwnd;
       }},
      {"SetTimer(NULL) makes a thread timer",
       [&] {
         // The id passed in is 0, so the timer can only be killed by the id that SetTimer returns.
         const UINT_PTR id = SetTimer(nullptr, 0, 50, nullptr);
         return id != 0 && KillTimer(nullptr, id);
       }},
      {"GetDC(NULL) is the screen",
       [&] {
         HDC dc = GetDC(nullptr);
         return dc && ReleaseDC(nullptr, dc) == 1;
       }},
      {"InvalidateRect(NULL) invalidates every top-level window",
       [&] { return InvalidateRect(nullptr, nullptr, TRUE) && GetUpdateRect(w, &rect, FALSE); }},
      {"RedrawWindow(NULL) validates every top-level window",
       [&] {
         return RedrawWindow(nullptr, nullptr, nullptr, RDW_VALIDATE) && !GetUpdateRect(w, &rect, FALSE);
       }},
      {"SetFocus(NULL) takes the focus away",
       [&] {
         // SetFocus returns the window that had the focus before, so w must have it first for the
         // next line to compare.
         SetFocus(w);
         return SetFocus(nullptr) == w && !GetFocus();
       }},
      {"SetActiveWindow(NULL) is allowed", [&] { return SetActiveWindow(nullptr) == w; }},
      {"PeekMessageA with no window filter",
       [&] {
         return PostMessageA(w, WM_USER + 4, 0, 0) &&
                PeekMessageA(&msg, nullptr, WM_USER + 4, WM_USER + 4, PM_REMOVE) && msg.hwnd == w;
       }},
      {"GetClientRect(desktop) is the screen",
       [&] { return GetClientRect(desktop, &rect) && sameRect(rect); }},
      {"GetWindowRect(desktop) is the screen",
       [&] { return GetWindowRect(desktop, &rect) && sameRect(rect); }},
      {"ClientToScreen(desktop) moves nothing",
       [&] { return ClientToScreen(desktop, &point) && point.x == 7 && point.y == 9; }},
      {"MapWindowPoints from NULL to a window",
       [&] {
         // Maps a point there and back. With a frame of 3 and a caption of 23 the client area
         // starts at (43, 56), so (50, 40) becomes (7, -16) and returns to (50, 40). The last
         // condition rules out a mapping that changes nothing.
         POINT p{50, 40};
         MapWindowPoints(nullptr, w, &p, 1);
         POINT back = p;
         return ClientToScreen(w, &back) && back.x == 50 && back.y == 40 && p.x != 50;
       }},
      {"GetTopWindow(desktop) is the topmost window", [&] { return GetTopWindow(desktop) == w; }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(kUntouched);
    EXPECT_TRUE(c.succeeds());
    // This also covers the helper calls inside a row, such as KillTimer and GetUpdateRect, which
    // must leave the error alone too.
    EXPECT_EQ(GetLastError(), kUntouched);
  }
}

// The helpers that read the window tree check that their caller holds the layer's lock: without it
// they stop at once rather than race with another thread.
TEST(LookupDeathTest, AHelperCalledWithoutTheLayersLockStops) {
#ifdef NDEBUG
  // Without the check the helper would simply return, and EXPECT_DEATH fails when its statement
  // survives.
  GTEST_SKIP() << "the check is compiled in debug builds only";
#else
  // In this style the child process runs the test binary afresh instead of carrying on from a bare
  // fork, which could inherit a mutex held by another thread.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Built by hand and not registered with the layer. It has no parent, so its rectangle is already
  // in screen coordinates.
  detail::Window window;
  window.rect = {10, 20, 110, 70};
  std::mutex other;
  struct Case {
    const char* name;
    // A function and not a ready lock: it is called inside the EXPECT_DEATH statement, so the lock
    // is made in the process that is meant to die.
    std::function<detail::Lock()> lock;
  };
  const std::vector<Case> cases = {
      {"taken and released again",
       [] {
         detail::Lock lock(detail::state().mutex);
         // The lock still refers to the layer's mutex but no longer owns it, so comparing mutexes
         // alone would let it through. The other row is the reverse: it owns a lock, on the wrong
         // mutex.
         lock.unlock();
         return lock;
       }},
      {"another mutex", [&] { return detail::Lock(other); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          const detail::Lock lock = c.lock();
          detail::windowRectOnScreen(lock, window);
        },
        "owns_lock");
  }
  // The same call with the lock held answers.
  detail::Lock held(detail::state().mutex);
  // Shows that the deaths above came from the locks and not from the hand-made window: the same
  // window now gives its own rectangle back unchanged.
  const RECT r = detail::windowRectOnScreen(held, window);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
#endif
}

}  // namespace
