// The dialog manager: creating dialogs from templates, the dialog class and its default
// processing (DefDlgProc), the modal loop, EndDialog and the dialog base units.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>

#include "platform/win32/controls/controls_internal.h"
#include "platform/win32/dialogs/DialogState.h"
#include "platform/win32/dialogs/Template.h"
#include "platform/win32/dialogs/dialogs_internal.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/kernel/kernel.h"

namespace platform::dialogs::detail {

namespace {

constexpr char kDialogClass[] = "#32770";

std::mutex g_mutex;
std::map<HWND, std::shared_ptr<DialogState>>& dialogs() {
  static std::map<HWND, std::shared_ptr<DialogState>> map;
  return map;
}

// The state of the dialog being created on this thread, handed to its first message.
thread_local std::shared_ptr<DialogState> t_creating;

LRESULT CALLBACK dialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE && t_creating) {
    std::lock_guard lock(g_mutex);
    dialogs()[hwnd] = t_creating;
  }
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

// Messages whose dialog-procedure result is the message's result, not a handled flag.
bool returnsValue(UINT msg) {
  switch (msg) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

std::vector<HWND> childrenOf(HWND dialog) {
  std::vector<HWND> out;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) out.push_back(child);
  return out;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// A control counts by its own WS_VISIBLE and WS_DISABLED bits: the dialog may still be hidden.
HWND firstTabStop(HWND dialog) {
  for (HWND child : childrenOf(dialog)) {
    const DWORD style = styleOf(child);
    if ((style & WS_VISIBLE) && !(style & WS_DISABLED) && (style & WS_TABSTOP)) return child;
  }
  return nullptr;
}

LRESULT dlgCode(HWND control, WPARAM key = 0, LPMSG msg = nullptr) {
  return SendMessageA(control, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
}

HWND findDefaultButton(HWND dialog, WORD id) {
  HWND button = GetDlgItem(dialog, id);
  return button && (dlgCode(button) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? button : nullptr;
}

// The push button that shows the default look: the focused push button, else the default ID's.
void updateDefaultLook(HWND dialog, HWND focus) {
  const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const WORD defId = HIWORD(static_cast<DWORD>(def)) == DC_HASDEFID ? LOWORD(static_cast<DWORD>(def)) : 0;
  const bool focusIsPush = focus && (dlgCode(focus) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
  HWND wanted = focusIsPush ? focus : findDefaultButton(dialog, defId);
  for (HWND child : childrenOf(dialog)) {
    const LRESULT code = dlgCode(child);
    if ((code & DLGC_DEFPUSHBUTTON) && child != wanted) {
      SendMessageA(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    } else if ((code & DLGC_UNDEFPUSHBUTTON) && child == wanted) {
      SendMessageA(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
  }
}

LRESULT getDefId(const DialogState& s) {
  return s.defId ? static_cast<LRESULT>(MAKELONG(s.defId, DC_HASDEFID)) : 0;
}

// Without DM_SETDEFID the template's default push button is the default. It is remembered once:
// the default look moves to whichever push button has the focus, and must come back to this one.
WORD templateDefaultId(HWND dialog) {
  for (HWND child : childrenOf(dialog)) {
    if (dlgCode(child) & DLGC_DEFPUSHBUTTON) return static_cast<WORD>(GetDlgCtrlID(child));
  }
  return 0;
}

LRESULT eraseDialog(HWND dialog, HDC dc) {
  // The dialog class has no class brush: the background is WM_CTLCOLORDLG's brush.
  auto brush = reinterpret_cast<HBRUSH>(
      SendMessageA(dialog, WM_CTLCOLORDLG, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(dialog)));
  if (!brush) brush = GetSysColorBrush(COLOR_3DFACE);
  RECT rc;
  GetClientRect(dialog, &rc);
  FillRect(dc, &rc, brush);
  return 1;
}

void restoreFocus(HWND dialog, DialogState& s) {
  HWND target = s.savedFocus && IsWindow(s.savedFocus) && IsChild(dialog, s.savedFocus) ? s.savedFocus : nullptr;
  if (!target) target = firstTabStop(dialog);
  if (!target) {
    auto children = childrenOf(dialog);
    if (!children.empty()) target = children.front();
  }
  if (target) SetDialogFocus(dialog, target);
}

void saveFocus(HWND dialog, DialogState& s) {
  HWND focus = GetFocus();
  if (focus && IsChild(dialog, focus)) s.savedFocus = focus;
}

LRESULT defaultDialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, DialogState* s) {
  switch (msg) {
    case WM_ERASEBKGND: return eraseDialog(dialog, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE: {
      // The window menu's Close and the close box end up here: Cancel is posted as a command,
      // unless the Cancel button exists and is disabled.
      HWND cancel = GetDlgItem(dialog, IDCANCEL);
      if (cancel && !IsWindowEnabled(cancel)) {
        MessageBeep(0);
      } else {
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      }
      return 0;
    }
    case WM_GETFONT: return s ? reinterpret_cast<LRESULT>(s->font) : 0;
    case WM_SETFONT:
      if (s && !s->font) s->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    case DM_GETDEFID: return s ? getDefId(*s) : 0;
    case DM_SETDEFID:
      if (s) {
        s->defId = static_cast<WORD>(wParam);
        updateDefaultLook(dialog, GetFocus() && IsChild(dialog, GetFocus()) ? GetFocus() : nullptr);
      }
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND focus = GetFocus();
      HWND target = LOWORD(static_cast<DWORD>(lParam)) ? reinterpret_cast<HWND>(wParam)
                                                       : GetNextDlgTabItem(dialog, focus, wParam != 0);
      if (target) SetDialogFocus(dialog, target);
      return 0;
    }
    case WM_ACTIVATE:
      if (!s) return 0;
      if (LOWORD(wParam) == WA_INACTIVE) {
        saveFocus(dialog, *s);
      } else if (!HIWORD(wParam)) {
        restoreFocus(dialog, *s);
      }
      return 0;
    case WM_SETFOCUS:
      if (s) restoreFocus(dialog, *s);
      return 0;
    case WM_SHOWWINDOW:
      if (s && !wParam) saveFocus(dialog, *s);
      return DefWindowProcA(dialog, msg, wParam, lParam);
    case WM_SYSCOMMAND:
      if (s && (wParam & 0xFFF0) == SC_MINIMIZE) saveFocus(dialog, *s);
      return DefWindowProcA(dialog, msg, wParam, lParam);
    case WM_NCDESTROY: {
      DropSystemMenu(dialog);
      std::lock_guard lock(g_mutex);
      dialogs().erase(dialog);
      return 0;
    }
    default: return DefWindowProcA(dialog, msg, wParam, lParam);
  }
}

// ---------------------------------------------------------------------------------------------
// Creation

HFONT createTemplateFont(const DialogTemplate& t) {
  if (!t.hasFont) return reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  return CreateFontA(gdi::FontHeightForPoints(t.pointSize), 0, 0, 0, t.weight ? t.weight : FW_NORMAL, t.italic, 0,
                     0, t.charset, 0, 0, 0, 0, t.face.c_str());
}

RECT mapRect(SIZE base, short x, short y, short cx, short cy) {
  return {MulDiv(x, base.cx, 4), MulDiv(y, base.cy, 8), MulDiv(x + cx, base.cx, 4), MulDiv(y + cy, base.cy, 8)};
}

POINT placeDialog(const DialogTemplate& t, HWND owner, SIZE windowSize, POINT mapped) {
  if (t.style & DS_CENTER) {
    // Centred in the work area, so that no panel of the desktop covers part of the dialog.
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    // A dialog larger than the work area keeps its top-left corner, and so its caption, inside it.
    return {std::max(area.left, area.left + (area.right - area.left - windowSize.cx) / 2),
            std::max(area.top, area.top + (area.bottom - area.top - windowSize.cy) / 2)};
  }
  // Template coordinates are relative to the owner's client area unless DS_ABSALIGN.
  if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &mapped);
  return mapped;
}

LPCSTR itemClass(const ItemTemplate& item) {
  if (item.windowClass.isOrdinal) return platform::controls::ControlClassForAtom(item.windowClass.ordinal);
  return item.windowClass.text.c_str();
}

bool createControls(HWND dialog, HINSTANCE instance, const DialogTemplate& t, const DialogState& s) {
  for (const ItemTemplate& item : t.items) {
    LPCSTR cls = itemClass(item);
    if (!cls) return false;
    const RECT r = mapRect(s.baseUnits, item.x, item.y, item.cx, item.cy);
    LPCSTR title = item.title.isOrdinal ? MAKEINTRESOURCEA(item.title.ordinal) : item.title.text.c_str();
    void* extra = item.extra.empty() ? nullptr : const_cast<std::uint8_t*>(item.extra.data());
    HWND control = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, cls, title, item.style | WS_CHILD, r.left,
                                   r.top, r.right - r.left, r.bottom - r.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, extra);
    if (!control) return false;
    if (t.hasFont) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(s.font), FALSE);
  }
  return true;
}

}  // namespace

std::shared_ptr<DialogState> FindDialog(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  auto it = dialogs().find(hwnd);
  return it == dialogs().end() ? nullptr : it->second;
}

void SetDialogFocus(HWND dialog, HWND control) {
  if (!control) return;
  SetFocus(control);
  updateDefaultLook(dialog, control);
}

void UpdateDefaultLook(HWND dialog, HWND focus) { updateDefaultLook(dialog, focus); }

void EnsureDialogClasses() {
  platform::controls::EnsureControlClasses();
  WNDCLASSA existing;
  if (!GetClassInfoA(nullptr, kDialogClass, &existing)) {
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = dialogClassProc;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
  }
  platform::user::SetSystemMenuHandler(&OpenSystemMenu);
}

// Creates the dialog hidden, with its controls, and runs WM_INITDIALOG. Returns null (and
// destroys what was made) when a control cannot be created.
HWND CreateDialogWindow(HINSTANCE instance, std::span<const std::uint8_t> data, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal) {
  EnsureDialogClasses();
  const auto parsed = ParseTemplate(data);
  if (!parsed) return nullptr;
  const DialogTemplate& t = *parsed;
  auto state = std::make_shared<DialogState>();
  state->proc = proc;
  state->font = createTemplateFont(t);
  state->ownsFont = t.hasFont && state->font;
  if (!state->font) state->font = reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  state->baseUnits = DialogBaseUnitsOfFont(state->font);

  DWORD style = t.style & ~WS_VISIBLE;
  DWORD exStyle = t.exStyle;
  if (t.style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (t.style & DS_CONTROL) {
    style &= ~(WS_CAPTION | WS_SYSMENU);
    exStyle |= WS_EX_CONTROLPARENT;
  }
  // The template's size is the client area; the frame is added around it.
  const RECT client = mapRect(state->baseUnits, t.x, t.y, t.cx, t.cy);
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const SIZE windowSize{frame.right - frame.left, frame.bottom - frame.top};
  const POINT at = placeDialog(t, owner, windowSize, {client.left + frame.left, client.top + frame.top});

  LPCSTR cls = t.windowClass.text.empty() ? kDialogClass : t.windowClass.text.c_str();
  t_creating = state;
  HWND dialog = CreateWindowExA(exStyle, cls, t.title.c_str(), style, at.x, at.y, windowSize.cx, windowSize.cy,
                                owner, nullptr, instance, nullptr);
  t_creating.reset();
  if (!dialog) return nullptr;
  if (t.hasFont) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  if (!createControls(dialog, instance, t, *state)) {
    DestroyWindow(dialog);
    return nullptr;
  }
  state->defId = templateDefaultId(dialog);
  // Opened from the mouse, the dialog hides its focus rectangles and mnemonic underlines until the
  // keyboard is used in it; opened from the keyboard, it shows them (Windows' keyboard cues).
  SendMessageA(dialog, WM_CHANGEUISTATE, MAKEWPARAM(UIS_INITIALIZE, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
  HWND first = firstTabStop(dialog);
  if (!first) first = GetWindow(dialog, GW_CHILD);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(dialog)) {
    state->savedFocus = first;
    SetDialogFocus(dialog, first);
  }
  if (!IsWindow(dialog)) return nullptr;
  if (!state->ended && (modal || (t.style & WS_VISIBLE))) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

}  // namespace platform::dialogs::detail

namespace platform::dialogs {

SIZE DialogBaseUnitsOfFont(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE extent{};
  GetTextExtentPoint32A(dc, kLetters, 52, &extent);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

bool IsValidDialogTemplate(std::span<const std::uint8_t> data) {
  return detail::ParseTemplate(data).has_value();
}

}  // namespace platform::dialogs

using namespace platform::dialogs::detail;

namespace {

// The Indirect calls carry no size: the template is read up to what its own counts describe.
std::span<const std::uint8_t> unboundedTemplate(LPCDLGTEMPLATEA t) {
  return {reinterpret_cast<const std::uint8_t*>(t), std::size_t{1} << 20};
}

}  // namespace

LRESULT DefDlgProcA(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<DialogState> s = FindDialog(dialog);
  if (s && s->proc) {
    const INT_PTR handled = s->proc(dialog, msg, wParam, lParam);
    if (returnsValue(msg)) {
      if (handled || msg == WM_INITDIALOG) return handled;
    } else if (handled) {
      // No DWLP_MSGRESULT here: a handled erase counts as done, everything else answers 0.
      return msg == WM_ERASEBKGND ? 1 : 0;
    }
  }
  return defaultDialogProc(dialog, msg, wParam, lParam, s.get());
}

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC dialogProc,
                                LPARAM initParam) {
  if (!dialogTemplate) return nullptr;
  return CreateDialogWindow(instance, unboundedTemplate(dialogTemplate), owner, dialogProc, initParam, false);
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC dialogProc,
                                LPARAM initParam) {
  if (!dialogTemplate) return -1;
  if (owner) owner = GetAncestor(owner, GA_ROOT);
  if (HWND capture = GetCapture()) SendMessageA(capture, WM_CANCELMODE, 0, 0);
  HWND dialog = CreateDialogWindow(instance, unboundedTemplate(dialogTemplate), owner, dialogProc, initParam, true);
  if (!dialog) return -1;
  std::shared_ptr<DialogState> s = FindDialog(dialog);
  // The owner is disabled for the dialog's life, and enabled again only if the dialog disabled it.
  const bool disabledOwner = owner && IsWindowEnabled(owner) && !s->ended;
  if (disabledOwner) EnableWindow(owner, FALSE);
  const bool idleMessages = !(GetWindowLongA(dialog, GWL_STYLE) & DS_NOIDLEMSG);
  platform::user::ModalLoopHooks hooks;
  hooks.preTranslate = [dialog](MSG& msg) {
    return (msg.hwnd == dialog || IsChild(dialog, msg.hwnd)) && IsDialogMessageA(dialog, &msg);
  };
  hooks.onIdle = [dialog, owner, idleMessages] {
    if (owner && idleMessages) SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
  };
  platform::user::RunModalLoop([&] { return s->ended || !IsWindow(dialog); }, hooks);
  const INT_PTR result = s->ended ? s->result : -1;
  if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
  if (IsWindow(dialog)) DestroyWindow(dialog);
  return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  std::shared_ptr<DialogState> s = FindDialog(dialog);
  if (!s) return FALSE;
  s->ended = true;
  s->result = result;
  return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<DialogState> s = FindDialog(dialog);
  if (!s || !rect) return FALSE;
  const SIZE b = s->baseUnits;
  *rect = {MulDiv(rect->left, b.cx, 4), MulDiv(rect->top, b.cy, 8), MulDiv(rect->right, b.cx, 4),
           MulDiv(rect->bottom, b.cy, 8)};
  return TRUE;
}

LONG GetDialogBaseUnits() {
  const SIZE b = platform::dialogs::DialogBaseUnitsOfFont(reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return MAKELONG(static_cast<WORD>(b.cx), static_cast<WORD>(b.cy));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SendMessageA(control, msg, wParam, lParam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int maxCount) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    if (text && maxCount > 0) text[0] = '\0';
    return 0;
  }
  return static_cast<UINT>(GetWindowTextA(control, text, maxCount));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}
