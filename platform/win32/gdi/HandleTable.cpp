/*
 * Turns GDI objects into opaque handle values and back through a vector of slots that is reused
 * but not shrunk. Inserting takes a freed slot or appends one, raises its generation and packs
 * both numbers into the handle. Lookup and removal go through decode, which accepts a handle only
 * while its slot is filled and the generations agree. The typed Find functions add a check of the
 * object's kind.
 */
#include "platform/win32/gdi/HandleTable.h"

#include "platform/win32/gdi/DeviceContext.h"

namespace platform::gdi {
namespace {

// Handle value: generation in the high 32 bits, slot index + 1 in the low 32 bits, so that no
// handle is null and a reused slot gives a different value.
void* Encode(std::size_t index, std::uint32_t generation) {
  const auto value = (static_cast<std::uint64_t>(generation) << 32) | (index + 1);
  return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

}  // namespace

HandleTable& HandleTable::instance() {
  static HandleTable table;
  return table;
}

// The caller must hold m_mutex. Removal leaves the generation in place, so the empty object
// pointer rejects an old handle until the slot is reused, and the generation does so afterwards.
bool HandleTable::decode(const void* handle, std::size_t& index) const {
  const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  const auto low = value & 0xFFFFFFFFu;
  if (low == 0 || low > m_slots.size()) return false;
  index = static_cast<std::size_t>(low - 1);
  const auto& slot = m_slots[index];
  return slot.object && slot.generation == static_cast<std::uint32_t>(value >> 32);
}

void* HandleTable::insert(std::shared_ptr<GdiObject> object) {
  std::lock_guard lock(m_mutex);
  std::size_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    index = m_slots.size();
    m_slots.emplace_back();
  }
  Slot& slot = m_slots[index];
  // Slot 0 first yields 0x100000001; after a removal its next object gets 0x200000001. On
  // wrap-around 0 is skipped.
  ++slot.generation;
  if (slot.generation == 0) slot.generation = 1;
  void* handle = Encode(index, slot.generation);
  object->setHandle(handle);
  slot.object = std::move(object);
  return handle;
}

std::shared_ptr<GdiObject> HandleTable::find(const void* handle) const {
  std::lock_guard lock(m_mutex);
  std::size_t index;
  if (!decode(handle, index)) return nullptr;
  return m_slots[index].object;
}

std::shared_ptr<GdiObject> HandleTable::remove(const void* handle) {
  std::lock_guard lock(m_mutex);
  std::size_t index;
  if (!decode(handle, index)) return nullptr;
  // The object leaves with the return value, so a last reference is dropped in the caller, after
  // the lock is released.
  auto object = std::move(m_slots[index].object);
  m_slots[index].object.reset();
  m_free.push_back(index);
  return object;
}

std::shared_ptr<DeviceContext> FindDC(HDC dc) {
  return HandleTable::instance().findAs<DeviceContext>(dc, ObjectKind::DeviceContext);
}
std::shared_ptr<BitmapObject> FindBitmap(const void* handle) {
  return HandleTable::instance().findAs<BitmapObject>(handle, ObjectKind::Bitmap);
}
std::shared_ptr<BrushObject> FindBrush(const void* handle) {
  return HandleTable::instance().findAs<BrushObject>(handle, ObjectKind::Brush);
}
std::shared_ptr<PenObject> FindPen(const void* handle) {
  return HandleTable::instance().findAs<PenObject>(handle, ObjectKind::Pen);
}
std::shared_ptr<FontObject> FindFont(const void* handle) {
  return HandleTable::instance().findAs<FontObject>(handle, ObjectKind::Font);
}
std::shared_ptr<IconObject> FindIcon(const void* handle) {
  return HandleTable::instance().findAs<IconObject>(handle, ObjectKind::Icon);
}

}  // namespace platform::gdi
