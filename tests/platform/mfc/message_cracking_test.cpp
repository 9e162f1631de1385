// Every message-map entry macro, each with its handler's arguments cracked from wParam/lParam as
// MFC documents them, and the handler's result returned to the sender.
#include <string>

#include "mfc_window_test.h"

namespace mfctest {
namespace {

// Sends one message per table row to a subclassed window and checks which handler ran, with which
// arguments, and what the sender got back. The handlers of AllEntriesWnd write their name and
// arguments into the shared string g_call; the parameterized test clears it, sends the row's
// message and compares the string and the result. The tests at the end create windows through CWnd
// itself and check which hooks run on success and on failure.
constexpr UINT kCustom = WM_USER + 77;
constexpr int kCommandId = 40;

// Holds only the last handler call, as text. A message that reaches no handler leaves it empty
// after the test's clear, so the comparison fails.
std::string g_call;

// Gives "null" for a null pointer, "1" for an object with a window handle and "0" for an object
// without one. Handle values are not known in advance, so the expected strings carry only this
// flag.
std::string describe(CWnd* wnd) {
  return wnd ? std::to_string(reinterpret_cast<UINT_PTR>(wnd->m_hWnd) != 0) : "null";
}

class AllEntriesWnd : public CWnd {
 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    g_call = "OnCreate(" + std::string(cs->lpszName) + ")";
    // From a real window creation -1 would make it fail. Here the message goes to a window that
    // already exists, so -1 is just a value that must come back unchanged.
    return -1;
  }
  afx_msg void OnDestroy() { g_call = "OnDestroy()"; }
  afx_msg void OnClose() { g_call = "OnClose()"; }
  afx_msg BOOL OnEraseBkgnd(CDC* pDC) {
    g_call = std::string("OnEraseBkgnd(") + (pDC ? "dc" : "null") + ")";
    // Neither TRUE nor FALSE, so a result reduced to 0 or 1 on its way back would be noticed.
    return 5;
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    g_call = "OnSize(" + std::to_string(nType) + "," + std::to_string(cx) + "," + std::to_string(cy) + ")";
  }
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    g_call = "OnSysCommand(" + std::to_string(nID) + "," + std::to_string(lParam) + ")";
  }
  afx_msg HCURSOR OnQueryDragIcon() {
    g_call = "OnQueryDragIcon()";
    // Not a real cursor: the value is only compared with what SendMessage returns.
    return reinterpret_cast<HCURSOR>(0x1234);
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { g_call = "OnTimer(" + std::to_string(nIDEvent) + ")"; }
  afx_msg void OnSetFocus(CWnd* pOld) { g_call = "OnSetFocus(" + describe(pOld) + ")"; }
  afx_msg void OnKillFocus(CWnd* pNew) { g_call = "OnKillFocus(" + describe(pNew) + ")"; }
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
    g_call = "OnSetCursor(" + describe(pWnd) + "," + std::to_string(nHitTest) + "," +
             std::to_string(message) + ")";
    return TRUE;
  }
  afx_msg void OnCaptureChanged(CWnd* pWnd) { g_call = "OnCaptureChanged(" + describe(pWnd) + ")"; }
  afx_msg void OnMouseLeave() { g_call = "OnMouseLeave()"; }
  // Common body of the mouse handlers. The coordinates are printed as signed numbers, which lets a
  // row check a position left of the window.
  void mouse(const char* name, UINT nFlags, CPoint pt) {
    g_call = std::string(name) + "(" + std::to_string(nFlags) + "," + std::to_string(pt.x) + "," +
             std::to_string(pt.y) + ")";
  }
  afx_msg void OnMouseMove(UINT f, CPoint p) { mouse("OnMouseMove", f, p); }
  afx_msg void OnLButtonDown(UINT f, CPoint p) { mouse("OnLButtonDown", f, p); }
  afx_msg void OnLButtonUp(UINT f, CPoint p) { mouse("OnLButtonUp", f, p); }
  afx_msg void OnLButtonDblClk(UINT f, CPoint p) { mouse("OnLButtonDblClk", f, p); }
  afx_msg void OnRButtonDown(UINT f, CPoint p) { mouse("OnRButtonDown", f, p); }
  afx_msg void OnRButtonUp(UINT f, CPoint p) { mouse("OnRButtonUp", f, p); }
  void key(const char* name, UINT nChar, UINT nRepCnt, UINT nFlags) {
    g_call = std::string(name) + "(" + std::to_string(nChar) + "," + std::to_string(nRepCnt) + "," +
             std::to_string(nFlags) + ")";
  }
  afx_msg void OnKeyDown(UINT c, UINT r, UINT f) { key("OnKeyDown", c, r, f); }
  afx_msg void OnKeyUp(UINT c, UINT r, UINT f) { key("OnKeyUp", c, r, f); }
  afx_msg void OnChar(UINT c, UINT r, UINT f) { key("OnChar", c, r, f); }
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd* pWnd, UINT nCtlColor) {
    g_call = "OnCtlColor(" + describe(pWnd) + "," + std::to_string(nCtlColor) + ")";
    // A stock brush needs no deletion, but its handle is known only at run time, so the test
    // fetches it again instead of reading it from the table.
    return reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  }
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT dis) {
    // Writes the id from wParam and the one inside the structure, so both arguments are checked.
    g_call = "OnDrawItem(" + std::to_string(nIDCtl) + "," + std::to_string(dis->CtlID) + ")";
  }
  afx_msg LRESULT OnCustom(WPARAM wParam, LPARAM lParam) {
    g_call = "OnCustom(" + std::to_string(wParam) + "," + std::to_string(lParam) + ")";
    return 99;
  }
  afx_msg void OnCommandId() { g_call = "OnCommandId()"; }
  afx_msg void OnDoubleClicked() { g_call = "OnDoubleClicked()"; }
  afx_msg void OnStaticClicked() { g_call = "OnStaticClicked()"; }
  afx_msg void OnStaticDblClk() { g_call = "OnStaticDblClk()"; }
  DECLARE_MESSAGE_MAP()
};

// The button and static entries have ids of their own, kCommandId + 1 to + 3. STN_CLICKED is 0,
// the same code a menu command carries, so with a shared id the ON_COMMAND entry would match
// first.
BEGIN_MESSAGE_MAP(AllEntriesWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_CLOSE()
  ON_WM_ERASEBKGND()
  ON_WM_SIZE()
  ON_WM_SYSCOMMAND()
  ON_WM_QUERYDRAGICON()
  ON_WM_TIMER()
  ON_WM_SETFOCUS()
  ON_WM_KILLFOCUS()
  ON_WM_SETCURSOR()
  ON_WM_CAPTURECHANGED()
  ON_WM_MOUSELEAVE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_KEYUP()
  ON_WM_CHAR()
  ON_WM_CTLCOLOR()
  ON_WM_DRAWITEM()
  ON_MESSAGE(kCustom, &AllEntriesWnd::OnCustom)
  ON_COMMAND(kCommandId, &AllEntriesWnd::OnCommandId)
  ON_BN_DOUBLECLICKED(kCommandId + 1, &AllEntriesWnd::OnDoubleClicked)
  ON_STN_CLICKED(kCommandId + 2, &AllEntriesWnd::OnStaticClicked)
  ON_STN_DBLCLK(kCommandId + 3, &AllEntriesWnd::OnStaticDblClk)
END_MESSAGE_MAP()

struct CrackCase {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;  // kSelf / kOther: replaced by the window handles
  const char* expected;
  LRESULT result;
};

// Markers for handles that exist only once the test runs. A row cannot use -100 or -200 as a
// literal lParam, since the test would replace it.
constexpr LPARAM kSelf = -100;
constexpr LPARAM kOther = -200;
// Static storage lets the table hold the address as an lParam. OnCreate reads only the window
// name, "made".
CREATESTRUCT g_create{nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, "made", "cls", 0};
// The control id 31 repeats the wParam of the WM_DRAWITEM row.
DRAWITEMSTRUCT g_draw{ODT_MENU, 31, 0, 0, 0, nullptr, nullptr, {0, 0, 0, 0}, 0};

// The expected text follows from the packing: MAKELPARAM(5, 6) is 6 * 65536 + 5 = 393221, which
// OnSysCommand gets whole. For keys the low word is the repeat count and the high word the flags,
// so 0xC039 arrives as 49209. Mouse coordinates are sign-extended, so the word 0xFFFC is -4 again.
// A handled WM_COMMAND answers 1 although its handler returns nothing, and with a zero lParam code
// 1 still reaches the ON_COMMAND entry.
const CrackCase kCrackCases[] = {
    {WM_CREATE, 0, reinterpret_cast<LPARAM>(&g_create), "OnCreate(made)", -1},
    {WM_DESTROY, 0, 0, "OnDestroy()", 0},
    {WM_CLOSE, 0, 0, "OnClose()", 0},
    {WM_ERASEBKGND, 0, 0, "OnEraseBkgnd(null)", 5},
    {WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(643, 128), "OnSize(2,643,128)", 0},
    {WM_SYSCOMMAND, 0x13, MAKELPARAM(5, 6), "OnSysCommand(19,393221)", 0},
    {WM_QUERYDRAGICON, 0, 0, "OnQueryDragIcon()", 0x1234},
    {WM_TIMER, 17, 0, "OnTimer(17)", 0},
    {WM_SETFOCUS, 0, 0, "OnSetFocus(null)", 0},
    {WM_KILLFOCUS, 0, 0, "OnKillFocus(null)", 0},
    {WM_SETCURSOR, 0, MAKELPARAM(static_cast<WORD>(HTCLIENT), WM_MOUSEMOVE), "OnSetCursor(null,1,512)", TRUE},
    {WM_CAPTURECHANGED, 0, kOther, "OnCaptureChanged(1)", 0},
    {WM_MOUSELEAVE, 0, 0, "OnMouseLeave()", 0},
    {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-4), 9), "OnMouseMove(1,-4,9)", 0},
    {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 4), "OnLButtonDown(1,3,4)", 0},
    {WM_LBUTTONUP, 0, MAKELPARAM(3, 4), "OnLButtonUp(0,3,4)", 0},
    {WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 2), "OnLButtonDblClk(1,1,2)", 0},
    {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(7, 8), "OnRButtonDown(2,7,8)", 0},
    {WM_RBUTTONUP, 0, MAKELPARAM(7, 8), "OnRButtonUp(0,7,8)", 0},
    {WM_KEYDOWN, VK_SPACE, MAKELPARAM(3, 0x39), "OnKeyDown(32,3,57)", 0},
    {WM_KEYUP, VK_SPACE, MAKELPARAM(1, 0xC039), "OnKeyUp(32,1,49209)", 0},
    {WM_CHAR, 'a', MAKELPARAM(1, 0x1E), "OnChar(97,1,30)", 0},
    {WM_CTLCOLORBTN, 0, kOther, "OnCtlColor(1,3)", 0},  // result checked apart: a stock brush
    {WM_DRAWITEM, 31, reinterpret_cast<LPARAM>(&g_draw), "OnDrawItem(31,31)", TRUE},
    {kCustom, 12, 34, "OnCustom(12,34)", 99},
    {WM_COMMAND, MAKEWPARAM(kCommandId, 0), 0, "OnCommandId()", 1},  // from a menu
    {WM_COMMAND, MAKEWPARAM(kCommandId, 1), 0, "OnCommandId()", 1},  // from an accelerator
    {WM_COMMAND, MAKEWPARAM(kCommandId + 1, BN_DOUBLECLICKED), kOther, "OnDoubleClicked()", 1},
    {WM_COMMAND, MAKEWPARAM(kCommandId + 2, STN_CLICKED), kOther, "OnStaticClicked()", 1},
    {WM_COMMAND, MAKEWPARAM(kCommandId + 3, STN_DBLCLK), kOther, "OnStaticDblClk()", 1},
};

class MessageCracking : public MfcWindowTest, public testing::WithParamInterface<CrackCase> {};

TEST_P(MessageCracking, HandlerGetsTheDocumentedArgumentsAndItsResultIsReturned) {
  const CrackCase& c = GetParam();
  const HWND hwnd = makeTopLevel();
  const HWND other = makeChild(hwnd, 5);
  AllEntriesWnd wnd;
  // From here on messages go through the map of wnd first; the fixture's procedure gets what the
  // map leaves over.
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  const LPARAM lParam = c.lParam == kSelf    ? reinterpret_cast<LPARAM>(hwnd)
                        : c.lParam == kOther ? reinterpret_cast<LPARAM>(other)
                                             : c.lParam;
  g_call.clear();
  // Creating the windows has already logged messages. A WM_CREATE among them would make the last
  // check fail for the OnCreate row.
  forgetSeen();
  // The message goes straight to the window procedure, so the WM_CREATE and WM_DESTROY rows run
  // their handlers without creating or destroying anything.
  const LRESULT result = ::SendMessageA(hwnd, c.message, c.wParam, lParam);
  EXPECT_EQ(g_call, c.expected);
  if (c.message == WM_CTLCOLORBTN) {
    EXPECT_EQ(result, reinterpret_cast<LRESULT>(::GetStockObject(BLACK_BRUSH)));
  } else {
    EXPECT_EQ(result, c.result);
  }
  EXPECT_FALSE(originalSaw(hwnd, c.message)) << "a handled message went on to the original procedure";
}

INSTANTIATE_TEST_SUITE_P(Entries, MessageCracking, testing::ValuesIn(kCrackCases),
                         [](const testing::TestParamInfo<CrackCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the text
                           // is cut at the parenthesis. The index keeps them unique: the two
                           // OnCommandId rows become OnCommandId_25 and OnCommandId_26.
                           std::string name = info.param.expected;
                           return name.substr(0, name.find('(')) + "_" + std::to_string(info.index);
                         });

// ---------------------------------------------------------------------------------------------

class CreatedWnd : public CWnd {
 public:
  // The counters are public so that the tests can read how often the framework called each hook.
  int presubclassCalls = 0;
  int postNcDestroyCalls = 0;

 protected:
  void PreSubclassWindow() override { ++presubclassCalls; }
  void PostNcDestroy() override { ++postNcDestroyCalls; }
};

using CWndCreate = MfcWindowTest;

TEST_F(CWndCreate, CreateExMakesTheWindowAndRunsItThroughTheObject) {
  const HWND parent = makeTopLevel();
  CWnd parentWnd;
  // Attaching enters parentWnd in the permanent handle map, which is why GetParent below can
  // return this very object.
  ASSERT_TRUE(parentWnd.Attach(parent));
  const std::string className = windowClassName();
  CreatedWnd wnd;
  ASSERT_TRUE(wnd.Create(className.c_str(), "made", WS_VISIBLE, CRect(2, 3, 40, 30), &parentWnd, 77));
  // CWnd::Create made this window, not makeTopLevel, so without this call the kEcho check below
  // would not get 40 + 2 = 42.
  answerLikeTheOriginal(wnd.m_hWnd);
  EXPECT_EQ(wnd.presubclassCalls, 1);
  EXPECT_EQ(wnd.GetDlgCtrlID(), 77);
  EXPECT_TRUE(wnd.GetStyle() & WS_CHILD);
  EXPECT_EQ(wnd.GetParent(), &parentWnd);
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  // What the object does not handle ends in the class's own procedure.
  EXPECT_EQ(wnd.SendMessage(kEcho, 40, 2), 42);
  // The same class name worked above, so the refusal comes from the window that wnd already holds.
  EXPECT_FALSE(wnd.CreateEx(0, className.c_str(), "again", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  // Gives the handle up, so that the destructor of parentWnd has no window to destroy.
  parentWnd.Detach();
}

TEST_F(CWndCreate, FailedCreationLeavesTheObjectEmpty) {
  CreatedWnd wnd;
  // With an unregistered class no window ever exists, so PreSubclassWindow is not called.
  // PostNcDestroy still runs once, which lets a class that frees itself there do so after a failed
  // creation too.
  EXPECT_FALSE(wnd.CreateEx(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(wnd.presubclassCalls, 0);
  EXPECT_EQ(wnd.postNcDestroyCalls, 1);
}

}  // namespace
}  // namespace mfctest
