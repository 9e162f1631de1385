// The .bmp reader over arbitrary bytes: a file decodes as a picture, or is refused with a reason,
// and the packed DIB that the resource compiler makes of it decodes as the same picture at run
// time. The bytes are also read as a bitmap resource (a packed DIB) straight away.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzCheck.h"
#include "platform/formats/bmp_reader.h"

using namespace platform::rc;

namespace {

void checkPicture(const DecodeResult& decoded) {
  if (!decoded.ok()) {
    FUZZ_CHECK(decoded.picture.pixels.empty(), "a failed read hands out no pixels");
    return;
  }
  const Picture& picture = decoded.picture;
  FUZZ_CHECK(picture.width > 0 && picture.width <= kMaxPictureSide, "width within the limit");
  FUZZ_CHECK(picture.height > 0 && picture.height <= kMaxPictureSide, "height within the limit");
  FUZZ_CHECK(std::int64_t{picture.width} * picture.height <= kMaxPicturePixels, "size within the limit");
  FUZZ_CHECK(picture.pixels.size() == static_cast<std::size_t>(picture.width) * picture.height,
             "one pixel for every place of the picture");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  const DecodeResult file = DecodeBmpFile(bytes);
  checkPicture(file);
  const PackedDib packed = PackBmpFile(bytes);
  FUZZ_CHECK(file.ok() == packed.error.empty(), "the compiler packs exactly the files the reader takes");
  if (file.ok()) {
    const DecodeResult resource = DecodePackedDib(packed.bytes);
    FUZZ_CHECK(resource.ok(), "a packed file reads back as a resource");
    FUZZ_CHECK(resource.picture.width == file.picture.width &&
                   resource.picture.height == file.picture.height &&
                   resource.picture.pixels == file.picture.pixels,
               "the resource shows the picture the file holds");
  } else {
    FUZZ_CHECK(packed.bytes.empty(), "a refused file packs into nothing");
  }

  checkPicture(DecodePackedDib(bytes));
  return 0;
}
