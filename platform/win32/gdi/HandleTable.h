// The table behind every GDI handle. A handle packs a slot index and the slot's generation, so a
// handle whose object was deleted (and whose slot may hold a newer object) no longer matches.
// The table itself is mutex-protected; the objects are used on the thread that draws.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/win32/gdi/GdiObject.h"

namespace platform::gdi {

class DeviceContext;

class HandleTable {
 public:
  static HandleTable& instance();

  // Stores the object and returns its new handle (never null); the object learns its handle.
  void* insert(std::shared_ptr<GdiObject> object);
  // The object behind a handle, or null for a stale, unknown or null handle.
  std::shared_ptr<GdiObject> find(const void* handle) const;
  // Removes and returns the object, or null when the handle is not live.
  std::shared_ptr<GdiObject> remove(const void* handle);

  template <class T>
  std::shared_ptr<T> findAs(const void* handle, ObjectKind kind) const {
    auto object = find(handle);
    if (!object || object->kind() != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
  }

 private:
  struct Slot {
    std::uint32_t generation = 0;
    std::shared_ptr<GdiObject> object;
  };

  bool decode(const void* handle, std::size_t& index) const;

  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::vector<std::size_t> m_free;
};

std::shared_ptr<DeviceContext> FindDC(HDC dc);
std::shared_ptr<BitmapObject> FindBitmap(const void* handle);
std::shared_ptr<BrushObject> FindBrush(const void* handle);
std::shared_ptr<PenObject> FindPen(const void* handle);
std::shared_ptr<FontObject> FindFont(const void* handle);
std::shared_ptr<IconObject> FindIcon(const void* handle);

template <class Handle>
Handle InsertObject(std::shared_ptr<GdiObject> object) {
  return static_cast<Handle>(HandleTable::instance().insert(std::move(object)));
}

}  // namespace platform::gdi
