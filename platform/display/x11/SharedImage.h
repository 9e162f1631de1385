// Presenting a surface's pixels on the X server. Where the server shares memory with us (MIT-SHM),
// a window keeps an image in a segment both sides map, and a frame is one copy into it and one
// request; otherwise, or when attaching the segment fails, XPutImage sends the pixels over the
// connection.
#pragma once

#include <memory>

#include "platform/display/display.h"

#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11::detail {

// What presenting needs of the connection: where images go and how the server lays pixels out.
struct ImageTarget {
  Display* display = nullptr;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool directPixels = false;  // the visual stores 0x00RRGGBB in 32 bits, as our framebuffers do
  int completionType = -1;    // the event type of MIT-SHM's notice that the server read an image
};

// A MIT-SHM image shared with the server, for one surface size.
class SharedImage {
 public:
  // Null when the server cannot attach the segment (it runs on another machine, say).
  static std::unique_ptr<SharedImage> create(Display* display, Visual* visual, int depth, int width,
                                             int height);
  ~SharedImage();

  SharedImage(const SharedImage&) = delete;
  SharedImage& operator=(const SharedImage&) = delete;

  XImage* image() const { return m_image; }
  int width() const { return m_image->width; }
  int height() const { return m_image->height; }

 private:
  explicit SharedImage(Display* display);

  Display* m_display;
  XShmSegmentInfo m_info{};
  XImage* m_image = nullptr;
  bool m_attached = false;
};

// The shared image of one window. The server reads the image after the request that shows it has
// returned, so a frame first waits for the server's notice that it has read the one before.
class WindowSharedImage {
 public:
  // Shows `r` of `pixels`, whose size the image takes; false (and nothing shown) when the server
  // cannot attach shared memory after all.
  bool present(const ImageTarget& target, Window window, const gdi::Surface& pixels, const RECT& r);
  // Blocks until the server has read the last frame.
  void waitUntilRead(const ImageTarget& target, Window window);
  // The server's notice for this window came through the event queue.
  void markRead() { m_busy = false; }
  void release() { m_image.reset(); }

 private:
  std::unique_ptr<SharedImage> m_image;
  bool m_busy = false;  // the server still reads the image
};

// Shows `r` of `pixels` with XPutImage: straight from the framebuffer where the visual has its
// layout, else converted pixel by pixel into the server's format.
void putPlainImage(const ImageTarget& target, Window window, const gdi::Surface& pixels, const RECT& r);

}  // namespace platform::display::x11::detail
