// A display that exists only in memory: surfaces keep the pixels presented to them, input is
// injected by tests at screen coordinates, and time is virtual — it moves only when a test advances
// it, so timers, double-click intervals and tooltip delays run without sleeping.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/win32/gdi/surface.h"

namespace platform::display::headless {

// What the headless screen knows of one surface, as a copy.
struct SurfaceInfo {
  SurfaceId id = 0;
  SurfaceKind kind = SurfaceKind::Normal;
  RECT rect{};  // screen rectangle
  bool visible = false;
  bool iconified = false;
  bool focused = false;
  std::string title;  // UTF-8
  bool hasIcon = false;
  CursorShape cursor = CursorShape::Arrow;
  int presentCount = 0;
  RECT lastPresent{};
};

class HeadlessBackend final : public Backend {
 public:
  explicit HeadlessBackend(SIZE screen = {1280, 1024}, int dpi = 96);

  // Backend
  SurfaceId createSurface(SurfaceKind kind, const RECT& screenRect) override;
  void destroySurface(SurfaceId id) override;
  void present(SurfaceId id, const gdi::Surface& pixels, const RECT& dirty) override;
  void setTitle(SurfaceId id, std::string_view utf8) override;
  void setIcon(SurfaceId id, const gdi::Surface* icon) override;
  void setCursor(SurfaceId id, CursorShape shape) override;
  void moveResize(SurfaceId id, const RECT& screenRect) override;
  void show(SurfaceId id, bool visible) override;
  void iconify(SurfaceId id) override;
  void restore(SurfaceId id) override;
  void raise(SurfaceId id) override;
  void focus(SurfaceId id) override;
  void grabPointer(SurfaceId id) override;
  SIZE screenSize() override { return m_screen; }
  int screenDpi() override { return m_dpi; }
  RECT workArea() override;
  POINT cursorPos() override;
  void setCursorPos(POINT screen) override;
  std::uint64_t nowMs() override;
  void waitForEvents(int timeoutMs) override;
  bool nextEvent(Event& event) override;
  void wake() override;

  // Input, as a person at this screen would give it. Pointer events go to the surface under the
  // pointer, or to the one that grabbed it (explicitly, or implicitly while a button is held).
  void moveMouse(POINT screen);
  void pressButton(POINT screen, MouseButton button = MouseButton::Left);
  void releaseButton(POINT screen, MouseButton button = MouseButton::Left);
  void click(POINT screen, MouseButton button = MouseButton::Left);
  // Two clicks at the same place with no time between them.
  void doubleClick(POINT screen, MouseButton button = MouseButton::Left);
  void wheel(POINT screen, int delta);
  // Keys go to the focused surface. Shift, Control and Alt held down count as modifiers.
  void keyDown(KeyCode key, std::uint32_t character = 0, bool repeat = false);
  void keyUp(KeyCode key);
  void pressKey(KeyCode key, std::uint32_t character = 0);

  // What the desktop does on its own: focus another surface, ask a window to close, minimize or
  // restore it, and expose part of it.
  void desktopFocus(SurfaceId id);
  void desktopClose(SurfaceId id);
  void desktopIconify(SurfaceId id);
  void desktopRestore(SurfaceId id);
  void desktopExpose(SurfaceId id, const RECT& rect);
  // A window manager places the surface anew (and may size it otherwise than asked).
  void desktopMoveResize(SurfaceId id, const RECT& rect);
  // A panel of the desktop takes part of the screen: windows get the rest.
  void setWorkArea(const RECT& area);
  // The desktop takes the keyboard for a moment (a window manager's own menu on Alt+Space) and
  // `key` comes up meanwhile: the focused surface never sees the release, only that the desktop
  // gave the keyboard back.
  void desktopTakesKeyUp(KeyCode key);

  // Moves the virtual clock and wakes whoever waits on it.
  void advanceTime(std::uint64_t ms);

  // Inspection.
  std::vector<SurfaceId> stacking() const;  // visible surfaces, topmost first
  SurfaceId surfaceAt(POINT screen) const;
  std::optional<SurfaceInfo> info(SurfaceId id) const;
  // The pixels presented so far (what a person would see), sized like the surface.
  gdi::Surface screenshot(SurfaceId id) const;
  SurfaceId focusedSurface() const;
  SurfaceId grabbingSurface() const;
  std::size_t pendingEvents() const;

 private:
  struct Screen {
    SurfaceInfo info;
    gdi::Surface pixels;
  };

  Screen* find(SurfaceId id);
  const Screen* find(SurfaceId id) const;
  SurfaceId surfaceAtLocked(POINT screen) const;
  SurfaceId pointerTargetLocked(POINT screen) const;
  std::uint32_t modifiersLocked() const;
  void pushLocked(Event event);
  void pushLocked(EventKind kind, SurfaceId surface, const RECT& rect = {});
  void pointerEventLocked(EventKind kind, POINT screen, MouseButton button, int wheelDelta);
  void buttonLocked(POINT screen, MouseButton button, bool down);
  void loseFocusLocked(SurfaceId id);

  const SIZE m_screen;
  const int m_dpi;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<Screen> m_surfaces;
  std::vector<SurfaceId> m_stack;  // every surface, topmost first
  SurfaceId m_nextId = 1;
  std::deque<Event> m_events;
  bool m_woken = false;
  std::uint64_t m_now = 100000;  // a non-zero start, as a system's tick count would be
  POINT m_cursor{};
  SurfaceId m_pointerSurface = 0;  // the surface the pointer was last over
  SurfaceId m_grab = 0;
  SurfaceId m_implicitGrab = 0;
  SurfaceId m_focus = 0;
  std::uint32_t m_buttons = 0;  // ModLeftButton | ModRightButton | ModMiddleButton
  bool m_shift = false;
  bool m_control = false;
  bool m_alt = false;
  std::optional<RECT> m_workArea;
};

}  // namespace platform::display::headless
