// What a user of a Windows program expects of the dialogs beyond their own drawing: the About box
// opens centred over the main window, a link shows its normal colour again once the pointer has
// left it or the About box it opened has closed, and the cursor follows the pointer off a link.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "program_fixture.h"

namespace programtest {
namespace {

class NativeLookTest : public ProgramFixture {
 protected:
  // The pixels of a label in which red clearly outweighs green and blue: the hover colour, or
  // what a redraw left of it.
  int redPixelsOf(HWND dialog, int id) const {
    const platform::gdi::Surface pixels = shown(dialog);
    RECT frame;
    RECT r;
    ::GetWindowRect(dialog, &frame);
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    int red = 0;
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) {
        const std::uint32_t p = pixels.at(x - frame.left, y - frame.top);
        const int R = static_cast<int>((p >> 16) & 0xFF);
        const int G = static_cast<int>((p >> 8) & 0xFF);
        const int B = static_cast<int>(p & 0xFF);
        red += R > std::max(G, B) + 48;
      }
    }
    return red;
  }
  // The cursor the screen shows over a top-level window.
  platform::display::CursorShape cursorOver(HWND dialog) {
    const auto info = screen().info(surfaceOf(dialog));
    return info ? info->cursor : platform::display::CursorShape::No;
  }
  void closeWithEscape() {
    m_script.add([this](HWND) { key(VK_ESCAPE, 0x1B); });
  }
  // Whether a button shows the dotted focus frame: a row of at least 20 pixels alternating
  // between the exact shadow and highlight colours, which the noisy face never gives.
  bool showsFocusFrame(HWND dialog, int id) const {
    const platform::gdi::Surface pixels = shown(dialog);
    RECT frame;
    RECT r;
    ::GetWindowRect(dialog, &frame);
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    const std::uint32_t dots[2] = {uitest::Pixel(::GetSysColor(COLOR_BTNSHADOW)),
                                   uitest::Pixel(::GetSysColor(COLOR_BTNHIGHLIGHT))};
    for (LONG y = r.top; y < r.bottom; ++y) {
      int run = 0;
      for (LONG x = r.left; x + 1 < r.right; ++x) {
        const std::uint32_t p = pixels.at(x - frame.left, y - frame.top);
        const std::uint32_t next = pixels.at(x + 1 - frame.left, y - frame.top);
        const bool alternates = (p == dots[0] && next == dots[1]) || (p == dots[1] && next == dots[0]);
        run = alternates ? run + 1 : 0;
        if (run >= 20) return true;
      }
    }
    return false;
  }
  POINT belowControl(HWND dialog, int id, int gap) {
    RECT r;
    ::GetWindowRect(::GetDlgItem(dialog, id), &r);
    return {(r.left + r.right) / 2, r.bottom + gap};
  }
};

TEST_F(NativeLookTest, AboutBoxOpensCentredOverTheMainWindow) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { clickControl(dialog, IDC_ABOUT_LINK); });
  m_script.add([&](HWND about) {
    RECT main;
    RECT box;
    ::GetWindowRect(dlg.m_hWnd, &main);
    ::GetWindowRect(about, &box);
    EXPECT_LE(std::abs((main.left + main.right) - (box.left + box.right)), 2);
    EXPECT_LE(std::abs((main.top + main.bottom) - (box.top + box.bottom)), 2);
    key(VK_ESCAPE, 0x1B);
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// Each link is left by a short move (the pointer goes on to the background beside it): its
// pixels are those it had before the hover, with no red fringe left by the hover colour.
TEST_F(NativeLookTest, LinksLoseEveryTraceOfTheHoverColourWhenThePointerLeaves) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  for (int id : {IDC_ABOUT_LINK, IDC_MORE_TOOLS}) {
    auto before = std::make_shared<int>();
    m_script.add([this, id, before](HWND dialog) {
      *before = redPixelsOf(dialog, id);
      screen().moveMouse(centreOf(dialog, id));
    });
    m_script.add([this, id, before](HWND dialog) {
      EXPECT_GT(redPixelsOf(dialog, id), *before + 20) << id;
      screen().moveMouse(belowControl(dialog, id, 2));
    });
    m_script.add([this, id, before](HWND dialog) { EXPECT_EQ(redPixelsOf(dialog, id), *before) << id; });
  }
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The About box takes the mouse from the link that opened it: once it has closed, the link shows
// its normal colour, and the next click on it opens the box again.
TEST_F(NativeLookTest, AboutLinkShowsItsNormalColourAfterTheAboutBoxCloses) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  int before = 0;
  int opened = 0;
  m_script.add([&](HWND dialog) {
    before = redPixelsOf(dialog, IDC_ABOUT_LINK);
    clickControl(dialog, IDC_ABOUT_LINK);
  });
  m_script.add([&](HWND) {
    ++opened;
    key(VK_ESCAPE, 0x1B);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(redPixelsOf(dialog, IDC_ABOUT_LINK), before);
    EXPECT_EQ(::GetCapture(), nullptr);
    screen().moveMouse(belowControl(dialog, IDC_STATUS_CAPTION, 10));
    // Long enough that the next click is no double click.
    screen().advanceTime(1000);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(redPixelsOf(dialog, IDC_ABOUT_LINK), before);
    clickControl(dialog, IDC_ABOUT_LINK);
  });
  m_script.add([&](HWND) {
    ++opened;
    key(VK_ESCAPE, 0x1B);
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_EQ(opened, 2);
}

// A pointer that jumps from a link to the dialog's background in one move shows the arrow at
// once, not only after its next move.
TEST_F(NativeLookTest, CursorTurnsBackToTheArrowWhenThePointerJumpsOffALink) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { screen().moveMouse(centreOf(dialog, IDC_ABOUT_LINK)); });
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(cursorOver(dialog), platform::display::CursorShape::Hand);
    screen().moveMouse(belowControl(dialog, IDC_STATUS_CAPTION, 10));
  });
  m_script.add([&](HWND dialog) { EXPECT_EQ(cursorOver(dialog), platform::display::CursorShape::Arrow); });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The action button's tip goes within 100 ms of the pointer leaving the button for the dialog's
// background, which relays nothing to the button's tooltip.
TEST_F(NativeLookTest, ButtonTipHidesWhenThePointerLeavesForTheBackground) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) { screen().moveMouse(centreOf(dialog, IDOK)); });
  m_script.add([&](HWND) { screen().advanceTime(1000); });
  m_script.add([&](HWND dialog) {
    ASSERT_TRUE(::IsWindowVisible(ButtonPeek::TipWindow(dlg.m_btnAction)));
    screen().moveMouse(belowControl(dialog, IDC_STATUS_CAPTION, 10));
  });
  m_script.add([&](HWND) { screen().advanceTime(100); });
  m_script.add([&](HWND) { EXPECT_FALSE(::IsWindowVisible(ButtonPeek::TipWindow(dlg.m_btnAction))); });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The focus frame is a keyboard cue: hidden at start and after a click, shown once the keyboard
// is used in the dialog, as Windows does with every window manager or none.
TEST_F(NativeLookTest, FocusFrameShowsOnlyOnceTheKeyboardIsUsed) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    EXPECT_EQ(::GetFocus(), dlg.m_btnAction.m_hWnd);
    EXPECT_FALSE(showsFocusFrame(dialog, IDOK));
    clickControl(dialog, IDC_HELP_BUTTON);
  });
  m_script.add([&](HWND) {
    screen().moveMouse({5, 5});
    EXPECT_EQ(::GetFocus(), dlg.m_btnHelp.m_hWnd);
  });
  m_script.add([&](HWND dialog) {
    EXPECT_FALSE(showsFocusFrame(dialog, IDC_HELP_BUTTON));
    key(VK_TAB, '\t');
  });
  m_script.add([&](HWND dialog) {
    const int focused = ::GetDlgCtrlID(::GetFocus());
    EXPECT_NE(focused, IDC_HELP_BUTTON);
    EXPECT_TRUE(showsFocusFrame(dialog, focused)) << focused;
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// A screen too small for the main dialog at 144 DPI (640 x 480): the dialog is larger than the work
// area, and still its top-left corner, with the caption, lies on the screen; the About box is
// centred over it and kept inside the work area.
class SmallScreenTest : public NativeLookTest {
 protected:
  int screenDpi() const override { return 144; }
};

TEST_F(SmallScreenTest, DialogsKeepTheirCaptionsInsideTheWorkArea) {
  writeHosts(kPlainHosts);
  screen().setWorkArea({0, 0, 640, 480});
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    RECT main;
    ::GetWindowRect(dialog, &main);
    ASSERT_GT(main.right - main.left, 640);
    EXPECT_EQ(main.left, 0);
    EXPECT_EQ(main.top, 0);
    clickControl(dialog, IDC_ABOUT_LINK);
  });
  m_script.add([&](HWND about) {
    RECT box;
    ::GetWindowRect(about, &box);
    EXPECT_GE(box.left, 0);
    EXPECT_GE(box.top, 0);
    EXPECT_LE(box.right, 640);
    EXPECT_LE(box.bottom, 480);
    key(VK_ESCAPE, 0x1B);
  });
  closeWithEscape();
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

}  // namespace
}  // namespace programtest
