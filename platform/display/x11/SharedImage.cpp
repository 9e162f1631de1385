/*
 * Sends a rectangle of a surface to an X window, through a System V shared memory segment or over
 * the connection. WindowSharedImage::present waits for the previous frame's completion event,
 * recreates its SharedImage when the surface size changes, copies the rows and requests the put;
 * m_busy carries the wait from one frame to the next. When present returns false nothing was
 * drawn, and putPlainImage can show the same rectangle without shared memory.
 */
#include "platform/display/x11/SharedImage.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>
#include <vector>

#include "platform/display/x11/XErrors.h"
#include "platform/win32/gdi/surface.h"

namespace platform::display::x11::detail {

namespace {

// One 8-bit channel scaled and shifted into the bits `mask` gives it in the visual's pixels.
unsigned long channelValue(std::uint32_t value, unsigned long mask) {
  // An empty mask has no set bit for the first loop below to stop at.
  if (!mask) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1UL)) ++shift;
  int bits = 0;
  while ((mask >> (shift + bits)) & 1UL) ++bits;
  // With mask 0xF800, shift is 11 and bits is 5: 0xFF >> 3 is 31, which moved up by 11 fills the
  // mask. A 10-bit channel shifts left by 2 instead, so 0xFF becomes 1020.
  const unsigned long scaled =
      bits >= 8 ? (static_cast<unsigned long>(value) << (bits - 8)) : (value >> (8 - bits));
  return (scaled << shift) & mask;
}

// The top byte of argb is ignored. With a red mask of 0xF800, 0x00FF0000 becomes 0xF800.
unsigned long pixelValue(const Visual& visual, std::uint32_t argb) {
  return channelValue((argb >> 16) & 0xFF, visual.red_mask) |
         channelValue((argb >> 8) & 0xFF, visual.green_mask) | channelValue(argb & 0xFF, visual.blue_mask);
}

// The framebuffer already has the server's layout: Xlib gets the rows as they are, and XPutImage
// sends just the dirty part of them.
void putDirectImage(const ImageTarget& target, Window window, const gdi::Surface& pixels, const RECT& r) {
  // The image borrows the surface's pixels, and XPutImage only reads them despite the const cast.
  // The stride of width * 4 requires rows without padding.
  XImage* image = XCreateImage(target.display, target.visual, static_cast<unsigned>(target.depth), ZPixmap, 0,
                               reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels.pixels.data())),
                               static_cast<unsigned>(pixels.width), static_cast<unsigned>(pixels.height), 32,
                               pixels.width * 4);
  if (!image) return;
  // The pixels are native 32-bit integers, so the image is marked with this machine's byte order
  // and Xlib swaps bytes if the server's differs.
  image->byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
  XPutImage(target.display, window, target.gc, image, r.left, r.top, r.left, r.top,
            static_cast<unsigned>(r.right - r.left), static_cast<unsigned>(r.bottom - r.top));
  // XDestroyImage would free data along with the structure, and these pixels belong to the
  // surface.
  image->data = nullptr;
  XDestroyImage(image);
}

void putConvertedImage(const ImageTarget& target, Window window, const gdi::Surface& pixels, const RECT& r) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  // A stride of 0 lets Xlib work out bytes_per_line, padding included, and the buffer is then
  // sized from it.
  XImage* image =
      XCreateImage(target.display, target.visual, static_cast<unsigned>(target.depth), ZPixmap, 0, nullptr,
                   static_cast<unsigned>(width), static_cast<unsigned>(height), BitmapPad(target.display), 0);
  if (!image) return;
  std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(height));
  image->data = data.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The image covers only r, so its pixel (0, 0) is the surface's (r.left, r.top).
      XPutPixel(image, x, y, pixelValue(*target.visual, pixels.at(r.left + x, r.top + y)));
    }
  }
  XPutImage(target.display, window, target.gc, image, 0, 0, r.left, r.top, static_cast<unsigned>(width),
            static_cast<unsigned>(height));
  // The vector owns this buffer, so XDestroyImage must not free it.
  image->data = nullptr;
  XDestroyImage(image);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SharedImage

SharedImage::SharedImage(Display* display) : m_display(display) { m_info.shmid = -1; }

// An early return leaves cleanup to the destructor, which undoes only the steps the members have
// recorded.
std::unique_ptr<SharedImage> SharedImage::create(Display* display, Visual* visual, int depth, int width,
                                                 int height) {
  auto image = std::unique_ptr<SharedImage>(new SharedImage(display));
  image->m_image =
      XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &image->m_info,
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (!image->m_image) return nullptr;
  const std::size_t bytes =
      static_cast<std::size_t>(image->m_image->bytes_per_line) * static_cast<std::size_t>(height);
  image->m_info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (image->m_info.shmid < 0) return nullptr;
  void* address = shmat(image->m_info.shmid, nullptr, 0);
  // The segment goes away once both sides detach, even if this process dies first.
  shmctl(image->m_info.shmid, IPC_RMID, nullptr);
  // shmat reports failure as -1, not null. Returning before shmaddr is set keeps the destructor
  // from detaching a bad address.
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  image->m_info.shmaddr = image->m_image->data = static_cast<char*>(address);
  image->m_info.readOnly = False;
  // A server on another machine cannot attach; the error arrives asynchronously, hence the sync.
  forgetLastXError();
  XShmAttach(display, &image->m_info);
  XSync(display, False);
  if (lastXErrorCode() != 0) return nullptr;
  // Set only once the sync has shown no error, so the destructor never asks the server to detach a
  // segment it did not attach.
  image->m_attached = true;
  return image;
}

SharedImage::~SharedImage() {
  if (m_attached) {
    XShmDetach(m_display, &m_info);
    // Waits until the server has processed the detach before the memory is unmapped here.
    XSync(m_display, False);
  }
  if (m_info.shmaddr) shmdt(m_info.shmaddr);
  if (m_image) {
    m_image->data = nullptr;
    XDestroyImage(m_image);
  }
}

// ---------------------------------------------------------------------------------------------
// WindowSharedImage

bool WindowSharedImage::present(const ImageTarget& target, Window window, const gdi::Surface& pixels,
                                const RECT& r) {
  // Waiting comes first because a new size drops the segment and an unchanged one overwrites it,
  // while the server may still be reading.
  waitUntilRead(target, window);
  if (!m_image || m_image->width() != pixels.width || m_image->height() != pixels.height) {
    m_image.reset();
    m_image = SharedImage::create(target.display, target.visual, target.depth, pixels.width, pixels.height);
    // m_image stays null here, so the next call tries again.
    if (!m_image) return false;
  }
  XImage* image = m_image->image();
  const int width = r.right - r.left;
  for (int y = r.top; y < r.bottom; ++y) {
    // Image rows step by bytes_per_line, surface rows by the width. Nothing is converted, so the
    // visual must store pixels as the framebuffer does.
    auto* row = reinterpret_cast<std::uint32_t*>(image->data + y * image->bytes_per_line);
    std::memcpy(row + r.left, pixels.pixels.data() + static_cast<std::size_t>(y) * pixels.width + r.left,
                static_cast<std::size_t>(width) * 4);
  }
  // The final True requests the completion event that waitUntilRead looks for.
  XShmPutImage(target.display, window, target.gc, image, r.left, r.top, r.left, r.top,
               static_cast<unsigned>(width), static_cast<unsigned>(r.bottom - r.top), True);
  m_busy = true;
  return true;
}

void WindowSharedImage::waitUntilRead(const ImageTarget& target, Window window) {
  // Code that takes the notice off the queue elsewhere must call markRead, or the wait below
  // blocks for an event already gone.
  if (!m_busy) return;
  struct Match {
    Window window;
    int type;
  } match{window, target.completionType};
  XEvent ev;
  // XIfEvent removes only the matching event, so input and other windows' notices stay queued in
  // order.
  XIfEvent(
      target.display, &ev,
      [](Display*, XEvent* e, XPointer arg) -> Bool {
        const auto* m = reinterpret_cast<const Match*>(arg);
        return e->type == m->type && reinterpret_cast<XShmCompletionEvent*>(e)->drawable == m->window;
      },
      reinterpret_cast<XPointer>(&match));
  m_busy = false;
}

// ---------------------------------------------------------------------------------------------
// Without shared memory

void putPlainImage(const ImageTarget& target, Window window, const gdi::Surface& pixels, const RECT& r) {
  if (target.directPixels) {
    putDirectImage(target, window, pixels, r);
  } else {
    putConvertedImage(target, window, pixels, r);
  }
}

}  // namespace platform::display::x11::detail
