// Fonts through FreeType and fontconfig. A LOGFONT is realized once into a face at a pixel size
// with Windows-style metrics; glyphs of the 256 narrow characters are rendered on first use and
// kept. The dialog faces of Windows map to Liberation Sans, everything else to DejaVu Sans.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/gdi/gdi.h"

namespace platform::gdi {

// One rendered glyph: coverage 0..255 per pixel, placed relative to the pen on the baseline.
struct Glyph {
  int width = 0;
  int height = 0;
  int left = 0;  // from the pen position to the bitmap's left column
  int top = 0;   // from the baseline up to the bitmap's top row
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

// The Unicode character of a byte of narrow text: code page 1252 (0x80-0x9F hold the typographic
// characters; its five unassigned bytes and every other byte keep their own value).
char32_t UnicodeFromCp1252(unsigned char byte);

class RealizedFont {
 public:
  ~RealizedFont();
  RealizedFont(const RealizedFont&) = delete;
  RealizedFont& operator=(const RealizedFont&) = delete;

  const TEXTMETRICA& metrics() const { return m_metrics; }
  // The glyph of one narrow character; rendered on first use.
  const Glyph& glyph(unsigned char byte);
  int advance(unsigned char byte) { return glyph(byte).advance; }

  bool underline() const { return m_metrics.tmUnderlined != 0; }
  bool strikeOut() const { return m_metrics.tmStruckOut != 0; }
  // Lines in pixels relative to the baseline: underline top below it, strike-out top above it.
  int underlineOffset() const { return m_underlineOffset; }
  int underlineThickness() const { return m_underlineThickness; }
  int strikeOutOffset() const { return m_strikeOutOffset; }
  int strikeOutThickness() const { return m_strikeOutThickness; }
  // The file the face came from (tests check the face mapping).
  const std::string& file() const { return m_file; }

 private:
  friend class FontEngine;
  RealizedFont() = default;

  struct FaceDeleter {
    void operator()(void* face) const;
  };

  // The library outlives every face made from it, whichever is released last at exit.
  std::shared_ptr<void> m_library;            // FT_Library
  std::unique_ptr<void, FaceDeleter> m_face;  // FT_Face
  std::string m_file;
  bool m_synthBold = false;
  bool m_synthItalic = false;
  bool m_monochrome = false;
  TEXTMETRICA m_metrics{};
  int m_underlineOffset = 1;
  int m_underlineThickness = 1;
  int m_strikeOutOffset = 3;
  int m_strikeOutThickness = 1;
  std::array<std::optional<Glyph>, 256> m_glyphs;
  std::mutex m_mutex;
};

class FontEngine {
 public:
  static FontEngine& instance();

  // Null only when neither the mapped face nor the fallback can be loaded.
  std::shared_ptr<RealizedFont> realize(const LOGFONTA& logFont);

 private:
  FontEngine();
  std::shared_ptr<RealizedFont> load(const LOGFONTA& logFont);

  // Sets fontconfig up on first use and releases its configuration at exit, so leak checkers
  // see a clean process.
  struct FontconfigSession {
    FontconfigSession();
    ~FontconfigSession();
  };

  std::mutex m_mutex;
  std::optional<FontconfigSession> m_fontconfig;  // only once a face is not where it belongs
  std::shared_ptr<void> m_library;                // FT_Library
  std::map<std::string, std::shared_ptr<RealizedFont>> m_cache;
};

}  // namespace platform::gdi
