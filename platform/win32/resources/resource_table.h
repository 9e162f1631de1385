// The meeting point of the resource compiler's output and the resource runtime. A generated
// source file defines a table of ResourceEntry rows and one ResourceTableRegistration, whose
// constructor makes the table findable before main runs. Not part of the program's surface.
#pragma once

#include <cstddef>
#include <span>

#include "platform/win32/windef.h"

namespace platform::rc {

// One resource. A type or a name is a number (its `...Id`, with a null `...Name`) or an
// upper-case string (`...Name`).
struct ResourceEntry {
  WORD typeId;
  const char* typeName;
  WORD nameId;
  const char* nameName;
  WORD language;
  const unsigned char* data;
  std::size_t size;
};

void RegisterResourceTable(std::span<const ResourceEntry> table);
void UnregisterResourceTable(std::span<const ResourceEntry> table);

class ResourceTableRegistration {
 public:
  template <std::size_t N>
  explicit ResourceTableRegistration(const ResourceEntry (&table)[N]) : m_table(table) {
    RegisterResourceTable(m_table);
  }
  ~ResourceTableRegistration() { UnregisterResourceTable(m_table); }
  ResourceTableRegistration(const ResourceTableRegistration&) = delete;
  ResourceTableRegistration& operator=(const ResourceTableRegistration&) = delete;

 private:
  std::span<const ResourceEntry> m_table;
};

}  // namespace platform::rc
