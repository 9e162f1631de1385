// What an assistive tool is told about one window, worked out from what the window layer knows of
// it: its role by class and style, its name, its description and its states. Windows' own
// accessibility proxies give standard controls this without the program's help; these rules copy
// theirs where they are documented and say so where they differ.
#pragma once

#include <bitset>
#include <string>

// The Win32 types first: GLib defines TRUE and FALSE as macros, which the layer's constants of the
// same name must not meet.
#include "platform/win32/user/user.h"

#include <atk/atk.h>

namespace platform::accessibility {

// A snapshot of one window, read through the window functions (see gatherFacts).
struct WindowFacts {
  std::string className;
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  std::string text;     // the window text, in the program's narrow code page
  std::string tip;      // the text of a tooltip tool for this window, if any
  std::string linkUrl;  // the page the window names as its link's address (LAYER_PROP_LINK_URL)
  bool topLevel = false;
  bool owned = false;          // top-level windows: has an owner
  bool ownerDisabled = false;  // and the owner is disabled: a modal window's owner is
  bool messageBox = false;     // a dialog built as MessageBox builds one (see gatherFacts)
  bool showing = false;        // it and every ancestor visible, not minimized
  bool focused = false;
  bool dialogDefault = false;  // the button Enter presses in its dialog (DM_GETDEFID, else IDOK)
  bool active = false;         // top-level windows: the active window
  bool minimized = false;      // top-level windows
};

// One bit per AtkStateType.
using StateBits = std::bitset<64>;

AtkRole RoleOf(const WindowFacts& w);
// The name a screen reader speaks for the window: its text without the '&' that marks a mnemonic;
// a control without text takes the text of the label just before it in the tab order (as the
// Windows proxies do for edits and the like), else its tooltip's text. `previous` is the sibling
// just before it in Z-order, or null.
std::string NameOf(const WindowFacts& w, const WindowFacts* previous);
// The tooltip's text, unless the name says it already.
std::string DescriptionOf(const WindowFacts& w, const std::string& name);
StateBits StatesOf(const WindowFacts& w);
// Whether the window's action is a button's click, a link's jump, or none.
enum class ActionKind : std::uint8_t { None, Click, Jump };
ActionKind ActionOf(const WindowFacts& w);
// The address a link opens, told as its URL: none for other windows, and none for a link that
// names no page (one that only tells its dialog, say).
std::string LinkUrlOf(const WindowFacts& w);
// Whether the window's text is its content (labels, buttons, links): what the text interface reads.
bool HasReadableText(const WindowFacts& w);

// The program's narrow text (Windows-1252) as UTF-8 for the bus.
std::string ToUtf8(const std::string& narrow);

// Reads the facts of a live window. The tooltip text is looked up among the thread's tooltip
// controls (TTM_ENUMTOOLS, TTM_GETTEXT), as a tool outside the program would.
WindowFacts GatherFacts(HWND hwnd);

// Whether a top-level window of this class goes on the bus as a window of its own. Tooltips and
// menus are not windows a screen reader lists.
bool IsListedTopLevel(const std::string& className);

}  // namespace platform::accessibility
