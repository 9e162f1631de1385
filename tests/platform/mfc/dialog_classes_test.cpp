// CDialog and the control classes on a test dialog from dialog_classes_test.rc, run modally by
// DoModal: the modal result of Enter and Escape, controls bound by DDX_Control during
// OnInitDialog, a click reaching an ON_BN_CLICKED handler, owner-draw through reflection, the
// tooltip fed from PreTranslateMessage, the window menu and CWnd::MessageBox.
#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialog_classes_test.h"
#include "headless_fixture.h"
#include "platform/mfc/afxwin.h"
#include "platform/win32/controls/controls_internal.h"
#include "script.h"

namespace {

using uitest::Script;

constexpr UINT kIdmAbout = 0x0010;

class OwnerButton : public CButton {
 public:
  int preSubclassCalls = 0;
  std::vector<DRAWITEMSTRUCT> draws;

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    draws.push_back(*lpDrawItemStruct);
    CDC::FromHandle(lpDrawItemStruct->hDC)->FillSolidRect(&lpDrawItemStruct->rcItem, RGB(0, 128, 0));
  }

 protected:
  void PreSubclassWindow() override {
    ++preSubclassCalls;
    CButton::PreSubclassWindow();
  }
};

class TestDialog : public CDialog {
 public:
  explicit TestDialog(UINT id, CWnd* parent, Script* script) : CDialog(id, parent), m_script(script) {}

  OwnerButton m_owner;
  CStatic m_label;
  CToolTipCtrl m_tip;
  bool sawNcCreate = false;
  bool boundAtInit = false;
  bool tipAdded = false;
  int loads = 0;
  int saves = 0;
  int applyClicks = 0;
  int preTranslated = 0;
  std::vector<UINT> sysCommands;

  BOOL PreTranslateMessage(MSG* pMsg) override {
    ++preTranslated;
    if (m_tip.m_hWnd) m_tip.RelayEvent(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    boundAtInit = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, IDC_MFC_OWNER)) == &m_owner &&
                  m_label.m_hWnd == ::GetDlgItem(m_hWnd, IDC_MFC_LABEL);
    if (CMenu* menu = GetSystemMenu(FALSE)) {
      menu->AppendMenu(MF_SEPARATOR);
      menu->AppendMenu(MF_STRING, kIdmAbout, "&About...");
    }
    if (m_tip.Create(this, TTS_ALWAYSTIP)) tipAdded = m_tip.AddTool(&m_owner, "Owner tip");
    m_tip.SetMaxTipWidth(300);
    return TRUE;
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NCCREATE) sawNcCreate = true;
    return CDialog::WindowProc(message, wParam, lParam);
  }

  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_MFC_OWNER, m_owner);
    DDX_Control(pDX, IDC_MFC_LABEL, m_label);
    ++(pDX->m_bSaveAndValidate ? saves : loads);
  }

  void OnApply() { ++applyClicks; }

  void OnSysCommand(UINT nID, LPARAM lParam) {
    sysCommands.push_back(nID);
    if ((nID & 0xFFF0) != kIdmAbout) CDialog::OnSysCommand(nID, lParam);
  }

  // The window menu's idle time comes to its owner, the dialog.
  LRESULT OnEnterIdle(WPARAM wParam, LPARAM lParam) {
    if (m_script) m_script->onIdle(wParam, reinterpret_cast<HWND>(lParam));
    return 0;
  }

  DECLARE_MESSAGE_MAP()

 private:
  Script* m_script;
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
ON_BN_CLICKED(IDC_MFC_APPLY, &TestDialog::OnApply)
ON_WM_SYSCOMMAND()
ON_MESSAGE(WM_ENTERIDLE, &TestDialog::OnEnterIdle)
END_MESSAGE_MAP()

class DialogClassesTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    m_owner = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 450, 350});
    handle(m_owner, WM_ENTERIDLE, [this](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
      m_script.onIdle(wParam, reinterpret_cast<HWND>(lParam));
      return 0;
    });
    pumpUntilIdle();
  }

  void key(int vk, char ch = 0) {
    screen().pressKey(static_cast<platform::display::KeyCode>(vk), static_cast<unsigned char>(ch));
  }

  POINT centreOf(HWND dialog, int id) {
    RECT r;
    ::GetClientRect(::GetDlgItem(dialog, id), &r);
    return toScreen(::GetDlgItem(dialog, id), {r.right / 2, r.bottom / 2});
  }

  HWND m_owner = nullptr;
  Script m_script;
};

TEST_F(DialogClassesTest, EnterRunsOnOkWithTheControlsBoundAtInitDialog) {
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(dlg.m_hWnd, dialog);
    EXPECT_TRUE(dlg.sawNcCreate);  // attached before the window's first messages
    EXPECT_TRUE(dlg.boundAtInit);
    EXPECT_EQ(dlg.loads, 1);
    EXPECT_FALSE(::IsWindowEnabled(m_owner));
    // A second exchange finds the controls bound and leaves them alone.
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(dlg.m_owner.preSubclassCalls, 1);
    EXPECT_EQ(dlg.m_owner.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    // The owner-draw button painted through the dialog's reflected WM_DRAWITEM.
    ASSERT_FALSE(dlg.m_owner.draws.empty());
    EXPECT_EQ(dlg.m_owner.draws.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(dlg.m_owner.draws.back().CtlID, static_cast<UINT>(IDC_MFC_OWNER));
    EXPECT_EQ(dlg.m_owner.draws.back().hwndItem, dlg.m_owner.m_hWnd);
    // The first tab stop has the focus; Enter on a focused push button would click that one, so
    // the focus moves on in tab order to OK first.
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDC_MFC_APPLY));
    dlg.NextDlgCtrl();
    EXPECT_EQ(::GetFocus(), dlg.m_owner.m_hWnd);
    dlg.NextDlgCtrl();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog, IDOK));
    key(VK_RETURN, '\r');
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(dlg.saves, 1);  // OnOK read the controls back
  EXPECT_GT(dlg.preTranslated, 0);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_owner.m_hWnd, nullptr);
  EXPECT_TRUE(::IsWindowEnabled(m_owner));
}

TEST_F(DialogClassesTest, EscapeRunsOnCancelWithoutReadingTheControls) {
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(dlg.saves, 0);
}

TEST_F(DialogClassesTest, ClickReachesTheHandlerAndOwnerDrawSeesThePushedState) {
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND dialog) { screen().pressButton(centreOf(dialog, IDC_MFC_OWNER)); });
  m_script.add([&](HWND dialog) {
    ASSERT_FALSE(dlg.m_owner.draws.empty());
    EXPECT_NE(dlg.m_owner.draws.back().itemState & ODS_SELECTED, 0u);
    EXPECT_NE(dlg.m_owner.GetState() & BST_PUSHED, 0u);
    screen().releaseButton(centreOf(dialog, IDC_MFC_OWNER));
  });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(dlg.m_owner.draws.back().itemState & ODS_SELECTED, 0u);
    screen().click(centreOf(dialog, IDC_MFC_APPLY));
  });
  m_script.add([&](HWND) {
    EXPECT_EQ(dlg.applyClicks, 1);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(dlg.applyClicks, 1);
}

TEST_F(DialogClassesTest, AppendedWindowMenuEntryReachesOnSysCommand) {
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND dialog) {
    CMenu* menu = dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetSafeHmenu(), ::GetSystemMenu(dialog, FALSE));
    // Restore, Move, Size, Minimize, Maximize, separator, Close, then our separator and entry.
    EXPECT_EQ(menu->GetMenuItemCount(), 9);
    EXPECT_EQ(menu->GetMenuItemID(8), kIdmAbout);
    screen().keyDown(VK_MENU);  // Alt+Space opens the window menu
    key(VK_SPACE, ' ');
    screen().keyUp(VK_MENU);
  });
  m_script.add([&](HWND) { key(VK_UP); });  // from the first entry up to the last: ours
  m_script.add([&](HWND) { key(VK_RETURN, '\r'); });
  m_script.add([&](HWND) {
    EXPECT_EQ(std::count(dlg.sysCommands.begin(), dlg.sysCommands.end(), kIdmAbout), 1);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_F(DialogClassesTest, TooltipFedFromPreTranslateMessageShowsAfterTheDelay) {
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(dlg.tipAdded);
    EXPECT_NE(::GetWindowLongA(dlg.m_tip.m_hWnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, 0);
    screen().moveMouse(centreOf(dialog, IDC_MFC_OWNER));
  });
  m_script.add([&](HWND) {
    EXPECT_FALSE(dlg.m_tip.IsWindowVisible());  // not before the initial delay
    screen().advanceTime(1000);
  });
  m_script.add([&](HWND) {
    EXPECT_TRUE(dlg.m_tip.IsWindowVisible());
    dlg.m_tip.Pop();
    EXPECT_FALSE(dlg.m_tip.IsWindowVisible());
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_F(DialogClassesTest, MessageBoxOfAWindowIsAnsweredByEnter) {
  std::string caption;
  m_script.add([&](HWND box) {
    char text[64] = {};
    ::GetWindowTextA(box, text, sizeof text);
    caption = text;
    EXPECT_FALSE(::IsWindowEnabled(m_owner));
    key(VK_RETURN, '\r');
  });
  EXPECT_EQ(CWnd::FromHandle(m_owner)->MessageBox("Done.", "Corvane Blocker", MB_OK | MB_ICONINFORMATION),
            IDOK);
  EXPECT_EQ(caption, "Corvane Blocker");
  EXPECT_TRUE(m_script.finished());
  EXPECT_TRUE(::IsWindowEnabled(m_owner));
}

TEST_F(DialogClassesTest, DoModalAnswersMinusOneWhenTheDialogCannotBeMade) {
  CDialog missingTemplate(999, CWnd::FromHandle(m_owner));
  EXPECT_EQ(missingTemplate.DoModal(), -1);
  // The template lacks the controls DoDataExchange binds: the dialog ends during OnInitDialog.
  TestDialog missingControls(IDD_MFC_MISSING_CONTROL, CWnd::FromHandle(m_owner), &m_script);
  EXPECT_EQ(missingControls.DoModal(), -1);
  EXPECT_EQ(missingControls.m_hWnd, nullptr);
  EXPECT_TRUE(::IsWindowEnabled(m_owner));
}

// DoModal enables again only an owner that it disabled itself.
TEST_F(DialogClassesTest, AnOwnerDisabledBeforeDoModalStaysDisabled) {
  ::EnableWindow(m_owner, FALSE);
  TestDialog dlg(IDD_MFC_TEST, CWnd::FromHandle(m_owner), &m_script);
  m_script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_FALSE(::IsWindowEnabled(m_owner));
}

TEST_F(DialogClassesTest, ButtonAndStaticWrapTheirControlMessages) {
  CWnd* parent = CWnd::FromHandle(m_owner);
  CButton check;
  ASSERT_TRUE(
      check.Create("Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 110, 30), parent, 3000));
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  check.SetState(TRUE);
  EXPECT_NE(check.GetState() & BST_PUSHED, 0u);
  check.SetState(FALSE);
  EXPECT_EQ(check.GetState() & BST_PUSHED, 0u);
  check.SetButtonStyle(BS_PUSHBUTTON);
  EXPECT_EQ(check.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_PUSHBUTTON));

  CStatic picture;
  ASSERT_TRUE(picture.Create("", WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(10, 40, 20, 50), parent, 3001));
  const HBITMAP bitmap = ::CreateBitmap(24, 16, 1, 32, nullptr);
  EXPECT_EQ(picture.SetBitmap(bitmap), nullptr);
  EXPECT_EQ(picture.GetBitmap(), bitmap);
  CRect rect;
  picture.GetClientRect(&rect);
  EXPECT_EQ(rect.Width(), 24);  // SS_BITMAP takes the bitmap's size
  EXPECT_EQ(rect.Height(), 16);
  picture.DestroyWindow();
  ::DeleteObject(bitmap);
}

// The headless display, except that it cannot tell the work area once when asked to fail. The
// dialog manager asks for the work area to centre a DS_CENTER dialog before it creates the dialog
// window, so a creation that meets the failure ends in an exception while the hook that attaches
// the window to its object is installed and not yet used.
class DisplayFailingOnce final : public platform::display::Backend {
 public:
  using SurfaceId = platform::display::SurfaceId;
  bool failWorkArea = false;

  RECT workArea() override {
    if (std::exchange(failWorkArea, false)) throw std::runtime_error("the desktop gave no work area");
    return m_screen.workArea();
  }
  SurfaceId createSurface(platform::display::SurfaceKind kind, const RECT& rect) override {
    return m_screen.createSurface(kind, rect);
  }
  void destroySurface(SurfaceId id) override { m_screen.destroySurface(id); }
  void present(SurfaceId id, const platform::gdi::Surface& pixels, const RECT& dirty) override {
    m_screen.present(id, pixels, dirty);
  }
  void setTitle(SurfaceId id, std::string_view utf8) override { m_screen.setTitle(id, utf8); }
  void setIcon(SurfaceId id, const platform::gdi::Surface* icon) override { m_screen.setIcon(id, icon); }
  void setCursor(SurfaceId id, platform::display::CursorShape shape) override { m_screen.setCursor(id, shape); }
  void moveResize(SurfaceId id, const RECT& rect) override { m_screen.moveResize(id, rect); }
  void show(SurfaceId id, bool visible) override { m_screen.show(id, visible); }
  void iconify(SurfaceId id) override { m_screen.iconify(id); }
  void restore(SurfaceId id) override { m_screen.restore(id); }
  void raise(SurfaceId id) override { m_screen.raise(id); }
  void focus(SurfaceId id) override { m_screen.focus(id); }
  void grabPointer(SurfaceId id) override { m_screen.grabPointer(id); }
  SIZE screenSize() override { return m_screen.screenSize(); }
  POINT cursorPos() override { return m_screen.cursorPos(); }
  void setCursorPos(POINT screen) override { m_screen.setCursorPos(screen); }
  std::uint64_t nowMs() override { return m_screen.nowMs(); }
  void waitForEvents(int timeoutMs) override { m_screen.waitForEvents(timeoutMs); }
  bool nextEvent(platform::display::Event& event) override { return m_screen.nextEvent(event); }
  void wake() override { m_screen.wake(); }

 private:
  platform::display::headless::HeadlessBackend m_screen;
};

// Whichever way the dialog is made, an exception on the way leaves no hook behind that would
// attach the thread's next window to the dialog object.
TEST(DialogCreation, AnExceptionLeavesTheNextWindowToNobody) {
  const std::function<void(TestDialog&)> creations[] = {
      [](TestDialog& dlg) { dlg.DoModal(); },
      [](TestDialog& dlg) { dlg.Create(IDD_MFC_TEST); },
  };
  for (const auto& create : creations) {
    auto display = std::make_unique<DisplayFailingOnce>();
    display->failWorkArea = true;
    platform::display::SetBackend(std::move(display));
    platform::controls::EnsureControlClasses();
    {
      TestDialog dlg(IDD_MFC_TEST, nullptr, nullptr);
      EXPECT_THROW(create(dlg), std::runtime_error);
      EXPECT_EQ(dlg.m_hWnd, nullptr);
      const HWND next =
          ::CreateWindowExA(0, WC_STATIC, "next", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      ASSERT_NE(next, nullptr);
      EXPECT_EQ(CWnd::FromHandlePermanent(next), nullptr);
      ::DestroyWindow(next);
    }
    platform::user::ResetThreadForTesting();
  }
}

// A window created through CWnd::CreateEx is the object's from its first message on.
class CreatedWindow : public CWnd {
 public:
  std::vector<UINT> seen;
  int preSubclassCalls = 0;

 protected:
  void PreSubclassWindow() override { ++preSubclassCalls; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DialogClassesTest, CreateExAttachesBeforeTheFirstMessage) {
  platform::controls::EnsureControlClasses();
  CreatedWindow wnd;
  ASSERT_TRUE(wnd.CreateEx(0, WC_STATIC, "x", WS_POPUP, 10, 10, 50, 20, nullptr, nullptr));
  EXPECT_EQ(wnd.preSubclassCalls, 1);
  const auto position = [&](UINT message) { return std::find(wnd.seen.begin(), wnd.seen.end(), message); };
  ASSERT_NE(position(WM_NCCREATE), wnd.seen.end());
  ASSERT_NE(position(WM_CREATE), wnd.seen.end());
  EXPECT_LT(position(WM_NCCREATE), position(WM_CREATE));
  // The hook was used up: a window created afterwards is nobody's.
  const HWND other =
      ::CreateWindowExA(0, WC_STATIC, "y", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(other), nullptr);
  ::DestroyWindow(other);
  wnd.DestroyWindow();
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

}  // namespace
