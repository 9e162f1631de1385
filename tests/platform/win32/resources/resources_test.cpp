// The resources of test.rc, compiled into this program at build time, as the program finds and
// loads them: dialog templates read back by their documented layout, strings, icons of the right
// image and size, bitmap pixels, the manifest and the version block.
#include <gtest/gtest.h>

#include <cstring>

#include "dialog_reader.h"
#include "picture_fixtures.h"
#include "library_resources.h"
#include "platform/formats/ico_reader.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/resources/resource_table.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/resources/resources_internal.h"
#include "platform/win32/user/user.h"
#include "resource.h"

namespace {

using testsupport::TemplateDialog;
using testsupport::TemplateReader;

// Goes through the whole Win32 sequence of find, load, lock and size. The span points at the
// resource data itself, not at a copy, and is empty when the name and type match nothing.
std::span<const std::uint8_t> ResourceBytes(LPCSTR name, LPCSTR type) {
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, name, type);
  if (found == nullptr) return {};
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  return {data, SizeofResource(module, found)};
}

TemplateDialog ReadDialog(int id) {
  return TemplateReader(ResourceBytes(MAKEINTRESOURCE(id), RT_DIALOG)).read();
}

TEST(RcDialogTemplates, HeaderAndFontReadBack) {
  const std::span<const std::uint8_t> bytes = ResourceBytes(MAKEINTRESOURCE(IDD_TEST), RT_DIALOG);
  ASSERT_FALSE(bytes.empty());
  const TemplateDialog d = TemplateReader(bytes).read();
  // The reader has to end exactly where the resource ends, so a field of the wrong width or a
  // missed padding word shows up here even if the values before it look right.
  EXPECT_EQ(d.size, bytes.size());
  // Version 1 with signature 0xFFFF marks the extended template. Only that form has a help ID, and
  // the weight, italic and charset fields of the font.
  EXPECT_EQ(d.version, 1);
  EXPECT_EQ(d.signature, 0xFFFF);
  EXPECT_EQ(d.helpId, 77u);
  EXPECT_EQ(d.exStyle, 0x00040000u);  // WS_EX_APPWINDOW
  // DS_SETFONT | DS_MODALFRAME | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_CAPTION |
  // WS_SYSMENU | WS_MINIMIZEBOX
  EXPECT_EQ(d.style, 0x90CA08C8u);
  EXPECT_EQ(d.itemCount, 11);
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{0, 0, 343, 213}));
  // An absent menu or window class reads as text of length zero, not as an ordinal.
  EXPECT_FALSE(d.menu.isOrdinal);
  EXPECT_TRUE(d.menu.text.empty());
  EXPECT_TRUE(d.windowClass.text.empty());
  EXPECT_EQ(d.title, u"Test \"dialog\" \u00A9 2026");
  EXPECT_EQ(d.pointSize, 8);
  EXPECT_EQ(d.weight, 400);
  EXPECT_EQ(d.italic, 0);
  EXPECT_EQ(d.charset, 1);
  EXPECT_EQ(d.face, u"MS Shell Dlg");
}

TEST(RcDialogTemplates, ControlsReadBackInTemplateOrder) {
  // One row per control, in the order of the script. A class or title is stored either as text or
  // as an ordinal, so atom and imageId use 0 to say that the text form is expected.
  struct Expected {
    std::uint32_t id, style, exStyle, helpId;
    std::vector<int> rect;
    std::uint16_t atom;  // 0: the class is text
    std::u16string text;
    std::uint16_t imageId;  // title given as an ordinal
  };
  // The script's -1 for controls that are not addressed by ID, as the 32-bit ID of an extended
  // template. Three rows share it, so controls are matched by position and not by ID.
  constexpr std::uint32_t kStatic = 0xFFFFFFFF;
  const Expected expected[] = {
      {1 /* IDOK */, 0x50010001, 0, 0, {43, 137, 143, 30}, 0x80, u"Block", 0},
      {IDC_HIDDEN, 0x40010000, 0, 0, {270, 186, 36, 20}, 0x80, u"Close", 0},
      {IDC_FLAT, 0x50008000, 0, 0, {228, 83, 96, 84}, 0x80, u"", 0},
      {IDC_LABEL, 0x50020000, 0, 0, {52, 83, 151, 12}, 0x82, u"Current status", 0},
      {IDC_CENTERED, 0x50000081, 0x20, 0, {85, 109, 125, 18}, 0x82, u"Centred", 0},
      {IDC_RIGHT, 0x50020102, 0, 55, {7, 193, 215, 8}, 0x82, u"Right", 0},
      {IDC_BANNER, 0x5000000E, 0, 0, {0, 0, 343, 63}, 0x82, u"", IDB_BANNER},
      {kStatic, 0x50000007, 0, 0, {6, 68, 330, 112}, 0x80, u"", 0},
      {kStatic, 0x50000003, 0, 0, {10, 10, 21, 20}, 0x82, u"", IDR_APP},
      {kStatic, 0x50000010, 0, 0, {6, 179, 330, 1}, 0x82, u"", 0},
      {IDC_CUSTOM, 0x50010020, 0, 0, {1, 2, 3, 4}, 0, u"Custom", 0},
  };
  const TemplateDialog d = ReadDialog(IDD_TEST);
  // Has to stop the test on a mismatch, because the loop indexes expected with the positions of
  // d.controls.
  ASSERT_EQ(d.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < d.controls.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& c = d.controls[i];
    const Expected& e = expected[i];
    // Every control record starts on a four-byte boundary. A reader or writer that skipped the
    // padding after a title of odd length would shift all the fields that follow.
    EXPECT_EQ(c.offset % 4, 0u);
    EXPECT_EQ(c.id, e.id);
    EXPECT_EQ(c.style, e.style) << std::hex << c.style;
    EXPECT_EQ(c.exStyle, e.exStyle);
    EXPECT_EQ(c.helpId, e.helpId);
    EXPECT_EQ((std::vector<int>{c.x, c.y, c.cx, c.cy}), e.rect);
    if (e.atom != 0) {
      EXPECT_TRUE(c.windowClass.isOrdinal);
      EXPECT_EQ(c.windowClass.ordinal, e.atom);
    } else {
      EXPECT_EQ(c.windowClass.text, u"CbCustomClass");
    }
    // The picture controls name their image by number, so their title is an ordinal and its text
    // stays empty. All other rows must have a text title, even if it is empty.
    EXPECT_EQ(c.title.isOrdinal, e.imageId != 0);
    if (e.imageId != 0) {
      EXPECT_EQ(c.title.ordinal, e.imageId);
    }
    EXPECT_EQ(c.title.text, e.text);
    // No control carries creation data, so the next record follows directly after this count and
    // its padding.
    EXPECT_EQ(c.extraCount, 0);
  }
}

TEST(RcDialogTemplates, DefaultsWithoutStyleOrFont) {
  const TemplateDialog d = ReadDialog(IDD_PLAIN);
  // WS_POPUP | WS_BORDER | WS_SYSMENU, and a caption brings WS_CAPTION; no DS_SETFONT, no font.
  EXPECT_EQ(d.style, 0x80C80000u);
  EXPECT_EQ(d.itemCount, 0);
  EXPECT_EQ((std::vector<int>{d.x, d.y, d.cx, d.cy}), (std::vector<int>{10, 20, 100, 50}));
  EXPECT_EQ(d.title, u"Plain");
  // Without DS_SETFONT the header ends after the title. The reader must not take font fields from
  // there, and the size check below would notice if it did.
  EXPECT_TRUE(d.face.empty());
  EXPECT_EQ(d.size, ResourceBytes(MAKEINTRESOURCE(IDD_PLAIN), RT_DIALOG).size());
}

TEST(RcFindResource, NamesTypesAndModules) {
  HMODULE module = GetModuleHandleA(nullptr);
  ASSERT_NE(module, nullptr);
  // The program itself is the one module here, so another name gives no handle.
  EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);

  HRSRC byNumber = FindResourceA(module, MAKEINTRESOURCE(IDD_TEST), RT_DIALOG);
  ASSERT_NE(byNumber, nullptr);
  // A name of the form "#102" means the number 102, and the same goes for types. Each lookup of
  // one resource gives the same handle, whether the module is passed or null, so handles can be
  // compared directly.
  EXPECT_EQ(FindResourceA(nullptr, "#102", RT_DIALOG), byNumber);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(IDD_TEST), "#5"), byNumber);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(IDD_TEST), RT_BITMAP), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(999), RT_DIALOG), nullptr);
  // One character that is not a digit spoils the number: this must not be read as 10.
  EXPECT_EQ(FindResourceA(module, "#10x", RT_DIALOG), nullptr);
  // The address of a local variable serves as a module handle that is not null and is not the
  // program's.
  EXPECT_EQ(FindResourceA(reinterpret_cast<HMODULE>(&module), MAKEINTRESOURCE(IDD_TEST), RT_DIALOG), nullptr);

  // A named resource of the inline data type, found without regard to case.
  HRSRC data = FindResourceA(module, "testdata", RT_RCDATA);
  ASSERT_NE(data, nullptr);
  // Eight bytes end with 'b': text inside a raw data resource gets no NUL, so readers have to go
  // by the size.
  ASSERT_EQ(SizeofResource(module, data), 8u);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, data)));
  EXPECT_EQ((std::vector<int>(bytes, bytes + 8)),
            (std::vector<int>{0x34, 0x12, 0xEF, 0xCD, 0xAB, 0x89, 'a', 'b'}));

  // Handles that are not resources of ours are refused.
  HRSRC bogus = reinterpret_cast<HRSRC>(&module);
  EXPECT_EQ(LoadResource(module, bogus), nullptr);
  EXPECT_EQ(SizeofResource(module, bogus), 0u);
  EXPECT_EQ(LoadResource(module, nullptr), nullptr);

  // Icons of another language are found all the same; string blocks exist per 16 strings.
  EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(IDI_MASKED), RT_GROUP_ICON), nullptr);
  // The block number is the string ID divided by 16, plus 1. Block 1 holds IDs 0 to 15 and block 4
  // would hold 48 to 63, where the script defines no string.
  for (int block : {1, 2, 3, 7}) EXPECT_NE(FindResourceA(module, MAKEINTRESOURCE(block), RT_STRING), nullptr);
  EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCE(4), RT_STRING), nullptr);
}

TEST(RcFindResource, ResourcesOfALinkedStaticLibrary) {
  // The library looks up its data with a null module, so this passes only if its table is linked
  // in and searched together with the program's own.
  EXPECT_EQ(testsupport::LibraryResourceText(), "carried by a static library");
}

TEST(RcLoadString, CopiesTruncatesAndConverts) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  struct Case {
    UINT id;
    const char* text;
  };
  const Case cases[] = {
      {IDS_MENU_ENTRY, "&About Test..."},
      {IDS_LAST_OF_0, "last of block one"},
      {IDS_FIRST, "first of block two"},
      {IDS_ANSI, "Euro \x80 and copyright \xA9"},
      {IDS_LONG, "0123456789abcdefghijklmnopqrstuvwxyz"},
  };
  for (const Case& c : cases) {
    char buffer[256];
    // With no zero byte left in the buffer, the comparison below succeeds only if the call writes
    // the NUL itself.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadStringA(instance, c.id, buffer, sizeof buffer), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text);
  }
  // Room for ten characters and the NUL. The result is the number of characters copied, 10, and
  // not the 36 of the full string.
  char small[11];
  EXPECT_EQ(LoadStringA(instance, IDS_LONG, small, sizeof small), 10);
  EXPECT_STREQ(small, "0123456789");

  char missing[8] = "junk";
  // 18 / 16 + 1 is block 2, which exists because IDS_FIRST is in it, but its entry for 18 is
  // empty. The call returns 0 and still clears the buffer.
  EXPECT_EQ(LoadStringA(instance, 18, missing, sizeof missing), 0);  // in an existing block
  EXPECT_STREQ(missing, "");
  // The call before emptied the buffer, so it needs text again to show that this one clears it
  // too.
  std::strcpy(missing, "junk");
  EXPECT_EQ(LoadStringA(nullptr, 5000, missing, sizeof missing), 0);  // no such block
  EXPECT_STREQ(missing, "");
  // A size of 0 leaves no room even for the NUL. The buffer is already empty, so the check after
  // this shows that no text was written into it.
  EXPECT_EQ(LoadStringA(instance, IDS_FIRST, missing, 0), 0);
  EXPECT_STREQ(missing, "");
}

TEST(RcIconPictures, BestFittingImageOfTheGroup) {
  HMODULE module = GetModuleHandleA(nullptr);
  struct Case {
    int wanted;
    int image;  // the image that fits best
  };
  // The same size, else the smallest larger, else the largest smaller image.
  const Case cases[] = {{16, 16}, {32, 32}, {48, 48}, {20, 32}, {33, 48}, {8, 16}, {256, 48}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    // The last argument decides about scaling. With false the chosen image comes back in its own
    // size: asking for 20 gives the 32-pixel image.
    const auto own =
        platform::rc::LoadIconPicture(module, MAKEINTRESOURCE(IDR_APP), c.wanted, c.wanted, false);
    ASSERT_TRUE(own.has_value());
    const testsupport::Picture expected = testsupport::AppIconPicture(c.image);
    EXPECT_EQ(own->width, c.image);
    EXPECT_EQ(own->pixels, expected.pixels);
    // With true the same choice is made and the image is then resized, so asking for 20 gives 20
    // by 20, and 256 is enlarged from 48. Only the size is checked, as resampled pixels have no
    // fixture to compare with.
    const auto scaled =
        platform::rc::LoadIconPicture(module, MAKEINTRESOURCE(IDR_APP), c.wanted, c.wanted, true);
    ASSERT_TRUE(scaled.has_value());
    EXPECT_EQ(scaled->width, c.wanted);
    EXPECT_EQ(scaled->height, c.wanted);
  }
  const auto masked = platform::rc::LoadIconPicture(module, MAKEINTRESOURCE(IDI_MASKED), 32, 32, false);
  ASSERT_TRUE(masked.has_value());
  EXPECT_EQ(masked->pixels, testsupport::MaskIconPicture().pixels);
  // Neither an unknown number nor the number of a bitmap counts as an icon group.
  EXPECT_FALSE(platform::rc::LoadIconPicture(module, MAKEINTRESOURCE(999), 32, 32, false).has_value());
  EXPECT_FALSE(platform::rc::LoadIconPicture(module, MAKEINTRESOURCE(IDB_LOGO), 32, 32, false).has_value());
}

TEST(RcIconPictures, GroupsTakeTheirImagesFromTheirOwnTable) {
  // A second table, as a linked library's script makes one: its icon image 1 is another picture
  // than image 1 of the program's own script.
  const testsupport::Bytes file = testsupport::MaskIconFile();
  const auto ico = platform::rc::ReadIcoFile(file);
  ASSERT_TRUE(ico.error.empty()) << ico.error;
  // Copied out of the file because the table below needs the bare image bytes, without the
  // directory that an icon file puts in front of them.
  const std::vector<std::uint8_t> image(ico.images[0].bytes.begin(), ico.images[0].bytes.end());
  const auto size = static_cast<std::uint32_t>(image.size());
  // A group directory with one entry, which ends in the number of its image, 1, where an icon file
  // would have an offset. The size is split low byte first and only its lower two bytes are filled
  // in, so the image has to stay below 65536 bytes.
  const std::vector<std::uint8_t> group = {
      0,  0,  1, 0, 1, 0,  // one icon image
      20, 20, 0, 0, 1, 0, 24, 0, static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
      0,  0,  1, 0};
  // The entries hold raw pointers into image and group. Both vectors are declared earlier and
  // therefore outlive the table and its registration; they must not be resized after this.
  const platform::rc::ResourceEntry table[] = {
      {3, nullptr, 1, nullptr, 1033, image.data(), image.size()},
      {14, nullptr, 500, nullptr, 1033, group.data(), group.size()},
  };
  const platform::rc::ResourceTableRegistration registration(table);
  const auto picture = platform::rc::LoadIconPicture(nullptr, MAKEINTRESOURCE(500), 32, 32, false);
  ASSERT_TRUE(picture.has_value());
  // Had image 1 been looked up across all tables, the picture of the program's own script could
  // have come back instead.
  EXPECT_EQ(picture->pixels, testsupport::MaskIconPicture().pixels);
}

TEST(RcBitmapPictures, PixelsOfBothBitmaps) {
  HMODULE module = GetModuleHandleA(nullptr);
  const auto banner = platform::rc::LoadBitmapPicture(module, MAKEINTRESOURCE(IDB_BANNER));
  ASSERT_TRUE(banner.has_value());
  EXPECT_EQ(banner->pixels, testsupport::ExpectedBmpPicture(testsupport::BannerBitmapShape()).pixels);
  const auto logo = platform::rc::LoadBitmapPicture(module, MAKEINTRESOURCE(IDB_LOGO));
  ASSERT_TRUE(logo.has_value());
  EXPECT_EQ(logo->width, 21);
  EXPECT_EQ(logo->pixels, testsupport::ExpectedBmpPicture(testsupport::LogoBitmapShape()).pixels);
  // The number exists, but as an icon group, and the type is part of the key.
  EXPECT_FALSE(platform::rc::LoadBitmapPicture(module, MAKEINTRESOURCE(IDR_APP)).has_value());
}

// The size of an icon as the program measures it: twice the hot spot of GetIconInfo.
int IconSize(HICON icon) {
  // An icon's hot spot is its centre, so a 20-pixel icon reports 10 and the result is 20. An odd
  // size would come out one too small. A failed query gives -1, which matches no real size.
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return -1;
  // GetIconInfo creates both bitmaps for the caller, who has to delete them; the icon itself is
  // not affected.
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return static_cast<int>(info.xHotspot * 2);
}

TEST(RcLoadIcon, SystemSizeSharedHandle) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HICON icon = LoadIconA(instance, MAKEINTRESOURCE(IDR_APP));
  ASSERT_NE(icon, nullptr);
  // LoadIcon hands out one shared handle per icon, so the test does not destroy it.
  EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCE(IDR_APP)), icon);
  EXPECT_EQ(IconSize(icon), GetSystemMetrics(SM_CXICON));
  // The single 20-pixel image of the masked icon is scaled to the system size.
  EXPECT_EQ(IconSize(LoadIconA(instance, MAKEINTRESOURCE(IDI_MASKED))), GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCE(999)), nullptr);
  EXPECT_EQ(LoadIconA(nullptr, MAKEINTRESOURCE(IDR_APP)), nullptr);  // a NULL instance means system icons
}

TEST(RcLoadImage, IconsOfTheirOwnOrAskedSize) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  struct Case {
    UINT id;
    int cx;
    UINT flags;
    int size;
  };
  const int system = GetSystemMetrics(SM_CXICON);
  // A size of 0 means the image's own size, unless LR_DEFAULTSIZE turns it into the system size.
  // Any other size is met exactly, by scaling if no image has it.
  const Case cases[] = {
      {IDI_MASKED, 0, 0, 20},                   // its own size
      {IDI_MASKED, 0, LR_DEFAULTSIZE, system},  // the system size
      {IDR_APP, 0, 0, 32},                      // the image that fits the system size
      {IDR_APP, 48, 0, 48},
      {IDR_APP, 24, LR_DEFAULTCOLOR, 24},  // scaled from the 32-pixel image
      {IDR_APP, 16, LR_SHARED, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " at " << c.cx);
    HICON icon =
        static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCE(c.id), IMAGE_ICON, c.cx, c.cx, c.flags));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(IconSize(icon), c.size);
    if (c.flags & LR_SHARED) {
      // A shared icon is loaded once, and asking again gives the same handle. It is not destroyed
      // here because other callers may hold it.
      EXPECT_EQ(LoadImageA(instance, MAKEINTRESOURCE(c.id), IMAGE_ICON, c.cx, c.cx, c.flags), icon);
    } else {
      // This has to run before DestroyIcon: while the first icon is alive its handle cannot be
      // given out again, so a different value proves that a second icon was made.
      EXPECT_NE(LoadImageA(instance, MAKEINTRESOURCE(c.id), IMAGE_ICON, c.cx, c.cx, c.flags), icon);
      EXPECT_TRUE(DestroyIcon(icon));
    }
  }
  // The icon's pixels are those of the 32-pixel image, alpha included.
  HICON icon = static_cast<HICON>(LoadImageA(instance, MAKEINTRESOURCE(IDR_APP), IMAGE_ICON, 0, 0, 0));
  platform::gdi::Surface surface;
  ASSERT_TRUE(platform::gdi::GetIconSurface(icon, surface));
  EXPECT_EQ(surface.pixels, testsupport::AppIconPicture(32).pixels);
  DestroyIcon(icon);

  EXPECT_EQ(LoadImageA(nullptr, MAKEINTRESOURCE(IDR_APP), IMAGE_ICON, 0, 0, 0), nullptr);
  // A square of 1 << 20 pixels a side would need 4 TiB at four bytes a pixel, so the size has to
  // be checked before memory is requested.
  for (int bad : {-1, 1 << 20}) {  // sizes no picture can have are refused, not allocated
    EXPECT_EQ(LoadImageA(instance, MAKEINTRESOURCE(IDR_APP), IMAGE_ICON, bad, bad, 0), nullptr) << bad;
    EXPECT_EQ(LoadImageA(instance, MAKEINTRESOURCE(IDB_LOGO), IMAGE_BITMAP, bad, bad, 0), nullptr) << bad;
  }
  // Loading from a file and loading a cursor both end in null.
  EXPECT_EQ(LoadImageA(instance, "app.ico", IMAGE_ICON, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageA(instance, MAKEINTRESOURCE(IDR_APP), IMAGE_CURSOR, 0, 0, 0), nullptr);
}

TEST(RcLoadBitmap, DeviceBitmapWithTheFilePixels) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HBITMAP logo = LoadBitmapA(instance, MAKEINTRESOURCE(IDB_LOGO));
  ASSERT_NE(logo, nullptr);
  BITMAP info{};
  // GetObject returns the number of bytes it stored, so a full BITMAP gives its own size.
  ASSERT_EQ(GetObjectA(reinterpret_cast<HGDIOBJ>(logo), sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 21);
  EXPECT_EQ(info.bmHeight, 13);
  // The surface belongs to the bitmap, so its pixels are compared before DeleteObject.
  const platform::gdi::Surface* pixels = platform::gdi::SurfaceOfBitmap(logo);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(pixels->pixels, testsupport::ExpectedBmpPicture(testsupport::LogoBitmapShape()).pixels);
  EXPECT_TRUE(DeleteObject(logo));

  // Each side is handled on its own: the width of 80 is taken as asked, while the height of 0 is
  // left to the loader and comes out as 9, not in proportion to the width.
  HBITMAP stretched = static_cast<HBITMAP>(
      LoadImageA(instance, MAKEINTRESOURCE(IDB_BANNER), IMAGE_BITMAP, 80, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(stretched, nullptr);
  ASSERT_NE(GetObjectA(reinterpret_cast<HGDIOBJ>(stretched), sizeof info, &info), 0);
  EXPECT_EQ(info.bmWidth, 80);
  EXPECT_EQ(info.bmHeight, 9);
  DeleteObject(stretched);
  EXPECT_EQ(LoadBitmapA(instance, MAKEINTRESOURCE(IDR_APP)), nullptr);
}

TEST(RcManifest, TextAndRequestedLevel) {
  const std::string_view text = platform::rc::ManifestText();
  EXPECT_TRUE(text.starts_with("<?xml"));
  EXPECT_NE(text.find("ResourceTest.exe"), std::string_view::npos);
  EXPECT_TRUE(platform::rc::ManifestRequiresAdministrator());

  struct Case {
    const char* manifest;
    const char* level;
  };
  // The level is found whatever the namespace prefix, the quote style or the order of attributes.
  // An element inside a comment, one without the attribute and one whose tag never closes all give
  // an empty level.
  const Case cases[] = {
      {"<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>", "asInvoker"},
      {"<ms:requestedExecutionLevel uiAccess='false' level='highestAvailable'></ms:requestedExecutionLevel>",
       "highestAvailable"},
      {"<!-- <requestedExecutionLevel level=\"requireAdministrator\"/> -->", ""},
      {"<requestedPrivileges><requestedExecutionLevel/></requestedPrivileges>", ""},
      {"<requestedExecutionLevel level=\"requireAdministrator\"", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::rc::RequestedExecutionLevel(c.manifest), c.level) << c.manifest;
}

TEST(RcVersionInfo, FixedPartStringsAndTranslation) {
  const auto info = platform::rc::LoadVersionInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(info->fixed.dwFileVersionMS, 0x00030001u);
  EXPECT_EQ(info->fixed.dwFileVersionLS, 0x00020004u);
  EXPECT_EQ(info->fixed.dwProductVersionMS, 0x00030000u);
  EXPECT_EQ(info->fixed.dwProductVersionLS, 0u);
  EXPECT_EQ(info->fixed.dwFileFlagsMask, 0x3Fu);
  EXPECT_EQ(info->fixed.dwFileFlags, 0u);
  EXPECT_EQ(info->fixed.dwFileOS, 4u);
  EXPECT_EQ(info->fixed.dwFileType, 1u);
  EXPECT_EQ(info->stringValue("CompanyName"), "Quenfort");
  EXPECT_EQ(info->stringValue("FileVersion"), "3.1.2.4");
  EXPECT_EQ(info->stringValue("LegalCopyright"), "Copyright \xA9 2026");
  // A string that is not found gives an empty result and no failure.
  EXPECT_EQ(info->stringValue("ProductName"), "");
  // The key is the language and the code page in hexadecimal: 0409, then 04b0, which is the 1200
  // of the translation pair below. at() throws for an unknown key, so the count comes first.
  ASSERT_EQ(info->stringTables.count("040904b0"), 1u);
  EXPECT_EQ(info->stringTables.at("040904b0").size(), 4u);
  EXPECT_EQ(info->translations, (std::vector<std::pair<WORD, WORD>>{{0x0409, 1200}}));
}

TEST(RcVersionInfo, DamagedBlocksAreRefused) {
  const std::span<const std::uint8_t> block = ResourceBytes(MAKEINTRESOURCE(1), RT_VERSION);
  ASSERT_FALSE(block.empty());
  // Every truncation cuts the root node short of its own length.
  for (std::size_t n = 0; n < block.size(); ++n) {
    ASSERT_FALSE(platform::rc::ParseVersionResource(block.first(n)).has_value()) << "cut at " << n;
  }
  std::vector<std::uint8_t> copy(block.begin(), block.end());
  // The root node starts with three 16-bit fields, 6 bytes, and the key "VS_VERSION_INFO" with its
  // NUL, 32 bytes. That makes 38, padded to 40, where the fixed part begins.
  copy[40] ^= 0xFF;  // the fixed part's signature
  EXPECT_FALSE(platform::rc::ParseVersionResource(copy).has_value());
  // Restores the good block, so that the length is the only damage in the next check.
  copy.assign(block.begin(), block.end());
  copy[0] = 0xFF, copy[1] = 0xFF;  // a length beyond the data
  EXPECT_FALSE(platform::rc::ParseVersionResource(copy).has_value());
}

}  // namespace
