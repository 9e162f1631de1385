#include <algorithm>
#include <cstring>
#include <string>

#include "platform/formats/dib.h"
#include "platform/formats/text_encoding.h"
#include "platform/win32/resources/registry.h"
#include "platform/win32/resources/resources.h"

namespace {

// String `id` lives in block (id / 16) + 1 at position id % 16; each entry is a length and that
// many UTF-16 units, an empty entry meaning no string.
std::u16string findString(HINSTANCE instance, UINT id, bool& found) {
  found = false;
  const auto block = platform::rc::FindResourceData(instance, MAKEINTRESOURCEA((id >> 4) + 1), RT_STRING);
  if (!block.found) return {};
  std::size_t at = 0;
  for (UINT index = 0; index <= (id & 15); ++index) {
    if (block.data.size() - at < 2) return {};
    const std::size_t length = platform::rc::ReadU16(block.data, at);
    at += 2;
    if (block.data.size() - at < length * 2) return {};
    if (index == (id & 15)) {
      std::u16string text(length, u'\0');
      for (std::size_t i = 0; i < length; ++i) text[i] = platform::rc::ReadU16(block.data, at + 2 * i);
      found = length != 0;
      return text;
    }
    at += length * 2;
  }
  return {};
}

}  // namespace

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  if (buffer == nullptr || bufferMax <= 0) return 0;
  bool found = false;
  const std::string text = platform::rc::Utf16ToAnsi(findString(instance, id, found));
  const std::size_t copied = found ? std::min(text.size(), static_cast<std::size_t>(bufferMax - 1)) : 0;
  std::memcpy(buffer, text.data(), copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}
