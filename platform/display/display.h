// The display backend: what the window layer needs from the screen. A backend shows top-level
// surfaces (one per top-level window, painted by the window layer into a gdi::Surface) and reports
// input. The window layer knows nothing else of the display; x11/ and headless/ implement this.
//
// Threading: wake() may be called from any thread at any time. Every other call comes from the
// window layer, which serialises them; waitForEvents() may run on one thread while another thread
// calls nextEvent() or the surface calls.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/windef.h"

namespace platform::gdi {
struct Surface;
}

namespace platform::display {

// Identifies a surface of one backend; 0 is no surface.
using SurfaceId = std::uint32_t;

enum class SurfaceKind : std::uint8_t {
  Normal,  // an application window: listed by the desktop, the layer draws its own frame
  Popup,   // tooltips, menus: no frame, not listed, placed exactly (override-redirect)
};

enum class CursorShape : std::uint8_t { Arrow, Hand, IBeam, Wait, Cross, SizeAll, No };

enum class MouseButton : std::uint8_t { Left, Right, Middle };

// Modifier and button state carried by every input event.
enum Modifier : std::uint32_t {
  ModShift = 0x01,
  ModControl = 0x02,
  ModAlt = 0x04,
  ModLeftButton = 0x10,
  ModRightButton = 0x20,
  ModMiddleButton = 0x40,
};

// Key codes independent of any display system. Letters are 'A'..'Z' and digits '0'..'9'; the other
// values share the numbering of the Windows virtual keys, so the window layer passes them through.
using KeyCode = std::uint16_t;
namespace keys {
inline constexpr KeyCode Backspace = 0x08;
inline constexpr KeyCode Tab = 0x09;
inline constexpr KeyCode Return = 0x0D;
inline constexpr KeyCode Shift = 0x10;
inline constexpr KeyCode Control = 0x11;
inline constexpr KeyCode Alt = 0x12;
inline constexpr KeyCode Pause = 0x13;
inline constexpr KeyCode CapsLock = 0x14;
inline constexpr KeyCode Escape = 0x1B;
inline constexpr KeyCode Space = 0x20;
inline constexpr KeyCode PageUp = 0x21;
inline constexpr KeyCode PageDown = 0x22;
inline constexpr KeyCode End = 0x23;
inline constexpr KeyCode Home = 0x24;
inline constexpr KeyCode Left = 0x25;
inline constexpr KeyCode Up = 0x26;
inline constexpr KeyCode Right = 0x27;
inline constexpr KeyCode Down = 0x28;
inline constexpr KeyCode Insert = 0x2D;
inline constexpr KeyCode Delete = 0x2E;
inline constexpr KeyCode Menu = 0x5D;
inline constexpr KeyCode F1 = 0x70;  // F1..F12 are consecutive
inline constexpr KeyCode F4 = 0x73;
inline constexpr KeyCode F10 = 0x79;
inline constexpr KeyCode F12 = 0x7B;
}  // namespace keys

enum class EventKind : std::uint8_t {
  MouseMove,      // screen, surface under the pointer (or the grabbing surface)
  ButtonDown,     // screen, button
  ButtonUp,       // screen, button
  Wheel,          // screen, wheelDelta (multiples of 120, positive = away from the user)
  PointerLeft,    // the pointer left every surface of this backend (surface = the one it left)
  KeyDown,        // key, character (the text the key typed, 0 if none), repeat
  KeyUp,          // key
  FocusIn,        // surface got the keyboard focus (the desktop activated it)
  FocusOut,       // surface lost the keyboard focus
  CloseRequest,   // the desktop asks the surface's window to close
  Expose,         // rect (surface coordinates) must be presented again
  Iconified,      // the desktop minimized the surface
  Restored,       // the desktop restored it
  Configured,     // the desktop moved or resized it: rect = its new screen rectangle
  KeyboardState,  // the desktop had the keyboard for a while (a menu of its own): keys may have
                  // come up unseen; modifiers = what is held now
};

struct Event {
  EventKind kind = EventKind::MouseMove;
  SurfaceId surface = 0;
  POINT screen{};               // pointer position in screen coordinates (all mouse events)
  MouseButton button = MouseButton::Left;
  int wheelDelta = 0;
  KeyCode key = 0;
  std::uint32_t character = 0;  // Unicode code point typed by a KeyDown
  bool repeat = false;          // KeyDown of a key already held
  std::uint32_t modifiers = 0;  // Modifier bits at the time of the event
  RECT rect{};
  std::uint64_t timeMs = 0;     // on the backend's clock (nowMs)
};

// Work that waits on file descriptors beside the display: another library's event loop (the
// accessibility bus) served from the same wait, so that the window layer needs no second thread.
// A backend that polls calls prepare before each wait and dispatch after it, on the waiting thread.
struct WaitDescriptor {
  int fd = -1;
  short events = 0;   // poll(2) bits asked for
  short revents = 0;  // poll(2) bits that came
};
class WaitSource {
 public:
  // Fills `fds` with what to watch and returns the longest wait it allows in milliseconds
  // (negative: no limit; 0: it has work now).
  virtual int prepare(std::vector<WaitDescriptor>& fds) = 0;
  // Runs what became due; `fds` carry the poll results of the prepare before.
  virtual void dispatch(std::vector<WaitDescriptor>& fds) = 0;

 protected:
  ~WaitSource() = default;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Surfaces. `screenRect` is the whole window including the frame the layer draws itself.
  virtual SurfaceId createSurface(SurfaceKind kind, const RECT& screenRect) = 0;
  virtual void destroySurface(SurfaceId id) = 0;
  // Shows `dirty` (surface coordinates) of `pixels`, whose size is the surface's size.
  virtual void present(SurfaceId id, const gdi::Surface& pixels, const RECT& dirty) = 0;
  virtual void setTitle(SurfaceId id, std::string_view utf8) = 0;
  // A 32-bit straight-alpha picture for the desktop's task list; null removes it.
  virtual void setIcon(SurfaceId id, const gdi::Surface* icon) = 0;
  // The icon at every size it has, for the desktop to pick the one it shows; empty removes it. A
  // backend that takes one picture gets the largest through setIcon.
  virtual void setIconImages(SurfaceId id, std::span<const gdi::Surface* const> images);
  // The window that owns the surface's window (0 for none). A window manager keeps an owned window
  // above its owner and a task bar leaves it out, as Windows does with owned windows.
  virtual void setOwner(SurfaceId /*id*/, SurfaceId /*owner*/) {}
  virtual void setCursor(SurfaceId id, CursorShape shape) = 0;
  virtual void moveResize(SurfaceId id, const RECT& screenRect) = 0;
  virtual void show(SurfaceId id, bool visible) = 0;
  virtual void iconify(SurfaceId id) = 0;
  virtual void restore(SurfaceId id) = 0;
  virtual void raise(SurfaceId id) = 0;
  // Gives the surface the keyboard focus (the window layer activated its window).
  virtual void focus(SurfaceId id) = 0;
  // Sends every pointer event to `id` wherever the pointer is (0 ends it): mouse capture.
  virtual void grabPointer(SurfaceId id) = 0;

  virtual SIZE screenSize() = 0;
  // The screen's resolution in dots per inch, as the desktop asks programs to draw for it.
  virtual int screenDpi() { return 96; }
  // The part of the screen the desktop leaves to windows (without its panels and docks).
  virtual RECT workArea() = 0;
  virtual POINT cursorPos() = 0;
  virtual void setCursorPos(POINT screen) = 0;
  virtual std::uint64_t nowMs() = 0;

  // Blocks until an event is ready, wake() is called, or `timeoutMs` passes on the backend's clock
  // (negative = no time limit). A wake() that came before the call makes it return at once.
  virtual void waitForEvents(int timeoutMs) = 0;
  // Takes the next pending event without blocking; false when there is none.
  virtual bool nextEvent(Event& event) = 0;
  // Ends a waitForEvents (or the next one) early. Any thread.
  virtual void wake() = 0;
  // A text property the desktop publishes for its programs (on X11, a string property of the root
  // window), empty when there is none: desktop services announce themselves there, such as the
  // accessibility bus's address for programs that have no session bus.
  virtual std::string desktopProperty(std::string_view /*name*/) { return {}; }
  // Serves `source` from waitForEvents from now on (null: none). A backend with nothing to poll,
  // such as the headless one, ignores it.
  virtual void setWaitSource(WaitSource* /*source*/) {}
};

// The backend the window layer uses. Without SetBackend, the first use installs a headless one.
// Replace it only while no window exists.
Backend& GetBackend();
void SetBackend(std::unique_ptr<Backend> backend);

}  // namespace platform::display
