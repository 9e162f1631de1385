// The .ico reader over arbitrary bytes, as the resource compiler reads an icon file, and the
// decoding of a single icon image, as loading an icon resource reads it at run time, followed by
// the scaling to the size the program asks for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "platform/formats/ico_reader.h"

using namespace platform::rc;

namespace {

void checkIconPicture(const DecodeResult& decoded) {
  if (!decoded.ok()) {
    FUZZ_CHECK(decoded.picture.pixels.empty(), "a failed read hands out no pixels");
    return;
  }
  const Picture& picture = decoded.picture;
  FUZZ_CHECK(picture.width > 0 && picture.width <= kMaxIconSide, "width within the icon limit");
  FUZZ_CHECK(picture.height > 0 && picture.height <= kMaxIconSide, "height within the icon limit");
  FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height,
             "one pixel for every place of the picture");
  const Picture small = ScalePicture(picture, 16, 16);
  FUZZ_CHECK(small.pixels.size() == 256, "scaled to the size asked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  const IconFile icon = ReadIcoFile(bytes);
  if (icon.error.empty()) {
    FUZZ_CHECK(!icon.images.empty() && icon.images.size() <= kMaxIconImages, "an icon holds 1 to 256 images");
    for (const IconFileImage& image : icon.images) {
      FUZZ_CHECK(image.bytes.data() >= bytes.data() &&
                     image.bytes.data() + image.bytes.size() <= bytes.data() + bytes.size(),
                 "an image lies inside the file");
      const DecodeResult decoded = DecodeIconImage(image.bytes);
      FUZZ_CHECK(decoded.ok(), "an image that the directory check passed decodes");
      FUZZ_CHECK(decoded.picture.width == image.width && decoded.picture.height == image.height,
                 "the directory reports the image's own size");
    }
  } else {
    FUZZ_CHECK(icon.images.empty(), "a refused file lists no images");
  }

  checkIconPicture(DecodeIconImage(bytes));
  return 0;
}
