// Little-endian binary building for the resource formats (dialog templates, version blocks,
// string blocks, icon group directories).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace platform::rc {

class BinaryWriter {
 public:
  void u8(std::uint8_t value) { m_bytes.push_back(value); }
  void u16(std::uint16_t value) {
    u8(static_cast<std::uint8_t>(value));
    u8(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  void bytes(std::span<const std::uint8_t> data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
  // UTF-16 text followed by a zero unit.
  void utf16z(std::u16string_view text) {
    for (char16_t c : text) u16(c);
    u16(0);
  }
  // Zero bytes up to the next multiple of `boundary` from the start.
  void align(std::size_t boundary) {
    while (m_bytes.size() % boundary != 0) m_bytes.push_back(0);
  }
  void patchU16(std::size_t offset, std::uint16_t value) {
    m_bytes[offset] = static_cast<std::uint8_t>(value);
    m_bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  }

  std::size_t size() const { return m_bytes.size(); }
  std::vector<std::uint8_t> take() { return std::move(m_bytes); }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace platform::rc
