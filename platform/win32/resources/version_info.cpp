#include <algorithm>
#include <cstring>

#include "platform/formats/dib.h"
#include "platform/formats/text_encoding.h"
#include "platform/win32/resources/registry.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/resources/resources_internal.h"

namespace platform::rc {

namespace {

constexpr DWORD kFixedSignature = 0xFEEF04BD;

std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// One node of the version block: a length, a value length, a type (1 = text, counted in
// characters; 0 = binary, counted in bytes), a UTF-16 key, the DWORD-aligned value and the
// DWORD-aligned children, all inside the node's length.
struct Node {
  std::u16string key;
  bool isText = false;
  std::span<const std::uint8_t> value;
  std::size_t childrenBegin = 0;
  std::size_t end = 0;
};

bool readNode(std::span<const std::uint8_t> data, std::size_t offset, std::size_t limit, Node& node) {
  if (offset > limit || limit - offset < 6) return false;
  const std::size_t length = ReadU16(data, offset);
  const std::size_t valueLength = ReadU16(data, offset + 2);
  const WORD type = ReadU16(data, offset + 4);
  if (length < 6 || length > limit - offset || type > 1) return false;
  node.end = offset + length;
  node.isText = type == 1;
  node.key.clear();
  std::size_t at = offset + 6;
  for (;;) {
    if (node.end - at < 2) return false;
    const char16_t c = ReadU16(data, at);
    at += 2;
    if (c == 0) break;
    node.key.push_back(c);
  }
  const std::size_t valueBegin = std::min(align4(at), node.end);
  const std::size_t valueBytes = node.isText ? valueLength * 2 : valueLength;
  if (valueBytes > node.end - valueBegin) return false;
  node.value = data.subspan(valueBegin, valueBytes);
  node.childrenBegin = std::min(align4(valueBegin + valueBytes), node.end);
  return true;
}

// Visits the children of `parent`; false when one of them is malformed.
template <typename Visit>
bool forEachChild(std::span<const std::uint8_t> data, const Node& parent, Visit visit) {
  for (std::size_t at = parent.childrenBegin; at < parent.end;) {
    Node child;
    if (!readNode(data, at, parent.end, child) || !visit(child)) return false;
    at = align4(child.end);
  }
  return true;
}

std::string textValue(const Node& node) {
  std::u16string text;
  for (std::size_t i = 0; i + 1 < node.value.size(); i += 2) text.push_back(ReadU16(node.value, i));
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  return Utf16ToAnsi(text);
}

bool readStringFileInfo(std::span<const std::uint8_t> data, const Node& node, VersionInfo& info) {
  return forEachChild(data, node, [&](const Node& table) {
    auto& strings = info.stringTables[Utf16ToAnsi(table.key)];
    return forEachChild(data, table, [&](const Node& value) {
      strings[Utf16ToAnsi(value.key)] = textValue(value);
      return true;
    });
  });
}

bool readVarFileInfo(std::span<const std::uint8_t> data, const Node& node, VersionInfo& info) {
  return forEachChild(data, node, [&](const Node& var) {
    if (var.key != u"Translation") return true;
    for (std::size_t i = 0; i + 3 < var.value.size(); i += 4) {
      info.translations.emplace_back(ReadU16(var.value, i), ReadU16(var.value, i + 2));
    }
    return true;
  });
}

}  // namespace

std::string VersionInfo::stringValue(std::string_view name) const {
  for (const auto& [key, strings] : stringTables) {
    if (const auto it = strings.find(std::string(name)); it != strings.end()) return it->second;
  }
  return {};
}

std::optional<VersionInfo> ParseVersionResource(std::span<const std::uint8_t> data) {
  Node root;
  if (!readNode(data, 0, data.size(), root) || root.key != u"VS_VERSION_INFO") return std::nullopt;
  VersionInfo info;
  if (root.value.size() != sizeof(VS_FIXEDFILEINFO)) return std::nullopt;
  std::memcpy(&info.fixed, root.value.data(), sizeof info.fixed);
  if (info.fixed.dwSignature != kFixedSignature) return std::nullopt;
  const bool ok = forEachChild(data, root, [&](const Node& block) {
    if (block.key == u"StringFileInfo") return readStringFileInfo(data, block, info);
    if (block.key == u"VarFileInfo") return readVarFileInfo(data, block, info);
    return true;  // blocks of other names carry nothing we read
  });
  if (!ok) return std::nullopt;
  return info;
}

std::optional<VersionInfo> LoadVersionInfo(HMODULE module) {
  const FoundResource block = FindResourceData(module, MAKEINTRESOURCEA(1), RT_VERSION);
  if (!block.found) return std::nullopt;
  return ParseVersionResource(block.data);
}

}  // namespace platform::rc
