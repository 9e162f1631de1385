/*
 * Judges a drawn PNG against a stored one by decoding both and marking the pixels whose worst
 * channel is off by more than the tolerance. The marked pixels are then counted against a share of
 * the whole picture, so a few strays can pass. A failure reuses the same marks to draw the
 * difference picture. In update mode the actual file is copied over the reference and neither is
 * decoded.
 */
#include "reference_image.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "platform/formats/picture.h"
#include "platform/win32/gdi/surface.h"

namespace testsupport {
namespace {

// Only the exact value "1" turns updating on; unset, empty or "yes" still compares.
bool UpdateRequested() {
  const char* update = std::getenv("CB_UPDATE_REFERENCES");
  return update != nullptr && std::string(update) == "1";
}

// Sets `picture` only on success and `error` only on failure.
bool ReadPng(const std::string& path, platform::rc::Picture& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  platform::rc::DecodeResult decoded = platform::rc::DecodePng(bytes, platform::rc::kMaxPictureSide);
  if (!decoded.ok()) {
    error = path + ": " + decoded.error;
    return false;
  }
  picture = std::move(decoded.picture);
  return true;
}

int LargestChannelDifference(std::uint32_t a, std::uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Both channels become int before the subtraction, which would wrap if unsigned: 0x10 against
    // 0x20 gives 16.
    const int difference =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    largest = std::max(largest, difference);
  }
  return largest;
}

// Differing pixels in red over a pale copy of the actual picture.
void WriteDifference(const platform::rc::Picture& actual, const std::vector<bool>& differs,
                     const std::string& path) {
  platform::gdi::Surface picture(actual.width, actual.height, 0);
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      const std::uint32_t p = actual.at(x, y);
      // Three parts white to one part colour: 0 becomes 191 and 255 stays 255, so the red marks
      // stand out.
      const auto pale = [p](int shift) { return (((p >> shift) & 0xFF) + 3 * 255) / 4; };
      picture.at(x, y) = differs[static_cast<std::size_t>(y) * actual.width + x]
                             ? 0xFFFF0000u
                             : 0xFF000000u | (pale(16) << 16) | (pale(8) << 8) | pale(0);
    }
  }
  platform::gdi::WritePng(picture, path.c_str());
}

}  // namespace

::testing::AssertionResult MatchesReference(const std::string& actualPath, const std::string& referencePath,
                                            ImageTolerance tolerance) {
  // Comes before any reading, so that a first reference can be made where none exists yet.
  if (UpdateRequested()) {
    std::filesystem::create_directories(std::filesystem::path(referencePath).parent_path());
    std::filesystem::copy_file(actualPath, referencePath, std::filesystem::copy_options::overwrite_existing);
    return ::testing::AssertionSuccess() << "wrote " << referencePath;
  }
  platform::rc::Picture actual;
  platform::rc::Picture reference;
  std::string error;
  if (!ReadPng(actualPath, actual, error) || !ReadPng(referencePath, reference, error))
    return ::testing::AssertionFailure() << error;
  // The loop below walks both pictures with one set of coordinates, so their sizes must agree
  // first.
  if (actual.width != reference.width || actual.height != reference.height) {
    return ::testing::AssertionFailure() << actualPath << " is " << actual.width << "x" << actual.height
                                         << ", its reference " << reference.width << "x" << reference.height;
  }

  std::vector<bool> differs(actual.pixels.size());
  std::size_t count = 0;
  std::ostringstream first;
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (LargestChannelDifference(actual.at(x, y), reference.at(x, y)) <= tolerance.channel) continue;
      differs[static_cast<std::size_t>(y) * actual.width + x] = true;
      if (count++ == 0) {
        first << std::hex << "first at " << std::dec << x << "," << y << ": 0x" << std::hex << actual.at(x, y)
              << " where the reference has 0x" << reference.at(x, y);
      }
    }
  }
  // With a share of 0.005, a 200 x 100 picture may have 100 differing pixels; a share of 0 allows
  // none.
  const double allowed = tolerance.pixelShare * static_cast<double>(actual.pixels.size());
  if (static_cast<double>(count) <= allowed) return ::testing::AssertionSuccess();

  // Drops the last four characters, so the path must end in an extension such as ".png":
  // "out/a.png" gives "out/a-diff.png".
  const std::string diffPath = actualPath.substr(0, actualPath.size() - 4) + "-diff.png";
  WriteDifference(actual, differs, diffPath);
  return ::testing::AssertionFailure()
         << actualPath << " differs from " << referencePath << " in " << count << " pixels (" << first.str()
         << "); see " << diffPath << ". A change made on purpose: run again with CB_UPDATE_REFERENCES=1.";
}

}  // namespace testsupport
