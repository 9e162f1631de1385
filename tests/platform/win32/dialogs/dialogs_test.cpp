// The dialog manager on the test dialog of dialogs_test.rc: geometry from dialog units, the modal
// run, the keyboard interface, clicks and owner-draw through the dialog, the window menu.
#include <algorithm>
#include <span>
#include <string>

#include "dialog_script.h"
#include "platform/win32/dialogs/dialogs_internal.h"
#include "platform/win32/resources/resources.h"
#include "resource.h"

namespace {

using dlgtest::DialogScript;

std::span<const std::uint8_t> templateOf(int id) {
  HRSRC res = FindResourceA(nullptr, MAKEINTRESOURCEA(id), RT_DIALOG);
  if (!res) return {};
  return {static_cast<const std::uint8_t*>(LockResource(LoadResource(nullptr, res))), SizeofResource(nullptr, res)};
}

LPCDLGTEMPLATEA dialogTemplate(int id) { return reinterpret_cast<LPCDLGTEMPLATEA>(templateOf(id).data()); }

struct Seen {
  std::vector<std::pair<int, int>> commands;  // id, code
  std::vector<WPARAM> sysCommands;
  std::vector<DRAWITEMSTRUCT> draws;
  HWND initFocus = nullptr;
  HBRUSH dialogBrush = nullptr;
  DialogScript* script = nullptr;
};
Seen* g_seen = nullptr;

INT_PTR CALLBACK testDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: g_seen->initFocus = reinterpret_cast<HWND>(wParam); return TRUE;
    case WM_COMMAND:
      g_seen->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case WM_SYSCOMMAND:
      g_seen->sysCommands.push_back(wParam);
      return (wParam & 0xFFF0) == 0x10;  // the appended entry is ours; the rest is the system's
    case WM_DRAWITEM: g_seen->draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(g_seen->dialogBrush);
    case WM_ENTERIDLE:
      if (g_seen->script) g_seen->script->onIdle(wParam, reinterpret_cast<HWND>(lParam));
      return TRUE;
    default: return FALSE;
  }
}

class DialogsTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    g_seen = &m_seen;
    m_seen.script = &m_script;
    m_owner = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 450, 350});
    handle(m_owner, WM_ENTERIDLE, [this](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
      m_ownerWasEnabledWhileIdle = m_ownerWasEnabledWhileIdle || IsWindowEnabled(m_owner);
      m_script.onIdle(wParam, reinterpret_cast<HWND>(lParam));
      return 0;
    });
    pumpUntilIdle();
  }
  void TearDown() override {
    g_seen = nullptr;
    HeadlessFixture::TearDown();
  }

  INT_PTR runModal() {
    return DialogBoxIndirectParamA(nullptr, dialogTemplate(IDD_TEST), m_owner, testDialogProc, 0);
  }

  void key(int vk, char ch = 0) { screen().pressKey(static_cast<platform::display::KeyCode>(vk), static_cast<unsigned char>(ch)); }

  bool commanded(int id, int code = BN_CLICKED) const {
    return std::count(m_seen.commands.begin(), m_seen.commands.end(), std::make_pair(id, code)) > 0;
  }

  Seen m_seen;
  DialogScript m_script;
  HWND m_owner = nullptr;
  bool m_ownerWasEnabledWhileIdle = false;
};

TEST_F(DialogsTest, TemplateMapsToPixelsWithTheDialogFontsBaseUnits) {
  HWND dialog = CreateDialogIndirectParamA(nullptr, dialogTemplate(IDD_TEST), m_owner, testDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  auto font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  LOGFONTA lf{};
  GetObjectA(font, sizeof lf, &lf);
  EXPECT_EQ(lf.lfHeight, -11);  // 8 pt at 96 DPI
  // Base units as Windows computes them: the 52 letters' average width, rounded, and tmHeight.
  HDC dc = GetDC(nullptr);
  SelectObject(dc, font);
  SIZE letters{};
  GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  ReleaseDC(nullptr, dc);
  const int bx = (letters.cx / 26 + 1) / 2, by = tm.tmHeight;
  auto px = [](int dlu, int base, int div) { return (dlu * base + div / 2) / div; };

  RECT client;
  GetClientRect(dialog, &client);
  EXPECT_EQ(client.right, px(200, bx, 4));
  EXPECT_EQ(client.bottom, px(122, by, 8));
  RECT apply;
  GetWindowRect(GetDlgItem(dialog, IDC_APPLY), &apply);
  POINT topLeft{apply.left, apply.top};
  ScreenToClient(dialog, &topLeft);
  EXPECT_EQ(topLeft.x, px(7, bx, 4));
  EXPECT_EQ(topLeft.y, px(101, by, 8));
  EXPECT_EQ(apply.right - apply.left, px(57, bx, 4) - px(7, bx, 4));
  RECT mapped{7, 101, 57, 115};
  ASSERT_TRUE(MapDialogRect(dialog, &mapped));
  EXPECT_EQ(mapped.left, topLeft.x);
  EXPECT_EQ(mapped.bottom - mapped.top, apply.bottom - apply.top);
  // DS_CENTER centres the frame on the screen; SS_BITMAP took the bitmap's 24 x 16.
  RECT frame;
  GetWindowRect(dialog, &frame);
  EXPECT_LE(std::abs((frame.left + frame.right) / 2 - 640), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - 512), 1);
  RECT picture;
  GetClientRect(GetDlgItem(dialog, IDC_PICTURE), &picture);
  EXPECT_EQ(picture.right, 24);
  EXPECT_EQ(picture.bottom, 16);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_APPLY), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
  // Modeless without WS_VISIBLE: created hidden; the first tab stop was offered to WM_INITDIALOG.
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(GetDlgCtrlID(m_seen.initFocus), IDC_RADIO1) << std::hex << GetWindowLongA(m_seen.initFocus, GWL_STYLE);
  DestroyWindow(dialog);
}

// DS_CENTER centres in the work area: a panel along the top of the screen covers none of it.
TEST_F(DialogsTest, CentredDialogAvoidsTheDesktopsPanel) {
  screen().setWorkArea({0, 60, 1280, 1024});
  RECT area{};
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(area.top, 60);
  HWND dialog = CreateDialogIndirectParamA(nullptr, dialogTemplate(IDD_TEST), m_owner, testDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  RECT frame;
  GetWindowRect(dialog, &frame);
  EXPECT_LE(std::abs((frame.left + frame.right) / 2 - 640), 1);
  EXPECT_LE(std::abs((frame.top + frame.bottom) / 2 - (60 + 1024) / 2), 1);
  DestroyWindow(dialog);
}

TEST_F(DialogsTest, EnterRunsTheDefaultButtonAndTheOwnerIsDisabledMeanwhile) {
  HWND seenDialog = nullptr;
  m_script.add([&](HWND dialog) {
    seenDialog = dialog;
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RADIO1));
    EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
    key(VK_RETURN, '\r');
  });
  EXPECT_EQ(runModal(), IDOK);
  EXPECT_FALSE(m_ownerWasEnabledWhileIdle);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  EXPECT_FALSE(IsWindow(seenDialog));
  EXPECT_TRUE(commanded(IDOK));
}

TEST_F(DialogsTest, EscapeRunsCancel) {
  m_script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_TRUE(commanded(IDCANCEL));
}

TEST_F(DialogsTest, TabOrderFollowsTheTemplateAndArrowsMoveInTheGroup) {
  std::vector<int> order;
  auto record = [&](HWND dialog) { order.push_back(GetDlgCtrlID(GetFocus())); (void)dialog; };
  for (int i = 0; i < 5; ++i) {
    m_script.add([&](HWND) { key(VK_TAB, '\t'); });
    m_script.add(record);
  }
  m_script.add([&](HWND) {
    screen().keyDown(VK_SHIFT);
    key(VK_TAB, '\t');
    screen().keyUp(VK_SHIFT);
  });
  m_script.add(record);
  m_script.add([&](HWND) { key(VK_TAB, '\t'); });  // back to the first radio button
  m_script.add([&](HWND) { key(VK_DOWN); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RADIO2));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO2), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_RADIO1), BST_CHECKED);  // the dialog code does not uncheck
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDC_RADIO2), FALSE), GetDlgItem(dialog, IDC_RADIO1));
    EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDC_RADIO1), TRUE), GetDlgItem(dialog, IDC_RADIO2));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_EQ(order, (std::vector<int>{IDC_APPLY, IDC_OWNER, IDOK, IDCANCEL, IDC_RADIO1, IDCANCEL}));
  EXPECT_TRUE(m_script.finished());
}

TEST_F(DialogsTest, ClicksReachTheDialogAndOwnerDrawShowsFocusAndDefault) {
  m_script.add([&](HWND dialog) {
    HWND apply = GetDlgItem(dialog, IDC_APPLY);
    screen().click(toScreen(apply, {5, 5}));
  });
  m_script.add([&](HWND dialog) {
    HWND apply = GetDlgItem(dialog, IDC_APPLY);
    screen().pressButton(toScreen(apply, {5, 5}));
    screen().releaseButton(toScreen(apply, {-20, 5}));
  });
  m_script.add([&](HWND dialog) { screen().click(toScreen(GetDlgItem(dialog, IDC_LINK), {3, 3})); });
  m_script.add([&](HWND) {
    m_seen.draws.clear();
    key(VK_TAB, '\t');  // from Apply to the owner-drawn button
  });
  m_script.add([&](HWND dialog) {
    ASSERT_FALSE(m_seen.draws.empty());
    const UINT state = m_seen.draws.back().itemState;
    EXPECT_TRUE(state & ODS_FOCUS);
    EXPECT_TRUE(state & ODS_DEFAULT);
    // While the owner-drawn push button has the focus, OK does not look like the default.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    key(VK_RETURN, '\r');
  });
  m_script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_EQ(std::count(m_seen.commands.begin(), m_seen.commands.end(), std::make_pair(IDC_APPLY, 0)), 1);
  EXPECT_TRUE(commanded(IDC_LINK, STN_CLICKED));
  EXPECT_TRUE(commanded(IDC_OWNER));  // Enter went to the focused push button
  EXPECT_FALSE(commanded(IDOK));
}

TEST_F(DialogsTest, DialogBrushFromCtlColorDlgPaintsTheBackground) {
  m_seen.dialogBrush = CreateSolidBrush(RGB(200, 10, 10));
  COLORREF corner = 0;
  m_script.add([&](HWND dialog) {
    const platform::gdi::Surface pixels = shown(dialog);
    RECT frame;
    GetWindowRect(dialog, &frame);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    const std::uint32_t p = pixels.at(origin.x - frame.left + 150, origin.y - frame.top + 2);
    corner = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    key(VK_ESCAPE, 0x1B);
  });
  runModal();
  EXPECT_EQ(corner, RGB(200, 10, 10));
  DeleteObject(m_seen.dialogBrush);
}

TEST_F(DialogsTest, SystemMenuWithAppendedEntryDeliversItsCommand) {
  HMENU captured = nullptr;
  m_script.add([&](HWND dialog) {
    HMENU menu = GetSystemMenu(dialog, FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetSystemMenu(dialog, FALSE), menu);
    // A dialog with a minimize box: Restore, Move, Size, Minimize, Maximize, separator, Close.
    EXPECT_EQ(GetMenuItemCount(menu), 7);
    char about[64];
    ASSERT_GT(LoadStringA(nullptr, IDS_ABOUT, about, sizeof about), 0);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, 0x10, about);
    captured = menu;
    // Alt+Space opens the window menu from the keyboard.
    screen().keyDown(VK_MENU);
    key(VK_SPACE, ' ');
    screen().keyUp(VK_MENU);
  });
  m_script.add([&](HWND popup) {
    EXPECT_NE(GetWindowLongA(popup, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    EXPECT_NE(GetMenuState(captured, SC_RESTORE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(GetMenuState(captured, SC_MINIMIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_NE(GetMenuState(captured, SC_SIZE, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_TRUE(writePng(popup, dlgtest::outputPath("system_menu.png")));
    key(VK_UP);  // wraps from the first enabled entry to the last: the appended one
  });
  m_script.add([&](HWND) { key(VK_RETURN, '\r'); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(std::count(m_seen.sysCommands.begin(), m_seen.sysCommands.end(), WPARAM{0x10}), 1);
    // Now Close from the menu, with the mouse: it becomes IDCANCEL.
    PostMessageA(dialog, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(700, 300));
  });
  m_script.add([&](HWND popup) {
    RECT r;
    GetClientRect(popup, &r);
    screen().click(toScreen(popup, {40, r.bottom - 22 - 9 - 22 - 3 + 10}));
  });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_TRUE(std::count(m_seen.sysCommands.begin(), m_seen.sysCommands.end(), SC_CLOSE) == 1);
  EXPECT_TRUE(m_script.finished());
}

// A push button clicked with the mouse takes the default look, as one reached with Tab does, and
// Enter presses it; a control that is no push button gives the look back to the default ID's.
TEST_F(DialogsTest, ClickedPushButtonTakesTheDefaultLook) {
  auto typeOf = [](HWND dialog, int id) {
    return GetWindowLongA(GetDlgItem(dialog, id), GWL_STYLE) & BS_TYPEMASK;
  };
  m_script.add([&](HWND dialog) { screen().click(toScreen(GetDlgItem(dialog, IDC_APPLY), {5, 5})); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_APPLY));
    EXPECT_EQ(typeOf(dialog, IDC_APPLY), static_cast<LONG>(BS_DEFPUSHBUTTON))
        << "the clicked button looks plain";
    EXPECT_EQ(typeOf(dialog, IDOK), static_cast<LONG>(BS_PUSHBUTTON)) << "OK still looks like the default";
    key(VK_RETURN, '\r');
  });
  m_script.add([&](HWND dialog) { screen().click(toScreen(GetDlgItem(dialog, IDC_RADIO2), {3, 3})); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(typeOf(dialog, IDC_APPLY), static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(typeOf(dialog, IDOK), static_cast<LONG>(BS_DEFPUSHBUTTON));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_EQ(std::count(m_seen.commands.begin(), m_seen.commands.end(), std::make_pair(IDC_APPLY, 0)), 2);
  EXPECT_FALSE(commanded(IDOK));
}

// Letters choose the window menu's entries by their mnemonics.
TEST_F(DialogsTest, WindowMenuEntriesAnswerTheirMnemonics) {
  auto openWithAltSpace = [&] {
    screen().keyDown(VK_MENU);
    key(VK_SPACE, ' ');
    screen().keyUp(VK_MENU);
  };
  m_script.add([&](HWND) { openWithAltSpace(); });
  m_script.add([&](HWND) { key('N', 'n'); });  // Mi&nimize
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(IsIconic(dialog)) << "the mnemonic chose nothing";
    ShowWindow(dialog, SW_RESTORE);
  });
  m_script.add([&](HWND) { openWithAltSpace(); });
  m_script.add([&](HWND) { key('C', 'c'); });  // &Close
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_EQ(std::count(m_seen.sysCommands.begin(), m_seen.sysCommands.end(), SC_MINIMIZE), 1);
  EXPECT_EQ(std::count(m_seen.sysCommands.begin(), m_seen.sysCommands.end(), SC_CLOSE), 1);
}

// Move from the window menu works from the keyboard: the arrows move the window, Enter keeps the
// place, Escape puts the window back where the move began.
TEST_F(DialogsTest, KeyboardMoveTakesTheArrowsEnterAndEscape) {
  RECT start{}, accepted{}, cancelled{};
  // The move loop runs inside the dispatch of SC_MOVE, so each move's keys are queued with it; a
  // click on the dialog's empty face ends a move that ignored them.
  auto move = [&](HWND dialog, std::vector<int> keys) {
    PostMessageA(dialog, WM_SYSCOMMAND, SC_MOVE, 0);
    for (int vk : keys) key(vk, vk == VK_RETURN ? '\r' : (vk == VK_ESCAPE ? 0x1B : 0));
    screen().click(toScreen(dialog, {300, 10}));
  };
  m_script.add([&](HWND dialog) {
    GetWindowRect(dialog, &start);
    move(dialog, {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN});
  });
  m_script.add([&](HWND dialog) {
    GetWindowRect(dialog, &accepted);
    move(dialog, {VK_LEFT, VK_UP, VK_UP, VK_ESCAPE});
  });
  m_script.add([&](HWND dialog) {
    GetWindowRect(dialog, &cancelled);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(runModal(), IDCANCEL);
  EXPECT_EQ(accepted.left - start.left, 16);
  EXPECT_EQ(accepted.top - start.top, 8);
  EXPECT_EQ(accepted.right - accepted.left, start.right - start.left);
  EXPECT_EQ(cancelled.left, accepted.left);
  EXPECT_EQ(cancelled.top, accepted.top);
}

// A click on the caption icon opens the window menu below the caption, as Alt+Space does, so that
// the icon stays free: a second click there soon after closes the window; a later one only closes
// the menu.
TEST_F(DialogsTest, CaptionIconOpensTheMenuBelowTheCaptionAndADoubleClickCloses) {
  platform::gdi::Surface picture(16, 16, 0xFF336699u);
  HICON icon = platform::gdi::CreateIconFromSurface(picture);
  POINT iconPoint{};
  RECT clientOnScreen{};
  std::vector<RECT> menus;
  auto findIcon = [&](HWND dialog) {
    RECT r;
    GetWindowRect(dialog, &r);
    const int y = r.top + 3 + GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = r.left; x < r.right; ++x) {
      if (SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTSYSMENU) {
        iconPoint = {x + 4, y};
        break;
      }
    }
    GetClientRect(dialog, &clientOnScreen);
    MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&clientOnScreen), 2);
  };
  auto seeMenu = [&](HWND popup) {
    RECT r;
    GetWindowRect(popup, &r);
    menus.push_back(r);
  };
  m_script.add([&](HWND dialog) {
    SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    findIcon(dialog);
    ASSERT_NE(iconPoint.x, 0);
    screen().click(iconPoint);
  });
  m_script.add([&](HWND popup) {
    seeMenu(popup);
    screen().advanceTime(GetDoubleClickTime() + 100);
    screen().click(iconPoint);  // too late for a double click: the menu closes, the window stays
  });
  m_script.add([&](HWND) {
    EXPECT_TRUE(m_seen.sysCommands.empty() || (m_seen.sysCommands.back() & 0xFFF0) != SC_CLOSE);
    screen().click(iconPoint);
  });
  m_script.add([&](HWND popup) {
    seeMenu(popup);
    screen().click(iconPoint);
  });
  EXPECT_EQ(runModal(), IDCANCEL);
  ASSERT_EQ(menus.size(), 2u);
  for (const RECT& menu : menus) {
    EXPECT_EQ(menu.top, clientOnScreen.top) << "the menu does not open below the caption";
    EXPECT_LE(menu.left, clientOnScreen.left);
  }
  EXPECT_EQ(std::count(m_seen.sysCommands.begin(), m_seen.sysCommands.end(), SC_CLOSE), 1);
  EXPECT_TRUE(m_script.finished());
  DestroyIcon(icon);
}

// The pixels of a control as the screen shows its dialog.
std::vector<std::uint32_t> pixelsOf(const platform::gdi::Surface& shot, HWND dialog, HWND control) {
  RECT frame, r;
  GetWindowRect(dialog, &frame);
  GetWindowRect(control, &r);
  std::vector<std::uint32_t> out;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) out.push_back(shot.at(x - frame.left, y - frame.top));
  }
  return out;
}

// Windows 10's keyboard cues: a dialog opened with the mouse hides its focus rectangle and its
// mnemonic underlines until the keyboard is used in it (Tab, the arrows, Alt), and shows them from
// then on; a dialog opened from the keyboard shows them at once.
TEST_F(DialogsTest, KeyboardCuesHideUntilTheKeyboardIsUsed) {
  constexpr LRESULT kBoth = UISF_HIDEFOCUS | UISF_HIDEACCEL;
  platform::gdi::Surface hidden, revealed;
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(SendMessageA(dialog, WM_QUERYUISTATE, 0, 0), kBoth);
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_LABEL), WM_QUERYUISTATE, 0, 0), kBoth);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RADIO1));
    hidden = shown(dialog);
    key(VK_TAB, '\t');
  });
  m_script.add([&](HWND) {
    screen().keyDown(VK_SHIFT);
    key(VK_TAB, '\t');
    screen().keyUp(VK_SHIFT);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, IDC_RADIO1));
    EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_OWNER), WM_QUERYUISTATE, 0, 0), 0);
    revealed = shown(dialog);
    for (int id : {IDC_LABEL, IDC_RADIO1}) {
      EXPECT_NE(pixelsOf(hidden, dialog, GetDlgItem(dialog, id)),
                pixelsOf(revealed, dialog, GetDlgItem(dialog, id)))
          << "control " << id << " looks the same with the cues hidden and shown";
    }
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(runModal(), IDCANCEL);

  // Opened right after a key: the cues show from the start.
  pressKey('A', 'a');
  LRESULT fromKeyboard = -1;
  m_script.add([&](HWND dialog) {
    fromKeyboard = SendMessageA(dialog, WM_QUERYUISTATE, 0, 0);
    key(VK_ESCAPE, 0x1B);
  });
  runModal();
  EXPECT_EQ(fromKeyboard, 0);
}

// A field that takes every character typed into it, as an edit control does.
std::string g_fieldTyped;

LRESULT CALLBACK mnemonicFieldProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GETDLGCODE) return DLGC_WANTCHARS;
  if (msg == WM_CHAR) {
    g_fieldTyped += static_cast<char>(wParam);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A dialog's mnemonics answer their letter in either case: typed alone where the focused control
// takes no characters, with Alt anywhere. A button's is clicked, a label's focuses the control after
// it, the default button's runs its command.
TEST_F(DialogsTest, MnemonicsAnswerTheLetterAloneOrWithAltInEitherCase) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = mnemonicFieldProc;
  wc.lpszClassName = "MnemonicField";
  RegisterClassA(&wc);
  g_fieldTyped.clear();
  const auto withAlt = [&](int vk, char ch) {
    screen().keyDown(VK_MENU);
    key(vk, ch);
    screen().keyUp(VK_MENU);
  };
  const auto focusIs = [](HWND dialog, int id) {
    return GetDlgCtrlID(GetFocus()) == id && GetParent(GetFocus()) == dialog;
  };
  const auto run = [&] {
    return DialogBoxIndirectParamA(nullptr, dialogTemplate(IDD_MNEMONIC), m_owner, testDialogProc, 0);
  };

  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(focusIs(dialog, IDC_FIELD));
    key('C', 'c');  // the field takes it
  });
  m_script.add([&](HWND) { withAlt('C', 'c'); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(g_fieldTyped, "c");
    EXPECT_TRUE(focusIs(dialog, IDC_CLOSE));
    key('N', 'n');  // the label: the field after it takes the focus
  });
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(focusIs(dialog, IDC_FIELD));
    screen().keyDown(VK_SHIFT);
    withAlt('C', 'C');
    screen().keyUp(VK_SHIFT);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(focusIs(dialog, IDC_CLOSE));
    withAlt('N', 'n');
  });
  m_script.add([&](HWND dialog) {
    EXPECT_TRUE(focusIs(dialog, IDC_FIELD));
    withAlt('S', 's');  // the default button ends the dialog
  });
  EXPECT_EQ(run(), IDOK);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(std::count(m_seen.commands.begin(), m_seen.commands.end(),
                       std::make_pair(IDC_CLOSE, static_cast<int>(BN_CLICKED))),
            2);
  EXPECT_EQ(g_fieldTyped, "c");

  // The default button's letter alone, from a button, and in capitals.
  m_seen.commands.clear();
  m_script = DialogScript();
  m_script.add([&](HWND) { withAlt('C', 'c'); });
  m_script.add([&](HWND) {
    screen().keyDown(VK_SHIFT);
    key('S', 'S');
    screen().keyUp(VK_SHIFT);
  });
  EXPECT_EQ(run(), IDOK);
  EXPECT_TRUE(m_script.finished());
  EXPECT_TRUE(commanded(IDC_CLOSE));
  EXPECT_TRUE(commanded(IDOK));
  UnregisterClassA("MnemonicField", nullptr);
}

// A window menu opened with the mouse shows no mnemonic underlines until a key is used in it; its
// standard entries have their small glyphs in the gutter.
TEST_F(DialogsTest, WindowMenuFromTheMouseHidesUnderlinesAndShowsTheEntryGlyphs) {
  platform::gdi::Surface before, after;
  m_script.add([&](HWND dialog) { PostMessageA(dialog, WM_SYSCOMMAND, SC_MOUSEMENU, MAKELPARAM(700, 300)); });
  m_script.add([&](HWND popup) {
    before = shown(popup);
    key(VK_RIGHT);  // no entry changes, but the keyboard is in use now
  });
  m_script.add([&](HWND popup) {
    after = shown(popup);
    key(VK_ESCAPE, 0x1B);
  });
  m_script.add([&](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(runModal(), IDCANCEL);
  ASSERT_GT(before.width, 0);
  EXPECT_NE(before.pixels, after.pixels) << "the underlines showed before any key, or never";
  // Restore, Move, Size, Minimize, Maximize, separator, Close: 22-pixel rows from y = 3, the
  // separator 9. The glyphs lie in the 32-pixel gutter, in the entry's ink.
  auto inkInGutter = [&](int top) {
    int ink = 0;
    for (int y = top; y < top + 22; ++y) {
      for (int x = 3; x < 28; ++x) ink += (after.at(x, y) & 0xFFFFFF) < 0xA0A0A0;
    }
    return ink;
  };
  EXPECT_GT(inkInGutter(3 + 3 * 22), 0) << "no glyph beside Minimize";
  EXPECT_GT(inkInGutter(3 + 5 * 22 + 9), 0) << "no glyph beside Close";
  EXPECT_EQ(inkInGutter(3 + 22), 0) << "Move has no glyph";
}

TEST_F(DialogsTest, WritesAPictureOfTheTestDialog) {
  m_script.add([&](HWND dialog) {
    CheckDlgButton(dialog, IDC_RADIO1, BST_CHECKED);
    EXPECT_TRUE(writePng(dialog, dlgtest::outputPath("test_dialog.png")));
    const platform::gdi::Surface pixels = shown(dialog);
    POINT origin{0, 0};
    ClientToScreen(dialog, &origin);
    RECT frame;
    GetWindowRect(dialog, &frame);
    // The dialog face is COLOR_3DFACE.
    EXPECT_EQ(pixels.at(origin.x - frame.left + 2, origin.y - frame.top + 2), uitest::Pixel(RGB(0xF0, 0xF0, 0xF0)));
    // The etched separator's groove starts with the shadow line along its top.
    RECT line;
    GetWindowRect(GetDlgItem(dialog, IDC_LINE), &line);
    EXPECT_EQ(pixels.at((line.left + line.right) / 2 - frame.left, line.top - frame.top),
              uitest::Pixel(GetSysColor(COLOR_3DSHADOW)));
    // The checked radio button's dot, and none in the other one.
    RECT first, second;
    GetWindowRect(GetDlgItem(dialog, IDC_RADIO1), &first);
    GetWindowRect(GetDlgItem(dialog, IDC_RADIO2), &second);
    const auto glyphCentre = [&](const RECT& r) {
      return pixels.at(r.left + 6 - frame.left, (r.top + r.bottom - 13) / 2 + 6 - frame.top);
    };
    EXPECT_EQ(glyphCentre(first), uitest::Pixel(RGB(0x33, 0x33, 0x33)));
    EXPECT_EQ(glyphCentre(second), uitest::Pixel(RGB(0xFF, 0xFF, 0xFF)));
    key(VK_ESCAPE, 0x1B);
  });
  runModal();
}

TEST_F(DialogsTest, EndDialogDuringInitAndBadTemplates) {
  INT_PTR (*endAtInit)(HWND, UINT, WPARAM, LPARAM) = [](HWND dialog, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg == WM_INITDIALOG) EndDialog(dialog, 42);
    return FALSE;
  };
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, dialogTemplate(IDD_TEST), m_owner, endAtInit, 0), 42);
  EXPECT_TRUE(IsWindowEnabled(m_owner));
  // A control of an unknown class makes the dialog fail.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, dialogTemplate(IDD_BROKEN), m_owner, testDialogProc, 0), -1);
  EXPECT_TRUE(IsWindowEnabled(m_owner));

  std::span<const std::uint8_t> good = templateOf(IDD_TEST);
  ASSERT_FALSE(good.empty());
  EXPECT_TRUE(platform::dialogs::IsValidDialogTemplate(good));
  EXPECT_FALSE(platform::dialogs::IsValidDialogTemplate(good.first(good.size() - 6)));  // truncated
  EXPECT_FALSE(platform::dialogs::IsValidDialogTemplate(good.first(10)));
  std::vector<std::uint8_t> oversized(good.begin(), good.end());
  oversized[16] = 0xFF;  // cDlgItems
  oversized[17] = 0x7F;
  EXPECT_FALSE(platform::dialogs::IsValidDialogTemplate(oversized));
}

}  // namespace
