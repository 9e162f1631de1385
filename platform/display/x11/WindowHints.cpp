#include "platform/display/x11/WindowHints.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/x11/WindowGeometry.h"
#include "platform/win32/gdi/surface.h"

namespace platform::display::x11::detail {

namespace {

// The window manager hints of the Motif convention, which every current window manager reads:
// flags = decorations given, decorations = none, because the window layer draws its own frame.
struct MotifWmHints {
  unsigned long flags = 1UL << 1;
  unsigned long functions = 0;
  unsigned long decorations = 0;
  long inputMode = 0;
  unsigned long status = 0;
};

// UTF-8 to Latin-1; false when a character has no Latin-1 form (or the text is not UTF-8).
bool toLatin1(std::string_view utf8, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++i]);
      if ((next & 0xC0) != 0x80) return false;
      out += static_cast<char>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      return false;
    }
  }
  return true;
}

// A CARDINAL[] property of the root window; empty when it is not set.
std::vector<long> rootCardinals(Display* display, Window root, const char* name) {
  std::vector<long> values;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom atom = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, root, atom, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    if (type == XA_CARDINAL && format == 32) {
      const auto* items = reinterpret_cast<const long*>(data);
      values.assign(items, items + count);
    }
    XFree(data);
  }
  return values;
}

// WM_CLIENT_MACHINE: the name of the machine the program runs on.
void setClientMachine(Display* display, Window window) {
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) != 0 || host[0] == '\0') return;
  char* names[] = {host.data()};
  XTextProperty property{};
  if (XStringListToTextProperty(names, 1, &property) == 0) return;
  XSetWMClientMachine(display, window, &property);
  XFree(property.value);
}

}  // namespace

WmAtoms WmAtoms::intern(Display* display, int screen) {
  WmAtoms atoms;
  atoms.wmProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
  atoms.wmDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  atoms.netWmPing = XInternAtom(display, "_NET_WM_PING", False);
  atoms.netWmName = XInternAtom(display, "_NET_WM_NAME", False);
  atoms.netWmIconName = XInternAtom(display, "_NET_WM_ICON_NAME", False);
  atoms.netWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
  atoms.netWmPid = XInternAtom(display, "_NET_WM_PID", False);
  atoms.netWmWindowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
  atoms.netWmWindowTypeNormal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  atoms.netWmWindowTypeDialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  atoms.motifWmHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  atoms.utf8String = XInternAtom(display, "UTF8_STRING", False);
  const std::string selection = "WM_S" + std::to_string(screen);
  atoms.wmSelection = XInternAtom(display, selection.c_str(), False);
  return atoms;
}

bool hasWindowManager(Display* display, const WmAtoms& atoms) {
  return XGetSelectionOwner(display, atoms.wmSelection) != None;
}

void setFixedSizeHints(Display* display, Window window, const RECT& rect) {
  XSizeHints hints{};
  hints.flags = PPosition | USPosition | PSize | PMinSize | PMaxSize | PWinGravity;
  hints.x = rect.left;
  hints.y = rect.top;
  hints.width = hints.min_width = hints.max_width = widthOf(rect);
  hints.height = hints.min_height = hints.max_height = heightOf(rect);
  hints.win_gravity = StaticGravity;
  XSetWMNormalHints(display, window, &hints);
}

void setApplicationWindowHints(Display* display, Window window, const WmAtoms& atoms, const RECT& rect) {
  MotifWmHints motif;
  XChangeProperty(display, window, atoms.motifWmHints, atoms.motifWmHints, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&motif), 5);
  XChangeProperty(display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atoms.netWmWindowTypeNormal), 1);
  std::array<Atom, 2> protocols = {atoms.wmDeleteWindow, atoms.netWmPing};
  XSetWMProtocols(display, window, protocols.data(), static_cast<int>(protocols.size()));
  XWMHints wmHints{};
  wmHints.flags = InputHint | StateHint;
  wmHints.input = True;
  wmHints.initial_state = NormalState;
  XSetWMHints(display, window, &wmHints);
  XClassHint classHint{};
  classHint.res_name = program_invocation_short_name;
  classHint.res_class = program_invocation_short_name;
  XSetClassHint(display, window, &classHint);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // _NET_WM_PID names a process only on the machine named beside it (EWMH).
  setClientMachine(display, window);
  setFixedSizeHints(display, window, rect);
}

void setTitleProperties(Display* display, Window window, const WmAtoms& atoms, std::string_view utf8) {
  const std::string title(utf8);
  const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
  const int length = static_cast<int>(title.size());
  XChangeProperty(display, window, atoms.netWmName, atoms.utf8String, 8, PropModeReplace, bytes, length);
  XChangeProperty(display, window, atoms.netWmIconName, atoms.utf8String, 8, PropModeReplace, bytes, length);
  // The ICCCM title, for window managers and tools that predate _NET_WM_NAME: Latin-1 (STRING)
  // where every character has one, UTF8_STRING otherwise, which such tools read as well.
  std::string latin1;
  const bool isLatin1 = toLatin1(title, latin1);
  XTextProperty property{};
  property.encoding = isLatin1 ? XA_STRING : atoms.utf8String;
  property.format = 8;
  property.value =
      reinterpret_cast<unsigned char*>(isLatin1 ? latin1.data() : const_cast<char*>(title.data()));
  property.nitems = isLatin1 ? latin1.size() : title.size();
  XSetWMName(display, window, &property);
  XSetWMIconName(display, window, &property);
}

void setIconProperty(Display* display, Window window, const WmAtoms& atoms,
                     std::span<const gdi::Surface* const> images) {
  // _NET_WM_ICON: for each size, width, height, then straight-alpha ARGB pixels, each in a C long
  // as Xlib's 32-bit property format wants on every architecture. Every size together makes most
  // of a megabyte in longs, so the property goes in pieces through one small buffer, the first
  // replacing the old value and the rest appended, with the server grabbed so that no window
  // manager reads a list cut short. The buffer is small enough to come from the heap, where its
  // pages are used again, rather than from pages mapped afresh for it and given back after.
  constexpr std::size_t kPiece = 4 * 1024;
  std::vector<long> piece;
  piece.reserve(kPiece);
  int mode = PropModeReplace;
  const auto flush = [&] {
    XChangeProperty(display, window, atoms.netWmIcon, XA_CARDINAL, 32, mode,
                    reinterpret_cast<unsigned char*>(piece.data()), static_cast<int>(piece.size()));
    mode = PropModeAppend;
    piece.clear();
  };
  const auto put = [&](long value) {
    piece.push_back(value);
    if (piece.size() == kPiece) flush();
  };
  XGrabServer(display);
  for (const gdi::Surface* icon : images) {
    if (icon->width <= 0 || icon->height <= 0) continue;
    put(icon->width);
    put(icon->height);
    for (const std::uint32_t pixel : icon->pixels) put(pixel);
  }
  if (!piece.empty()) flush();
  if (mode == PropModeReplace) XDeleteProperty(display, window, atoms.netWmIcon);
  XUngrabServer(display);
}

void setOwnerHints(Display* display, Window window, const WmAtoms& atoms, Window owner) {
  if (owner != None) {
    XSetTransientForHint(display, window, owner);
  } else {
    XDeleteProperty(display, window, XA_WM_TRANSIENT_FOR);
  }
  const Atom type = owner != None ? atoms.netWmWindowTypeDialog : atoms.netWmWindowTypeNormal;
  XChangeProperty(display, window, atoms.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
}

// _NET_WORKAREA: one rectangle (x, y, width, height) per desktop, set by the window manager from
// the panels' struts; the current desktop's counts.
RECT workAreaOf(Display* display, Window root, const RECT& screen) {
  const std::vector<long> areas = rootCardinals(display, root, "_NET_WORKAREA");
  const std::vector<long> current = rootCardinals(display, root, "_NET_CURRENT_DESKTOP");
  std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(current.front());
  if (4 * desktop + 4 > areas.size()) desktop = 0;
  if (areas.size() < 4) return screen;
  const long* a = areas.data() + 4 * desktop;
  RECT area{static_cast<LONG>(a[0]), static_cast<LONG>(a[1]), static_cast<LONG>(a[0] + a[2]),
            static_cast<LONG>(a[1] + a[3])};
  area.left = std::max(area.left, screen.left);
  area.top = std::max(area.top, screen.top);
  area.right = std::min(area.right, screen.right);
  area.bottom = std::min(area.bottom, screen.bottom);
  if (area.right <= area.left || area.bottom <= area.top) return screen;
  return area;
}

}  // namespace platform::display::x11::detail
