// Renders every shade style at the main dialog's client size, writes each as a PNG into the build
// tree (gallery/) and compares it with its reference in reference/: the shading is integer
// arithmetic on a fixed noise sequence, so the pictures must match to the pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reference_image.h"
#include "controls/ShadeRender.h"
#include "platform/win32/crt/crt.h"
#include "platform/win32/gdi/surface.h"

namespace {

TEST(ShadeGallery, EveryStyleAtDialogSize) {
  constexpr int kWidth = 515, kHeight = 346;
  const struct {
    ShadeStyle style;
    const char* name;
  } styles[] = {{Grain, "0-grain"},
                {Diagonal, "1-diagonal"},
                {Vertical, "2-vertical"},
                {Horizontal, "3-horizontal"},
                {VerticalBevel, "4-vertical-bevel"},
                {HorizontalBevel, "5-horizontal-bevel"},
                {Cushion, "6-cushion"},
                {Barrel, "7-barrel"},
                {Brushed, "8-brushed"}};
  const std::filesystem::path dir = CB_GALLERY_DIR;
  std::filesystem::create_directories(dir);
  // The references start from the runtime's first sequence, whatever tests ran before in this process.
  srand(1);

  for (const auto& s : styles) {
    SCOPED_TRACE(s.name);
    CShadeDib dib;
    RenderShade(dib, s.style, kWidth, kHeight);
    ASSERT_TRUE(dib.HasImage());

    platform::gdi::Surface picture(kWidth, kHeight, 0);
    HDC dc = platform::gdi::CreateSurfaceDC(picture, POINT{0, 0},
                                            platform::gdi::Region(RECT{0, 0, kWidth, kHeight}));
    ASSERT_TRUE(dib.DrawAt(dc, 0, 0));
    platform::gdi::ReleaseSurfaceDC(dc);

    // Every pixel is the palette colour of its index, the bottom memory row at the bottom.
    for (int y = 0; y < kHeight; ++y) {
      const BYTE* row = dib.PixelData() + static_cast<std::size_t>(kHeight - 1 - y) * dib.Stride();
      for (int x = 0; x < kWidth; ++x) {
        const RGBQUAD& c = dib.ColorTable()[row[x]];
        const std::uint32_t want = 0xFF000000u | (c.rgbRed << 16) | (c.rgbGreen << 8) | c.rgbBlue;
        ASSERT_EQ(picture.at(x, y) | 0xFF000000u, want) << x << "," << y;
      }
    }
    const std::string name = std::string(s.name) + ".png";
    ASSERT_TRUE(platform::gdi::WritePng(picture, (dir / name).c_str()));
    EXPECT_TRUE(testsupport::MatchesReference(dir / name, std::string(CB_REFERENCE_DIR "/") + name));
  }
}

}  // namespace
