/*
 * Validates the entire icon before touching the disk, then decodes and writes its images one by
 * one. The widths found in the icon and the sizes named by the caller are gathered into two sets
 * that must be equal, so a mismatch leaves no files behind. A decoding or writing failure midway
 * stops the loop and keeps the PNGs already written.
 */
#include "packaging/HicolorIcons.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <set>
#include <system_error>

#include "platform/formats/ico_reader.h"

namespace packaging {

namespace {

// libpng's simplified writer: one call, no timestamp chunk, so the same icon always gives the same
// bytes and the package builds reproducibly.
std::string writePng(const platform::rc::Picture& picture, const std::filesystem::path& path) {
  static_assert(std::endian::native == std::endian::little,
                "0xAARRGGBB words are written as BGRA bytes");
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_BGRA;
  // The first 0 keeps libpng from converting to 8-bit, and the second, the row stride, says that
  // rows follow each other without padding.
  const bool written = png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr);
  const std::string message = image.message;
  png_image_free(&image);
  return written ? std::string() : "cannot write " + path.string() + ": " + message;
}

// The set yields its sizes in ascending order, so {32, 16} reads "16, 32".
std::string sizeList(const std::set<int>& sizes) {
  std::string text;
  for (const int size : sizes) text += (text.empty() ? "" : ", ") + std::to_string(size);
  return text;
}

}  // namespace

std::string ExportHicolorIcons(std::span<const std::uint8_t> ico, const std::string& name,
                               const std::filesystem::path& themeFolder, const std::vector<int>& sizes) {
  const platform::rc::IconFile icon = platform::rc::ReadIcoFile(ico);
  if (!icon.error.empty()) return "not a usable icon: " + icon.error;

  std::set<int> held;
  for (const auto& image : icon.images) {
    if (image.width != image.height) {
      return "icon image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
             " pixels is not square";
    }
    // Two images of one size would share a path, the later overwriting the earlier, and the set
    // comparison below could not tell.
    if (!held.insert(image.width).second) return "icon holds two images of " + std::to_string(image.width) + " px";
  }
  // As a set, the order and repeats of the named sizes do not matter: 32 16 16 matches an icon
  // holding 16 and 32.
  const std::set<int> named(sizes.begin(), sizes.end());
  if (held != named) {
    return "icon holds the sizes " + sizeList(held) + " but the sizes named are " + sizeList(named);
  }

  for (const auto& image : icon.images) {
    platform::rc::DecodeResult decoded = platform::rc::DecodeIconImage(image.bytes);
    if (!decoded.ok()) return decoded.error;
    const std::string size = std::to_string(image.width);
    const std::filesystem::path folder = themeFolder / (size + "x" + size) / "apps";
    std::error_code error;
    // A folder that already exists is no error, so exporting again overwrites the earlier PNGs.
    std::filesystem::create_directories(folder, error);
    if (error) return "cannot create " + folder.string() + ": " + error.message();
    if (std::string failure = writePng(decoded.picture, folder / (name + ".png")); !failure.empty()) {
      return failure;
    }
  }
  return {};
}

}  // namespace packaging
