// The shade button and the hyperlink label in a dialog on the headless display: set-up, pictures
// on the screen, mouse and keyboard behaviour, check and radio kinds, tooltips, link clicks, and
// ownership of the icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controls_dialog.h"
#include "headless_fixture.h"
#include "controls/ShadeButtonLayout.h"
#include "controls/ShadeRender.h"
#include "platform/win32/crt/crt.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/shell/shell_testing.h"

namespace controlstest {
namespace {

namespace keys = platform::display::keys;
using platform::gdi::Surface;

COLORREF ShadeColorAt(const CShadeDib& dib, int x, int y) {
  const BYTE index = dib.PixelData()[static_cast<std::size_t>(dib.Height() - 1 - y) * dib.Stride() + x];
  const RGBQUAD& q = dib.ColorTable()[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Header, colour table and every pixel equal; the padding at the end of each row is never
// written and holds whatever the allocation held.
bool SamePicture(const CShadeDib& a, const CShadeDib& b) {
  if (!a.HasImage() || !b.HasImage() || a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const std::size_t headerAndPalette = static_cast<std::size_t>(a.PixelData() - a.Block());
  if (std::memcmp(a.Block(), b.Block(), headerAndPalette) != 0) return false;
  for (int row = 0; row < a.Height(); ++row) {
    const std::size_t offset = static_cast<std::size_t>(row) * a.Stride();
    if (std::memcmp(a.PixelData() + offset, b.PixelData() + offset, static_cast<std::size_t>(a.Width())) != 0)
      return false;
  }
  return true;
}

bool IconAlive(HICON hIcon) {
  ICONINFO info{};
  if (!GetIconInfo(hIcon, &info)) return false;
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return true;
}

class ShadeControlsTest : public uitest::HeadlessFixture {
 protected:
  void SetUp() override {
    HeadlessFixture::SetUp();
    StartTestApp();
    m_dlg = std::make_unique<ControlsDialog>();
    ASSERT_TRUE(m_dlg->Create(kDialogId, nullptr));
    m_dlg->ShowWindow(SW_SHOW);
    pumpUntilIdle();
  }
  void TearDown() override {
    if (m_dlg && m_dlg->m_hWnd != nullptr) m_dlg->DestroyWindow();
    m_dlg.reset();
    platform::shell::SetLauncherForTesting({});
    HeadlessFixture::TearDown();
  }

  static CRect ClientOf(const CWnd& wnd) {
    CRect rc;
    wnd.GetClientRect(&rc);
    return rc;
  }
  static POINT Centre(const CWnd& wnd) {
    const CRect rc = ClientOf(wnd);
    return POINT{rc.Width() / 2, rc.Height() / 2};
  }
  // A point of the dialog that no control covers.
  void moveAway() { moveTo(m_dlg->m_hWnd, POINT{250, 5}); }

  // What the screen shows at client point (x, y) of a control.
  std::uint32_t shownAt(const CWnd& wnd, int x, int y) {
    const Surface s = shown(m_dlg->m_hWnd);
    CRect rcTop;
    ::GetWindowRect(m_dlg->m_hWnd, &rcTop);
    const POINT pt = toScreen(wnd.m_hWnd, POINT{x, y});
    return s.at(pt.x - rcTop.left, pt.y - rcTop.top);
  }
  // Counts the pixels of exactly `color` inside a client rectangle of a control.
  int countShown(const CWnd& wnd, const RECT& rc, COLORREF color) {
    const Surface s = shown(m_dlg->m_hWnd);
    CRect rcTop;
    ::GetWindowRect(m_dlg->m_hWnd, &rcTop);
    const POINT origin = toScreen(wnd.m_hWnd, POINT{0, 0});
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x)
        n += s.at(origin.x - rcTop.left + x, origin.y - rcTop.top + y) == uitest::Pixel(color) ? 1 : 0;
    return n;
  }
  // Where the pixels of exactly `color` inside a client rectangle of a control lie: the smallest
  // rectangle holding them (right and bottom inclusive) and their mean position.
  struct PixelSpread {
    RECT box{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    double meanX = 0;
    double meanY = 0;
  };
  PixelSpread spreadShown(const CWnd& wnd, const RECT& rc, COLORREF color) {
    const Surface s = shown(m_dlg->m_hWnd);
    CRect rcTop;
    ::GetWindowRect(m_dlg->m_hWnd, &rcTop);
    const POINT origin = toScreen(wnd.m_hWnd, POINT{0, 0});
    PixelSpread spread;
    int n = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
      for (int x = rc.left; x < rc.right; ++x) {
        if (s.at(origin.x - rcTop.left + x, origin.y - rcTop.top + y) != uitest::Pixel(color)) continue;
        spread.box = {std::min<LONG>(spread.box.left, x), std::min<LONG>(spread.box.top, y),
                      std::max<LONG>(spread.box.right, x), std::max<LONG>(spread.box.bottom, y)};
        spread.meanX += x;
        spread.meanY += y;
        ++n;
      }
    if (n > 0) {
      spread.meanX /= n;
      spread.meanY /= n;
    }
    return spread;
  }
  // The first and last columns, in client coordinates, where a button shows something other than
  // its normal picture inside its edges and its focus frame: the caption of a button without an
  // icon. first > last when there is none.
  std::pair<int, int> captionColumns(const ShadeProbe& button) {
    const Surface s = shown(m_dlg->m_hWnd);
    CRect rcTop;
    ::GetWindowRect(m_dlg->m_hWnd, &rcTop);
    const POINT origin = toScreen(button.m_hWnd, POINT{0, 0});
    const CRect rc = ClientOf(button);
    std::pair<int, int> columns{rc.right, -1};
    for (int y = 5; y < rc.bottom - 5; ++y) {
      for (int x = 5; x < rc.right - 5; ++x) {
        const std::uint32_t pixel = s.at(origin.x - rcTop.left + x, origin.y - rcTop.top + y);
        if (pixel == uitest::Pixel(ShadeColorAt(button.m_ShadeNormal, x, y))) continue;
        columns.first = std::min(columns.first, x);
        columns.second = std::max(columns.second, x);
      }
    }
    return columns;
  }
  bool pushed(const CWnd& wnd) { return (::SendMessage(wnd.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0; }
  std::string shownTip(ShadeProbe& button) {
    moveAway();
    advance(1000);
    moveTo(button.m_hWnd, Centre(button));
    advance(1000);
    HWND hTip = button.m_TipCtrl.m_hWnd;
    if (hTip == nullptr || !::IsWindowVisible(hTip)) return "<none>";
    char text[256] = {};
    ::GetWindowTextA(hTip, text, sizeof text);
    return text;
  }

  std::unique_ptr<ControlsDialog> m_dlg;
};

// ---------------------------------------------------------------------------------------------
// Set-up

TEST_F(ShadeControlsTest, ModelessCreateRefusesAMissingTemplateOrASecondWindow) {
  EXPECT_FALSE(m_dlg->Create(kDialogId, nullptr));  // already has its window
  ControlsDialog missing;
  EXPECT_FALSE(missing.Create(4242, nullptr));
  EXPECT_EQ(missing.m_hWnd, nullptr);
  EXPECT_EQ(missing.m_btnAction.m_hWnd, nullptr);
}

TEST_F(ShadeControlsTest, SubclassingDerivesKindAndLookFromTheStyle) {
  struct Row {
    ShadeProbe* button;
    ShadeButtonKind kind;
    bool pushLike;
    bool flat;
    BOOL edges;
  };
  const Row rows[] = {
      {&m_dlg->m_btnAction, PushButton, true, false, TRUE},  {&m_dlg->m_btnStatus, PushButton, true, true, TRUE},
      {&m_dlg->m_chk, CheckBox, false, false, FALSE},        {&m_dlg->m_chkPushLike, CheckBox, true, false, TRUE},
      {&m_dlg->m_radio2, RadioButton, false, false, FALSE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.button->GetDlgCtrlID());
    EXPECT_EQ(row.button->m_Kind, row.kind);
    EXPECT_EQ(row.button->m_PushLike, row.pushLike);
    EXPECT_EQ(row.button->m_Flat, row.flat);
    EXPECT_EQ(row.button->m_DrawEdges, row.edges);
    EXPECT_EQ(row.button->m_TextFormat, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    EXPECT_EQ(row.button->GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
  }
}

TEST_F(ShadeControlsTest, IconsArePlacedAndOwnedPerButton) {
  ShadeProbe& action = m_dlg->m_btnAction;
  CRect rcAction;
  action.GetWindowRect(&rcAction);
  EXPECT_EQ(action.m_IconPlacement, static_cast<int>(BS_LEFT));
  EXPECT_EQ(CRect(action.m_IconBox), CRect(12, rcAction.Height() / 2 - 16, 44, rcAction.Height() / 2 + 16));
  EXPECT_EQ(action.m_IconPressed, action.m_IconMain);
  EXPECT_NE(action.m_IconHover, action.m_IconMain);
  EXPECT_NE(action.m_IconDisabled, nullptr);

  // The status button names its main icon for the disabled state too: a separate handle.
  ShadeProbe& status = m_dlg->m_btnStatus;
  CRect rcStatus;
  status.GetWindowRect(&rcStatus);
  EXPECT_EQ(status.m_IconPlacement, static_cast<int>(BS_CENTER));
  EXPECT_EQ(status.m_IconBox.left, std::max(0, rcStatus.Width() / 2 - 64));
  EXPECT_EQ(status.m_IconBox.right - status.m_IconBox.left, 128);
  EXPECT_NE(status.m_IconDisabled, status.m_IconMain);
  EXPECT_TRUE(IconAlive(status.m_IconDisabled));
}

TEST_F(ShadeControlsTest, SetIconAgainReleasesTheOldIconsAndDestructionTheRest) {
  ShadeProbe& action = m_dlg->m_btnAction;
  std::vector<HICON> previous;
  for (int round = 0; round < 20; ++round) {
    previous = {action.m_IconMain, action.m_IconHover, action.m_IconDisabled};
    action.SetIcon(round % 2 ? 151 : 155, BS_LEFT, round % 2 ? 152 : 156, round % 2 ? 153 : 157, 8);
  }
  for (HICON hIcon : previous) EXPECT_FALSE(IconAlive(hIcon));
  const std::vector<HICON> current = {action.m_IconMain, action.m_IconHover, action.m_IconDisabled};
  for (HICON hIcon : current) EXPECT_TRUE(IconAlive(hIcon));

  // A main icon that does not exist leaves no icon at all; the hover and disabled ones are not
  // loaded either.
  action.SetIcon(999, BS_LEFT, 152, 153, 8);
  for (HICON hIcon : current) EXPECT_FALSE(IconAlive(hIcon));
  EXPECT_EQ(action.m_IconMain, nullptr);
  EXPECT_EQ(action.m_IconHover, nullptr);
  EXPECT_EQ(action.m_IconDisabled, nullptr);

  const std::vector<HICON> help = {m_dlg->m_btnHelp.m_IconMain, m_dlg->m_btnHelp.m_IconHover,
                                   m_dlg->m_btnHelp.m_IconDisabled};
  m_dlg->DestroyWindow();
  m_dlg.reset();
  for (HICON hIcon : help) EXPECT_FALSE(IconAlive(hIcon));
}

TEST_F(ShadeControlsTest, PreparedPicturesAreTheCushionAndItsHoverTint) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  CRect rc;
  help.GetWindowRect(&rc);
  srand(5);
  help.PrepareShades();
  CShadeDib reference;
  srand(5);
  RenderShade(reference, Cushion, rc.Width(), rc.Height());

  ASSERT_TRUE(help.m_ShadeNormal.HasImage());
  ASSERT_EQ(help.m_ShadeNormal.TotalBytes(), reference.TotalBytes());
  EXPECT_TRUE(SamePicture(help.m_ShadeNormal, reference));
  EXPECT_TRUE(SamePicture(help.m_ShadeDisabled, reference));
  EXPECT_TRUE(SamePicture(help.m_ShadePressed, help.m_ShadeHover));
  // Entry 0 is the tinted shadow, 164; the hover tint mixes in 20 % of the highlight.
  EXPECT_EQ(help.m_ShadeNormal.ColorTable()[0].rgbRed, 164);
  EXPECT_EQ(help.m_ShadeHover.ColorTable()[0].rgbRed, (164 * 80 + 255 * 20) / 100);

  // The focus lines alternate between the exact shadow and highlight colours.
  EXPECT_EQ(help.m_FocusLineH.Width(), rc.Width() - 9);
  EXPECT_EQ(help.m_FocusLineV.Height(), rc.Height() - 8);
  EXPECT_EQ(ShadeColorAt(help.m_FocusLineH, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(ShadeColorAt(help.m_FocusLineH, 1, 0), GetSysColor(COLOR_BTNHIGHLIGHT));
  // Pixel i of the vertical line counts from the bottom row.
  const int h = help.m_FocusLineV.Height();
  EXPECT_EQ(ShadeColorAt(help.m_FocusLineV, 0, h - 1), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(ShadeColorAt(help.m_FocusLineV, 0, h - 2), GetSysColor(COLOR_BTNHIGHLIGHT));
}

// ---------------------------------------------------------------------------------------------
// Pictures on the screen

TEST_F(ShadeControlsTest, NormalHoverAndPressedPicturesWithTheirEdges) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  const CRect rc = ClientOf(help);
  const int x = 3, y = 2;  // inside the edges, clear of icon and caption
  EXPECT_EQ(shownAt(help, x, y), uitest::Pixel(ShadeColorAt(help.m_ShadeNormal, x, y)));
  EXPECT_EQ(shownAt(help, 0, 0), uitest::Pixel(GetSysColor(COLOR_3DLIGHT)));  // raised edge

  moveTo(help.m_hWnd, Centre(help));
  ASSERT_TRUE(help.m_Hover);
  EXPECT_EQ(shownAt(help, x, y), uitest::Pixel(ShadeColorAt(help.m_ShadeHover, x, y)));

  screen().pressButton(toScreen(help.m_hWnd, Centre(help)));
  pumpUntilIdle();
  ASSERT_TRUE(pushed(help));
  EXPECT_FALSE(help.m_Hover);
  // The pressed picture lies one pixel right and down; the sunken edge covers what it uncovers.
  EXPECT_EQ(shownAt(help, x, y), uitest::Pixel(ShadeColorAt(help.m_ShadePressed, x - 1, y - 1)));
  EXPECT_EQ(shownAt(help, 0, 0), uitest::Pixel(GetSysColor(COLOR_3DSHADOW)));
  EXPECT_EQ(shownAt(help, rc.right - 1, rc.bottom - 1), uitest::Pixel(GetSysColor(COLOR_3DHILIGHT)));
  screen().releaseButton(toScreen(help.m_hWnd, Centre(help)));
  pumpUntilIdle();
}

TEST_F(ShadeControlsTest, FlatButtonShowsAThinFrameOnlyUnderTheMouseOrPressed) {
  ShadeProbe& status = m_dlg->m_btnStatus;
  const CRect rc = ClientOf(status);
  EXPECT_EQ(shownAt(status, 0, 0), uitest::Pixel(ShadeColorAt(status.m_ShadeNormal, 0, 0)));
  moveTo(status.m_hWnd, POINT{2, 2});
  EXPECT_EQ(shownAt(status, 0, 0), uitest::Pixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(shownAt(status, rc.right - 1, rc.bottom - 1), uitest::Pixel(GetSysColor(COLOR_BTNSHADOW)));
  screen().pressButton(toScreen(status.m_hWnd, POINT{2, 2}));
  pumpUntilIdle();
  EXPECT_EQ(shownAt(status, 1, 0), uitest::Pixel(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(shownAt(status, rc.right - 1, 1), uitest::Pixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
  screen().releaseButton(toScreen(status.m_hWnd, POINT{2, 2}));
  pumpUntilIdle();
}

TEST_F(ShadeControlsTest, CheckKindWithoutPushLikeHasNoEdgesAndNoShift) {
  ShadeProbe& chk = m_dlg->m_chk;
  EXPECT_EQ(shownAt(chk, 0, 0), uitest::Pixel(ShadeColorAt(chk.m_ShadeNormal, 0, 0)));
  chk.SendMessage(BM_SETCHECK, BST_CHECKED);
  pumpUntilIdle();
  EXPECT_EQ(shownAt(chk, 0, 0), uitest::Pixel(ShadeColorAt(chk.m_ShadePressed, 0, 0)));
  EXPECT_EQ(shownAt(chk, 5, 3), uitest::Pixel(ShadeColorAt(chk.m_ShadePressed, 5, 3)));
}

TEST_F(ShadeControlsTest, DisabledButtonDrawsItsCaptionTwiceAndItsDisabledIcon) {
  ShadeProbe& action = m_dlg->m_btnAction;
  const CRect rc = ClientOf(action);
  // The caption box runs the button's full height; its rows under the raised edge (and the
  // default button's frame) are left out, since the edge's inner highlight is white too.
  CRect caption(ShadeCaptionBox(rc, 4, true, BS_LEFT, action.m_IconBox));
  caption.DeflateRect(0, 3);
  // The pictures never hold the pure highlight (the tint keeps them below 255), so white pixels
  // can only come from the engraved caption, once the focus frame's dots are elsewhere.
  m_dlg->m_radio3.SetFocus();
  pumpUntilIdle();
  EXPECT_EQ(countShown(action, caption, GetSysColor(COLOR_BTNHIGHLIGHT)), 0);
  action.EnableWindow(FALSE);
  pumpUntilIdle();
  EXPECT_GT(countShown(action, caption, GetSysColor(COLOR_BTNHIGHLIGHT)), 10);
  EXPECT_GT(countShown(action, caption, GetSysColor(COLOR_GRAYTEXT)), 10);
  // The highlight copy lies one pixel right of and below the grey one, which is drawn over it: what
  // shows of it in full lies within the grey letters' box moved by (1, 1), and on the whole to the
  // right of and below them.
  const PixelSpread light = spreadShown(action, caption, GetSysColor(COLOR_BTNHIGHLIGHT));
  const PixelSpread grey = spreadShown(action, caption, GetSysColor(COLOR_GRAYTEXT));
  EXPECT_GE(light.box.left, grey.box.left + 1);
  EXPECT_GE(light.box.top, grey.box.top + 1);
  EXPECT_LE(light.box.right, grey.box.right + 1);
  EXPECT_LE(light.box.bottom, grey.box.bottom + 1);
  EXPECT_GT(light.meanX, grey.meanX);
  EXPECT_GT(light.meanY, grey.meanY);
  // The disabled icon (grey disc with a light square) is shown, not the main one.
  const CRect icon(action.m_IconBox);
  EXPECT_EQ(shownAt(action, icon.CenterPoint().x, icon.CenterPoint().y), uitest::Pixel(RGB(0xC0, 0xC0, 0xC0)));
}

TEST_F(ShadeControlsTest, FocusFrameDotsInsideTheMargin) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  // The frame is a keyboard cue: it shows once the dialog shows those, as after a key.
  m_dlg->SendMessage(WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
  help.SetFocus();
  pumpUntilIdle();
  ASSERT_TRUE(help.m_nLastState & ODS_FOCUS);
  ShadeFocusFrame frame{};
  ASSERT_TRUE(ShadeFocusFramePlace(ClientOf(help), 4, &frame));
  EXPECT_EQ(shownAt(help, frame.top.x, frame.top.y), uitest::Pixel(GetSysColor(COLOR_BTNSHADOW)));
  EXPECT_EQ(shownAt(help, frame.top.x + 1, frame.top.y), uitest::Pixel(GetSysColor(COLOR_BTNHIGHLIGHT)));
  // The vertical lines count their dots from the bottom, so their top dot depends on the height.
  const int lineHeight = help.m_FocusLineV.Height();
  const COLORREF top = (lineHeight - 1) % 2 == 0 ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
  EXPECT_EQ(shownAt(help, frame.left.x, frame.left.y), uitest::Pixel(top));
  EXPECT_EQ(shownAt(help, frame.right.x, frame.right.y), uitest::Pixel(top));
  EXPECT_EQ(shownAt(help, frame.right.x, frame.right.y + lineHeight - 1), uitest::Pixel(GetSysColor(COLOR_BTNSHADOW)));
}

// BS_LEFT and BS_RIGHT put the caption against that side of the caption box, which lies
// m + 2 = 6 pixels inside the button's sides; BS_CENTER (both bits) and neither bit centre it.
TEST_F(ShadeControlsTest, CaptionAlignmentFollowsTheStyle) {
  struct Row {
    ShadeProbe* button;
    UINT align;
  };
  const Row rows[] = {{&m_dlg->m_alignLeft, DT_LEFT},
                      {&m_dlg->m_alignRight, DT_RIGHT},
                      {&m_dlg->m_alignCentre, DT_CENTER},
                      {&m_dlg->m_alignDefault, DT_CENTER}};
  for (const Row& row : rows) {
    ShadeProbe& button = *row.button;
    SCOPED_TRACE(button.GetDlgCtrlID());
    EXPECT_EQ(button.m_TextFormat, row.align | DT_SINGLELINE | DT_VCENTER);
    const CRect caption(ShadeCaptionBox(ClientOf(button), 4, false, BS_CENTER, CRect()));
    const auto [first, last] = captionColumns(button);
    ASSERT_LE(first, last) << "no caption shown";
    // A glyph's side bearing keeps its ink a pixel or two from where the text box begins.
    if (row.align == DT_LEFT) {
      EXPECT_GE(first, caption.left);
      EXPECT_LE(first, caption.left + 2);
    } else if (row.align == DT_RIGHT) {
      EXPECT_LE(last, caption.right - 1);
      EXPECT_GE(last, caption.right - 3);
    } else {
      EXPECT_LE(std::abs((first + last + 1) - (caption.left + caption.right)), 2);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Mouse and keyboard

TEST_F(ShadeControlsTest, EnteringAndLeavingRepaintOnceEach) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  const int before = help.m_nDraws;
  moveTo(help.m_hWnd, POINT{3, 3});
  EXPECT_TRUE(help.m_Hover);
  EXPECT_EQ(help.m_nDraws, before + 1);
  moveTo(help.m_hWnd, POINT{6, 5});
  moveTo(help.m_hWnd, POINT{9, 8});
  EXPECT_EQ(help.m_nDraws, before + 1);
  moveAway();
  EXPECT_FALSE(help.m_Hover);
  EXPECT_EQ(help.m_nDraws, before + 2);
}

TEST_F(ShadeControlsTest, PressFollowsTheCursorAndReleaseOutsideDoesNotClick) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  screen().pressButton(toScreen(help.m_hWnd, Centre(help)));
  pumpUntilIdle();
  EXPECT_TRUE(help.m_MouseDown);
  EXPECT_TRUE(pushed(help));
  const POINT outside = toScreen(m_dlg->m_hWnd, POINT{250, 5});
  for (int round = 0; round < 2; ++round) {
    screen().moveMouse(outside);
    pumpUntilIdle();
    EXPECT_FALSE(pushed(help));
    screen().moveMouse(toScreen(help.m_hWnd, POINT{4, 4}));
    pumpUntilIdle();
    EXPECT_TRUE(pushed(help));
  }
  screen().moveMouse(outside);
  pumpUntilIdle();
  screen().releaseButton(outside);
  pumpUntilIdle();
  EXPECT_FALSE(help.m_MouseDown);
  EXPECT_TRUE(m_dlg->m_clicks.empty());
}

TEST_F(ShadeControlsTest, DoubleClickIsTwoClicks) {
  doubleClick(m_dlg->m_btnHelp.m_hWnd, Centre(m_dlg->m_btnHelp));
  EXPECT_EQ(m_dlg->m_clicks, (std::vector<UINT>{kHelp, kHelp}));
}

TEST_F(ShadeControlsTest, LosingTheFocusEndsThePress) {
  ShadeProbe& help = m_dlg->m_btnHelp;
  screen().pressButton(toScreen(help.m_hWnd, Centre(help)));
  pumpUntilIdle();
  ASSERT_EQ(::GetCapture(), help.m_hWnd);
  m_dlg->m_btnAction.SetFocus();
  pumpUntilIdle();
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_FALSE(help.m_MouseDown);
  screen().releaseButton(toScreen(help.m_hWnd, Centre(help)));
  pumpUntilIdle();
  EXPECT_TRUE(m_dlg->m_clicks.empty());
}

// ---------------------------------------------------------------------------------------------
// Check states

TEST_F(ShadeControlsTest, PushButtonNeverBecomesChecked) {
  for (WPARAM state : {BST_CHECKED, BST_INDETERMINATE}) {
    m_dlg->m_btnAction.SendMessage(BM_SETCHECK, state);
    EXPECT_EQ(m_dlg->m_btnAction.SendMessage(BM_GETCHECK), 0);
  }
}

TEST_F(ShadeControlsTest, CheckBoxTogglesByClickAndBySpaceWithItsTooltip) {
  ShadeProbe& chk = m_dlg->m_chk;
  EXPECT_EQ(shownTip(chk), "Off");
  click(chk.m_hWnd, Centre(chk));
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 1);
  EXPECT_EQ(m_dlg->m_clicks, std::vector<UINT>{kCheck});
  EXPECT_EQ(shownTip(chk), "On");
  click(chk.m_hWnd, Centre(chk));
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 0);

  chk.SetFocus();
  pumpUntilIdle();
  screen().keyDown(keys::Space, ' ');
  pumpUntilIdle();
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 1);
  screen().keyDown(keys::Space, ' ', true);  // auto-repeat toggles again
  pumpUntilIdle();
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 0);
  screen().keyUp(keys::Space);
  pumpUntilIdle();
  EXPECT_EQ(m_dlg->m_clicks.size(), 3u);  // two clicks and the space key's release
}

TEST_F(ShadeControlsTest, CheckingARadioUnchecksItsGroupAfterTheCurrentMessage) {
  m_dlg->m_radio1.SendMessage(BM_SETCHECK, BST_CHECKED);
  m_dlg->m_radio3.m_IsChecked = true;  // as if checked before the group rule applied
  pumpUntilIdle();
  m_dlg->m_radio2.SendMessage(BM_SETCHECK, BST_CHECKED);
  EXPECT_TRUE(m_dlg->m_radio1.m_IsChecked);  // posted, not yet handled
  pumpUntilIdle();
  EXPECT_FALSE(m_dlg->m_radio1.m_IsChecked);
  EXPECT_FALSE(m_dlg->m_radio3.m_IsChecked);
  EXPECT_TRUE(m_dlg->m_radio2.m_IsChecked);
  // Controls outside the group are left alone.
  EXPECT_EQ(countOf(m_dlg->m_linkAbout.m_hWnd, WM_GROUP_UNCHECK), 0);

  // Unchecking posts nothing.
  m_dlg->m_radio1.SendMessage(BM_SETCHECK, BST_CHECKED);
  pumpUntilIdle();
  m_dlg->m_radio3.SendMessage(BM_SETCHECK, BST_UNCHECKED);
  pumpUntilIdle();
  EXPECT_TRUE(m_dlg->m_radio1.m_IsChecked);

  // A click checks a radio button.
  click(m_dlg->m_radio3.m_hWnd, Centre(m_dlg->m_radio3));
  EXPECT_TRUE(m_dlg->m_radio3.m_IsChecked);
  EXPECT_FALSE(m_dlg->m_radio1.m_IsChecked);
}

// The check changes only for a release that ends a press begun on the check box: not after the
// press lost the focus, and with it the capture, nor for a press that began on the dialog.
TEST_F(ShadeControlsTest, CheckBoxKeepsItsStateForAPressBegunElsewhere) {
  ShadeProbe& chk = m_dlg->m_chk;
  const POINT over = toScreen(chk.m_hWnd, Centre(chk));
  const POINT elsewhere = toScreen(m_dlg->m_hWnd, POINT{250, 5});

  screen().pressButton(over);
  pumpUntilIdle();
  ASSERT_TRUE(chk.m_MouseDown);
  m_dlg->m_btnHelp.SetFocus();
  pumpUntilIdle();
  screen().releaseButton(over);
  pumpUntilIdle();
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 0);

  screen().moveMouse(elsewhere);
  screen().pressButton(elsewhere);
  pumpUntilIdle();
  screen().moveMouse(over);
  pumpUntilIdle();
  screen().releaseButton(over);
  pumpUntilIdle();
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 0);
  EXPECT_TRUE(m_dlg->m_clicks.empty());

  // A press that begins and ends on it still toggles it.
  click(chk.m_hWnd, Centre(chk));
  EXPECT_EQ(chk.SendMessage(BM_GETCHECK), 1);
}

// ---------------------------------------------------------------------------------------------
// Hyperlink label

TEST_F(ShadeControlsTest, LinkSetUpAddsNotifyUnderlineAndHandCursor) {
  LinkProbe& link = m_dlg->m_linkMore;
  EXPECT_TRUE(link.GetStyle() & SS_NOTIFY);
  LOGFONT lf{};
  ASSERT_TRUE(link.m_fontUnderline.GetLogFont(&lf));
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(link.m_hHandCursor, LoadCursor(nullptr, IDC_HAND));
  EXPECT_NE(link.m_tipCtrl.m_hWnd, nullptr);
  EXPECT_NE(link.m_tipCtrl.m_hWnd, m_dlg->m_linkAbout.m_tipCtrl.m_hWnd);
}

TEST_F(ShadeControlsTest, LinkInNotifyModeTellsTheParentAndOpensNothing) {
  int launches = 0;
  platform::shell::SetLauncherForTesting([&](const platform::shell::OpenRequest&) { return ++launches, 42; });
  click(m_dlg->m_linkAbout.m_hWnd, POINT{2, 2});
  ASSERT_EQ(m_dlg->m_linkNotes.size(), 1u);
  EXPECT_EQ(m_dlg->m_linkNotes[0].first, static_cast<WPARAM>(kLinkAbout));
  EXPECT_EQ(m_dlg->m_linkNotes[0].second, 0);
  EXPECT_EQ(launches, 0);
}

TEST_F(ShadeControlsTest, LinkOpensItsUrlThroughTheShell) {
  std::vector<std::vector<std::string>> requests;
  platform::shell::SetLauncherForTesting([&](const platform::shell::OpenRequest& r) {
    requests.push_back(r.argv);
    return 42;
  });
  // The version link has no text yet; its whole rectangle still reacts.
  click(m_dlg->m_linkNew.m_hWnd, POINT{100, 5});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].back(), "http://www.example.org/corvane-blocker-tool.php");
  EXPECT_TRUE(m_dlg->m_linkNotes.empty());
}

TEST_F(ShadeControlsTest, LinkHoverColoursAndCaptureFollowThePointer) {
  LinkProbe& link = m_dlg->m_linkMore;
  auto textColour = [&] {
    HDC dc = ::GetDC(link.m_hWnd);
    const LRESULT brush = m_dlg->SendMessage(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                             reinterpret_cast<LPARAM>(link.m_hWnd));
    const COLORREF colour = ::GetTextColor(dc);
    EXPECT_EQ(brush, reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH)));
    EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
    ::ReleaseDC(link.m_hWnd, dc);
    return colour;
  };
  EXPECT_EQ(textColour(), RGB(96, 96, 96));
  moveTo(link.m_hWnd, POINT{3, 3});
  EXPECT_TRUE(link.m_bHover);
  EXPECT_EQ(::GetCapture(), link.m_hWnd);
  EXPECT_EQ(textColour(), RGB(255, 0, 0));
  moveTo(link.m_hWnd, POINT{30, 4});
  EXPECT_TRUE(link.m_bHover);
  moveAway();
  EXPECT_FALSE(link.m_bHover);
  EXPECT_EQ(::GetCapture(), nullptr);
  EXPECT_EQ(textColour(), RGB(96, 96, 96));
}

TEST_F(ShadeControlsTest, LinkTipTextBeforeEnablingIsIgnored) {
  LinkProbe& about = m_dlg->m_linkAbout;  // never enabled
  about.SetLinkTipText("forgotten");
  about.EnableLinkTip(TRUE);
  moveTo(about.m_hWnd, POINT{3, 3});
  // The tooltip sees the label's messages only through PreTranslateMessage.
  MSG msg{about.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3), 0, toScreen(about.m_hWnd, POINT{3, 3})};
  about.PreTranslateMessage(&msg);
  advance(1000);
  EXPECT_FALSE(::IsWindowVisible(about.m_tipCtrl.m_hWnd));
}

}  // namespace
}  // namespace controlstest
