// Waits for a top-level window with a given title to be mapped and painted, and prints its id and
// the moment (CLOCK_REALTIME, nanoseconds) it was seen painted, so that compare.sh can time a
// program's start from outside it, the same way for every program.
//
// Painted means: the window shows more than one colour, and two grabs of it a few milliseconds
// apart are the same, so a picture still being drawn in pieces is not taken for the finished one.
// The moment reported is that of the first of the two grabs.
//
// Usage: paint_wait TITLE [TIMEOUT_SECONDS]   (exit status 1 when the time runs out)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

long long realtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// A window may vanish between the moment it is listed and the moment it is asked about.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

std::string titleOf(Display* display, Window window) {
  const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string title;
  if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  // Toolkits that set only the ICCCM name.
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

std::optional<Window> findViewable(Display* display, const std::string& title) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
        titleOf(display, children[i]) == title) {
      found = children[i];
    }
  }
  if (children) XFree(children);
  return found;
}

// The window's pixels, empty when it cannot be read.
std::vector<unsigned long> grab(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<unsigned long> pixels;
  pixels.reserve(static_cast<std::size_t>(attributes.width) * static_cast<std::size_t>(attributes.height));
  for (int y = 0; y < attributes.height; ++y) {
    for (int x = 0; x < attributes.width; ++x) pixels.push_back(XGetPixel(image, x, y));
  }
  XDestroyImage(image);
  return pixels;
}

bool severalColours(const std::vector<unsigned long>& pixels) {
  for (unsigned long p : pixels) {
    if (p != pixels.front()) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s TITLE [TIMEOUT_SECONDS]\n", argv[0]);
    return 2;
  }
  const std::string title = argv[1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(argc > 2 ? std::atoi(argv[2]) : 30);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 2;
  }
  XSetErrorHandler(ignoreErrors);

  std::optional<Window> window;
  while (!(window = findViewable(display, title))) {
    if (std::chrono::steady_clock::now() > deadline) return 1;
    std::this_thread::sleep_for(2ms);
  }
  std::vector<unsigned long> previous;
  long long previousAt = 0;
  for (;;) {
    const long long at = realtimeNs();
    std::vector<unsigned long> now = grab(display, *window);
    if (!now.empty() && now == previous && severalColours(now)) {
      std::printf("0x%lx %lld\n", *window, previousAt);
      XCloseDisplay(display);
      return 0;
    }
    if (std::chrono::steady_clock::now() > deadline) return 1;
    previous = std::move(now);
    previousAt = at;
    std::this_thread::sleep_for(5ms);
  }
}
