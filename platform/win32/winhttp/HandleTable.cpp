#include "platform/win32/winhttp/HandleTable.h"

#include "platform/win32/winhttp/Transfer.h"

namespace platform::winhttp {

Request::Request(std::unique_ptr<Transfer> t) : HandleObject(HandleKind::Request), transfer(std::move(t)) {}

Request::~Request() = default;

void Request::onClose() { transfer->cancel(); }

HINTERNET HandleTable::insert(std::shared_ptr<HandleObject> object) {
  std::lock_guard lock(m_mutex);
  // Handles grow by 16 and are never reused: a stale handle never finds a newer object.
  const std::uintptr_t value = m_next;
  m_next += 16;
  m_objects.emplace(value, std::move(object));
  return reinterpret_cast<HINTERNET>(value);
}

std::shared_ptr<HandleObject> HandleTable::find(HINTERNET handle) const {
  std::lock_guard lock(m_mutex);
  const auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == m_objects.end() ? nullptr : it->second;
}

std::shared_ptr<HandleObject> HandleTable::remove(HINTERNET handle) {
  std::lock_guard lock(m_mutex);
  const auto it = m_objects.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == m_objects.end()) return nullptr;
  std::shared_ptr<HandleObject> object = std::move(it->second);
  m_objects.erase(it);
  return object;
}

HandleTable& Handles() {
  // Never destroyed: a worker thread may still close its handles while the process ends.
  static HandleTable* const table = new HandleTable;
  return *table;
}

}  // namespace platform::winhttp
