// The inside of the X11 backend, shared by the two sources that make up the class: the backend's
// connection, surfaces and life cycle (X11Backend.cpp) and the translation of X events into the
// layer's events (EventTranslation.cpp). Internal to the backend.
#pragma once

#include <unistd.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/display/x11/X11Backend.h"

#include "platform/display/x11/SharedImage.h"
#include "platform/display/x11/WindowHints.h"
#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11 {

namespace detail {

struct XSurface {
  SurfaceId id = 0;
  SurfaceKind kind = SurfaceKind::Normal;
  Window window = 0;
  RECT rect{};             // the screen rectangle the layer gave it
  bool visible = false;    // the layer wants it shown
  bool iconified = false;  // minimized, by the layer or by the desktop
  bool mapped = false;     // the server says it is mapped
  // Where our own map and unmap requests lead, and how many of their notices are still to come:
  // a notice beyond those is the desktop's doing.
  bool wantMapped = false;
  int pendingMaps = 0;
  int pendingUnmaps = 0;
  bool reparented = false;  // a window manager put it into a frame of its own
  bool focusWhenMapped = false;
  WindowSharedImage sharedImage;
  bool presented = false;  // the window has shown a picture already
  std::deque<RECT> requestedRects;  // recent moves of the layer, to tell their echoes apart
  unsigned long moveSerial = 0;     // the request of the layer's latest move
};

}  // namespace detail

struct X11Backend::Impl {
  Display* display = nullptr;
  int screen = 0;
  Window root = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool directPixels = false;  // the visual stores 0x00RRGGBB in 32 bits, as our framebuffers do
  bool sharedMemory = false;
  int shmCompletionType = -1;
  bool detectableRepeat = false;

  detail::WmAtoms atoms;
  std::array<Cursor, 7> cursors{};

  int wakeFd = -1;
  WaitSource* waitSource = nullptr;  // only the waiting thread sets and reads it
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<detail::XSurface>> surfaces;
  SurfaceId nextId = 1;
  std::deque<Event> events;
  SurfaceId grab = 0;
  SurfaceId focused = 0;  // the surface the layer gave the focus to
  std::unordered_set<unsigned> heldKeys;
  SurfaceId lastMoveSurface = 0;
  POINT lastMove{-1, -1};
  std::optional<unsigned long> serverTime;  // of the event being translated, when it has one
  std::optional<std::uint32_t> clockOffset;

  ~Impl();

  // Every Xlib call runs under this guard. On leaving it sends what was buffered, and if a reply
  // that was read brought events along into Xlib's queue, it wakes the thread that may be
  // polling the connection, which would otherwise not see them.
  class Guard {
   public:
    explicit Guard(const Impl& impl) : m_impl(impl), m_lock(impl.mutex) {}
    ~Guard() {
      XFlush(m_impl.display);
      if (XEventsQueued(m_impl.display, QueuedAlready) > 0) m_impl.signalWake();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    const Impl& m_impl;
    std::unique_lock<std::mutex> m_lock;
  };

  void signalWake() const {
    const std::uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong with an eventfd write.
    [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
  }
  void clearWake() const {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t got = ::read(wakeFd, &value, sizeof value);
  }

  // The connection and the surfaces (X11Backend.cpp).
  bool init(const Options& options, std::string* error);
  detail::XSurface* find(SurfaceId id) const;
  detail::XSurface* findWindow(Window window) const;
  Cursor cursorFor(detail::Shape shape);
  void updateMapping(detail::XSurface& s);
  detail::ImageTarget imageTarget() const;
  std::uint64_t now() const;

  // Events (EventTranslation.cpp).
  void push(Event event);
  std::uint64_t clockTimeOf(unsigned long serverTime);
  void calibrateClock();
  void drain();
  void translate(XEvent& ev);
  void translatePointer(XEvent& ev);
  void learnPlace(detail::XSurface& s, const XEvent& ev, POINT inWindow, POINT onScreen, unsigned buttons);
  void translateKey(XEvent& ev);
  void translateFocus(XEvent& ev);
  std::uint32_t heldModifiers();
  void translateMap(detail::XSurface& s);
  void translateUnmap(detail::XSurface& s);
  void translateConfigure(detail::XSurface& s, const XConfigureEvent& ev);
  void answerClientMessage(detail::XSurface& s, XClientMessageEvent& ev);
};

}  // namespace platform::display::x11
