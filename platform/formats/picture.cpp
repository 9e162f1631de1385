/*
 * Resamples pictures and reads PNG streams into them. ScalePicture has boxTaps work out, once per
 * axis, which source pixels each output column and row covers, then blends them in premultiplied
 * colour and converts back to straight alpha. DecodePng has libpng read the header, refuses sizes
 * beyond the limits, and then allocates the pixels and fills them. Failure shows as an empty
 * picture in the first and as an error text in the second.
 */
#include "platform/formats/picture.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace platform::rc {

namespace {

// One output column or row of the box filter: the source pixels it covers and how much of each.
struct Tap {
  int index;
  // Covered length in source pixels at first; boxTaps then divides it by the total, so that one
  // output pixel's weights add up to 1.
  double weight;
};

// Output pixel t covers the source from t * scale to (t + 1) * scale. Shrinking 3 to 2 gives scale
// 1.5: output 0 covers pixel 0 and half of pixel 1, with weights 2/3 and 1/3. Enlarging 2 to 4,
// output 1 covers 0.5 to 1 and takes pixel 0 alone.
std::vector<std::vector<Tap>> boxTaps(int sourceSize, int targetSize) {
  std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(targetSize));
  const double scale = static_cast<double>(sourceSize) / targetSize;
  for (int t = 0; t < targetSize; ++t) {
    const double begin = t * scale;
    const double end = (t + 1) * scale;
    double total = 0;
    for (int s = static_cast<int>(std::floor(begin)); s < sourceSize && s < end; ++s) {
      const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
      if (covered <= 0) continue;
      taps[t].push_back({s, covered});
      total += covered;
    }
    for (Tap& tap : taps[t]) tap.weight /= total;
  }
  return taps;
}

}  // namespace

Picture ScalePicture(Picture source, int width, int height) {
  // Both limits matter: 16384 x 16384 passes the side test but has sixteen times the permitted
  // number of pixels.
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      std::int64_t{width} * height > kMaxPicturePixels || source.pixels.empty()) {
    return {};
  }
  if (source.width == width && source.height == height) return source;
  Picture result{width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height)};

  // A box filter is separable, so a source pixel's weight is its row weight times its column
  // weight, and each axis needs its taps computed just once.
  const auto columns = boxTaps(source.width, width);
  const auto rows = boxTaps(source.height, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double a = 0, r = 0, g = 0, b = 0;
      for (const Tap& row : rows[y]) {
        for (const Tap& column : columns[x]) {
          const std::uint32_t p = source.at(column.index, row.index);
          const double w = row.weight * column.weight;
          const double alpha = (p >> 24) / 255.0;
          // Opaque red and a fully transparent pixel at equal weight give a = 0.5 and r = 127.5;
          // channel() divides that back to 255, so the edge stays pure red at half alpha.
          a += w * alpha;
          r += w * alpha * ((p >> 16) & 0xFF);
          g += w * alpha * ((p >> 8) & 0xFF);
          b += w * alpha * (p & 0xFF);
        }
      }
      auto channel = [&](double premultiplied) {
        // When every covered pixel is transparent, a is 0 and there is no colour to recover.
        return a > 0 ? static_cast<std::uint32_t>(std::lround(std::clamp(premultiplied / a, 0.0, 255.0)))
                     : 0u;
      };
      const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(a * 255.0, 0.0, 255.0)));
      result.pixels[static_cast<std::size_t>(y) * width + x] =
          (alpha << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }
  }
  return result;
}

bool IsPng(std::span<const std::uint8_t> bytes) {
  static constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  return bytes.size() >= kSignature.size() && std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

DecodeResult DecodePng(std::span<const std::uint8_t> bytes, int maxSide) {
  static_assert(std::endian::native == std::endian::little,
                "BGRA bytes are read straight into 0xAARRGGBB words");
  DecodeResult result;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // libpng's simplified reader checks every chunk against the buffer; it owns its state until
  // png_image_finish_read succeeds or png_image_free runs.
  struct ImageGuard {
    png_image& image;
    ~ImageGuard() { png_image_free(&image); }
  } guard{image};

  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    result.error = std::string("not a readable PNG image: ") + image.message;
    return result;
  }
  if (image.width == 0 || image.height == 0 || image.width > static_cast<png_uint_32>(maxSide) ||
      image.height > static_cast<png_uint_32>(maxSide) ||
      std::int64_t{image.width} * image.height > kMaxPicturePixels) {
    result.error = "PNG image of " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                   " pixels is larger than allowed";
    return result;
  }
  // libpng converts the stream's own colour type to this format. It must be set before
  // PNG_IMAGE_ROW_STRIDE, which takes the channel count from it.
  image.format = PNG_FORMAT_BGRA;
  Picture& picture = result.picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  // A positive stride stores the rows top-down, as Picture needs. No background is required
  // because the format keeps alpha, and no colour map because it is not indexed.
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(),
                             static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(image)), nullptr)) {
    result.error = std::string("corrupt PNG image: ") + image.message;
    // Rows may have been written before the failure, so the partial picture is discarded.
    result.picture = {};
  }
  return result;
}

}  // namespace platform::rc
