#include "platform/accessibility/WindowFacts.h"

#include <glib.h>

#include <vector>

#include "platform/win32/controls/controls.h"
#include "platform/win32/dialogs/dialogs.h"

namespace platform::accessibility {

namespace {

constexpr char kTooltipClass[] = "tooltips_class32";
constexpr char kMenuClass[] = "#32768";
constexpr char kDialogClass[] = "#32770";
// MessageBox puts its message in a static whose ID is 0xFFFF, as Windows' message boxes do.
constexpr int kMessageBoxTextId = 0xFFFF;

bool isButton(const WindowFacts& w) { return w.className == WC_BUTTONA; }
bool isStatic(const WindowFacts& w) { return w.className == WC_STATICA; }

DWORD buttonType(const WindowFacts& w) { return w.style & BS_TYPEMASK; }
DWORD staticType(const WindowFacts& w) { return w.style & SS_TYPEMASK; }

bool isPushButton(const WindowFacts& w) {
  const DWORD type = buttonType(w);
  return isButton(w) && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ||
                         type == BS_PUSHBOX || type == BS_USERBUTTON);
}

bool isTextStatic(const WindowFacts& w) {
  switch (staticType(w)) {
    case SS_LEFT:
    case SS_CENTER:
    case SS_RIGHT:
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP:
      return true;
    default:
      return false;
  }
}

// A static that reports clicks (SS_NOTIFY) and shows text is a link to the user: it is something to
// click that is not a button. The rule is deliberately narrow: a text static without SS_NOTIFY is a
// label, and a picture with SS_NOTIFY stays a picture.
bool isLink(const WindowFacts& w) { return isStatic(w) && isTextStatic(w) && (w.style & SS_NOTIFY) != 0; }

bool isLabel(const WindowFacts& w) { return isStatic(w) && isTextStatic(w) && !isLink(w); }

// Buttons and text statics draw '&' as the underline of a mnemonic, unless SS_NOPREFIX says
// otherwise; "&&" is one '&'.
bool usesMnemonics(const WindowFacts& w) {
  if (isButton(w)) return true;
  return isStatic(w) && isTextStatic(w) && (w.style & SS_NOPREFIX) == 0;
}

std::string withoutMnemonic(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size())
      ++i;
    else if (text[i] == '&')
      continue;
    out += text[i];
  }
  return out;
}

std::string shownText(const WindowFacts& w) { return usesMnemonics(w) ? withoutMnemonic(w.text) : w.text; }

// Controls that are named by their own text: a label before them does not name them.
bool namedByOwnText(const WindowFacts& w) { return isStatic(w) || (isButton(w) && !w.text.empty()); }

std::string tipOf(HWND tip, HWND tool, UINT_PTR id) {
  char buffer[512] = "";
  TTTOOLINFOA info{};
  info.cbSize = sizeof info;
  info.hwnd = tool;
  info.uId = id;
  info.lpszText = buffer;
  SendMessageA(tip, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&info));
  return buffer;
}

// The text of the first tool of any of the thread's tooltip controls that stands for `hwnd`: a tool
// that is the window itself (TTF_IDISHWND) or an area of it.
std::string findTip(HWND hwnd) {
  struct Search {
    HWND target;
    std::string text;
  } search{hwnd, {}};
  EnumThreadWindows(
      GetWindowThreadProcessId(hwnd, nullptr),
      [](HWND top, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        char cls[64] = "";
        GetClassNameA(top, cls, sizeof cls);
        if (std::string(cls) != kTooltipClass) return TRUE;
        const auto count = static_cast<UINT>(SendMessageA(top, TTM_GETTOOLCOUNT, 0, 0));
        for (UINT i = 0; i < count; ++i) {
          TTTOOLINFOA info{};
          info.cbSize = sizeof info;
          if (!SendMessageA(top, TTM_ENUMTOOLSA, i, reinterpret_cast<LPARAM>(&info))) continue;
          const bool isTarget = (info.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(info.uId) == s.target
                                                             : info.hwnd == s.target;
          if (!isTarget) continue;
          s.text = tipOf(top, info.hwnd, info.uId);
          if (!s.text.empty()) return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.text;
}

bool hasMessageBoxText(HWND dialog) {
  HWND text = GetDlgItem(dialog, kMessageBoxTextId);
  if (!text) return false;
  char cls[64] = "";
  GetClassNameA(text, cls, sizeof cls);
  return std::string(cls) == WC_STATICA;
}

}  // namespace

AtkRole RoleOf(const WindowFacts& w) {
  if (w.topLevel) {
    if (w.messageBox) return ATK_ROLE_ALERT;
    // The program's main window is its frame; windows it owns are its dialogs.
    return w.owned ? ATK_ROLE_DIALOG : ATK_ROLE_FRAME;
  }
  if (isButton(w)) {
    switch (buttonType(w)) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return ATK_ROLE_CHECK_BOX;
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return ATK_ROLE_RADIO_BUTTON;
      case BS_GROUPBOX:
        return ATK_ROLE_PANEL;
      default:
        return ATK_ROLE_PUSH_BUTTON;
    }
  }
  if (isStatic(w)) {
    switch (staticType(w)) {
      case SS_BITMAP:
      case SS_ICON:
        return ATK_ROLE_IMAGE;
      case SS_ETCHEDHORZ:
      case SS_ETCHEDVERT:
        return ATK_ROLE_SEPARATOR;
      case SS_ETCHEDFRAME:
        return ATK_ROLE_PANEL;
      case SS_OWNERDRAW:
        return ATK_ROLE_DRAWING_AREA;
      default:
        return isLink(w) ? ATK_ROLE_LINK : ATK_ROLE_LABEL;
    }
  }
  // A window class of the program's own: a plain area, as Windows' proxy calls it a client.
  return ATK_ROLE_PANEL;
}

std::string NameOf(const WindowFacts& w, const WindowFacts* previous) {
  std::string name = shownText(w);
  if (!name.empty() || w.topLevel) return name;
  if (!namedByOwnText(w) && previous && isLabel(*previous) && (previous->style & WS_VISIBLE)) {
    name = shownText(*previous);
    if (!name.empty()) return name;
  }
  return w.tip;
}

std::string DescriptionOf(const WindowFacts& w, const std::string& name) {
  return w.tip == name ? std::string() : w.tip;
}

StateBits StatesOf(const WindowFacts& w) {
  StateBits s;
  const bool enabled = (w.style & WS_DISABLED) == 0;
  if (enabled) {
    s.set(ATK_STATE_ENABLED);
    s.set(ATK_STATE_SENSITIVE);
  }
  if (w.style & WS_VISIBLE) s.set(ATK_STATE_VISIBLE);
  if (w.showing) s.set(ATK_STATE_SHOWING);
  const AtkRole role = RoleOf(w);
  const bool takesFocus = role == ATK_ROLE_PUSH_BUTTON || role == ATK_ROLE_CHECK_BOX ||
                          role == ATK_ROLE_RADIO_BUTTON || (!w.topLevel && (w.style & WS_TABSTOP));
  if (takesFocus) s.set(ATK_STATE_FOCUSABLE);
  if (w.focused) s.set(ATK_STATE_FOCUSED);
  // An owner-drawn button carries no BS_DEFPUSHBUTTON; its dialog still knows it as the default.
  if (isPushButton(w) && (buttonType(w) == BS_DEFPUSHBUTTON || w.dialogDefault)) s.set(ATK_STATE_DEFAULT);
  if (w.topLevel) {
    if (w.active) s.set(ATK_STATE_ACTIVE);
    if (w.minimized) s.set(ATK_STATE_ICONIFIED);
    // A modal window disables its owner for as long as it runs.
    if (w.owned && w.ownerDisabled) s.set(ATK_STATE_MODAL);
  }
  return s;
}

ActionKind ActionOf(const WindowFacts& w) {
  if (w.topLevel) return ActionKind::None;
  if (isPushButton(w)) return ActionKind::Click;
  if (isLink(w)) return ActionKind::Jump;
  return ActionKind::None;
}

std::string LinkUrlOf(const WindowFacts& w) { return isLink(w) ? w.linkUrl : std::string(); }

bool HasReadableText(const WindowFacts& w) {
  if (w.topLevel) return false;
  return (isButton(w) && buttonType(w) != BS_GROUPBOX) || (isStatic(w) && isTextStatic(w));
}

std::string ToUtf8(const std::string& narrow) {
  gsize written = 0;
  gchar* utf8 = g_convert_with_fallback(narrow.data(), static_cast<gssize>(narrow.size()), "UTF-8",
                                        "WINDOWS-1252", "?", nullptr, &written, nullptr);
  if (!utf8) return {};
  std::string out(utf8, written);
  g_free(utf8);
  return out;
}

bool IsListedTopLevel(const std::string& className) {
  return className != kTooltipClass && className != kMenuClass;
}

WindowFacts GatherFacts(HWND hwnd) {
  WindowFacts w;
  char cls[256] = "";
  GetClassNameA(hwnd, cls, sizeof cls);
  w.className = cls;
  w.style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  w.exStyle = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  w.id = GetDlgCtrlID(hwnd);
  const int length = GetWindowTextLengthA(hwnd);
  if (length > 0) {
    std::vector<char> text(static_cast<std::size_t>(length) + 1);
    GetWindowTextA(hwnd, text.data(), length + 1);
    w.text = text.data();
  }
  w.topLevel = (w.style & WS_CHILD) == 0;
  w.showing = IsWindowVisible(hwnd) != FALSE && !IsIconic(GetAncestor(hwnd, GA_ROOT));
  w.focused = GetFocus() == hwnd;
  if (w.topLevel) {
    const HWND owner = GetWindow(hwnd, GW_OWNER);
    w.owned = owner != nullptr;
    w.ownerDisabled = owner && !IsWindowEnabled(owner);
    w.active = GetActiveWindow() == hwnd;
    w.minimized = IsIconic(hwnd) != FALSE;
    w.messageBox = hasMessageBoxText(hwnd);
  } else {
    w.tip = findTip(hwnd);
    if (const auto* url = static_cast<const char*>(GetPropA(hwnd, LAYER_PROP_LINK_URL))) w.linkUrl = url;
    // The button Enter presses: the dialog's default ID, else IDOK, as the dialog manager does.
    // Only a dialog is asked: WM_USER means something else to other window classes.
    const HWND parent = GetParent(hwnd);
    char parentClass[64] = "";
    GetClassNameA(parent, parentClass, sizeof parentClass);
    if (w.className == WC_BUTTONA && std::string(parentClass) == kDialogClass) {
      const auto def = static_cast<DWORD>(SendMessageA(parent, DM_GETDEFID, 0, 0));
      const WORD id = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : static_cast<WORD>(IDOK);
      w.dialogDefault = id == static_cast<WORD>(w.id);
    }
  }
  return w;
}

}  // namespace platform::accessibility
