// SetDIBitsToDevice: palettized and true-colour DIBs, bottom-up and top-down rows, the source
// origin, banding by start scan and scan count, and row padding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gdi_test_support.h"

namespace {

using gdi_test::Canvas;

// A packed DIB built the way callers build one: header, colour table, padded rows.
struct PackedDib {
  std::vector<BYTE> block;
  int stride = 0;
  int width = 0;
  int height = 0;  // signed as in the header
  int bpp = 0;

  PackedDib(int w, int h, int bitsPerPixel, int colors) : stride(((w * bitsPerPixel + 31) / 32) * 4), width(w), height(h), bpp(bitsPerPixel) {
    block.assign(sizeof(BITMAPINFOHEADER) + 4 * colors + static_cast<std::size_t>(stride) * std::abs(h), 0xCD);
    BITMAPINFOHEADER hdr{};
    hdr.biSize = sizeof hdr;
    hdr.biWidth = w;
    hdr.biHeight = h;
    hdr.biPlanes = 1;
    hdr.biBitCount = static_cast<WORD>(bitsPerPixel);
    hdr.biCompression = BI_RGB;
    std::memcpy(block.data(), &hdr, sizeof hdr);
    m_colors = colors;
  }
  void setColor(int index, COLORREF c) {
    BYTE* q = block.data() + sizeof(BITMAPINFOHEADER) + 4 * index;
    q[0] = GetBValue(c);
    q[1] = GetGValue(c);
    q[2] = GetRValue(c);
    q[3] = 0;
  }
  BYTE* row(int memoryRow) { return block.data() + sizeof(BITMAPINFOHEADER) + 4 * m_colors + memoryRow * stride; }
  const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(block.data()); }
  // Writes value v at column x of a memory row for any depth (v = index or 0xRRGGBB).
  void put(int memoryRow, int x, unsigned v) {
    BYTE* r = row(memoryRow);
    switch (bpp) {
      case 1: r[x / 8] = static_cast<BYTE>((r[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8))); break;
      case 4: r[x / 2] = static_cast<BYTE>(x % 2 ? (r[x / 2] & 0xF0) | (v & 0xF) : (r[x / 2] & 0x0F) | ((v & 0xF) << 4)); break;
      case 8: r[x] = static_cast<BYTE>(v); break;
      default:
        r[3 * x] = static_cast<BYTE>(v);
        r[3 * x + 1] = static_cast<BYTE>(v >> 8);
        r[3 * x + 2] = static_cast<BYTE>(v >> 16);
    }
  }

 private:
  int m_colors = 0;
};

struct DepthCase {
  int bpp;
  int colors;
};

// The two memory rows of a bottom-up DIB get their own colours; the picture's top row must be
// the last memory row, at every depth.
TEST(SetDIBitsToDevice, BottomUpRowsLandWithTheFirstMemoryRowAtTheBottom) {
  const DepthCase depths[] = {{1, 2}, {4, 16}, {8, 256}, {24, 0}};
  for (const auto& [bpp, colors] : depths) {
    SCOPED_TRACE(std::to_string(bpp) + " bpp");
    const int w = 5, h = 2;
    PackedDib dib(w, h, bpp, colors);
    const COLORREF rowColor[2] = {RGB(255, 0, 0), RGB(0, 0, 255)};
    for (int r = 0; r < h; ++r) {
      const COLORREF c = rowColor[r];
      if (colors) dib.setColor(r, c);
      for (int x = 0; x < w; ++x) {
        dib.put(r, x, colors ? static_cast<unsigned>(r) : (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
      }
    }
    Canvas canvas(7, 4);
    const int lines = SetDIBitsToDevice(canvas.dc(), 1, 1, w, h, 0, 0, 0, h, dib.row(0), dib.info(), DIB_RGB_COLORS);
    EXPECT_EQ(lines, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) EXPECT_EQ(canvas.at(1 + x, 1 + y), rowColor[h - 1 - y]) << x << "," << y;
    }
    const auto ink = canvas.inkBounds();
    ASSERT_TRUE(ink);
    EXPECT_EQ(ink->left, 1);
    EXPECT_EQ(ink->top, 1);
    EXPECT_EQ(ink->right, 6);
    EXPECT_EQ(ink->bottom, 3);
  }
}

// An 8-bit DIB whose pixel (x, memory row r) holds index 10 * r + x, each index its own grey.
PackedDib NumberedDib(int w, int h) {
  PackedDib dib(w, h, 8, 256);
  for (int i = 0; i < 256; ++i) dib.setColor(i, RGB(i, i, i));
  for (int r = 0; r < std::abs(h); ++r) {
    for (int x = 0; x < w; ++x) dib.put(r, x, static_cast<unsigned>(10 * r + x));
  }
  return dib;
}

TEST(SetDIBitsToDevice, SourceOriginCountsFromTheLowerLeftOfABottomUpDib) {
  PackedDib dib = NumberedDib(6, 4);
  Canvas canvas(2, 2);
  // Source rectangle x 3..4, y 1..2 from the bottom: memory rows 1 and 2.
  SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 3, 1, 0, 4, dib.row(0), dib.info(), DIB_RGB_COLORS);
  EXPECT_EQ(canvas.at(0, 0), RGB(23, 23, 23));
  EXPECT_EQ(canvas.at(1, 0), RGB(24, 24, 24));
  EXPECT_EQ(canvas.at(0, 1), RGB(13, 13, 13));
  EXPECT_EQ(canvas.at(1, 1), RGB(14, 14, 14));
}

TEST(SetDIBitsToDevice, TopDownDibCountsFromTheUpperLeft) {
  PackedDib dib = NumberedDib(4, -3);
  Canvas canvas(4, 3);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 4, 3, 0, 0, 0, 3, dib.row(0), dib.info(), DIB_RGB_COLORS), 3);
  EXPECT_EQ(canvas.at(2, 0), RGB(2, 2, 2));
  EXPECT_EQ(canvas.at(1, 2), RGB(21, 21, 21));
}

TEST(SetDIBitsToDevice, BandsDrawOnlyTheScanLinesTheyHold) {
  PackedDib dib = NumberedDib(3, 4);
  Canvas canvas(3, 4);
  // The band holds scan lines 1 and 2 (memory rows 1 and 2); bits point at its first row.
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 3, 4, 0, 0, 1, 2, dib.row(1), dib.info(), DIB_RGB_COLORS), 2);
  EXPECT_EQ(canvas.at(0, 0), RGB(255, 255, 255));  // scan 3, not in the band
  EXPECT_EQ(canvas.at(0, 1), RGB(20, 20, 20));
  EXPECT_EQ(canvas.at(2, 2), RGB(12, 12, 12));
  EXPECT_EQ(canvas.at(0, 3), RGB(255, 255, 255));  // scan 0, not in the band
}

TEST(SetDIBitsToDevice, RowPaddingIsSkippedAndDestinationClipped) {
  // Width 5 at 8 bits has 3 padding bytes per row; they must never show.
  PackedDib dib = NumberedDib(5, 2);
  Canvas canvas(4, 2);
  SetDIBitsToDevice(canvas.dc(), -1, 0, 5, 2, 0, 0, 0, 2, dib.row(0), dib.info(), DIB_RGB_COLORS);
  EXPECT_EQ(canvas.at(0, 0), RGB(11, 11, 11));
  EXPECT_EQ(canvas.at(3, 0), RGB(14, 14, 14));
  EXPECT_EQ(canvas.at(3, 1), RGB(4, 4, 4));
}

TEST(SetDIBitsToDevice, RejectsWhatItCannotRead) {
  PackedDib dib = NumberedDib(2, 2);
  Canvas canvas(2, 2);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, nullptr, dib.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 0, 2, dib.row(0), dib.info(), 1), 0);
  EXPECT_EQ(SetDIBitsToDevice(canvas.dc(), 0, 0, 2, 2, 0, 0, 5, 2, dib.row(0), dib.info(), DIB_RGB_COLORS), 0);
  EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 2, 2, 0, 0, 0, 2, dib.row(0), dib.info(), DIB_RGB_COLORS), 0);
  EXPECT_FALSE(canvas.inkBounds());
}

}  // namespace
