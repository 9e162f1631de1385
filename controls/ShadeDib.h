// CShadeDib: a small in-memory device-independent bitmap. Header, colour table and bottom-up pixel
// rows share one block laid out as a packed DIB, so showing the picture is a single
// SetDIBitsToDevice call with no per-pixel work. The shaded backgrounds and the shade buttons'
// state pictures are 8-bit palettized surfaces of this kind.
#pragma once

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/mfc.h"

class CShadeDib {
 public:
  CShadeDib();
  ~CShadeDib() = default;

  // A surface owns its block alone; CopyFrom is the one way to duplicate it.
  CShadeDib(const CShadeDib&) = delete;
  CShadeDib& operator=(const CShadeDib&) = delete;

  // Frees any previous block and allocates a new one for the given size and depth (normalised to
  // 1, 4, 8 or 24 bits). The colour table and pixel bytes are left for the caller to fill. Returns
  // the block, or null when it cannot be allocated; the surface then has no image.
  BYTE* Create(int nWidth, int nHeight, int nBitsPerPixel);

  bool HasImage() const { return m_pBlock != nullptr; }
  // The packed DIB itself (header, colour table, rows); null without image.
  const BYTE* Block() const { return m_pBlock.get(); }
  UINT PaletteBytes() const { return m_nColors * 4u; }
  UINT TotalBytes() const { return m_Header.biSize + PaletteBytes() + m_Header.biSizeImage; }
  // Start of the bottom pixel row (rows follow upward, Stride() bytes apart); null without image.
  BYTE* PixelData() const {
    if (!m_pBlock) return nullptr;
    // The pixels follow the header and the colour table; the header's size is the block's own
    // first field, as in any packed DIB.
    DWORD headerBytes = 0;
    std::memcpy(&headerBytes, m_pBlock.get(), sizeof headerBytes);
    return m_pBlock.get() + headerBytes + PaletteBytes();
  }

  // Copies the picture one to one onto the device context, its top-left corner at (x, y).
  bool DrawAt(HDC hDC, int x, int y) const;

  void SetPaletteColor(int nIndex, int nRed, int nGreen, int nBlue);
  // Stores a palette index at column x of row y, y counting from the top of the picture. For 8-bit
  // surfaces, which take one byte per pixel; points outside the picture are ignored. Inline, as
  // strokes are drawn with it point by point.
  void PutPixel(int x, int y, int nIndex) {
    if (!m_pBlock || m_nColors == 0 || BitCount() != 8) return;
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return;
    const std::size_t memoryRow = static_cast<std::size_t>(Height() - 1 - y);
    PixelData()[memoryRow * m_nStride + static_cast<std::size_t>(x)] = static_cast<BYTE>(nIndex & 0xFF);
  }
  // Mixes every colour-table entry with the colour: new = (old * (100 - percent) + tint * percent) / 100.
  void TintPalette(COLORREF color, int nPercent);
  // Makes this surface an equal, independent copy of the source (or empty when the source is).
  void CopyFrom(const CShadeDib& source);
  void ZeroPixels();

  // Geometry, always from the members and never from the block.
  int Width() const { return m_Header.biWidth; }
  int Height() const { return m_Header.biHeight; }
  int BitCount() const { return m_Header.biBitCount; }
  UINT Stride() const { return m_nStride; }
  UINT ColorCount() const { return m_nColors; }
  const BITMAPINFOHEADER& Header() const { return m_Header; }
  // The colour table inside the block; null without image or without a table.
  const RGBQUAD* ColorTable() const;

 private:
  struct FreeBlock {
    void operator()(BYTE* p) const { std::free(p); }
  };

  RGBQUAD* MutableColorTable();

  std::unique_ptr<BYTE[], FreeBlock> m_pBlock;
  BITMAPINFOHEADER m_Header;
  DWORD m_nStride;
  WORD m_nColors;
};
