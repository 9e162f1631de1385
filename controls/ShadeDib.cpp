#include "controls/ShadeDib.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr DWORD kHeaderBytes = sizeof(BITMAPINFOHEADER);

// The depth argument is read as a 16-bit unsigned value, the width of biBitCount, and rounded up
// to the next depth a packed DIB of ours can have.
int NormalisedDepth(int nBitsPerPixel) {
  const WORD bits = static_cast<WORD>(nBitsPerPixel);
  if (bits <= 1) return 1;
  if (bits <= 4) return 4;
  if (bits <= 8) return 8;
  return 24;
}

WORD ColorCountOf(int nDepth) {
  switch (nDepth) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;  // 24-bit pixels carry their colours themselves
  }
}

BYTE LowByte(std::int64_t value) { return static_cast<BYTE>(value & 0xFF); }

}  // namespace

CShadeDib::CShadeDib() : m_Header{}, m_nStride(0), m_nColors(0) { m_Header.biSize = kHeaderBytes; }

BYTE* CShadeDib::Create(int nWidth, int nHeight, int nBitsPerPixel) {
  m_pBlock.reset();

  const int depth = NormalisedDepth(nBitsPerPixel);
  m_nColors = ColorCountOf(depth);
  // Rows are padded to whole 32-bit words, as every DIB's are.
  m_nStride = ((static_cast<DWORD>(nWidth) * static_cast<DWORD>(depth) + 31) >> 5) * 4;

  m_Header = BITMAPINFOHEADER{};
  m_Header.biSize = kHeaderBytes;
  m_Header.biWidth = nWidth;
  m_Header.biHeight = nHeight;  // positive: the first row in memory is the bottom row
  m_Header.biPlanes = 1;
  m_Header.biBitCount = static_cast<WORD>(depth);
  m_Header.biCompression = BI_RGB;
  m_Header.biSizeImage = m_nStride * static_cast<DWORD>(nHeight);

  // The same sizes without 32-bit wrap-around. A picture whose bytes do not fit the header's
  // 32-bit fields cannot be described by it; it is refused like a failed allocation instead of
  // getting a block smaller than the rows that will be written into it.
  if (nWidth < 0 || nHeight < 0) return nullptr;
  const std::uint64_t exactStride = ((static_cast<std::uint64_t>(nWidth) * depth + 31) >> 5) * 4;
  const std::uint64_t exactTotal =
      kHeaderBytes + PaletteBytes() + exactStride * static_cast<std::uint64_t>(nHeight);
  if (exactTotal > 0xFFFFFFFFu) return nullptr;

  m_pBlock.reset(static_cast<BYTE*>(std::malloc(static_cast<std::size_t>(exactTotal))));
  if (!m_pBlock) return nullptr;
  std::memcpy(m_pBlock.get(), &m_Header, kHeaderBytes);
  return m_pBlock.get();
}

const RGBQUAD* CShadeDib::ColorTable() const {
  if (!m_pBlock || m_nColors == 0) return nullptr;
  return reinterpret_cast<const RGBQUAD*>(m_pBlock.get() + kHeaderBytes);
}

RGBQUAD* CShadeDib::MutableColorTable() { return const_cast<RGBQUAD*>(ColorTable()); }

bool CShadeDib::DrawAt(HDC hDC, int x, int y) const {
  if (!m_pBlock || hDC == nullptr) return false;
  // COLORONCOLOR discards rather than blends should the device ever scale; this copy is one to one.
  SetStretchBltMode(hDC, COLORONCOLOR);
  SetDIBitsToDevice(hDC, x, y, static_cast<DWORD>(Width()), static_cast<DWORD>(Height()), 0, 0, 0,
                    static_cast<UINT>(Height()), PixelData(),
                    reinterpret_cast<const BITMAPINFO*>(m_pBlock.get()), DIB_RGB_COLORS);
  return true;
}

void CShadeDib::SetPaletteColor(int nIndex, int nRed, int nGreen, int nBlue) {
  RGBQUAD* table = MutableColorTable();
  const UINT index = static_cast<UINT>(nIndex) & 0xFF;
  if (table == nullptr || index >= m_nColors) return;
  table[index] = RGBQUAD{LowByte(nBlue), LowByte(nGreen), LowByte(nRed), 0};
}

void CShadeDib::TintPalette(COLORREF color, int nPercent) {
  RGBQUAD* table = MutableColorTable();
  if (table == nullptr) return;
  const std::int64_t keep = 100 - static_cast<std::int64_t>(nPercent);
  const std::int64_t mix = nPercent;
  auto blend = [&](BYTE old, BYTE tint) { return LowByte((old * keep + tint * mix) / 100); };
  for (UINT i = 0; i < m_nColors; ++i) {
    RGBQUAD& entry = table[i];
    entry.rgbRed = blend(entry.rgbRed, GetRValue(color));
    entry.rgbGreen = blend(entry.rgbGreen, GetGValue(color));
    entry.rgbBlue = blend(entry.rgbBlue, GetBValue(color));
  }
}

void CShadeDib::CopyFrom(const CShadeDib& source) {
  if (&source == this) return;  // Create would free the very block we are asked to copy
  if (!source.HasImage()) {
    m_pBlock.reset();
    m_Header = BITMAPINFOHEADER{};
    m_Header.biSize = kHeaderBytes;
    m_nStride = 0;
    m_nColors = 0;
    return;
  }
  if (Create(source.Width(), source.Height(), source.BitCount()) != nullptr)
    std::memcpy(m_pBlock.get(), source.m_pBlock.get(), source.TotalBytes());
}

void CShadeDib::ZeroPixels() {
  if (m_pBlock) std::memset(PixelData(), 0, m_Header.biSizeImage);
}
