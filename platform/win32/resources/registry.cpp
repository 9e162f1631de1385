#include "platform/win32/resources/registry.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/win32/resources/resources.h"

namespace platform::rc {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::span<const ResourceEntry>> tables;
};

// Constructed by the first registration, during static initialisation, so that it outlives the
// registrations that static destruction removes again.
Registry& registry() {
  static Registry instance;
  return instance;
}

// The program module's handle is the address of this object: unique, and never a resource.
const char g_programModule = 0;

// Matches MAKEINTRESOURCE(id), "#id" and names, which compare without regard to case.
bool matches(WORD id, const char* entryName, LPCSTR query) {
  if (IS_INTRESOURCE(query)) return entryName == nullptr && id == LOWORD(reinterpret_cast<ULONG_PTR>(query));
  if (query[0] == '#') {
    char* end = nullptr;
    const unsigned long number = std::strtoul(query + 1, &end, 10);
    return entryName == nullptr && *end == '\0' && end != query + 1 && number == id;
  }
  return entryName != nullptr && ::strcasecmp(entryName, query) == 0;
}

struct Match {
  const ResourceEntry* entry = nullptr;
  const ResourceEntry* table = nullptr;
};

// The first entry of that name and type, in any table or (with `onlyIn`) in one table.
Match find(LPCSTR name, LPCSTR type, const ResourceEntry* onlyIn = nullptr) {
  if (name == nullptr || type == nullptr) return {};
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& table : r.tables) {
    if (onlyIn != nullptr && table.data() != onlyIn) continue;
    for (const ResourceEntry& entry : table) {
      if (matches(entry.typeId, entry.typeName, type) && matches(entry.nameId, entry.nameName, name)) {
        return {&entry, table.data()};
      }
    }
  }
  return {};
}

FoundResource found(const Match& match) {
  if (match.entry == nullptr) return {};
  return {true, {match.entry->data, match.entry->size}, match.table};
}

// The entry behind an HRSRC, or null when the handle is not one of ours.
const ResourceEntry* entryOf(HRSRC resource) {
  const auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  for (const auto& table : r.tables) {
    for (const ResourceEntry& candidate : table) {
      if (&candidate == entry) return entry;
    }
  }
  return nullptr;
}

}  // namespace

void RegisterResourceTable(std::span<const ResourceEntry> table) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.tables.push_back(table);
}

void UnregisterResourceTable(std::span<const ResourceEntry> table) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  std::erase_if(r.tables, [&](const auto& t) { return t.data() == table.data(); });
}

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(const_cast<char*>(&g_programModule)); }

bool IsProgramModule(HMODULE module) { return module == nullptr || module == ProgramModule(); }

FoundResource FindResourceData(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsProgramModule(module)) return {};
  return found(find(name, type));
}

FoundResource FindSiblingResource(const FoundResource& sibling, LPCSTR name, LPCSTR type) {
  if (!sibling.found) return {};
  return found(find(name, type, sibling.table));
}

}  // namespace platform::rc

using platform::rc::IsProgramModule;

HMODULE GetModuleHandleA(LPCSTR moduleName) {
  return moduleName == nullptr ? platform::rc::ProgramModule() : nullptr;
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!IsProgramModule(module)) return nullptr;
  return reinterpret_cast<HRSRC>(
      const_cast<platform::rc::ResourceEntry*>(platform::rc::find(name, type).entry));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  const platform::rc::ResourceEntry* entry = platform::rc::entryOf(resource);
  if (!IsProgramModule(module) || entry == nullptr) return nullptr;
  return reinterpret_cast<HGLOBAL>(const_cast<unsigned char*>(entry->data));
}

LPVOID LockResource(HGLOBAL data) { return reinterpret_cast<LPVOID>(data); }

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  const platform::rc::ResourceEntry* entry = platform::rc::entryOf(resource);
  if (!IsProgramModule(module) || entry == nullptr) return 0;
  return static_cast<DWORD>(entry->size);
}
