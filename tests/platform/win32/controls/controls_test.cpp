// BUTTON and STATIC on a plain parent window: clicks, capture, state messages, the space key,
// owner-draw state bits, SS_NOTIFY and the pictures of SS_BITMAP.
#include <algorithm>
#include <ostream>
#include <vector>

#include "headless_fixture.h"
#include "platform/win32/controls/controls.h"
#include "platform/win32/controls/controls_internal.h"

namespace {

class ControlsTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    platform::controls::EnsureControlClasses();
    m_parent = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    pumpUntilIdle();
  }

  HWND control(LPCSTR cls, DWORD style, RECT r, int id, const char* text = "Button") {
    HWND hwnd = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, m_parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                nullptr, nullptr);
    pumpUntilIdle();
    return hwnd;
  }

  // The WM_COMMAND notifications the parent received with `code` from control `id`.
  int notifications(int id, WORD code) const {
    int n = 0;
    for (const auto& m : log()) {
      if (m.hwnd == m_parent && m.message == WM_COMMAND && LOWORD(m.wParam) == id && HIWORD(m.wParam) == code) ++n;
    }
    return n;
  }

  HWND m_parent = nullptr;
};

TEST_F(ControlsTest, ClickGivesOneClickedAndReleaseOutsideGivesNone) {
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON, {10, 10, 110, 40}, 100);
  click(button, {20, 10});
  EXPECT_EQ(notifications(100, BN_CLICKED), 1);
  EXPECT_EQ(GetFocus(), button);
  EXPECT_EQ(GetCapture(), nullptr);

  // Pressed, dragged out (no longer pushed), released outside: no click.
  screen().pressButton(toScreen(button, {20, 10}));
  pumpUntilIdle();
  EXPECT_EQ(GetCapture(), button);
  EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  screen().moveMouse(toScreen(button, {200, 10}));
  pumpUntilIdle();
  EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  screen().releaseButton(toScreen(button, {200, 10}));
  pumpUntilIdle();
  EXPECT_EQ(notifications(100, BN_CLICKED), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ControlsTest, DoubleClickOnPushButtonIsTwoClicks) {
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON, {10, 10, 110, 40}, 100);
  doubleClick(button, {20, 10});
  EXPECT_EQ(notifications(100, BN_CLICKED), 2);
  EXPECT_EQ(notifications(100, BN_DBLCLK), 0);
}

TEST_F(ControlsTest, DoubleClickOnOwnerDrawButtonReportsDoubleClick) {
  HWND button = control(WC_BUTTON, BS_OWNERDRAW, {10, 10, 110, 40}, 100);
  doubleClick(button, {20, 10});
  EXPECT_EQ(notifications(100, BN_CLICKED), 1);
  EXPECT_EQ(notifications(100, BN_DBLCLK), 1);
}

TEST_F(ControlsTest, SpaceKeyClicksOnRelease) {
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON, {10, 10, 110, 40}, 100);
  SetFocus(button);
  screen().keyDown(VK_SPACE, ' ');
  pumpUntilIdle();
  EXPECT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
  EXPECT_EQ(notifications(100, BN_CLICKED), 0);
  screen().keyUp(VK_SPACE);
  pumpUntilIdle();
  EXPECT_EQ(notifications(100, BN_CLICKED), 1);
  EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ControlsTest, DisabledButtonNeverClicks) {
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON | WS_DISABLED, {10, 10, 110, 40}, 100);
  click(button, {20, 10});
  SendMessageA(button, BM_CLICK, 0, 0);
  pumpUntilIdle();
  EXPECT_EQ(notifications(100, BN_CLICKED), 0);
}

// What a subclassed button received of the messages that end a press, each with the capture as it
// stood once the button had handled it.
struct EndOfPress {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  HWND captureAfter;
  bool operator==(const EndOfPress&) const = default;
};
void PrintTo(const EndOfPress& e, std::ostream* os) {
  *os << "{message 0x" << std::hex << e.message << std::dec << ", wParam " << e.wParam << ", lParam " << e.lParam
      << ", capture after " << e.captureAfter << "}";
}
std::vector<EndOfPress> g_endOfPress;
WNDPROC g_buttonProc = nullptr;

// In the order the messages arrive: WM_CAPTURECHANGED comes inside the message that released the
// capture.
LRESULT CALLBACK recordEndOfPress(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_CANCELMODE && msg != WM_CAPTURECHANGED && msg != WM_ENABLE) {
    return CallWindowProcA(g_buttonProc, hwnd, msg, wParam, lParam);
  }
  const std::size_t at = g_endOfPress.size();
  g_endOfPress.push_back({msg, wParam, lParam, hwnd});
  const LRESULT result = CallWindowProcA(g_buttonProc, hwnd, msg, wParam, lParam);
  g_endOfPress[at].captureAfter = GetCapture();
  return result;
}

// EnableWindow(FALSE) sends WM_CANCELMODE and then WM_ENABLE, as documented: a button held down by
// the mouse gives up its capture on WM_CANCELMODE, before it hears that it is disabled, and its
// press ends without a click, even when the button is released over it.
TEST_F(ControlsTest, DisablingAHeldButtonCancelsItsPressBeforeItIsDisabled) {
  HWND button = control(WC_BUTTON, BS_PUSHBUTTON, {10, 10, 110, 40}, 100);
  g_endOfPress.clear();
  g_buttonProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordEndOfPress)));
  screen().pressButton(toScreen(button, {20, 10}));
  pumpUntilIdle();
  ASSERT_EQ(GetCapture(), button);
  ASSERT_TRUE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);

  EnableWindow(button, FALSE);
  const std::vector<EndOfPress> expected{
      {WM_CANCELMODE, 0, 0, nullptr},
      {WM_CAPTURECHANGED, 0, 0, nullptr},  // released on WM_CANCELMODE, to no window
      {WM_ENABLE, FALSE, 0, nullptr},
  };
  EXPECT_EQ(g_endOfPress, expected);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);

  screen().releaseButton(toScreen(button, {20, 10}));
  pumpUntilIdle();
  EXPECT_EQ(notifications(100, BN_CLICKED), 0);
  EXPECT_FALSE(SendMessageA(button, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(ControlsTest, StateAndCheckMessages) {
  HWND push = control(WC_BUTTON, BS_PUSHBUTTON, {10, 10, 110, 40}, 100);
  HWND check = control(WC_BUTTON, BS_AUTOCHECKBOX, {10, 50, 110, 70}, 101);
  EXPECT_EQ(SendMessageA(push, BM_SETSTATE, TRUE, 0), 0);
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, static_cast<LRESULT>(BST_PUSHED));
  SendMessageA(push, BM_SETSTATE, FALSE, 0);
  EXPECT_EQ(SendMessageA(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
  SendMessageA(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageA(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);  // push buttons have no check

  click(check, {5, 5});
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(check, BM_GETSTATE, 0, 0) & (BST_CHECKED | BST_FOCUS), static_cast<LRESULT>(BST_CHECKED | BST_FOCUS));
  click(check, {5, 5});
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(notifications(101, BN_CLICKED), 2);
  EXPECT_EQ(SendMessageA(check, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_BUTTON);
  EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON);
}

TEST_F(ControlsTest, OwnerDrawGetsStateBits) {
  std::vector<DRAWITEMSTRUCT> draws;
  handle(m_parent, WM_DRAWITEM, [&](HWND, UINT, WPARAM, LPARAM lParam) -> LRESULT {
    draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
  });
  HWND button = control(WC_BUTTON, BS_OWNERDRAW, {10, 10, 110, 40}, 100);
  ASSERT_FALSE(draws.empty());
  const DRAWITEMSTRUCT& first = draws.back();
  EXPECT_EQ(first.CtlType, ODT_BUTTON);
  EXPECT_EQ(first.CtlID, 100u);
  EXPECT_EQ(first.itemAction, ODA_DRAWENTIRE);
  EXPECT_EQ(first.hwndItem, button);
  EXPECT_EQ(first.rcItem.right, 100);
  EXPECT_EQ(first.rcItem.bottom, 30);
  EXPECT_EQ(first.itemState, 0u);

  draws.clear();
  screen().pressButton(toScreen(button, {5, 5}));
  pumpUntilIdle();
  auto selected = std::find_if(draws.begin(), draws.end(), [](const DRAWITEMSTRUCT& d) {
    return d.itemAction == ODA_SELECT && (d.itemState & ODS_SELECTED);
  });
  ASSERT_NE(selected, draws.end());
  EXPECT_TRUE(selected->itemState & ODS_FOCUS);
  screen().releaseButton(toScreen(button, {5, 5}));
  pumpUntilIdle();
  EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);

  draws.clear();
  SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  EnableWindow(button, FALSE);
  pumpUntilIdle();
  ASSERT_FALSE(draws.empty());
  EXPECT_TRUE(draws.back().itemState & ODS_DISABLED);
  EXPECT_TRUE(draws.back().itemState & ODS_DEFAULT);
}

TEST_F(ControlsTest, NotifyStaticReportsClicksOthersAreTransparent) {
  HWND notify = control(WC_STATIC, SS_LEFT | SS_NOTIFY, {10, 10, 110, 30}, 200, "Link");
  HWND plain = control(WC_STATIC, SS_LEFT, {10, 50, 110, 70}, 201, "Label");
  click(notify, {5, 5});
  EXPECT_EQ(notifications(200, STN_CLICKED), 1);
  // Without SS_NOTIFY the click falls through to the window below.
  EXPECT_EQ(WindowFromPoint(toScreen(plain, {5, 5})), m_parent);
  click(plain, {5, 5});
  EXPECT_EQ(notifications(201, STN_CLICKED), 0);
  EXPECT_EQ(countOf(m_parent, WM_LBUTTONDOWN), 1);
  // SS_NOTIFY added later (as a hyperlink label does) takes effect at once.
  SetWindowLongA(plain, GWL_STYLE, GetWindowLongA(plain, GWL_STYLE) | static_cast<LONG>(SS_NOTIFY));
  click(plain, {5, 5});
  EXPECT_EQ(notifications(201, STN_CLICKED), 1);
}

TEST_F(ControlsTest, BitmapStaticTakesTheBitmapSizeAndImageTypesAreChecked) {
  HWND picture = control(WC_STATIC, SS_BITMAP, {10, 10, 200, 200}, 300, "");
  HWND text = control(WC_STATIC, SS_LEFT, {10, 250, 100, 270}, 301, "Text");
  HDC screenDc = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screenDc, 17, 9);
  ReleaseDC(nullptr, screenDc);
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
  RECT r;
  GetClientRect(picture, &r);
  EXPECT_EQ(r.right, 17);
  EXPECT_EQ(r.bottom, 9);
  EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(bitmap));
  // A cursor needs SS_ICON: a text static refuses it.
  EXPECT_EQ(SendMessageA(text, STM_SETIMAGE, IMAGE_CURSOR, reinterpret_cast<LPARAM>(LoadCursorA(nullptr, IDC_HAND))), 0);
  EXPECT_EQ(SendMessageA(text, STM_GETIMAGE, IMAGE_CURSOR, 0), 0);
  DestroyWindow(picture);
  DeleteObject(bitmap);
}

TEST_F(ControlsTest, ColourMessagesAreHonoured) {
  HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
  handle(m_parent, WM_CTLCOLORSTATIC, [&](HWND, UINT, WPARAM wParam, LPARAM) -> LRESULT {
    SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
    return reinterpret_cast<LRESULT>(brush);
  });
  HWND label = control(WC_STATIC, SS_LEFT, {10, 10, 110, 40}, 200, "");
  pumpUntilIdle();
  const platform::gdi::Surface pixels = shown(m_parent);
  POINT inside = toScreen(label, {50, 15});
  RECT frame;
  GetWindowRect(m_parent, &frame);
  EXPECT_EQ(pixels.at(inside.x - frame.left, inside.y - frame.top), uitest::Pixel(RGB(10, 200, 30)));
  DestroyWindow(label);
  DeleteObject(brush);
}

TEST_F(ControlsTest, FocusRedrawIsRepaintedAfterTheParentsPendingErase) {
  // A window just shown: the parent still owes its erase over the button when the focus arrives
  // (a dialog activated on showing). The button's immediate focus drawing must not use up its own
  // pending paint, or the parent's erase leaves a hole where the button was.
  HWND button = control(WC_BUTTON, BS_DEFPUSHBUTTON, {10, 10, 110, 40}, 100);
  InvalidateRect(m_parent, nullptr, TRUE);
  SetFocus(button);
  pumpUntilIdle();
  const platform::gdi::Surface pixels = shown(m_parent);
  RECT frame;
  GetWindowRect(m_parent, &frame);
  const POINT face = toScreen(button, {6, 6});
  const POINT border = toScreen(button, {0, 15});
  EXPECT_EQ(pixels.at(face.x - frame.left, face.y - frame.top), uitest::Pixel(RGB(0xE1, 0xE1, 0xE1)));
  EXPECT_EQ(pixels.at(border.x - frame.left, border.y - frame.top), uitest::Pixel(RGB(0x00, 0x78, 0xD7)));
}

TEST_F(ControlsTest, CheckBoxesAreSquaresWithAMarkAndRadioButtonsCircles) {
  struct Case {
    DWORD style;
    UINT check;
    POINT probe;        // in the 13x13 glyph at the control's left, centred vertically
    bool dark;          // #333333 ink there, else the white face or the parent's background
    bool background;    // the parent's background shows there (outside a circle)
  };
  const Case cases[] = {
      {BS_AUTOCHECKBOX, BST_UNCHECKED, {0, 0}, true, false},   // the square's corner is framed
      {BS_AUTOCHECKBOX, BST_UNCHECKED, {5, 8}, false, false},  // empty inside
      {BS_AUTOCHECKBOX, BST_CHECKED, {5, 8}, true, false},     // the check mark's elbow
      {BS_AUTOCHECKBOX, BST_CHECKED, {9, 9}, false, false},    // under the mark's long arm: white
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, {0, 0}, false, true},  // a circle leaves the corner out
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, {6, 0}, true, false},  // its ring at the top
      {BS_AUTORADIOBUTTON, BST_UNCHECKED, {6, 6}, false, false},  // white centre
      {BS_AUTORADIOBUTTON, BST_CHECKED, {6, 6}, true, false},     // the dot
      {BS_AUTORADIOBUTTON, BST_CHECKED, {6, 1}, false, false},    // white between ring and dot
  };
  const std::uint32_t background = uitest::Pixel(GetSysColor(COLOR_3DFACE));
  for (const Case& c : cases) {
    HWND button = control(WC_BUTTON, c.style, {10, 10, 110, 33}, 100, "Choice");
    SendMessageA(button, BM_SETCHECK, c.check, 0);
    pumpUntilIdle();
    const platform::gdi::Surface pixels = shown(m_parent);
    RECT frame;
    GetWindowRect(m_parent, &frame);
    const POINT at = toScreen(button, {c.probe.x, (23 - 13) / 2 + c.probe.y});
    const std::uint32_t pixel = pixels.at(at.x - frame.left, at.y - frame.top);
    const bool isDark = (pixel & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80;
    SCOPED_TRACE(testing::Message() << "style " << c.style << " check " << c.check << " at " << c.probe.x << ","
                                    << c.probe.y << " pixel " << std::hex << pixel);
    EXPECT_EQ(isDark, c.dark);
    if (!c.dark) {
      EXPECT_EQ(pixel, c.background ? background : uitest::Pixel(RGB(255, 255, 255)));
    }
    DestroyWindow(button);
  }
}

}  // namespace
