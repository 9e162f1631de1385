#include <algorithm>
#include <mutex>

#include "platform/display/display.h"
#include "platform/display/headless/HeadlessBackend.h"
#include "platform/win32/gdi/surface.h"

namespace platform::display {

namespace {

std::mutex g_backendMutex;
std::unique_ptr<Backend> g_backend;

void tellDrawingLayerTheScreen(Backend& backend) {
  const SIZE screen = backend.screenSize();
  gdi::SetScreenSize(screen.cx, screen.cy);
  gdi::SetScreenDpi(backend.screenDpi());
}

}  // namespace

void Backend::setIconImages(SurfaceId id, std::span<const gdi::Surface* const> images) {
  const auto largest =
      std::max_element(images.begin(), images.end(), [](const gdi::Surface* a, const gdi::Surface* b) {
        return a->width * a->height < b->width * b->height;
      });
  setIcon(id, largest == images.end() ? nullptr : *largest);
}

Backend& GetBackend() {
  std::lock_guard lock(g_backendMutex);
  if (!g_backend) {
    // A program or test that never chose a display still gets windows that work, in memory.
    g_backend = std::make_unique<headless::HeadlessBackend>();
    tellDrawingLayerTheScreen(*g_backend);
  }
  return *g_backend;
}

void SetBackend(std::unique_ptr<Backend> backend) {
  std::lock_guard lock(g_backendMutex);
  g_backend = std::move(backend);
  if (g_backend) tellDrawingLayerTheScreen(*g_backend);
}

}  // namespace platform::display
