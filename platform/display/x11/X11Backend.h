// The display backend for a real X server (Xlib). Each surface is one X window: application
// windows get no window-manager decoration (the window layer draws its own frame) and a fixed size;
// popups are override-redirect. Presenting copies only the dirty rectangle, through a MIT-SHM
// segment where the server shares memory with us, else with XPutImage.
//
// Every Xlib call happens under one lock, so the window layer may call in from the thread that
// waits in waitForEvents as well as from others; wake() only writes to an eventfd.
#pragma once

#include <memory>
#include <string>

#include "platform/display/display.h"

namespace platform::display::x11 {

struct Options {
  // Null: the display named by the DISPLAY environment variable.
  const char* displayName = nullptr;
  // Present through shared memory when the server offers it; off forces XPutImage.
  bool useSharedMemory = true;
};

class X11Backend final : public Backend {
 public:
  // Connects to the X server; null (and a reason in `error`) when it cannot be reached.
  static std::unique_ptr<X11Backend> open(const Options& options, std::string* error = nullptr);
  ~X11Backend() override;

  X11Backend(const X11Backend&) = delete;
  X11Backend& operator=(const X11Backend&) = delete;

  // Backend
  SurfaceId createSurface(SurfaceKind kind, const RECT& screenRect) override;
  void destroySurface(SurfaceId id) override;
  void present(SurfaceId id, const gdi::Surface& pixels, const RECT& dirty) override;
  void setTitle(SurfaceId id, std::string_view utf8) override;
  void setIcon(SurfaceId id, const gdi::Surface* icon) override;
  void setIconImages(SurfaceId id, std::span<const gdi::Surface* const> images) override;
  void setOwner(SurfaceId id, SurfaceId owner) override;
  void setCursor(SurfaceId id, CursorShape shape) override;
  void moveResize(SurfaceId id, const RECT& screenRect) override;
  void show(SurfaceId id, bool visible) override;
  void iconify(SurfaceId id) override;
  void restore(SurfaceId id) override;
  void raise(SurfaceId id) override;
  void focus(SurfaceId id) override;
  void grabPointer(SurfaceId id) override;
  SIZE screenSize() override;
  int screenDpi() override;  // Xft.dpi of the server's resource database, else 96
  RECT workArea() override;
  POINT cursorPos() override;
  void setCursorPos(POINT screen) override;
  std::uint64_t nowMs() override;
  void waitForEvents(int timeoutMs) override;
  bool nextEvent(Event& event) override;
  void wake() override;
  void setWaitSource(WaitSource* source) override;
  std::string desktopProperty(std::string_view name) override;

  // The X window behind a surface (0 for none), so that tests and tools can look at it from
  // another connection.
  unsigned long windowOf(SurfaceId id) const;
  // Whether presenting goes through MIT-SHM on this connection.
  bool usesSharedMemory() const;
  // Whether a window manager runs on the screen (it then handles iconify and focus requests).
  bool hasWindowManager() const;

 private:
  struct Impl;
  explicit X11Backend(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::display::x11
