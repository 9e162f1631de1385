// Compiles a preprocessed resource script into binary resources: DIALOGEX templates, string
// tables, icons (group directory plus images), bitmaps, the version block, and resources of any
// other type taken from a file or an inline data block (the manifest is type 24).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/rc/lexer.h"

namespace platform::rc {

// A resource type or name: a number, or (when `name` is not empty) an upper-case string.
struct ResourceName {
  std::uint16_t id = 0;
  std::string name;

  bool operator==(const ResourceName&) const = default;
};

struct CompiledResource {
  ResourceName type;
  ResourceName name;
  std::uint16_t language = 0;
  std::vector<std::uint8_t> data;
  SourceLocation where;
};

struct CompiledScript {
  std::vector<CompiledResource> resources;
  std::vector<std::string> dependencies;  // headers and referenced files, as they were opened
};

struct ScriptOptions {
  std::string scriptPath;                // names the input before the first line marker
  std::vector<std::string> includeDirs;  // searched for referenced files after the script's folder
};

// Throws CompileError with the file and line of the first error.
CompiledScript CompileScript(std::string_view preprocessed, const ScriptOptions& options);

}  // namespace platform::rc
