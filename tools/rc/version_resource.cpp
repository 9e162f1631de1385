#include "tools/rc/version_resource.h"

#include "tools/rc/binary_writer.h"

namespace platform::rc {

namespace {

constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
constexpr std::uint32_t kFixedStructVersion = 0x00010000;
constexpr std::uint16_t kFixedInfoSize = 52;  // VS_FIXEDFILEINFO

// Writes a node header; returns the offset of its length, which is patched when the node ends.
std::size_t beginNode(BinaryWriter& out, std::uint16_t valueLength, std::uint16_t type,
                      std::u16string_view key) {
  out.align(4);
  const std::size_t start = out.size();
  out.u16(0);
  out.u16(valueLength);
  out.u16(type);
  out.utf16z(key);
  out.align(4);
  return start;
}

// A node's length runs to the end of its value or last child, without trailing padding.
void endNode(BinaryWriter& out, std::size_t start) {
  out.patchU16(start, static_cast<std::uint16_t>(out.size() - start));
}

void writeNode(BinaryWriter& out, const VersionNode& node) {
  std::size_t start = 0;
  switch (node.valueKind) {
    case VersionNode::Value::Text:
      // A text value's length counts characters, its terminating zero included.
      start = beginNode(out, static_cast<std::uint16_t>(node.text.size() + 1), 1, node.key);
      out.utf16z(node.text);
      break;
    case VersionNode::Value::Binary:
      start = beginNode(out, static_cast<std::uint16_t>(node.binary.size()), 0, node.key);
      out.bytes(node.binary);
      break;
    case VersionNode::Value::None:
      start = beginNode(out, 0, 1, node.key);
      break;
  }
  for (const VersionNode& child : node.children) writeNode(out, child);
  endNode(out, start);
}

}  // namespace

std::vector<std::uint8_t> WriteVersionResource(const FixedFileInfo& fixed,
                                               const std::vector<VersionNode>& blocks) {
  BinaryWriter out;
  const std::size_t start = beginNode(out, kFixedInfoSize, 0, u"VS_VERSION_INFO");
  for (std::uint32_t v : {kFixedSignature, kFixedStructVersion, fixed.fileVersionMS, fixed.fileVersionLS,
                          fixed.productVersionMS, fixed.productVersionLS, fixed.fileFlagsMask,
                          fixed.fileFlags, fixed.fileOS, fixed.fileType, fixed.fileSubtype, 0u, 0u}) {
    out.u32(v);
  }
  for (const VersionNode& block : blocks) writeNode(out, block);
  endNode(out, start);
  return out.take();
}

}  // namespace platform::rc
