// Paints lines of narrow text with a realized font onto a raster target: the optional opaque
// cell, the glyphs (coverage-blended in the text colour), the font's underline and strike-out,
// and mnemonic underlines.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/gdi/FontEngine.h"
#include "platform/win32/gdi/RasterTarget.h"
#include "platform/win32/gdi/TextLayout.h"

namespace platform::gdi {

struct TextStyle {
  std::uint32_t color = 0xFF000000u;
  bool opaque = false;  // fill the text cell with `background` first (OPAQUE background mode)
  std::uint32_t background = 0xFFFFFFFFu;
  bool glyphs = true;     // false: only the mnemonic underlines (DT_PREFIXONLY)
  bool mnemonics = true;  // false: mnemonics stay hidden (DT_HIDEPREFIX)
};

class TextPainter {
 public:
  TextPainter(RasterTarget& target, RealizedFont& font, LayoutOptions options = {})
      : m_target(target), m_font(font), m_options(options) {}

  AdvanceFunction advanceFunction() const {
    return [&font = m_font](unsigned char c) { return font.advance(c); };
  }
  int width(const MarkedText& line) const { return TextWidth(line.text, advanceFunction(), m_options); }

  // Paints one line whose cell's top-left corner is at (x, top), device pixels. `positions`
  // (pen offsets, size n + 1) overrides the font's advances when given.
  void paintLine(const MarkedText& line, int x, int top, const TextStyle& style,
                 const std::vector<int>* positions = nullptr);

 private:
  void paintBar(int x0, int x1, int top, int thickness, std::uint32_t color);

  RasterTarget& m_target;
  RealizedFont& m_font;
  LayoutOptions m_options;
};

}  // namespace platform::gdi
