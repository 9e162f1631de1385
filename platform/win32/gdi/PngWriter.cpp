// PNG output of framebuffers and bitmaps through libpng, for tests and for looking at results.
#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/win32/gdi/DeviceContext.h"
#include "platform/win32/gdi/HandleTable.h"
#include "platform/win32/gdi/surface.h"

namespace platform::gdi {
namespace {

// unique_ptr calls its deleter just for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Owns libpng's write state; libpng reports errors by longjmp, which this object must survive.
class PngWriteState {
 public:
  // Either pointer may stay null when libpng cannot allocate; WriteRows tests both before it uses
  // them.
  PngWriteState() {
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  ~PngWriteState() { png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr); }
  PngWriteState(const PngWriteState&) = delete;
  PngWriteState& operator=(const PngWriteState&) = delete;

  png_structp png() const { return m_png; }
  png_infop info() const { return m_info; }

 private:
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

// Turns 0xAARRGGBB pixels into the byte order PNG wants: 0xFF102030 becomes 10 20 30, followed by
// FF when alpha is kept. The buffer is sized from width and height but filled from `pixels`, so
// the two must agree.
std::vector<png_byte> PackRows(const Surface& surface, bool keepAlpha) {
  const int channels = keepAlpha ? 4 : 3;
  // Widening before the multiplication keeps a large surface from overflowing int.
  std::vector<png_byte> bytes(static_cast<std::size_t>(surface.width) * surface.height * channels);
  std::size_t o = 0;
  for (std::uint32_t p : surface.pixels) {
    bytes[o++] = static_cast<png_byte>(p >> 16);
    bytes[o++] = static_cast<png_byte>(p >> 8);
    bytes[o++] = static_cast<png_byte>(p);
    if (keepAlpha) bytes[o++] = static_cast<png_byte>(p >> 24);
  }
  return bytes;
}

bool WriteRows(std::FILE* file, const Surface& surface, bool keepAlpha, std::vector<png_byte>& bytes) {
  PngWriteState state;
  if (!state.png() || !state.info()) return false;
  // The row table, like `state`, is built before setjmp, so a longjmp skips no constructor and the
  // early return still destroys both.
  std::vector<png_bytep> rows(static_cast<std::size_t>(surface.height));
  const std::size_t stride = static_cast<std::size_t>(surface.width) * (keepAlpha ? 4 : 3);
  for (int y = 0; y < surface.height; ++y) rows[y] = bytes.data() + y * stride;
  // A libpng error in one of the calls below lands here a second time with a non-zero value. The
  // jump target must be set before the first of them.
  if (setjmp(png_jmpbuf(state.png()))) return false;
  png_init_io(state.png(), file);
  png_set_IHDR(state.png(), state.info(), static_cast<png_uint_32>(surface.width),
               static_cast<png_uint_32>(surface.height), 8,
               keepAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(state.png(), state.info());
  png_write_image(state.png(), rows.data());
  png_write_end(state.png(), nullptr);
  return true;
}

}  // namespace

bool WritePng(const Surface& surface, const char* path, bool keepAlpha) {
  // Checked before fopen, because "wb" would already have emptied an existing file.
  if (!path || surface.width <= 0 || surface.height <= 0) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "wb"));
  if (!file) return false;
  auto bytes = PackRows(surface, keepAlpha);
  return WriteRows(file.get(), surface, keepAlpha, bytes);
}

bool WriteDCPng(HDC dc, const char* path) {
  auto context = FindDC(dc);
  Surface* surface = context ? context->surface() : nullptr;
  return surface && WritePng(*surface, path);
}

bool WriteBitmapPng(HBITMAP bitmap, const char* path) {
  auto object = FindBitmap(bitmap);
  return object && WritePng(object->pixels(), path);
}

}  // namespace platform::gdi
