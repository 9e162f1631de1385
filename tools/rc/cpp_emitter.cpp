/*
 * Turns compiled resources into C++ source text: one byte array per resource, then a table whose
 * rows point at those arrays, then an object that registers the table. Arrays and rows are tied
 * together by the resource's index, so both loops must run over the same list in the same order.
 */
#include "tools/rc/cpp_emitter.h"

#include <algorithm>
#include <sstream>

namespace platform::rc {

namespace {

std::string cppString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Three digits each time, because an octal escape ends after three and so cannot swallow a
      // digit that follows in the text. The byte 0xE9 becomes \351.
      static constexpr char kOctal[] = "01234567";
      out += '\\';
      out += kOctal[(c >> 6) & 7];
      out += kOctal[(c >> 3) & 7];
      out += kOctal[c & 7];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The id and name fields of a ResourceEntry for a type or a name.
std::string entryFields(const ResourceName& name) {
  if (name.name.empty()) return std::to_string(name.id) + ", nullptr";
  return "0, " + cppString(name.name);
}

}  // namespace

std::string EmitResourceSource(const CompiledScript& script, std::string_view scriptName) {
  std::ostringstream out;
  out << "// Resources compiled by cbrc from " << scriptName
      << ". Generated: edit the script, not this file.\n"
      << "#include \"platform/win32/resources/resource_table.h\"\n\n";
  // With no resources the table would be an array without elements, which C++ does not allow.
  if (script.resources.empty()) return out.str();

  out << "namespace {\n\n";
  for (std::size_t i = 0; i < script.resources.size(); ++i) {
    // Empty data still gets one zero byte for the same reason, while its table row keeps the true
    // size 0.
    const auto& data = script.resources[i].data;
    // Resources are DWORD-aligned, as the templates and version blocks inside them assume.
    out << "alignas(8) const unsigned char kData" << i << "[" << std::max<std::size_t>(data.size(), 1)
        << "] = {";
    for (std::size_t k = 0; k < data.size(); ++k) {
      out << (k % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(data[k]) << ",";
    }
    out << (data.empty() ? "0" : "") << "\n};\n";
  }
  out << "\nconst platform::rc::ResourceEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < script.resources.size(); ++i) {
    const CompiledResource& r = script.resources[i];
    out << "    {" << entryFields(r.type) << ", " << entryFields(r.name) << ", " << r.language << ", kData"
        << i << ", " << r.data.size() << "},\n";
  }
  out << "};\n\n"
      << "const platform::rc::ResourceTableRegistration kRegistration(kEntries);\n\n"
      << "}  // namespace\n";
  return out.str();
}

}  // namespace platform::rc
