// The version resource (VS_VERSIONINFO): the fixed file information followed by a tree of blocks
// ("StringFileInfo" with one string table per language and code page, "VarFileInfo" with the
// translations), each node a length, a value length, a type, a UTF-16 key and a DWORD-aligned value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::rc {

struct FixedFileInfo {
  std::uint32_t fileVersionMS = 0, fileVersionLS = 0;
  std::uint32_t productVersionMS = 0, productVersionLS = 0;
  std::uint32_t fileFlagsMask = 0, fileFlags = 0;
  std::uint32_t fileOS = 0, fileType = 0, fileSubtype = 0;
};

struct VersionNode {
  enum class Value { None, Text, Binary };
  std::u16string key;
  Value valueKind = Value::None;
  std::u16string text;               // Value::Text, stored with its terminating zero
  std::vector<std::uint8_t> binary;  // Value::Binary
  std::vector<VersionNode> children;
};

std::vector<std::uint8_t> WriteVersionResource(const FixedFileInfo& fixed,
                                               const std::vector<VersionNode>& blocks);

}  // namespace platform::rc
