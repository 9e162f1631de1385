// The dialog keyboard interface as IsDialogMessage gives it: Tab and Shift+Tab through the
// WS_TABSTOP controls, the arrow keys inside a group, Enter for the default button, Escape for
// Cancel and mnemonics; and the GetNextDlgTabItem / GetNextDlgGroupItem walks behind them.
#include <cctype>
#include <string>
#include <vector>

#include "platform/win32/dialogs/DialogState.h"

namespace platform::dialogs::detail {

namespace {

std::vector<HWND> childrenOf(HWND dialog) {
  std::vector<HWND> out;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) out.push_back(child);
  return out;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// A control's own WS_VISIBLE and WS_DISABLED bits decide, so that a hidden dialog walks the same.
bool usable(HWND hwnd) {
  const DWORD style = styleOf(hwnd);
  return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

std::ptrdiff_t indexOf(const std::vector<HWND>& list, HWND hwnd) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == hwnd) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The control of the dialog that holds `hwnd` (itself, or its ancestor below the dialog).
HWND dialogChild(HWND dialog, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != dialog) hwnd = GetParent(hwnd);
  return hwnd;
}

void sendCommand(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) {
    MessageBeep(0);
    return;
  }
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// Enter: the focused push button, else the default button's ID, else IDOK.
void pressEnter(HWND dialog, HWND focus) {
  if (focus && (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    sendCommand(dialog, GetDlgCtrlID(focus));
    return;
  }
  const auto def = static_cast<DWORD>(SendMessageA(dialog, DM_GETDEFID, 0, 0));
  sendCommand(dialog, HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK);
}

void moveInGroup(HWND dialog, HWND focus, bool previous) {
  HWND start = focus;
  HWND next = GetNextDlgGroupItem(dialog, focus, previous);
  // Statics are never focused by the arrows: walk on past them.
  while (next && next != start && (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_STATIC)) {
    next = GetNextDlgGroupItem(dialog, next, previous);
  }
  if (!next || next == start) return;
  SetDialogFocus(dialog, next);
  const LRESULT code = SendMessageA(next, WM_GETDLGCODE, 0, 0);
  if ((code & DLGC_RADIOBUTTON) && (styleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
    SendMessageA(next, BM_CLICK, 0, 0);
  }
}

// The mnemonic letter of a control's text ("&Close" -> 'c'), or 0.
char mnemonicOf(HWND control) {
  char buffer[256];
  GetWindowTextA(control, buffer, sizeof buffer);
  for (const char* p = buffer; *p; ++p) {
    if (*p == '&') {
      if (p[1] == '&') {
        ++p;
        continue;
      }
      return static_cast<char>(std::tolower(static_cast<unsigned char>(p[1])));
    }
  }
  return 0;
}

bool handleMnemonic(HWND dialog, HWND focus, char ch) {
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<HWND> children = childrenOf(dialog);
  const std::ptrdiff_t from = focus ? indexOf(children, dialogChild(dialog, focus)) : -1;
  const std::size_t n = children.size();
  for (std::size_t step = 1; step <= n; ++step) {
    HWND control = children[static_cast<std::size_t>(from + static_cast<std::ptrdiff_t>(step) + static_cast<std::ptrdiff_t>(n)) % n];
    if (!usable(control)) continue;
    const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
    if ((code & DLGC_STATIC) && (styleOf(control) & SS_NOPREFIX)) continue;
    if (mnemonicOf(control) != wanted) continue;
    if (code & DLGC_STATIC) {
      // A label's mnemonic focuses the next control that takes the focus.
      HWND next = GetNextDlgTabItem(dialog, control, FALSE);
      if (next) SetDialogFocus(dialog, next);
      return true;
    }
    SetDialogFocus(dialog, control);
    if (code & DLGC_DEFPUSHBUTTON) {
      sendCommand(dialog, GetDlgCtrlID(control));
    } else if (code & (DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON)) {
      SendMessageA(control, BM_CLICK, 0, 0);
    }
    return true;
  }
  return false;
}

// Tab, the arrows and Alt show that the keyboard is in use: from then on the dialog shows its
// focus rectangles and mnemonic underlines.
bool usesKeyboardNavigation(const MSG& msg) {
  if (msg.message == WM_SYSKEYDOWN) return msg.wParam == VK_MENU;
  if (msg.message != WM_KEYDOWN) return false;
  switch (msg.wParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: return true;
    default: return false;
  }
}

}  // namespace

}  // namespace platform::dialogs::detail

using namespace platform::dialogs::detail;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children = childrenOf(dialog);
  if (children.empty()) return nullptr;
  const auto n = static_cast<std::ptrdiff_t>(children.size());
  std::ptrdiff_t at = control ? indexOf(children, dialogChild(dialog, control)) : -1;
  if (at < 0) at = previous ? 0 : n - 1;
  for (std::ptrdiff_t step = 1; step <= n; ++step) {
    const std::ptrdiff_t i = ((previous ? at - step : at + step) % n + n) % n;
    HWND candidate = children[static_cast<std::size_t>(i)];
    if (usable(candidate) && (styleOf(candidate) & WS_TABSTOP)) return candidate;
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> children = childrenOf(dialog);
  if (children.empty()) return nullptr;
  const std::ptrdiff_t at = control ? indexOf(children, dialogChild(dialog, control)) : 0;
  if (at < 0) return nullptr;
  // The group: from the WS_GROUP control at or before `at` to the control before the next WS_GROUP.
  std::ptrdiff_t first = at;
  while (first > 0 && !(styleOf(children[static_cast<std::size_t>(first)]) & WS_GROUP)) --first;
  std::ptrdiff_t last = at;
  const auto n = static_cast<std::ptrdiff_t>(children.size());
  while (last + 1 < n && !(styleOf(children[static_cast<std::size_t>(last + 1)]) & WS_GROUP)) ++last;
  const std::ptrdiff_t size = last - first + 1;
  for (std::ptrdiff_t step = 1; step < size; ++step) {
    const std::ptrdiff_t offset = ((at - first + (previous ? -step : step)) % size + size) % size;
    HWND candidate = children[static_cast<std::size_t>(first + offset)];
    if (usable(candidate)) return candidate;
  }
  return control;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
  if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
  HWND focus = GetFocus();
  if (focus && focus != dialog && !IsChild(dialog, focus)) focus = nullptr;
  if (usesKeyboardNavigation(*msg)) {
    SendMessageA(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  }
  const bool keyMessage = msg->message == WM_KEYDOWN || msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (keyMessage) {
    const LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    if (msg->message == WM_KEYDOWN && !(code & DLGC_WANTALLKEYS)) {
      const bool shift = GetKeyState(VK_SHIFT) < 0;
      switch (msg->wParam) {
        case VK_TAB:
          if (code & DLGC_WANTTAB) break;
          if (HWND next = GetNextDlgTabItem(dialog, focus, shift)) SetDialogFocus(dialog, next);
          return TRUE;
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
          if (code & DLGC_WANTARROWS) break;
          if (focus) moveInGroup(dialog, focus, msg->wParam == VK_LEFT || msg->wParam == VK_UP);
          return TRUE;
        case VK_RETURN: pressEnter(dialog, focus); return TRUE;
        case VK_ESCAPE: sendCommand(dialog, IDCANCEL); return TRUE;
        default: break;
      }
    }
    // The characters of the keys handled above come as WM_CHAR too; they do nothing more.
    if (msg->message == WM_CHAR && (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B) &&
        !(code & (DLGC_WANTALLKEYS | DLGC_WANTCHARS))) {
      return TRUE;
    }
    if ((msg->message == WM_CHAR && !(code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) || msg->message == WM_SYSCHAR) {
      const auto ch = static_cast<unsigned char>(msg->wParam);
      if (std::isalnum(ch) && handleMnemonic(dialog, focus, static_cast<char>(ch))) return TRUE;
    }
  }
  HWND focusBefore = GetFocus();
  TranslateMessage(msg);
  DispatchMessageA(msg);
  // A control that took the focus itself (a push button clicked with the mouse) gets the default
  // look as one reached with Tab does, and Enter presses it.
  HWND focusAfter = GetFocus();
  if (focusAfter != focusBefore && IsWindow(dialog) && focusAfter && IsChild(dialog, focusAfter)) {
    UpdateDefaultLook(dialog, focusAfter);
  }
  return TRUE;
}
