// CWnd: attaching and subclassing, dispatch through the maps, Default(), the handle map and the
// end of a window.
#include <string>
#include <vector>

#include "mfc_window_test.h"
#include "platform/mfc/AfxState.h"

namespace mfctest {
namespace {

// In the BaseWnd and DerivedWnd pair kMsgA is mapped by both classes, kMsgB by the base alone and
// kMsgC by neither, which covers the three ways a search through the maps can end.
constexpr UINT kMsgA = WM_USER + 1;
constexpr UINT kMsgB = WM_USER + 2;
constexpr UINT kMsgC = WM_USER + 3;
// The low 16 style bits belong to the window class, so adding this one does not touch a general
// style such as WS_VISIBLE.
constexpr DWORD kAddedStyle = 0x0040;

// Records what PreSubclassWindow saw, and changes the style there as control classes do.
class PresubclassProbe : public CWnd {
 public:
  HWND handleSeen = nullptr;
  LONG_PTR procSeen = 0;
  // Stays 0 when SubclassWindow refuses a handle, which shows that the refusal comes before the
  // hook.
  int calls = 0;

 protected:
  void PreSubclassWindow() override {
    ++calls;
    handleSeen = m_hWnd;
    // This has to be read inside the hook: once SubclassWindow returns, the window already has the
    // framework's procedure.
    procSeen = ::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC);
    // ModifyStyle works through m_hWnd, so this takes effect only because the object is attached
    // before the hook runs.
    ModifyStyle(0, kAddedStyle);
    CWnd::PreSubclassWindow();
  }
};

using CWndSubclass = MfcWindowTest;

TEST_F(CWndSubclass, PreSubclassWindowRunsAttachedWhileTheOldProcedureIsStillInPlace) {
  const HWND hwnd = makeTopLevel();
  // Taken before subclassing, as the value the hook is expected to see.
  const LONG_PTR originalProc = ::GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
  PresubclassProbe probe;
  ASSERT_TRUE(probe.SubclassWindow(hwnd));
  EXPECT_EQ(probe.calls, 1);
  EXPECT_EQ(probe.handleSeen, hwnd);
  EXPECT_EQ(probe.procSeen, originalProc);
  EXPECT_EQ(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
  EXPECT_TRUE(probe.GetStyle() & kAddedStyle);
  // The object is in the permanent map, so both lookups return it and not a temporary wrapper.
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), &probe);
  EXPECT_EQ(CWnd::FromHandle(hwnd), &probe);
}

TEST_F(CWndSubclass, RefusesAHandleAlreadyAttachedOrDead) {
  const HWND hwnd = makeTopLevel();
  PresubclassProbe first, second, third;
  ASSERT_TRUE(first.SubclassWindow(hwnd));
  // The handle belongs to `first`. The second object stays empty, without a handle, so it has no
  // hold on the window when it is destroyed.
  EXPECT_FALSE(second.SubclassWindow(hwnd));
  EXPECT_EQ(second.calls, 0);
  EXPECT_EQ(second.m_hWnd, nullptr);
  const HWND dead = makeTopLevel();
  ::DestroyWindow(dead);
  // The handle value is not null, but its window is gone, and that must be noticed before the hook
  // is called.
  EXPECT_FALSE(third.SubclassWindow(dead));
  EXPECT_EQ(third.calls, 0);
}

TEST_F(CWndSubclass, SubclassDlgItemFindsTheChildById) {
  const HWND parent = makeTopLevel();
  const HWND child = makeChild(parent, 1012);
  CWnd parentWnd;
  // Attaching puts the parent in the handle map, so GetParent below returns this very object.
  ASSERT_TRUE(parentWnd.Attach(parent));
  PresubclassProbe label;
  // A failed lookup leaves the object unattached, so the same object can be used for the next try.
  EXPECT_FALSE(label.SubclassDlgItem(999, &parentWnd));
  ASSERT_TRUE(label.SubclassDlgItem(1012, &parentWnd));
  EXPECT_EQ(label.m_hWnd, child);
  EXPECT_EQ(parentWnd.GetDlgItem(1012), &label);
  EXPECT_EQ(label.GetDlgCtrlID(), 1012);
  EXPECT_EQ(label.GetParent(), &parentWnd);
  EXPECT_EQ(parentWnd.GetDlgItem(999), nullptr);
}

TEST_F(CWndSubclass, UnsubclassGivesTheWindowItsProcedureBack) {
  const HWND hwnd = makeTopLevel();
  const LONG_PTR originalProc = ::GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
  PresubclassProbe probe;
  ASSERT_TRUE(probe.SubclassWindow(hwnd));
  // The object lets go of the window and returns its handle; the window lives on with its first
  // procedure.
  EXPECT_EQ(probe.UnsubclassWindow(), hwnd);
  EXPECT_EQ(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC), originalProc);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_TRUE(::IsWindow(hwnd));
}

// ---------------------------------------------------------------------------------------------

class MouseWnd : public CWnd {
 public:
  // The start value differs from the point the test sends, so a handler that never ran cannot
  // pass.
  CPoint pointSeen{-1, -1};
  UINT flagsSeen = 0;

 protected:
  // Keeps the unpacked arguments for the test, then calls the base handler, through which the
  // message goes on to the procedure the window had before.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    flagsSeen = nFlags;
    pointSeen = point;
    // The base handler is given other arguments; the original procedure must still get the
    // message as it arrived.
    CWnd::OnLButtonDown(0, CPoint(99, 99));
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MouseWnd, CWnd)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

using CWndDispatch = MfcWindowTest;

TEST_F(CWndDispatch, DefaultPassesTheOriginalParametersToTheOldProcedure) {
  const HWND hwnd = makeTopLevel();
  MouseWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  ::SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-3), 4));
  // The x half was packed as 0xFFFD and has to come out as -3, not 65533.
  EXPECT_EQ(wnd.pointSeen, CPoint(-3, 4));
  EXPECT_EQ(wnd.flagsSeen, MK_LBUTTON | MK_SHIFT);
  const std::vector<LoggedMessage> seen = seenBy(hwnd);
  ASSERT_FALSE(seen.empty());
  // Nothing was sent after the click, so it is the last entry in the log of the original
  // procedure.
  EXPECT_EQ(seen.back().message, WM_LBUTTONDOWN);
  EXPECT_EQ(seen.back().wParam, MK_LBUTTON | MK_SHIFT);
  // Had the base handler packed its own arguments again, 99 and 99 would appear here and the flags
  // above would be 0.
  EXPECT_EQ(seen.back().lParam, MAKELPARAM(static_cast<WORD>(-3), 4));
}

TEST_F(CWndDispatch, UnmappedMessagesReachTheOldProcedureWithItsResult) {
  const HWND hwnd = makeTopLevel();
  MouseWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  // The expected 42 is 30 + 12. MouseWnd has no entry for this message, so the answer must come
  // from the old procedure and pass back unchanged.
  EXPECT_EQ(::SendMessageA(hwnd, kEcho, 30, 12), 42);
  EXPECT_TRUE(originalSaw(hwnd, kEcho));
}

class BaseWnd : public CWnd {
 public:
  std::vector<std::string> calls;

 protected:
  // The comma expression logs the call and then yields the result. The handlers return different
  // numbers, so the sender can tell which of them answered.
  afx_msg LRESULT OnBaseA(WPARAM, LPARAM) { return calls.push_back("base:A"), 1; }
  afx_msg LRESULT OnBaseB(WPARAM, LPARAM) { return calls.push_back("base:B"), 2; }
  DECLARE_MESSAGE_MAP()
};

// The second name links this map to the one of CWnd, where the search goes on when neither entry
// matches.
BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
  ON_MESSAGE(kMsgA, &BaseWnd::OnBaseA)
  ON_MESSAGE(kMsgB, &BaseWnd::OnBaseB)
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd {
 protected:
  afx_msg LRESULT OnDerivedA(WPARAM wParam, LPARAM lParam) {
    calls.push_back("derived:A");
    // Both parameters go into the result, 3 * 100 + 4 = 304, so a lost or swapped one shows.
    return static_cast<LRESULT>(wParam) * 100 + lParam;
  }
  DECLARE_MESSAGE_MAP()
};

// kMsgB is not listed, so the search moves on to the map of BaseWnd and finds its handler there.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
  ON_MESSAGE(kMsgA, &DerivedWnd::OnDerivedA)
END_MESSAGE_MAP()

TEST_F(CWndDispatch, MapsAreSearchedMostDerivedFirst) {
  const HWND hwnd = makeTopLevel();
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  EXPECT_EQ(::SendMessageA(hwnd, kMsgA, 3, 4), 304);
  EXPECT_EQ(::SendMessageA(hwnd, kMsgB, 0, 0), 2);
  ::SendMessageA(hwnd, kMsgC, 0, 0);
  // kMsgA appears once: the first match ends the search, and the base handler for it is not run as
  // well.
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"derived:A", "base:B"}));
  // A message handled by a map entry goes no further on its own; these handlers do not call
  // Default(), so the old procedure never sees it.
  EXPECT_FALSE(originalSaw(hwnd, kMsgA));
  EXPECT_FALSE(originalSaw(hwnd, kMsgB));
  EXPECT_TRUE(originalSaw(hwnd, kMsgC));
}

TEST_F(CWndDispatch, PostedMessagesArriveThroughTheSameMap) {
  const HWND hwnd = makeTopLevel();
  DerivedWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  ASSERT_TRUE(wnd.PostMessage(kMsgB));
  // Posting only queues the message, so no handler has run yet.
  EXPECT_TRUE(wnd.calls.empty());
  pumpUntilIdle();
  EXPECT_EQ(wnd.calls, (std::vector<std::string>{"base:B"}));
}

// ---------------------------------------------------------------------------------------------

class LifetimeWnd : public CWnd {
 public:
  int postNcDestroyCalls = 0;
  // Starts as a handle that is not null, so a null found later proves that PostNcDestroy wrote it.
  HWND handleAtPostNcDestroy = reinterpret_cast<HWND>(1);

 protected:
  void PostNcDestroy() override {
    ++postNcDestroyCalls;
    // By now the object is already detached; code in this hook cannot use m_hWnd to reach the
    // window.
    handleAtPostNcDestroy = m_hWnd;
  }
};

using CWndHandleMap = MfcWindowTest;

TEST_F(CWndHandleMap, UnknownHandleGivesATemporaryWrapper) {
  const HWND hwnd = makeTopLevel();
  EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  CWnd* temp = CWnd::FromHandle(hwnd);
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, hwnd);
  // The wrapper is kept in the temporary map, so a second lookup returns the same object until the
  // temporaries are freed.
  EXPECT_EQ(CWnd::FromHandle(hwnd), temp);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  // Its window is not run through MFC and does not go with the wrapper.
  EXPECT_NE(::GetWindowLongPtrA(hwnd, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&AfxWndProc));
  // Frees the wrapper, so `temp` must not be used after this line.
  platform::mfc::DeleteIdleTemps();
  EXPECT_EQ(platform::mfc::TempObjectCount(), 0u);
  EXPECT_TRUE(::IsWindow(hwnd));
}

// Asks for wrappers of its parent inside a handler, the way handlers use GetParent().
class AskingWnd : public CWnd {
 public:
  std::size_t tempsInsideHandler = 0;

 protected:
  afx_msg LRESULT OnAsk(WPARAM, LPARAM) {
    CWnd* parent = GetParent();
    // Counted while the handler is still running, when the wrapper that GetParent may have made
    // has to be alive.
    tempsInsideHandler = platform::mfc::TempObjectCount();
    // The handle is copied into the result, so it stays usable after the wrapper is gone.
    return parent ? reinterpret_cast<LRESULT>(parent->m_hWnd) : 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(AskingWnd, CWnd)
  ON_MESSAGE(kMsgA, &AskingWnd::OnAsk)
END_MESSAGE_MAP()

TEST_F(CWndHandleMap, TemporaryMadeInAHandlerLivesUntilTheHandlerReturns) {
  const HWND parent = makeTopLevel();
  const HWND child = makeChild(parent, 5);
  AskingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(child));
  // Clears wrappers left over from the set-up, so that the count taken in the handler is exactly
  // the one for the parent, which has no object of its own.
  platform::mfc::DeleteIdleTemps();
  EXPECT_EQ(::SendMessageA(child, kMsgA, 0, 0), reinterpret_cast<LRESULT>(parent));
  EXPECT_EQ(wnd.tempsInsideHandler, 1u);
  // The wrapper went when the handler returned; no idle call was needed.
  EXPECT_EQ(platform::mfc::TempObjectCount(), 0u);
}

TEST_F(CWndHandleMap, DestroyedWindowDetachesItsObject) {
  const HWND hwnd = makeTopLevel();
  LifetimeWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  // The window is destroyed through the API and not through the object, so the object can learn of
  // it only from the messages the window receives.
  ASSERT_TRUE(::DestroyWindow(hwnd));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
  EXPECT_EQ(wnd.postNcDestroyCalls, 1);
  EXPECT_EQ(wnd.handleAtPostNcDestroy, nullptr);
  // The original procedure still got the window's last message.
  EXPECT_TRUE(originalSaw(hwnd, WM_NCDESTROY));
  // Calls on the detached object fail instead of reaching a dead window.
  EXPECT_FALSE(wnd.DestroyWindow());
  EXPECT_FALSE(wnd.IsWindow());
}

TEST_F(CWndHandleMap, ObjectGoingAwayDestroysItsAttachedWindow) {
  const HWND hwnd = makeTopLevel();
  const HWND child = makeChild(hwnd, 7);
  {
    LifetimeWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  }
  // The destructor took the window with it, and its child followed as part of the normal
  // destruction of a parent.
  EXPECT_FALSE(::IsWindow(hwnd));
  EXPECT_FALSE(::IsWindow(child));
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
}

TEST_F(CWndHandleMap, ParentDestructionDetachesEveryChildObject) {
  const HWND parent = makeTopLevel();
  LifetimeWnd parentWnd, first, second;
  ASSERT_TRUE(parentWnd.SubclassWindow(parent));
  ASSERT_TRUE(first.SubclassWindow(makeChild(parent, 1)));
  ASSERT_TRUE(second.SubclassWindow(makeChild(parent, 2)));
  // Only the parent is destroyed by name. Each child window gets its own WM_NCDESTROY on the way,
  // so each object is detached and notified exactly once.
  ASSERT_TRUE(parentWnd.DestroyWindow());
  for (const LifetimeWnd* w : {&parentWnd, &first, &second}) {
    EXPECT_EQ(w->m_hWnd, nullptr);
    EXPECT_EQ(w->postNcDestroyCalls, 1);
  }
}

// ---------------------------------------------------------------------------------------------

using CWndOperations = MfcWindowTest;

TEST_F(CWndOperations, TextStyleAndGeometryWrappers) {
  const HWND hwnd = makeTopLevel(200, 100);
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(hwnd));
  wnd.SetWindowText("Block Corvane");
  CString text;
  wnd.GetWindowText(text);
  EXPECT_STREQ(text, "Block Corvane");
  EXPECT_EQ(wnd.GetWindowTextLength(), 13);
  char buffer[6];
  // Six bytes hold five characters and the zero; the returned count leaves out the zero.
  EXPECT_EQ(wnd.GetWindowText(buffer, sizeof buffer), 5);
  EXPECT_STREQ(buffer, "Block");

  EXPECT_FALSE(wnd.ModifyStyle(0, WS_POPUP));  // nothing changes
  // The first argument is removed and the second added, so this hides the window by clearing
  // WS_VISIBLE.
  EXPECT_TRUE(wnd.ModifyStyle(WS_VISIBLE, 0, SWP_FRAMECHANGED));
  EXPECT_FALSE(wnd.IsWindowVisible());
  EXPECT_TRUE(wnd.ModifyStyleEx(0, WS_EX_TOOLWINDOW));
  EXPECT_TRUE(wnd.GetExStyle() & WS_EX_TOOLWINDOW);

  wnd.MoveWindow(5, 6, 70, 40);
  CRect window, client;
  wnd.GetWindowRect(&window);
  wnd.GetClientRect(&client);
  // MoveWindow takes a size, the rectangle holds edges: 5 + 70 = 75 and 6 + 40 = 46.
  EXPECT_EQ(window, CRect(5, 6, 75, 46));
  // The client area starts at 0, 0 and is as large as the window, so this window has no border to
  // subtract.
  EXPECT_EQ(client, CRect(0, 0, 70, 40));
  CPoint pt(1, 2);
  wnd.ClientToScreen(&pt);
  // The window's origin is added: 1 + 5 and 2 + 6.
  EXPECT_EQ(pt, CPoint(6, 8));
  wnd.ScreenToClient(&pt);
  EXPECT_EQ(pt, CPoint(1, 2));
  // SWP_NOMOVE makes the 0, 0 position count for nothing: the corner stays at 5, 6 and only the
  // size changes.
  EXPECT_TRUE(wnd.SetWindowPos(nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER));
  wnd.GetWindowRect(&window);
  EXPECT_EQ(window, CRect(5, 6, 55, 36));

  wnd.EnableWindow(FALSE);
  EXPECT_FALSE(wnd.IsWindowEnabled());
  // Gives the handle up first, because a CWnd that still holds a window destroys it in its
  // destructor.
  wnd.Detach();
}

TEST_F(CWndOperations, FontGoesToTheWindowAndComesBackWrapped) {
  const HWND hwnd = makeTopLevel();
  CWnd wnd;
  ASSERT_TRUE(wnd.Attach(hwnd));
  CFont font;
  ASSERT_TRUE(font.CreatePointFont(80, "MS Shell Dlg"));
  wnd.SetFont(&font);
  CFont* back = wnd.GetFont();
  ASSERT_NE(back, nullptr);
  // The window keeps only the font's handle, so the pointer that comes back may be another
  // wrapper; the handles are what must agree.
  EXPECT_EQ(back->m_hObject, font.m_hObject);
  wnd.Detach();
}

TEST_F(CWndOperations, CaptureWrapperReportsThePreviousHolder) {
  const HWND parent = makeTopLevel();
  const HWND child = makeChild(parent, 3);
  CWnd parentWnd, childWnd;
  ASSERT_TRUE(parentWnd.Attach(parent));
  ASSERT_TRUE(childWnd.Attach(child));
  // Nobody held the capture before, so there is no previous window to report.
  EXPECT_EQ(parentWnd.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &parentWnd);
  // Both windows are attached, so the previous holder comes back as its own object and the
  // pointers can be compared directly.
  EXPECT_EQ(childWnd.SetCapture(), &parentWnd);
  EXPECT_EQ(CWnd::GetCapture(), &childWnd);
  ::ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  parentWnd.Detach();
  childWnd.Detach();
}

}  // namespace
}  // namespace mfctest
