// The hicolor theme written from an .ico: every image becomes <size>x<size>/apps/<name>.png with
// the very pixels of the icon, and a size list that does not match the icon is refused before
// anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "picture_fixtures.h"
#include "packaging/HicolorIcons.h"
#include "platform/formats/ico_reader.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;

Bytes ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

class HicolorIconsTest : public ::testing::Test {
 protected:
  fs::path iconPath(int size) const {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    return m_folder / folder / "apps" / "org.example.App.png";
  }

  // The PNG written for `size` holds exactly `expected`.
  void expectPng(int size, const testsupport::Picture& expected) const {
    SCOPED_TRACE("size " + std::to_string(size));
    const Bytes png = ReadFile(iconPath(size));
    ASSERT_TRUE(platform::rc::IsPng(png));
    const auto decoded = platform::rc::DecodePng(png, 1024);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    EXPECT_EQ(decoded.picture.width, expected.width);
    EXPECT_EQ(decoded.picture.height, expected.height);
    EXPECT_EQ(decoded.picture.pixels, expected.pixels);
  }

  testsupport::TempDir m_dir{"hicolor_icons_test"};
  // Not there yet: the export makes it.
  fs::path m_folder = m_dir / "icons";
};

TEST_F(HicolorIconsTest, WritesEveryImageWithItsPixelsWhetherStoredAsDibOrPng) {
  // 16 and 32 are DIBs with alpha and an AND mask, 48 is a PNG stream inside the icon.
  ASSERT_EQ(packaging::ExportHicolorIcons(testsupport::AppIconFile(), "org.example.App", m_folder, {48, 16, 32}),
            "");
  for (const int size : {16, 32, 48}) expectPng(size, testsupport::AppIconPicture(size));
}

TEST_F(HicolorIconsTest, WritesTheApplicationIconAtEverySizeItHolds) {
  const Bytes ico = ReadFile(APP_ICON);
  const auto icon = platform::rc::ReadIcoFile(ico);
  ASSERT_EQ(icon.error, "");
  ASSERT_EQ(icon.images.size(), 8u);
  ASSERT_EQ(
      packaging::ExportHicolorIcons(ico, "org.example.App", m_folder, {16, 24, 32, 48, 64, 72, 128, 256}),
      "");
  for (const auto& image : icon.images) {
    const auto decoded = platform::rc::DecodeIconImage(image.bytes);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    expectPng(image.width, decoded.picture);
  }
}

struct RefusedCase {
  const char* what;
  Bytes ico;
  std::vector<int> sizes;
  const char* error;  // a part of the message
};

TEST_F(HicolorIconsTest, RefusesSizesThatDoNotMatchTheIconAndWritesNothing) {
  const Bytes twoSquares = testsupport::AppIconFile();
  const Bytes wide = testsupport::MakeIcoFile(
      {{32, 16, 32, testsupport::MakeIconDib(testsupport::PatternPicture(32, 16, 3, true), 32)}});
  const Bytes twice =
      testsupport::MakeIcoFile({{16, 16, 32, testsupport::MakeIconDib(testsupport::AppIconPicture(16), 32)},
                            {16, 16, 32, testsupport::MakePng(testsupport::AppIconPicture(16))}});
  const RefusedCase cases[] = {
      {"a size the icon lacks",
       twoSquares,
       {16, 32, 48, 64},
       "icon holds the sizes 16, 32, 48 but the sizes named are 16, 32, 48, 64"},
      {"an image not named",
       twoSquares,
       {16, 48},
       "icon holds the sizes 16, 32, 48 but the sizes named are 16, 48"},
      {"a non-square image", wide, {32}, "32 x 16 pixels is not square"},
      {"two images of one size", twice, {16}, "two images of 16 px"},
      {"not an icon", Bytes{'P', 'K', 3, 4, 0, 0, 0, 0}, {16}, "not a usable icon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = packaging::ExportHicolorIcons(c.ico, "org.example.App", m_folder, c.sizes);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(m_folder));
  }
}

TEST_F(HicolorIconsTest, ReportsAThemeFolderThatCannotBeCreated) {
  // A file where the theme folder should be.
  { std::ofstream(m_folder) << "in the way"; }
  const std::string error =
      packaging::ExportHicolorIcons(testsupport::AppIconFile(), "org.example.App", m_folder, {16, 32, 48});
  EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
  fs::remove(m_folder);
}

}  // namespace
