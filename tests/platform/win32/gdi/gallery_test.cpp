// Writes the drawing gallery into the build tree (gallery/*.png): 3-D edges, text in the dialog
// fonts, and an icon in its normal and disabled looks, and compares each with its reference in
// reference/, so that a change to the drawing shows.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "gdi_test_support.h"
#include "reference_image.h"

namespace {

using gdi_test::Canvas;
using gdi_test::ScopedFont;

// Paints three pictures with the GDI calls and checks them as PNG files. Each test draws on one
// Canvas and hands it to Save, which writes the file before comparing, because MatchesReference
// reads it by path. GalleryPath creates the output directory on every call, which does nothing
// when it exists, so tests can run alone or in any order. The enlarged copies are for people to
// look at and are not compared. RoundIcon supplies the picture for the icon test.
std::string GalleryPath(const char* name) {
  std::filesystem::create_directories(GALLERY_DIR);
  return std::string(GALLERY_DIR) + "/" + name;
}

// Writes the canvas and compares it with its reference; also writes a copy enlarged `zoom` times
// for looking at single pixels.
void Save(const Canvas& canvas, const char* name, int zoom = 1,
          testsupport::ImageTolerance tolerance = testsupport::ImageTolerance{}) {
  ASSERT_TRUE(canvas.inkBounds()) << name << " is blank";
  ASSERT_TRUE(platform::gdi::WriteDCPng(canvas.dc(), GalleryPath(name).c_str()));
  // EXPECT, so that a mismatch still lets the enlarged copy be written for inspection.
  EXPECT_TRUE(
      testsupport::MatchesReference(GalleryPath(name), std::string(REFERENCE_DIR "/") + name, tolerance));
  if (zoom <= 1) return;
  Canvas big(canvas.width() * zoom, canvas.height() * zoom);
  // COLORONCOLOR repeats pixels without blending, so each becomes a solid block: 200x90 at zoom 4
  // gives 800x360.
  SetStretchBltMode(big.dc(), COLORONCOLOR);
  ASSERT_TRUE(StretchBlt(big.dc(), 0, 0, big.width(), big.height(), canvas.dc(), 0, 0, canvas.width(),
                         canvas.height(), SRCCOPY));
  const std::string zoomed = std::string("zoom_") + name;
  ASSERT_TRUE(platform::gdi::WriteDCPng(big.dc(), GalleryPath(zoomed.c_str()).c_str()));
}

TEST(Gallery, Edges) {
  Canvas canvas(200, 90, GetSysColor(COLOR_3DFACE));
  struct Sample {
    UINT edge;
    UINT flags;
  } samples[] = {{EDGE_RAISED, BF_RECT},
                 {EDGE_SUNKEN, BF_RECT},
                 {EDGE_ETCHED, BF_RECT},
                 {EDGE_BUMP, BF_RECT},
                 {EDGE_RAISED, BF_RECT | BF_MIDDLE},
                 {EDGE_SUNKEN, BF_TOP | BF_LEFT},
                 {EDGE_RAISED, BF_BOTTOM | BF_RIGHT},
                 {EDGE_ETCHED, BF_TOP | BF_BOTTOM}};
  HBRUSH white = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The bound must match the number of samples.
  for (int i = 0; i < 8; ++i) {
    // Four cells of 40x34 per row. Sample 5 is column 1, row 1: left 8 + 48 = 56, top 8 + 42 = 50,
    // right 96, bottom 84.
    RECT r{8 + (i % 4) * 48, 8 + (i / 4) * 42, 8 + (i % 4) * 48 + 40, 8 + (i / 4) * 42 + 34};
    // White goes underneath first, because the face colour filled in by BF_MIDDLE would not show
    // on a canvas of that same colour.
    if (samples[i].flags & BF_MIDDLE) {
      RECT inner = r;
      FillRect(canvas.dc(), &inner, white);
    }
    DrawEdge(canvas.dc(), &r, samples[i].edge, samples[i].flags);
  }
  Save(canvas, "edges.png", 4);
}

TEST(Gallery, DialogFontText) {
  Canvas canvas(440, 300, GetSysColor(COLOR_3DFACE));
  HDC dc = canvas.dc();
  SetBkMode(dc, TRANSPARENT);
  int y = 6;
  // Draws one line and moves y down by the height DrawTextA returns plus 4, so a change in one
  // font's height shifts everything below it.
  auto line = [&](int height, int weight, const char* face, const char* text, COLORREF color = RGB(0, 0, 0)) {
    ScopedFont font(dc, height, weight, face);
    SetTextColor(dc, color);
    RECT r{8, y, 432, y + 40};
    y += DrawTextA(dc, text, -1, &r, DT_LEFT | DT_NOPREFIX) + 4;
  };
  line(-11, FW_NORMAL, "MS Shell Dlg", "MS Shell Dlg 8pt: Get 100+ Free Security Tools (dialog font)");
  line(-11, FW_NORMAL, "Tahoma", "Tahoma 8pt: The quick brown fox jumps over the lazy dog 0123456789");
  line(12, FW_SEMIBOLD, "Tahoma", "Tahoma 12px semibold: Show Help   About");
  line(12, FW_BOLD, "MS Shell Dlg", "MS Shell Dlg 12px bold: A new version is available");
  line(14, FW_BOLD, "MS Shell Dlg", "Bold 14px: Block Corvane");
  line(16, FW_BOLD, "MS Shell Dlg", "Corvane Blocker v3.0 (16px bold)");
  line(21, FW_EXTRABOLD, "MS Shell Dlg", "Current Corvane Status", RGB(32, 32, 32));
  line(24, FW_EXTRABOLD, "Tahoma", "BLOCKED", RGB(255, 0, 0));
  line(24, FW_EXTRABOLD, "Tahoma", "UNBLOCKED", RGB(0, 102, 255));
  // A hex escape takes in all hex digits that follow it, so the characters after these must not be
  // hex digits.
  line(28, FW_BOLD, "Arial", "Arial 28px Hxgjpqy \x93q\x94 \x80 caf\xE9");

  // Aligned text in frames, a mnemonic, an underlined link font, disabled text.
  HBRUSH frame = GetSysColorBrush(COLOR_3DSHADOW);
  ScopedFont dialog(dc, -11, FW_NORMAL, "MS Shell Dlg");
  SetTextColor(dc, RGB(0, 0, 0));
  const UINT formats[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  for (int i = 0; i < 3; ++i) {
    RECT r{8 + i * 136, y, 8 + i * 136 + 128, y + 28};
    FrameRect(dc, &r, frame);
    // Without DT_NOPREFIX the & underlines the A instead of being drawn. DT_VCENTER works only
    // together with DT_SINGLELINE.
    DrawTextA(dc, "&About  Block", -1, &r, formats[i] | DT_VCENTER | DT_SINGLELINE);
  }
  // The 28-pixel frames plus a gap of 6.
  y += 34;
  {
    ScopedFont link(dc, -11, FW_NORMAL, "MS Shell Dlg", ANTIALIASED_QUALITY, FALSE, TRUE);
    SetTextColor(dc, RGB(0, 0, 102));
    // 33 is the length of the text and must change with it, as TextOutA does not look for the
    // terminator.
    TextOutA(dc, 8, y, "www.example.com (underlined link)", 33);
  }
  const char* disabled = "Disabled caption";
  // The zero length and zero size leave it to the call to measure the terminated string.
  DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(disabled), 0, 250, y, 0, 0,
             DST_TEXT | DSS_DISABLED);
  Save(canvas, "text.png", 2, testsupport::kTextTolerance);
}

// A round 32x32 picture with soft edges and a light-to-dark gradient.
platform::gdi::Surface RoundIcon(int size) {
  platform::gdi::Surface s(size, size, 0);
  const double c = (size - 1) / 2.0, radius = size / 2.0 - 1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - c, y - c);
      // A one-pixel ramp softens the rim. At size 32 the radius is 15: distance 14.5 is opaque, 15
      // gives 0.5 and alpha 127, and 15.5 is transparent.
      const double coverage = std::clamp(radius - d + 0.5, 0.0, 1.0);
      const auto alpha = static_cast<std::uint32_t>(coverage * 255);
      // Runs from 220 at the upper left to 84 at the lower right for size 32.
      const auto shade = static_cast<std::uint32_t>(220 - 140 * (x + y) / (2.0 * size));
      const bool ring = d > radius - 4;
      const std::uint32_t rgb =
          ring ? (shade << 16) | (40u << 8) | 40u : (40u << 16) | ((shade / 2) << 8) | shade;
      // The colour is stored at full strength, not multiplied by alpha.
      s.at(x, y) = (alpha << 24) | rgb;
    }
  }
  // A white bar through the middle, so the disabled look shows inner detail.
  for (int x = 8; x < size - 8; ++x) {
    // For size 32 the bar covers x 8 to 23 and y 14 to 17; at 16 or less it vanishes.
    for (int y = size / 2 - 2; y < size / 2 + 2; ++y) s.at(x, y) = 0xFFFFFFFFu;
  }
  return s;
}

TEST(Gallery, IconNormalAndDisabled) {
  HICON icon = platform::gdi::CreateIconFromSurface(RoundIcon(32));
  ASSERT_NE(icon, nullptr);
  Canvas canvas(220, 60, GetSysColor(COLOR_3DFACE));
  EXPECT_TRUE(DrawIcon(canvas.dc(), 10, 14, icon));
  EXPECT_TRUE(DrawStateA(canvas.dc(), nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, 56, 14, 0, 0,
                         DST_ICON | DSS_DISABLED));
  // The sizes share the centre line y = 30: 22 + 8 here, 6 + 24 for the 48-pixel icon and 14 + 16
  // for the 32-pixel ones.
  EXPECT_TRUE(DrawIconEx(canvas.dc(), 102, 22, icon, 16, 16, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DrawIconEx(canvas.dc(), 130, 6, icon, 48, 48, 0, nullptr, DI_NORMAL));
  // Exactly the icon's 32x32 area, so its soft rim is also blended over white.
  RECT white{184, 14, 216, 46};
  FillRect(canvas.dc(), &white, reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_TRUE(DrawIcon(canvas.dc(), 184, 14, icon));
  Save(canvas, "icons.png", 3);
  DestroyIcon(icon);
}

}  // namespace
