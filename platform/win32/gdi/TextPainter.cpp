#include "platform/win32/gdi/TextPainter.h"

namespace platform::gdi {

void TextPainter::paintBar(int x0, int x1, int top, int thickness, std::uint32_t color) {
  if (x1 > x0) m_target.fillRect(RECT{x0, top, x1, top + thickness}, color);
}

void TextPainter::paintLine(const MarkedText& line, int x, int top, const TextStyle& style,
                            const std::vector<int>* positions) {
  const std::vector<int> ownPositions = positions ? std::vector<int>() : PenPositions(line.text, advanceFunction(), m_options);
  const std::vector<int>& xs = positions ? *positions : ownPositions;
  const TEXTMETRICA& tm = m_font.metrics();
  const int baseline = top + tm.tmAscent;
  const int width = xs.back();
  if (style.opaque) m_target.fillRect(RECT{x, top, x + width, top + tm.tmHeight}, style.background);

  if (style.glyphs) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      const Glyph& g = m_font.glyph(static_cast<unsigned char>(line.text[i]));
      if (g.coverage.empty()) continue;
      const int left = x + xs[i] + g.left, gTop = baseline - g.top;
      m_target.forEachSpan(RECT{left, gTop, left + g.width, gTop + g.height}, [&](int y, int x0, int x1) {
        const std::uint8_t* row = g.coverage.data() + static_cast<std::size_t>(y - gTop) * g.width;
        for (int px = x0; px < x1; ++px) {
          if (const unsigned c = row[px - left]) m_target.blendAt(px, y, style.color, c);
        }
      });
    }
    if (m_font.underline()) {
      paintBar(x, x + width, baseline + m_font.underlineOffset(), m_font.underlineThickness(), style.color);
    }
    if (m_font.strikeOut()) {
      paintBar(x, x + width, baseline - m_font.strikeOutOffset(), m_font.strikeOutThickness(), style.color);
    }
  }
  if (style.mnemonics) {
    for (std::size_t i = 0; i < line.text.size(); ++i) {
      if (line.underlined[i]) {
        paintBar(x + xs[i], x + xs[i + 1], baseline + m_font.underlineOffset(), m_font.underlineThickness(),
                 style.color);
      }
    }
  }
}

}  // namespace platform::gdi
