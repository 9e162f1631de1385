// Lookup in the registered resource tables, shared by the runtime's loaders.
#pragma once

#include <cstdint>
#include <span>

#include "platform/win32/resources/resource_table.h"

namespace platform::rc {

// The program's module handle, the only module that has resources.
HMODULE ProgramModule();

// True for NULL and for the program's module.
bool IsProgramModule(HMODULE module);

// The bytes of a resource and the table it came from; `found` is false when it does not exist.
struct FoundResource {
  bool found = false;
  std::span<const std::uint8_t> data;
  const ResourceEntry* table = nullptr;  // the first row of its table
};
FoundResource FindResourceData(HMODULE module, LPCSTR name, LPCSTR type);

// A resource of the same table as `sibling`. Resources that refer to one another by number, as an
// icon group refers to its images, do so within the script they were compiled from.
FoundResource FindSiblingResource(const FoundResource& sibling, LPCSTR name, LPCSTR type);

}  // namespace platform::rc
