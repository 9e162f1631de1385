// The program on screens of 96, 144 and 192 DPI: the frame, the dialog units and the system's own
// fonts scale with the screen; the dialogs' own font heights and the banner picture are scaled by
// the program; the window icon and the button pictures are their groups' own images of the scaled
// size; from 144 DPI on the banner and the About logo are the pictures drawn for 192 DPI; message
// boxes are laid out at the screen's scale.
#include <vector>

#include "program_fixture.h"
#include "platform/win32/gdi/surface.h"

namespace programtest {
namespace {

class HighDpiTest : public ProgramFixture, public ::testing::WithParamInterface<int> {
 protected:
  int screenDpi() const override { return GetParam(); }
  int scaled(int lengthAt96) const { return ::MulDiv(lengthAt96, GetParam(), 96); }

  static LONG fontHeightOf(HWND control) {
    LOGFONT lf{};
    ::GetObjectA(reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return lf.lfHeight;
  }
  // The icon's size, from its colour bitmap (an odd size has no hot spot exactly in its middle).
  static SIZE iconSize(HICON icon) {
    ICONINFO info{};
    if (!::GetIconInfo(icon, &info)) return {};
    BITMAP bm{};
    ::GetObjectA(info.hbmColor, sizeof bm, &bm);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    return {bm.bmWidth, bm.bmHeight};
  }
  // Whether the caption's icon has the pixels of the icon resource's image of SM_CXSMICON drawn on
  // the caption's white.
  bool captionShowsIcon(HWND window, UINT id) const {
    const int side = ::GetSystemMetrics(SM_CXSMICON);
    const int left = ::GetSystemMetrics(SM_CXFIXEDFRAME) + scaled(8);
    const int top = ::GetSystemMetrics(SM_CXFIXEDFRAME) + (::GetSystemMetrics(SM_CYCAPTION) - side) / 2;
    HICON image = static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, side,
                                                  side, 0));
    HDC screenDc = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screenDc);
    HBITMAP canvas = ::CreateCompatibleBitmap(screenDc, side, side);
    ::ReleaseDC(nullptr, screenDc);
    HGDIOBJ old = ::SelectObject(memory, canvas);
    RECT all{0, 0, side, side};
    ::FillRect(memory, &all, reinterpret_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::DrawIconEx(memory, 0, 0, image, side, side, 0, nullptr, DI_NORMAL);
    const platform::gdi::Surface shownWindow = shown(window);
    int differences = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        differences += (shownWindow.at(left + x, top + y) & 0xFFFFFFu) != (uitest::Pixel(::GetPixel(memory, x, y)) & 0xFFFFFFu);
      }
    }
    ::SelectObject(memory, old);
    ::DeleteObject(canvas);
    ::DeleteDC(memory);
    ::DestroyIcon(image);
    return differences == 0;
  }
  static SIZE bitmapSize(HBITMAP bitmap) {
    BITMAP bm{};
    ::GetObjectA(bitmap, sizeof bm, &bm);
    return {bm.bmWidth, bm.bmHeight};
  }
  // Every third pixel of every third row: a picture drawn for another resolution, or stretched,
  // differs all over, and reading the whole banner pixel by pixel would take seconds.
  static std::vector<COLORREF> bitmapPixels(HBITMAP bitmap) {
    const SIZE size = bitmapSize(bitmap);
    HDC memory = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < size.cy; y += 3) {
      for (int x = 0; x < size.cx; x += 3) pixels.push_back(::GetPixel(memory, x, y));
    }
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    return pixels;
  }
  // Whether `shown` has the pixels of bitmap resource `id` brought to the shown bitmap's size.
  static bool bitmapIs(HBITMAP shown, UINT id) {
    const SIZE size = bitmapSize(shown);
    HBITMAP expected = static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id),
                                                         IMAGE_BITMAP, size.cx, size.cy, LR_DEFAULTCOLOR));
    const bool same = expected && bitmapPixels(shown) == bitmapPixels(expected);
    if (expected) ::DeleteObject(expected);
    return same;
  }
  // The About box's logo: its template's only SS_BITMAP control.
  static HWND logoOf(HWND about) {
    for (HWND child = ::GetWindow(about, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
      if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_BITMAP) return child;
    }
    return nullptr;
  }
};

TEST_P(HighDpiTest, SystemMetricsFollowTheScreen) {
  struct Metric {
    int index;
    int at96;
  };
  const Metric scaledMetrics[] = {{SM_CYCAPTION, 23}, {SM_CXFIXEDFRAME, 3}, {SM_CXFRAME, 4}, {SM_CXEDGE, 2},
                                  {SM_CXICON, 32},    {SM_CXSMICON, 16},   {SM_CXDRAG, 4}};
  for (const auto& m : scaledMetrics) {
    SCOPED_TRACE(m.index);
    EXPECT_EQ(::GetSystemMetrics(m.index), scaled(m.at96));
  }
  EXPECT_EQ(::GetSystemMetrics(SM_CXBORDER), 1);
  HDC dc = ::GetDC(nullptr);
  EXPECT_EQ(::GetDeviceCaps(dc, LOGPIXELSY), GetParam());
  ::ReleaseDC(nullptr, dc);
  LOGFONT gui{};
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui);
  EXPECT_EQ(gui.lfHeight, -::MulDiv(8, GetParam(), 72));
}

TEST_P(HighDpiTest, MainDialogScalesFrameUnitsFontsIconAndBanner) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND dialog) {
    CRect window, client;
    ::GetWindowRect(dialog, &window);
    ::GetClientRect(dialog, &client);
    CPoint origin(0, 0);
    ::ClientToScreen(dialog, &origin);
    // Caption and frame: the caption's height above the fixed frame's width.
    const int frame = ::GetSystemMetrics(SM_CXFIXEDFRAME);
    EXPECT_EQ(origin.x - window.left, frame);
    EXPECT_EQ(origin.y - window.top, frame + ::GetSystemMetrics(SM_CYCAPTION));
    // Dialog units come from the template's 8-point font at this resolution: 515 pixels wide at 96
    // DPI, in proportion elsewhere (within the rounding of the font's average width).
    EXPECT_NEAR(client.Width(), 515.0 * GetParam() / 96, 2.0);
    // A dialog unit's height is an eighth of the template font's cell height at this resolution.
    EXPECT_EQ(fontHeightOf(dialog), -::MulDiv(8, GetParam(), 72));
    HDC dc = ::GetDC(dialog);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(dialog, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
    CRect units(0, 0, 4, 8);
    ::MapDialogRect(dialog, &units);
    EXPECT_EQ(units.bottom, tm.tmHeight);
    EXPECT_NEAR(tm.tmHeight, 13.0 * GetParam() / 96, 1.5);
    // The program's own font heights, drawn for 96 DPI, grow with the screen.
    EXPECT_EQ(fontHeightOf(::GetDlgItem(dialog, IDC_STATUS_CAPTION)), scaled(21));
    EXPECT_EQ(fontHeightOf(::GetDlgItem(dialog, IDC_UNBLOCKED)), scaled(24));
    EXPECT_EQ(fontHeightOf(::GetDlgItem(dialog, IDC_MORE_TOOLS)), scaled(12));
    EXPECT_EQ(ButtonPeek::CaptionFont(dlg.m_btnAction).lfHeight, scaled(19));
    // The window icon is the application icon's own image of the large icon size.
    HICON big = reinterpret_cast<HICON>(::SendMessageA(dialog, WM_GETICON, ICON_BIG, 0));
    const int iconSide = ::GetSystemMetrics(SM_CXICON);
    EXPECT_EQ(iconSize(big).cx, iconSide);
    EXPECT_TRUE(IconIs(big, IDR_MAINFRAME, iconSide));
    // The caption shows the application icon's own image of the small icon size, not the large
    // one shrunk.
    EXPECT_TRUE(captionShowsIcon(dialog, IDR_MAINFRAME));
    // Long tips wrap at 300 pixels of a 96 DPI screen.
    EXPECT_EQ(::SendMessageA(ButtonPeek::TipWindow(dlg.m_btnHelp), TTM_GETMAXTIPWIDTH, 0, 0), scaled(300));
    // The banner spans the client width by the dialog's rule; on a scaled screen its picture is
    // sized to it, at 96 DPI it is the bitmap as drawn.
    CRect banner;
    dlg.m_picBanner.GetClientRect(&banner);
    EXPECT_EQ(banner.Width(), client.Width());
    EXPECT_EQ(banner.Height(), client.Width() * 103 / 514);
    const SIZE picture = bitmapSize(dlg.m_picBanner.GetBitmap());
    if (GetParam() == 96) {
      EXPECT_EQ(picture.cx, 514);
      EXPECT_EQ(picture.cy, 103);
    } else {
      EXPECT_EQ(picture.cx, banner.Width());
      EXPECT_EQ(picture.cy, banner.Height());
    }
    EXPECT_TRUE(writePng(dialog, outputPath(("main_dialog_" + std::to_string(GetParam()) + "dpi.png").c_str())));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_P(HighDpiTest, PicturesAreDrawnForTheScreensResolution) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([&](HWND) {
    // Each button's pictures: its normal, disabled and hover icons, with their sizes at 96 DPI.
    struct ButtonPicture {
      const char* name;
      HICON icon;
      UINT id;
      int at96;
    };
    const ButtonPicture pictures[] = {
        {"action", ButtonPeek::Main(dlg.m_btnAction), IDI_BLOCK, 32},
        {"action disabled", ButtonPeek::Disabled(dlg.m_btnAction), IDI_BLOCK_DISABLED, 32},
        {"action hover", ButtonPeek::Hover(dlg.m_btnAction), IDI_BLOCK_HOVER, 34},
        {"status", ButtonPeek::Main(dlg.m_btnStatus), IDI_UNBLOCKED, 128},
        {"status hover", ButtonPeek::Hover(dlg.m_btnStatus), IDI_UNBLOCKED_HOVER, 130},
        {"help", ButtonPeek::Main(dlg.m_btnHelp), IDI_HELP, 24},
        {"help hover", ButtonPeek::Hover(dlg.m_btnHelp), IDI_HELP_HOVER, 24},
    };
    for (const ButtonPicture& picture : pictures) {
      SCOPED_TRACE(picture.name);
      // As large as the screen's scale asks, and the group's own image of that size (1x, 1.5x or
      // 2x), not a smaller one enlarged.
      const int side = scaled(picture.at96);
      EXPECT_EQ(iconSize(picture.icon).cx, side);
      EXPECT_TRUE(IconIs(picture.icon, picture.id, side));
    }
    // The banner: the 96 DPI bitmap as drawn at 96 DPI, else the bitmap drawn for 192 DPI brought
    // to the banner's size, never the 96 DPI one stretched.
    const HBITMAP banner = dlg.m_picBanner.GetBitmap();
    EXPECT_TRUE(bitmapIs(banner, GetParam() >= 144 ? IDB_BANNER_2X : IDB_BANNER));
    if (GetParam() > 96) {
      EXPECT_FALSE(bitmapIs(banner, IDB_BANNER));
    }
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_P(HighDpiTest, AboutLogoIsDrawnForTheScreensResolution) {
  CAboutDlg dlg;
  m_script.add([this](HWND about) {
    const HWND logo = logoOf(about);
    ASSERT_NE(logo, nullptr);
    CRect shown;
    ::GetWindowRect(logo, &shown);
    EXPECT_EQ(shown.Width(), scaled(64));
    EXPECT_EQ(shown.Height(), scaled(64));
    const HBITMAP picture = reinterpret_cast<HBITMAP>(::SendMessageA(logo, STM_GETIMAGE, IMAGE_BITMAP, 0));
    EXPECT_EQ(bitmapSize(picture).cx, scaled(64));
    EXPECT_TRUE(bitmapIs(picture, GetParam() >= 144 ? IDB_ABOUT_LOGO_2X : IDB_ABOUT_LOGO));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_P(HighDpiTest, MessageBoxIsLaidOutAtTheScreensScale) {
  writeHosts(kPlainHosts);
  TestLintelDlg dlg(&m_script);
  m_script.add([this](HWND dialog) { clickControl(dialog, IDOK); });
  m_script.add([this](HWND box) {
    ASSERT_TRUE(isMessageBox(box));
    EXPECT_TRUE(readMessageBox(box).informationIcon);
    CRect icon, button;
    ::GetWindowRect(::GetDlgItem(box, 20), &icon);
    ::GetWindowRect(::GetDlgItem(box, IDOK), &button);
    EXPECT_EQ(icon.Width(), ::GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(button.Width(), scaled(88));
    EXPECT_EQ(button.Height(), scaled(26));
    EXPECT_EQ(fontHeightOf(::GetDlgItem(box, IDOK)), -::MulDiv(9, GetParam(), 72));
    EXPECT_TRUE(writePng(box, outputPath(("message_box_" + std::to_string(GetParam()) + "dpi.png").c_str())));
    key(VK_RETURN, '\r');
  });
  m_script.add([this](HWND) { key(VK_ESCAPE, 0x1B); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

TEST_P(HighDpiTest, AboutTitleFontGrowsWithTheScreen) {
  CAboutDlg dlg;
  m_script.add([this](HWND about) {
    EXPECT_EQ(fontHeightOf(::GetDlgItem(about, IDC_ABOUT_TITLE)), scaled(16));
    EXPECT_TRUE(writePng(about, outputPath(("about_box_" + std::to_string(GetParam()) + "dpi.png").c_str())));
    key(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_script.finished());
}

INSTANTIATE_TEST_SUITE_P(Screens, HighDpiTest, ::testing::Values(96, 144, 192),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "dpi";
                         });

}  // namespace
}  // namespace programtest
