// What the backend tells the window manager about its windows, and what it learns from it: the
// ICCCM and EWMH properties of an application window (size hints, protocols, class, process,
// type, titles, icon), the Motif hints that ask for no decoration because the window layer draws
// its own frame, and the work area the window manager publishes on the root window.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/display/display.h"

#include "platform/display/x11/XlibHeaders.h"

namespace platform::display::x11::detail {

// The atoms of those conventions, interned once per connection.
struct WmAtoms {
  Atom wmProtocols = 0;
  Atom wmDeleteWindow = 0;
  Atom netWmPing = 0;
  Atom netWmName = 0;
  Atom netWmIconName = 0;
  Atom netWmIcon = 0;
  Atom netWmPid = 0;
  Atom netWmWindowType = 0;
  Atom netWmWindowTypeNormal = 0;
  Atom netWmWindowTypeDialog = 0;
  Atom motifWmHints = 0;
  Atom utf8String = 0;
  Atom wmSelection = 0;  // WM_Sn, owned by the window manager of screen n while one runs

  static WmAtoms intern(Display* display, int screen);
};

// Whether a window manager runs on the screen; it then handles iconify and focus requests.
bool hasWindowManager(Display* display, const WmAtoms& atoms);

// The layer's windows have a fixed size: only the layer resizes them, so the window manager is
// told that the smallest and the largest size are the size they have.
void setFixedSizeHints(Display* display, Window window, const RECT& rect);

// An application window: no decoration, a normal window for the task list, closed and pinged
// through WM_PROTOCOLS, named after the program, with its process and its fixed size.
void setApplicationWindowHints(Display* display, Window window, const WmAtoms& atoms, const RECT& rect);

// The title in _NET_WM_NAME and _NET_WM_ICON_NAME, and in the ICCCM title properties.
void setTitleProperties(Display* display, Window window, const WmAtoms& atoms, std::string_view utf8);

// _NET_WM_ICON from 32-bit straight-alpha pictures, every size of the icon one after the other;
// none removes it.
void setIconProperty(Display* display, Window window, const WmAtoms& atoms,
                     std::span<const gdi::Surface* const> images);

// An owned window (owner not None): WM_TRANSIENT_FOR its owner and the dialog type, so that a
// window manager keeps it above the owner and a task bar leaves it out; None makes it a normal
// window again.
void setOwnerHints(Display* display, Window window, const WmAtoms& atoms, Window owner);

// The part of `screen` the window manager leaves to windows (_NET_WORKAREA of the current
// desktop); the whole screen without one.
RECT workAreaOf(Display* display, Window root, const RECT& screen);

}  // namespace platform::display::x11::detail
