// The PNG reader over arbitrary bytes, as an icon's PNG image reaches it, and the scaling that
// loading an icon at another size puts the picture through.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "platform/formats/picture.h"

using namespace platform::rc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const DecodeResult decoded = DecodePng(bytes, kMaxIconSide);
  if (!decoded.ok()) {
    FUZZ_CHECK(decoded.picture.pixels.empty(), "a failed read hands out no pixels");
    return 0;
  }
  const Picture& picture = decoded.picture;
  FUZZ_CHECK(IsPng(bytes), "only a stream with the PNG signature reads as a PNG");
  FUZZ_CHECK(picture.width > 0 && picture.width <= kMaxIconSide, "width within the limit");
  FUZZ_CHECK(picture.height > 0 && picture.height <= kMaxIconSide, "height within the limit");
  FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height,
             "one pixel for every place of the picture");

  const Picture small = ScalePicture(picture, 16, 16);
  FUZZ_CHECK(small.width == 16 && small.height == 16 && small.pixels.size() == 256,
             "scaled to the size asked");
  return 0;
}
