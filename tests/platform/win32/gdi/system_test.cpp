// System colours and metrics: the Windows 10 defaults the layer reports, and the shared
// system-colour brushes.
#include <gtest/gtest.h>

#include "gdi_test_support.h"

namespace {

// Pairs a system colour index with the colour that both GetSysColor and a fill with its brush must
// give.
struct ColorCase {
  int index;
  COLORREF color;
};

TEST(SysColor, Windows10DefaultsAndBrushesOfThoseColours) {
  const ColorCase cases[] = {
      {COLOR_BTNFACE, RGB(240, 240, 240)},   {COLOR_BTNSHADOW, RGB(160, 160, 160)},
      {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_3DDKSHADOW, RGB(105, 105, 105)},
      {COLOR_3DLIGHT, RGB(227, 227, 227)},   {COLOR_BTNTEXT, RGB(0, 0, 0)},
      {COLOR_GRAYTEXT, RGB(109, 109, 109)},  {COLOR_WINDOW, RGB(255, 255, 255)},
      {COLOR_HIGHLIGHT, RGB(0, 120, 215)},   {COLOR_INFOBK, RGB(255, 255, 225)},
      {COLOR_INFOTEXT, RGB(0, 0, 0)},        {COLOR_HOTLIGHT, RGB(0, 102, 204)},
      {COLOR_ACTIVECAPTION, RGB(153, 180, 209)}, {COLOR_WINDOWFRAME, RGB(100, 100, 100)},
      {COLOR_MENUBAR, RGB(240, 240, 240)}};
  // The starting colour matches none in the table, so the first fill has to paint for its check to
  // pass.
  gdi_test::Canvas canvas(2, 2, RGB(1, 2, 3));
  RECT r{0, 0, 2, 2};
  for (const auto& [index, color] : cases) {
    // Adds the index to failure messages from this pass, since the expectations alone would not
    // tell which colour failed.
    SCOPED_TRACE(index);
    EXPECT_EQ(GetSysColor(index), color);
    HBRUSH brush = GetSysColorBrush(index);
    ASSERT_NE(brush, nullptr);
    FillRect(canvas.dc(), &r, brush);
    EXPECT_EQ(canvas.at(1, 1), color);
    // A system-colour brush is shared: deleting it changes nothing.
    DeleteObject(brush);
    // The same handle must come back after the delete, and the fill below shows it still works as
    // a brush.
    EXPECT_EQ(GetSysColorBrush(index), brush);
    EXPECT_NE(FillRect(canvas.dc(), &r, brush), 0);
  }
}

TEST(SysColorRange, OutOfRangeIndexesGiveBlackAndNoBrush) {
  EXPECT_EQ(GetSysColor(-1), 0u);
  // Index 31 is one past COLOR_MENUBAR, the highest defined. The result 0 is also a valid black,
  // as for COLOR_BTNTEXT, so only the null brush tells a bad index apart.
  EXPECT_EQ(GetSysColor(31), 0u);
  EXPECT_EQ(GetSysColorBrush(31), nullptr);
  EXPECT_EQ(COLOR_3DFACE, COLOR_BTNFACE);
  EXPECT_EQ(COLOR_3DHILIGHT, COLOR_BTNHIGHLIGHT);
}

TEST(SystemMetrics, Windows10DefaultsAt96Dpi) {
  EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXSMICON), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 23);
  EXPECT_EQ(GetSystemMetrics(SM_CXFIXEDFRAME), 3);
  EXPECT_EQ(GetSystemMetrics(SM_CYDLGFRAME), 3);
  // The sizing frame and the padded border are reported as separate values of 4, not as a sum of
  // 8.
  EXPECT_EQ(GetSystemMetrics(SM_CXFRAME), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXPADDEDBORDER), 4);
  EXPECT_EQ(GetSystemMetrics(SM_CXBORDER), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  // An unknown index gives 0 and not an error.
  EXPECT_EQ(GetSystemMetrics(12345), 0);
}

TEST(SystemMetrics, ScreenSizeComesFromTheDisplay) {
  // The size is set before the DC is created; the metrics and the DC's HORZRES must both report
  // it.
  platform::gdi::SetScreenSize(1280, 800);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 800);
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1280);
  DeleteDC(dc);
}

}  // namespace
