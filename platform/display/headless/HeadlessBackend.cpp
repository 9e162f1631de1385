#include "platform/display/headless/HeadlessBackend.h"

#include <algorithm>

namespace platform::display::headless {

namespace {

bool rectContains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::uint32_t buttonBit(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return ModLeftButton;
    case MouseButton::Right: return ModRightButton;
    case MouseButton::Middle: return ModMiddleButton;
  }
  return 0;
}

}  // namespace

HeadlessBackend::HeadlessBackend(SIZE screen, int dpi) : m_screen(screen), m_dpi(dpi) {}

HeadlessBackend::Screen* HeadlessBackend::find(SurfaceId id) {
  for (auto& s : m_surfaces) {
    if (s.info.id == id) return &s;
  }
  return nullptr;
}

const HeadlessBackend::Screen* HeadlessBackend::find(SurfaceId id) const {
  for (const auto& s : m_surfaces) {
    if (s.info.id == id) return &s;
  }
  return nullptr;
}

SurfaceId HeadlessBackend::createSurface(SurfaceKind kind, const RECT& screenRect) {
  std::lock_guard lock(m_mutex);
  Screen s;
  s.info.id = m_nextId++;
  s.info.kind = kind;
  s.info.rect = screenRect;
  s.pixels = gdi::Surface(screenRect.right - screenRect.left, screenRect.bottom - screenRect.top);
  m_surfaces.push_back(std::move(s));
  m_stack.insert(m_stack.begin(), m_surfaces.back().info.id);
  return m_surfaces.back().info.id;
}

void HeadlessBackend::destroySurface(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_surfaces, [id](const Screen& s) { return s.info.id == id; });
  std::erase(m_stack, id);
  if (m_grab == id) m_grab = 0;
  if (m_implicitGrab == id) m_implicitGrab = 0;
  if (m_focus == id) m_focus = 0;
  if (m_pointerSurface == id) m_pointerSurface = 0;
  // Events for a surface that no longer exists would reach nobody.
  std::erase_if(m_events, [id](const Event& e) { return e.surface == id; });
}

void HeadlessBackend::present(SurfaceId id, const gdi::Surface& pixels, const RECT& dirty) {
  std::lock_guard lock(m_mutex);
  Screen* s = find(id);
  if (!s) return;
  if (s->pixels.width != pixels.width || s->pixels.height != pixels.height) {
    s->pixels = gdi::Surface(pixels.width, pixels.height);
  }
  const int left = std::max<int>(0, dirty.left);
  const int top = std::max<int>(0, dirty.top);
  const int right = std::min<int>(pixels.width, dirty.right);
  const int bottom = std::min<int>(pixels.height, dirty.bottom);
  for (int y = top; y < bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * pixels.width;
    std::copy_n(pixels.pixels.begin() + static_cast<std::ptrdiff_t>(row + left), std::max(0, right - left),
                s->pixels.pixels.begin() + static_cast<std::ptrdiff_t>(row + left));
  }
  ++s->info.presentCount;
  s->info.lastPresent = dirty;
}

void HeadlessBackend::setTitle(SurfaceId id, std::string_view utf8) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.title = std::string(utf8);
}

void HeadlessBackend::setIcon(SurfaceId id, const gdi::Surface* icon) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.hasIcon = icon != nullptr && icon->width > 0;
}

void HeadlessBackend::setCursor(SurfaceId id, CursorShape shape) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.cursor = shape;
}

void HeadlessBackend::moveResize(SurfaceId id, const RECT& screenRect) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.rect = screenRect;
}

void HeadlessBackend::show(SurfaceId id, bool visible) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) {
    s->info.visible = visible;
    if (visible) {
      std::erase(m_stack, id);
      m_stack.insert(m_stack.begin(), id);
    }
  }
}

void HeadlessBackend::iconify(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.iconified = true;
  loseFocusLocked(id);
}

// A surface that goes off the screen loses the keyboard, as an X window does when it is unmapped:
// nothing has it until someone gives it again.
void HeadlessBackend::loseFocusLocked(SurfaceId id) {
  if (m_focus != id || id == 0) return;
  pushLocked(EventKind::FocusOut, id);
  m_focus = 0;
  for (auto& s : m_surfaces) s.info.focused = false;
}

void HeadlessBackend::restore(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  if (Screen* s = find(id)) s->info.iconified = false;
}

void HeadlessBackend::raise(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  if (!find(id)) return;
  std::erase(m_stack, id);
  m_stack.insert(m_stack.begin(), id);
}

void HeadlessBackend::focus(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  for (auto& s : m_surfaces) s.info.focused = s.info.id == id;
  m_focus = find(id) ? id : 0;
}

void HeadlessBackend::grabPointer(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  m_grab = find(id) ? id : 0;
}

POINT HeadlessBackend::cursorPos() {
  std::lock_guard lock(m_mutex);
  return m_cursor;
}

void HeadlessBackend::setCursorPos(POINT screen) {
  std::lock_guard lock(m_mutex);
  m_cursor = screen;
}

std::uint64_t HeadlessBackend::nowMs() {
  std::lock_guard lock(m_mutex);
  return m_now;
}

void HeadlessBackend::waitForEvents(int timeoutMs) {
  std::unique_lock lock(m_mutex);
  const bool limited = timeoutMs >= 0;
  const std::uint64_t deadline = m_now + static_cast<std::uint64_t>(std::max(timeoutMs, 0));
  m_changed.wait(lock, [&] {
    return m_woken || !m_events.empty() || (limited && m_now >= deadline);
  });
  m_woken = false;
}

bool HeadlessBackend::nextEvent(Event& event) {
  std::lock_guard lock(m_mutex);
  if (m_events.empty()) return false;
  event = m_events.front();
  m_events.pop_front();
  return true;
}

void HeadlessBackend::wake() {
  {
    std::lock_guard lock(m_mutex);
    m_woken = true;
  }
  m_changed.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Injected input

SurfaceId HeadlessBackend::surfaceAtLocked(POINT screen) const {
  for (SurfaceId id : m_stack) {
    const Screen* s = find(id);
    if (s && s->info.visible && !s->info.iconified && rectContains(s->info.rect, screen)) return id;
  }
  return 0;
}

SurfaceId HeadlessBackend::pointerTargetLocked(POINT screen) const {
  if (m_grab) return m_grab;
  if (m_implicitGrab) return m_implicitGrab;
  return surfaceAtLocked(screen);
}

std::uint32_t HeadlessBackend::modifiersLocked() const {
  std::uint32_t m = m_buttons;
  if (m_shift) m |= ModShift;
  if (m_control) m |= ModControl;
  if (m_alt) m |= ModAlt;
  return m;
}

void HeadlessBackend::pushLocked(Event event) {
  event.timeMs = m_now;
  event.modifiers = modifiersLocked();
  m_events.push_back(event);
  m_changed.notify_all();
}

void HeadlessBackend::pushLocked(EventKind kind, SurfaceId surface, const RECT& rect) {
  Event event;
  event.kind = kind;
  event.surface = surface;
  event.rect = rect;
  pushLocked(event);
}

void HeadlessBackend::pointerEventLocked(EventKind kind, POINT screen, MouseButton button,
                                         int wheelDelta) {
  m_cursor = screen;
  const SurfaceId target = pointerTargetLocked(screen);
  if (target == 0) {
    if (m_pointerSurface != 0) {
      Event left;
      left.kind = EventKind::PointerLeft;
      left.surface = m_pointerSurface;
      left.screen = screen;
      pushLocked(left);
      m_pointerSurface = 0;
    }
    return;
  }
  if (m_pointerSurface != 0 && m_pointerSurface != target && surfaceAtLocked(screen) == target) {
    Event left;
    left.kind = EventKind::PointerLeft;
    left.surface = m_pointerSurface;
    left.screen = screen;
    pushLocked(left);
  }
  m_pointerSurface = surfaceAtLocked(screen);
  Event e;
  e.kind = kind;
  e.surface = target;
  e.screen = screen;
  e.button = button;
  e.wheelDelta = wheelDelta;
  pushLocked(e);
}

void HeadlessBackend::buttonLocked(POINT screen, MouseButton button, bool down) {
  if (down) {
    if (m_buttons == 0 && !m_grab) m_implicitGrab = surfaceAtLocked(screen);
    pointerEventLocked(EventKind::ButtonDown, screen, button, 0);
    m_buttons |= buttonBit(button);
  } else {
    pointerEventLocked(EventKind::ButtonUp, screen, button, 0);
    m_buttons &= ~buttonBit(button);
    if (m_buttons == 0) m_implicitGrab = 0;
  }
}

void HeadlessBackend::moveMouse(POINT screen) {
  std::lock_guard lock(m_mutex);
  pointerEventLocked(EventKind::MouseMove, screen, MouseButton::Left, 0);
}

void HeadlessBackend::pressButton(POINT screen, MouseButton button) {
  std::lock_guard lock(m_mutex);
  if (screen.x != m_cursor.x || screen.y != m_cursor.y) {
    pointerEventLocked(EventKind::MouseMove, screen, button, 0);
  }
  buttonLocked(screen, button, true);
}

void HeadlessBackend::releaseButton(POINT screen, MouseButton button) {
  std::lock_guard lock(m_mutex);
  if (screen.x != m_cursor.x || screen.y != m_cursor.y) {
    pointerEventLocked(EventKind::MouseMove, screen, button, 0);
  }
  buttonLocked(screen, button, false);
}

void HeadlessBackend::click(POINT screen, MouseButton button) {
  pressButton(screen, button);
  releaseButton(screen, button);
}

void HeadlessBackend::doubleClick(POINT screen, MouseButton button) {
  click(screen, button);
  click(screen, button);
}

void HeadlessBackend::wheel(POINT screen, int delta) {
  std::lock_guard lock(m_mutex);
  pointerEventLocked(EventKind::Wheel, screen, MouseButton::Left, delta);
}

void HeadlessBackend::keyDown(KeyCode key, std::uint32_t character, bool repeat) {
  std::lock_guard lock(m_mutex);
  if (m_focus == 0) return;
  Event e;
  e.kind = EventKind::KeyDown;
  e.surface = m_focus;
  e.key = key;
  e.character = character;
  e.repeat = repeat;
  e.screen = m_cursor;
  pushLocked(e);
  // The modifier itself is reported without its own bit, as keyboards do on the press.
  if (key == keys::Shift) m_shift = true;
  if (key == keys::Control) m_control = true;
  if (key == keys::Alt) m_alt = true;
}

void HeadlessBackend::keyUp(KeyCode key) {
  std::lock_guard lock(m_mutex);
  if (key == keys::Shift) m_shift = false;
  if (key == keys::Control) m_control = false;
  if (key == keys::Alt) m_alt = false;
  if (m_focus == 0) return;
  Event e;
  e.kind = EventKind::KeyUp;
  e.surface = m_focus;
  e.key = key;
  e.screen = m_cursor;
  pushLocked(e);
}

void HeadlessBackend::pressKey(KeyCode key, std::uint32_t character) {
  keyDown(key, character);
  keyUp(key);
}

// ---------------------------------------------------------------------------------------------
// The desktop

void HeadlessBackend::desktopTakesKeyUp(KeyCode key) {
  std::lock_guard lock(m_mutex);
  if (key == keys::Shift) m_shift = false;
  if (key == keys::Control) m_control = false;
  if (key == keys::Alt) m_alt = false;
  if (m_focus == 0) return;
  pushLocked(EventKind::KeyboardState, m_focus);
}

void HeadlessBackend::desktopFocus(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  if (m_focus == id) return;
  if (m_focus != 0) pushLocked(EventKind::FocusOut, m_focus);
  m_focus = find(id) ? id : 0;
  for (auto& s : m_surfaces) s.info.focused = s.info.id == m_focus;
  if (m_focus != 0) pushLocked(EventKind::FocusIn, m_focus);
}

void HeadlessBackend::desktopClose(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  if (!find(id)) return;
  pushLocked(EventKind::CloseRequest, id);
}

void HeadlessBackend::desktopIconify(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  Screen* s = find(id);
  if (!s) return;
  s->info.iconified = true;
  pushLocked(EventKind::Iconified, id);
  loseFocusLocked(id);
}

void HeadlessBackend::desktopRestore(SurfaceId id) {
  std::lock_guard lock(m_mutex);
  Screen* s = find(id);
  if (!s) return;
  s->info.iconified = false;
  pushLocked(EventKind::Restored, id);
}

void HeadlessBackend::desktopExpose(SurfaceId id, const RECT& rect) {
  std::lock_guard lock(m_mutex);
  if (!find(id)) return;
  pushLocked(EventKind::Expose, id, rect);
}

void HeadlessBackend::desktopMoveResize(SurfaceId id, const RECT& rect) {
  std::lock_guard lock(m_mutex);
  Screen* s = find(id);
  if (!s) return;
  s->info.rect = rect;
  pushLocked(EventKind::Configured, id, rect);
}

void HeadlessBackend::setWorkArea(const RECT& area) {
  std::lock_guard lock(m_mutex);
  m_workArea = area;
}

RECT HeadlessBackend::workArea() {
  std::lock_guard lock(m_mutex);
  return m_workArea.value_or(RECT{0, 0, m_screen.cx, m_screen.cy});
}

void HeadlessBackend::advanceTime(std::uint64_t ms) {
  {
    std::lock_guard lock(m_mutex);
    m_now += ms;
  }
  m_changed.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Inspection

std::vector<SurfaceId> HeadlessBackend::stacking() const {
  std::lock_guard lock(m_mutex);
  std::vector<SurfaceId> visible;
  for (SurfaceId id : m_stack) {
    const Screen* s = find(id);
    if (s && s->info.visible) visible.push_back(id);
  }
  return visible;
}

SurfaceId HeadlessBackend::surfaceAt(POINT screen) const {
  std::lock_guard lock(m_mutex);
  return surfaceAtLocked(screen);
}

std::optional<SurfaceInfo> HeadlessBackend::info(SurfaceId id) const {
  std::lock_guard lock(m_mutex);
  const Screen* s = find(id);
  if (!s) return std::nullopt;
  return s->info;
}

gdi::Surface HeadlessBackend::screenshot(SurfaceId id) const {
  std::lock_guard lock(m_mutex);
  const Screen* s = find(id);
  return s ? s->pixels : gdi::Surface();
}

SurfaceId HeadlessBackend::focusedSurface() const {
  std::lock_guard lock(m_mutex);
  return m_focus;
}

SurfaceId HeadlessBackend::grabbingSurface() const {
  std::lock_guard lock(m_mutex);
  return m_grab;
}

std::size_t HeadlessBackend::pendingEvents() const {
  std::lock_guard lock(m_mutex);
  return m_events.size();
}

}  // namespace platform::display::headless
