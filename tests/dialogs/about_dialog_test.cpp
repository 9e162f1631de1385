// The About box: its title font, its link's address, colour and tip, the link opening the product
// page with the box left open, and Enter and Escape closing it.
#include <set>

#include "program_fixture.h"

namespace programtest {
namespace {

class TestAboutDlg : public CAboutDlg {
 public:
  using CAboutDlg::m_dibBackground;
  using CAboutDlg::m_lblTitle;
  using CAboutDlg::m_linkWebSite;
};

class AboutDialogTest : public ProgramFixture {};

TEST_F(AboutDialogTest, TitleFontLinkAndTexts) {
  TestAboutDlg dlg;
  m_script.add([&](HWND about) {
    EXPECT_EQ(textOf(about), "About CorvaneBlocker");
    EXPECT_EQ(textOf(dlg.m_lblTitle), "Corvane Blocker v3.0");
    LOGFONT lf{};
    ::GetObjectA(reinterpret_cast<HFONT>(dlg.m_lblTitle.SendMessage(WM_GETFONT)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 16);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_STREQ(lf.lfFaceName, "MS Shell Dlg");
    EXPECT_EQ(lf.lfQuality, ANTIALIASED_QUALITY);
    EXPECT_EQ(textOf(dlg.m_linkWebSite), "www.quenfort.com");
    EXPECT_EQ(LinkPeek::Url(dlg.m_linkWebSite), "www.quenfort.com/corvane-blocker-tool.php");
    EXPECT_EQ(LinkPeek::Normal(dlg.m_linkWebSite), RGB(0, 0, 102));
    EXPECT_EQ(LinkPeek::Hover(dlg.m_linkWebSite), RGB(255, 0, 0));
    EXPECT_TRUE(LinkPeek::TipEnabled(dlg.m_linkWebSite));
    EXPECT_FALSE(LinkPeek::Notifies(dlg.m_linkWebSite));
    // The tip shows its text once the pointer rests on the link.
    screen().moveMouse(centreOf(about, IDC_ABOUT_WEBSITE));
  });
  m_script.add([&](HWND) { screen().advanceTime(1000); });
  m_script.add([&](HWND about) {
    HWND tip = LinkPeek::Tip(dlg.m_linkWebSite);
    EXPECT_TRUE(::IsWindowVisible(tip));
    EXPECT_EQ(textOf(tip), "Click here to get the latest version of CorvaneBlocker");
    EXPECT_TRUE(writePng(about, outputPath("about_box.png")));
    clickControl(about, IDC_ABOUT_WEBSITE);
  });
  m_script.add([&](HWND about) {
    // The page opened and the box stays open; Enter closes it.
    EXPECT_TRUE(::IsWindow(about));
    key(VK_RETURN, '\r');
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(m_script.finished());
  ASSERT_EQ(m_openedUrls.size(), 1u);
  EXPECT_EQ(m_openedUrls[0], "http://www.quenfort.com/corvane-blocker-tool.php");
}

TEST_F(AboutDialogTest, TextsShowNoBackgroundBoxAndRepaintsKeepTheTitleFont) {
  TestAboutDlg dlg;
  m_script.add([&](HWND about) {
    // Covered and painted again: the title still draws in its bold font.
    ::RedrawWindow(about, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const platform::gdi::Surface pixels = shown(about);
    RECT frame;
    ::GetWindowRect(about, &frame);
    for (int id : {IDC_ABOUT_TITLE, IDC_ABOUT_AUTHOR, IDC_ABOUT_WEBSITE, IDC_ABOUT_EMAIL, IDC_ABOUT_COPYRIGHT}) {
      RECT r;
      ::GetWindowRect(::GetDlgItem(about, id), &r);
      int dark = 0;
      for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) {
          const std::uint32_t p = pixels.at(x - frame.left, y - frame.top);
          dark += ((p >> 16) & 0xFF) < 0x60 && ((p >> 8) & 0xFF) < 0x60;
        }
      }
      EXPECT_GT(dark, 10) << id;
      // The top row lies above the letters: the noisy background shows there, where a background
      // box would be one flat colour.
      std::set<std::uint32_t> topRow;
      for (LONG x = r.left; x < r.right; ++x) topRow.insert(pixels.at(x - frame.left, r.top - frame.top));
      EXPECT_GT(topRow.size(), 4u) << id;
    }
    LOGFONT lf{};
    ::GetObjectA(reinterpret_cast<HFONT>(dlg.m_lblTitle.SendMessage(WM_GETFONT)), sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 16);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The About box's face is the Cushion shade of its client area, the very picture the shade
// generator renders from the same seed, and the screen shows it where no control covers it.
TEST_F(AboutDialogTest, FaceIsTheCushionShadeOfTheClientArea) {
  TestAboutDlg dlg;
  constexpr unsigned kSeed = 977;
  CRect client;
  m_script.add([&](HWND about) {
    RepaintSeeded(about, kSeed);
    ::GetClientRect(about, &client);
    ASSERT_EQ(dlg.m_dibBackground.Width(), client.Width());
    ASSERT_EQ(dlg.m_dibBackground.Height(), client.Height());
    const ShadeComparison cushion = CompareWithShade(dlg.m_dibBackground, Cushion, kSeed);
    EXPECT_TRUE(cushion.samePalette);
    EXPECT_EQ(cushion.differingPixels, 0);
  });
  m_script.add([&](HWND about) {
    // The bottom-right corner, right of the copyright line and below the etched line.
    EXPECT_EQ(shownUnlike(about, dlg.m_dibBackground,
                          {client.right - 40, client.bottom - 8, client.right - 2, client.bottom - 2}),
              0);
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// The template's texts as the box shows them, and its frame: a caption with the window menu and a
// close box, no minimize or maximize box, no sizing border, the dialog frame's edge.
TEST_F(AboutDialogTest, TemplateTextsAndFrame) {
  TestAboutDlg dlg;
  m_script.add([&](HWND about) {
    const struct {
      int id;
      const char* text;
    } texts[] = {{IDC_ABOUT_AUTHOR, "Written by the Quenfort team"},
                 {IDC_ABOUT_EMAIL, "support@quenfort.com"},
                 {IDC_ABOUT_COPYRIGHT, "Copyright \xA9 2026 Quenfort. All rights reserved."}};
    for (const auto& t : texts) EXPECT_EQ(textOf(::GetDlgItem(about, t.id)), t.text) << t.id;
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(about, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(::GetWindowLongA(about, GWL_EXSTYLE));
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU),
              static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME), 0u);
    EXPECT_NE(exStyle & WS_EX_DLGMODALFRAME, 0u);
    EXPECT_EQ(exStyle & WS_EX_APPWINDOW, 0u);
    // Along the caption: the title and the close box, no other box, and no icon (a modal frame
    // without an icon of its own shows none).
    RECT frame;
    ::GetWindowRect(about, &frame);
    const int y = frame.top + ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    std::set<LRESULT> parts;
    for (int x = frame.left; x < frame.right; ++x)
      parts.insert(::SendMessageA(about, WM_NCHITTEST, 0, MAKELPARAM(x, y)));
    EXPECT_EQ(parts, (std::set<LRESULT>{HTCAPTION, HTBORDER, HTCLOSE}));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

// A click on the caption's close box ends the box as Cancel.
TEST_F(AboutDialogTest, CloseBoxEndsItAsCancel) {
  TestAboutDlg dlg;
  m_script.add([&](HWND about) {
    RECT frame;
    ::GetWindowRect(about, &frame);
    // The close box lies at the caption's right end: look for it from the right along the caption.
    const int y = frame.top + ::GetSystemMetrics(SM_CYDLGFRAME) + ::GetSystemMetrics(SM_CYCAPTION) / 2;
    for (int x = frame.right - 1; x > frame.left; --x) {
      if (::SendMessageA(about, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
        screen().click({x - 4, y});
        return;
      }
    }
    ADD_FAILURE() << "no close box on the caption";
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
  EXPECT_TRUE(m_openedUrls.empty());
}

}  // namespace
}  // namespace programtest
