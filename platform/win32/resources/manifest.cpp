#include <cctype>
#include <string>

#include "platform/win32/resources/registry.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/resources/resources_internal.h"

namespace platform::rc {

namespace {

constexpr std::string_view kElement = "requestedExecutionLevel";

bool isNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
}

// The value of attribute `name` in the attribute text of one start tag, empty when absent.
std::string attribute(std::string_view tag, std::string_view name) {
  std::size_t i = 0;
  while (i < tag.size()) {
    while (i < tag.size() && !isNameChar(tag[i])) ++i;
    const std::size_t nameStart = i;
    while (i < tag.size() && isNameChar(tag[i])) ++i;
    const std::string_view attributeName = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const char quote = tag[i++];
    const std::size_t close = tag.find(quote, i);
    if (close == std::string_view::npos) return {};
    if (attributeName == name) return std::string(tag.substr(i, close - i));
    i = close + 1;
  }
  return {};
}

}  // namespace

std::string_view ManifestText(HMODULE module) {
  const FoundResource manifest = FindResourceData(module, MAKEINTRESOURCEA(1), RT_MANIFEST);
  return {reinterpret_cast<const char*>(manifest.data.data()), manifest.data.size()};
}

std::string RequestedExecutionLevel(std::string_view manifest) {
  std::size_t at = 0;
  while ((at = manifest.find('<', at)) != std::string_view::npos) {
    if (manifest.substr(at).starts_with("<!--")) {  // a commented-out element does not count
      const std::size_t end = manifest.find("-->", at + 4);
      if (end == std::string_view::npos) return {};
      at = end + 3;
      continue;
    }
    const std::size_t nameStart = at + 1;
    std::size_t nameEnd = nameStart;
    while (nameEnd < manifest.size() && isNameChar(manifest[nameEnd])) ++nameEnd;
    std::string_view name = manifest.substr(nameStart, nameEnd - nameStart);
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos)
      name.remove_prefix(colon + 1);
    const std::size_t close = manifest.find('>', nameEnd);
    if (close == std::string_view::npos) return {};
    if (name == kElement) return attribute(manifest.substr(nameEnd, close - nameEnd), "level");
    at = close + 1;
  }
  return {};
}

bool ManifestRequiresAdministrator(HMODULE module) {
  return RequestedExecutionLevel(ManifestText(module)) == "requireAdministrator";
}

}  // namespace platform::rc
