// Reflection of child notifications: the control's own map gets WM_COMMAND, WM_CTLCOLORxxx and
// WM_DRAWITEM first, through the parent's base handlers.
#include <string>
#include <vector>

#include "mfc_window_test.h"

namespace mfctest {
namespace {

// Sends notifications to a parent window and records in g_log whether the child's object, the
// parent's map or both handled them, and in which order. The fixture subclasses only the child,
// with ReflectingChild; each test then puts a parent object of its choice on the parent window and
// sends the message there, as a control would. The parent classes differ in whether a message
// reaches the base handlers of CWnd, where reflection starts.
constexpr int kChildId = 1011;
constexpr int kPlainId = 1020;
constexpr WORD kSharedCode = 9;

// One log for child and parent, so the order between the two objects can be checked. SetUp empties
// it for each test.
std::vector<std::string> g_log;

class ReflectingChild : public CWnd {
 public:
  HBRUSH brush = nullptr;   // what CtlColor answers
  COLORREF textColour = 0;  // set on the control's DC, as a link label does
  // Starts at a value that is no CTLCOLOR_ code, so a test can tell that CtlColor ran.
  UINT ctlColorKind = 0xFFFF;
  HDC ctlColorDC = nullptr;
  LPDRAWITEMSTRUCT drawn = nullptr;

 protected:
  afx_msg void OnClicked() { g_log.push_back("child:clicked"); }
  afx_msg BOOL OnShared() {
    g_log.push_back("child:shared");
    return FALSE;  // the parent handles it too
  }
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) {
    g_log.push_back("child:ctlcolor");
    ctlColorKind = nCtlColor;
    ctlColorDC = pDC->m_hDC;
    // A null brush means the control gives no answer, and then the DC stays untouched as well,
    // because the parent's default colouring takes over.
    if (brush) {
      pDC->SetTextColor(textColour);
      pDC->SetBkMode(TRANSPARENT);
    }
    return brush;
  }
  afx_msg void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    g_log.push_back("child:drawitem");
    // Keeps only the pointer. The structure belongs to the sender, so it may be used only while
    // the sender's copy lives.
    drawn = lpDrawItemStruct;
  }
  DECLARE_MESSAGE_MAP()
};

// A handler under ON_CONTROL_REFLECT returns nothing and always claims the notification. Under the
// _EX form the return value decides, and FALSE passes it on to the parent.
BEGIN_MESSAGE_MAP(ReflectingChild, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, &ReflectingChild::OnClicked)
  ON_CONTROL_REFLECT_EX(kSharedCode, &ReflectingChild::OnShared)
  ON_WM_CTLCOLOR_REFLECT()
  ON_WM_DRAWITEM_REFLECT()
END_MESSAGE_MAP()

// A parent with command handlers and no colour handler of its own: CWnd's base handlers reflect.
class CommandParent : public CWnd {
 protected:
  afx_msg void OnChildClicked() { g_log.push_back("parent:child-clicked"); }
  afx_msg void OnChildShared() { g_log.push_back("parent:child-shared"); }
  afx_msg void OnPlainClicked() { g_log.push_back("parent:plain-clicked"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CommandParent, CWnd)
  ON_BN_CLICKED(kChildId, &CommandParent::OnChildClicked)
  ON_CONTROL(kSharedCode, kChildId, &CommandParent::OnChildShared)
  ON_BN_CLICKED(kPlainId, &CommandParent::OnPlainClicked)
END_MESSAGE_MAP()

// A parent whose colour handler answers by itself, without the base class.
class SelfishParent : public CWnd {
 public:
  // Differs from the NULL_BRUSH given to the child, so the returned handle tells who answered.
  HBRUSH own = reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));

 protected:
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) {
    g_log.push_back("parent:ctlcolor");
    return own;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(SelfishParent, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// A parent whose colour handler calls the base class first and keeps what it returns, as the
// program's dialogs do.
class CooperativeParent : public CWnd {
 public:
  HBRUSH fromBase = nullptr;
  CWnd* controlSeen = nullptr;

 protected:
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The base call is what reflects the message to the child. It runs before the log entry, so
    // the log shows the child first and then the parent.
    fromBase = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    g_log.push_back("parent:ctlcolor");
    controlSeen = pWnd;
    return fromBase;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CooperativeParent, CWnd)
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class ReflectionTest : public MfcWindowTest {
 protected:
  // Leaves the parent window without an object, so that each test can subclass it with its own
  // class. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    MfcWindowTest::SetUp();
    g_log.clear();
    m_parent = makeTopLevel();
    m_child = makeChild(m_parent, kChildId);
    ASSERT_TRUE(m_control.SubclassWindow(m_child));
    // A memory DC plays the control's DC. It outlives the message, so a test can read back the
    // colours the child set on it.
    ASSERT_TRUE(m_dc.CreateCompatibleDC(nullptr));
  }

  // Packs the message as a control does: id in the low word of wParam, code in the high word, and
  // the control's handle in lParam, by which the child's object is found.
  LRESULT command(HWND from, int id, WORD code) {
    return ::SendMessageA(m_parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                          reinterpret_cast<LPARAM>(from));
  }
  HBRUSH ctlColorStatic() {
    return reinterpret_cast<HBRUSH>(::SendMessageA(m_parent, WM_CTLCOLORSTATIC,
                                                   reinterpret_cast<WPARAM>(m_dc.m_hDC),
                                                   reinterpret_cast<LPARAM>(m_child)));
  }

  HWND m_parent = nullptr;
  HWND m_child = nullptr;
  ReflectingChild m_control;
  CDC m_dc;
};

TEST_F(ReflectionTest, ControlReflectEatsTheNotificationBeforeTheParentMap) {
  CommandParent parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  // The parent has an entry for this same id and code; only the child's claim keeps it from
  // running.
  command(m_child, kChildId, BN_CLICKED);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:clicked"}));
}

TEST_F(ReflectionTest, ReflectExReturningFalseLetsTheParentHandleItAfterTheChild) {
  CommandParent parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  command(m_child, kChildId, kSharedCode);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:shared", "parent:child-shared"}));
}

TEST_F(ReflectionTest, NotificationOfAControlWithoutAnObjectGoesToTheParentMap) {
  CommandParent parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  // This child is not subclassed, so there is no object to reflect to and the parent's map is
  // searched directly.
  const HWND plain = makeChild(m_parent, kPlainId);
  command(plain, kPlainId, BN_CLICKED);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent:plain-clicked"}));
  EXPECT_FALSE(originalSaw(m_parent, WM_COMMAND));
}

TEST_F(ReflectionTest, ChildBrushBecomesTheParentsAnswerThroughTheBaseHandler) {
  CWnd parent;  // CWnd's own map: the base colour handler
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  // NULL_BRUSH is a real handle, not a null pointer, so it counts as an answer from the child.
  m_control.brush = reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  m_control.textColour = RGB(255, 0, 0);
  EXPECT_EQ(ctlColorStatic(), m_control.brush);
  EXPECT_EQ(m_control.ctlColorKind, CTLCOLOR_STATIC);
  EXPECT_EQ(m_control.ctlColorDC, m_dc.m_hDC);
  EXPECT_EQ(m_dc.GetTextColor(), RGB(255, 0, 0));
  EXPECT_EQ(m_dc.GetBkMode(), TRANSPARENT);
  // The parent's default colouring did not run.
  EXPECT_FALSE(originalSaw(m_parent, WM_CTLCOLORSTATIC));
}

TEST_F(ReflectionTest, ChildWithoutABrushLeavesTheMessageToTheParentsDefault) {
  CWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  m_control.brush = nullptr;
  // The child is asked first and returns null, then the base handler falls back to the default,
  // and the fixture's procedure answers with its own brush.
  EXPECT_EQ(ctlColorStatic(), defaultColourBrush());
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:ctlcolor"}));
  EXPECT_TRUE(originalSaw(m_parent, WM_CTLCOLORSTATIC));
}

TEST_F(ReflectionTest, ParentHandlerThatSkipsTheBaseSuppressesReflection) {
  SelfishParent parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  m_control.brush = reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  // The child has a brush ready, but the parent's handler never calls the base, so the child is
  // not asked and leaves no log entry.
  EXPECT_EQ(ctlColorStatic(), parent.own);
  EXPECT_EQ(g_log, (std::vector<std::string>{"parent:ctlcolor"}));
}

TEST_F(ReflectionTest, ParentCallingTheBaseGetsTheChildsBrushAfterTheChild) {
  CooperativeParent parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  m_control.brush = reinterpret_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
  EXPECT_EQ(ctlColorStatic(), m_control.brush);
  EXPECT_EQ(parent.fromBase, m_control.brush);
  // The handler gets the permanent object of the child, not a temporary wrapper for its handle.
  EXPECT_EQ(parent.controlSeen, &m_control);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child:ctlcolor", "parent:ctlcolor"}));
}

TEST_F(ReflectionTest, EveryControlColourKindIsReflectedWithItsCode) {
  CWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  m_control.brush = reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  // Each kind is the distance of its message from WM_CTLCOLORMSGBOX: for WM_CTLCOLORBTN 0x135 -
  // 0x132 = 3, which is CTLCOLOR_BTN.
  const struct {
    UINT message;
    UINT kind;
  } kinds[] = {{WM_CTLCOLORBTN, CTLCOLOR_BTN},
               {WM_CTLCOLOREDIT, CTLCOLOR_EDIT},
               {WM_CTLCOLORSTATIC, CTLCOLOR_STATIC},
               {WM_CTLCOLORSCROLLBAR, CTLCOLOR_SCROLLBAR}};
  for (const auto& k : kinds) {
    EXPECT_EQ(::SendMessageA(m_parent, k.message, reinterpret_cast<WPARAM>(m_dc.m_hDC),
                             reinterpret_cast<LPARAM>(m_child)),
              reinterpret_cast<LRESULT>(m_control.brush));
    EXPECT_EQ(m_control.ctlColorKind, k.kind);
  }
}

TEST_F(ReflectionTest, OwnerDrawItemGoesToTheControlsDrawItem) {
  CWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = kChildId;
  // The base handler finds the control through this handle, so it must be set. With CtlType
  // ODT_MENU the message would be treated as a menu's instead.
  dis.hwndItem = m_child;
  dis.hDC = m_dc.m_hDC;
  // The sender gets TRUE although DrawItem itself returns nothing.
  EXPECT_EQ(::SendMessageA(m_parent, WM_DRAWITEM, kChildId, reinterpret_cast<LPARAM>(&dis)), TRUE);
  EXPECT_EQ(m_control.drawn, &dis);
  EXPECT_FALSE(originalSaw(m_parent, WM_DRAWITEM));
}

// A control class that takes WM_DRAWITEM in OnChildNotify, the way an owner-drawn button class
// routes it to a virtual DrawItem.
class NotifyOverrideChild : public CWnd {
 public:
  int drawCalls = 0;

 protected:
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    // Passing the rest to the base keeps the normal reflection of other messages; without it they
    // would skip the control's own map.
    if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    ++drawCalls;
    // TRUE claims the message, so the parent's default processing does not see it.
    return TRUE;
  }
};

TEST_F(ReflectionTest, OnChildNotifyOverrideSeesTheReflectedDrawItem) {
  CWnd parent;
  ASSERT_TRUE(parent.SubclassWindow(m_parent));
  NotifyOverrideChild button;
  ASSERT_TRUE(button.SubclassWindow(makeChild(m_parent, 1)));
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  // CtlID stays 0 here, yet the button is found, because the lookup goes by the window handle.
  dis.hwndItem = button.m_hWnd;
  ::SendMessageA(m_parent, WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&dis));
  EXPECT_EQ(button.drawCalls, 1);
  // Other notifications are not claimed: they reach the parent's default processing.
  command(button.m_hWnd, 1, BN_CLICKED);
  // Neither the button nor the plain CWnd parent has an entry for the click, so it ends in the
  // original procedure.
  EXPECT_TRUE(originalSaw(m_parent, WM_COMMAND));
}

}  // namespace
}  // namespace mfctest
