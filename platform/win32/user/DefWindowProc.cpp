// DefWindowProc: the default processing Windows documents for the messages the program and the
// layer's own controls leave to it.
#include <algorithm>
#include <cstring>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/NonClient.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user {

using namespace detail;

namespace {

WindowPtr find(HWND hwnd) {
  State& s = state();
  Lock lock(s.mutex);
  return s.lookup(hwnd);
}

LRESULT setText(HWND hwnd, LPCSTR text) {
  display::SurfaceId surface = 0;
  std::string utf8;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return FALSE;
    w->text = text ? text : "";
    if (!w->parent) {
      surface = w->surface;
      utf8 = toUtf8(w->text);
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;
    }
  }
  if (surface) display::GetBackend().setTitle(surface, utf8);
  notifyObserver(platform::user::WindowEvent::TextChanged, hwnd);
  return TRUE;
}

LRESULT getText(HWND hwnd, WPARAM size, LPARAM buffer) {
  auto* out = reinterpret_cast<char*>(buffer);
  if (!out || size == 0) return 0;
  State& s = state();
  Lock lock(s.mutex);
  WindowPtr w = s.lookup(hwnd);
  if (!w) {
    out[0] = '\0';
    return 0;
  }
  const std::size_t n = std::min<std::size_t>(size - 1, w->text.size());
  std::memcpy(out, w->text.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT setIcon(HWND hwnd, WPARAM which, HICON icon) {
  HICON old = nullptr;
  display::SurfaceId surface = 0;
  HICON big = nullptr;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    HICON& slot = which == ICON_BIG ? w->iconBig : w->iconSmall;
    old = slot;
    slot = icon;
    if (!w->parent) {
      surface = w->surface;
      big = w->iconBig ? w->iconBig : w->iconSmall;
      if ((w->style & WS_CAPTION) == WS_CAPTION) w->frameDirty = true;
    }
  }
  if (surface) {
    // The desktop's task list shows the big icon, at whichever of its sizes it needs.
    std::vector<std::shared_ptr<const gdi::Surface>> images;
    if (big) gdi::GetIconImages(big, images);
    std::vector<const gdi::Surface*> pictures;
    for (const auto& image : images) pictures.push_back(image.get());
    display::GetBackend().setIconImages(surface, pictures);
  }
  return reinterpret_cast<LRESULT>(old);
}

HBRUSH classBrush(const Window& w) {
  const auto value = reinterpret_cast<std::uintptr_t>(w.cls->background);
  // A system colour index + 1 stands for that colour's brush.
  if (value > 0 && value <= 31) return GetSysColorBrush(static_cast<int>(value - 1));
  return w.cls->background;
}

LRESULT eraseBackground(HWND hwnd, HDC dc) {
  HBRUSH brush = nullptr;
  RECT client{};
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    brush = classBrush(*w);
    client = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  }
  if (!brush) return 0;  // no class brush: the window erases itself
  FillRect(dc, &client, brush);
  return 1;
}

LRESULT setCursor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  WindowPtr w = find(hwnd);
  if (!w) return FALSE;
  HWND parent = nullptr;
  HCURSOR classCursor = nullptr;
  {
    Lock lock(state().mutex);
    parent = w->parent;
    classCursor = w->cls->cursor;
  }
  // The parent has the first say; TRUE from it ends the processing.
  if (parent && send(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  if (reinterpret_cast<HWND>(wParam) != hwnd) return FALSE;
  const auto hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
  if (hit == HTCLIENT) {
    if (classCursor) SetCursor(classCursor);
    return classCursor ? TRUE : FALSE;
  }
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
  return TRUE;
}

LRESULT ctlColor(UINT msg, HDC dc) {
  // The default colours: window colours for edits and lists, the dialog face for everything else.
  const bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
}

HWND rootWindow(HWND hwnd) {
  HWND root = GetAncestor(hwnd, GA_ROOT);
  return root ? root : hwnd;
}

LRESULT sysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  switch (wParam & 0xFFF0) {
    case SC_CLOSE: send(hwnd, WM_CLOSE, 0, 0); return 0;
    case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
    case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
    case SC_MOVE: moveLoop(hwnd, (wParam & 0x000F) != HTCAPTION); return 0;
    case SC_MOUSEMENU:
    case SC_KEYMENU: {
      // Alt+Space and the caption icon open the window menu; other Alt+letters would open a menu
      // bar, which these windows do not have.
      const bool keyboard = (wParam & 0xFFF0) == SC_KEYMENU;
      if (keyboard && lParam != ' ') return 0;
      SystemMenuHandler handler;
      {
        Lock lock(state().mutex);
        handler = state().systemMenuHandler;
      }
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // From the keyboard or the caption icon it opens below the caption at the window's left
      // edge, leaving the icon free for the second click of a double click; elsewhere (a right
      // click on the caption) at the pointer.
      if (keyboard || (wParam & 0x000F) == HTSYSMENU) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        const RECT insets = frameInsets(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)),
                                        static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
        at = {r.left + insets.left, r.top + insets.top};
      }
      if (handler) handler(hwnd, at, keyboard);
      return 0;
    }
    default: return 0;
  }
}

LRESULT ncButtonDown(HWND hwnd, WPARAM hit, LPARAM lParam) {
  switch (hit) {
    case HTCAPTION: return send(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
    case HTSYSMENU: return send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU + HTSYSMENU, lParam);
    case HTCLOSE:
      if (trackCaptionButton(hwnd, HTCLOSE)) send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case HTMINBUTTON:
      if ((GetWindowLongA(hwnd, GWL_STYLE) & WS_MINIMIZEBOX) && trackCaptionButton(hwnd, HTMINBUTTON)) {
        send(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam);
      }
      return 0;
    default: return 0;
  }
}

LRESULT sysKeyDown(HWND hwnd, WPARAM key, LPARAM lParam) {
  // Alt+F4 closes the top-level window.
  if (key == VK_F4 && (lParam & (LPARAM{1} << 29))) {
    send(rootWindow(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
  }
  return 0;
}

// The keyboard cues (focus rectangles, mnemonic underlines) a window hides. A change asked of any
// window goes up to its top-level window, which passes the new state down the whole tree, so that
// every window of it shows the same.
LRESULT changeUiState(HWND hwnd, WPARAM wParam) {
  HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
  if (parent) return send(parent, WM_CHANGEUISTATE, wParam, 0);
  WORD action = LOWORD(static_cast<DWORD>(wParam));
  const WORD elements = HIWORD(static_cast<DWORD>(wParam));
  WORD current = 0;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    current = w->uiState;
    // From the keyboard the cues show; from the mouse they hide.
    if (action == UIS_INITIALIZE) action = s.lastInputFromKeyboard ? UIS_CLEAR : UIS_SET;
  }
  const WORD next = action == UIS_SET     ? (current | elements)
                    : action == UIS_CLEAR ? (current & ~elements)
                                          : current;
  if (next != current) send(hwnd, WM_UPDATEUISTATE, MAKEWPARAM(action, elements), 0);
  return 0;
}

LRESULT updateUiState(HWND hwnd, WPARAM wParam) {
  const WORD action = LOWORD(static_cast<DWORD>(wParam));
  const WORD elements = HIWORD(static_cast<DWORD>(wParam));
  std::vector<HWND> children;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return 0;
    const WORD before = w->uiState;
    if (action == UIS_SET) w->uiState |= elements;
    if (action == UIS_CLEAR) w->uiState &= ~elements;
    if (action == UIS_INITIALIZE) {
      w->uiState = s.lastInputFromKeyboard ? (w->uiState & ~elements) : (w->uiState | elements);
    }
    if (w->uiState == before && w->parent) return 0;
    children = w->children;
  }
  for (HWND child : children) send(child, WM_UPDATEUISTATE, wParam, 0);
  return 0;
}

LRESULT defaultProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) setText(hwnd, cs->lpszName);
      return TRUE;
    }
    case WM_NCCALCSIZE: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      WindowPtr w = find(hwnd);
      if (!rect || !w) return 0;
      DWORD style, exStyle;
      {
        Lock lock(state().mutex);
        style = w->style;
        exStyle = w->exStyle;
      }
      const RECT insets = frameInsets(style, exStyle);
      rect->left += insets.left;
      rect->top += insets.top;
      rect->right = std::max(rect->left, rect->right - insets.right);
      rect->bottom = std::max(rect->top, rect->bottom - insets.bottom);
      return 0;
    }
    case WM_NCHITTEST: return nonClientHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: paintFrame(hwnd); return 0;
    case WM_NCACTIVATE: {
      State& s = state();
      {
        Lock lock(s.mutex);
        WindowPtr w = s.lookup(hwnd);
        if (!w) return TRUE;
      }
      paintFrame(hwnd);
      return TRUE;
    }
    case WM_NCLBUTTONDOWN: return ncButtonDown(hwnd, wParam, lParam);
    case WM_NCMOUSEMOVE: hoverCaptionBox(hwnd, static_cast<LRESULT>(wParam)); return 0;
    case WM_NCMOUSELEAVE: hoverCaptionBox(hwnd, HTNOWHERE); return 0;
    case WM_NCLBUTTONDBLCLK:
      // A double click on the window icon closes the window; on the caption it would maximize,
      // which these windows cannot; on a box it is one more press.
      if (wParam == HTSYSMENU) {
        send(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      } else if (wParam != HTCAPTION) {
        return ncButtonDown(hwnd, wParam, lParam);
      }
      return 0;
    case WM_NCRBUTTONUP:
      if (wParam == HTCAPTION || wParam == HTSYSMENU) {
        send(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
      }
      return 0;
    case WM_CONTEXTMENU: {
      // A child passes it up; a top-level window opens its window menu over the caption.
      HWND parent = GetParent(hwnd);
      if (parent && (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD)) return send(parent, msg, wParam, lParam);
      if (nonClientHitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) == HTCAPTION) {
        return send(hwnd, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
      }
      return 0;
    }
    case WM_SYSCOMMAND: return sysCommand(hwnd, wParam, lParam);
    case WM_CHANGEUISTATE: return changeUiState(hwnd, wParam);
    case WM_UPDATEUISTATE: return updateUiState(hwnd, wParam);
    case WM_QUERYUISTATE: {
      WindowPtr w = find(hwnd);
      if (!w) return 0;
      Lock lock(state().mutex);
      return w->uiState;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSKEYDOWN: return sysKeyDown(hwnd, wParam, lParam);
    case WM_SYSCHAR:
      if (wParam == ' ') send(rootWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, ' ');
      return 0;
    case WM_SETTEXT: return setText(hwnd, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT: return getText(hwnd, wParam, lParam);
    case WM_GETTEXTLENGTH: {
      WindowPtr w = find(hwnd);
      if (!w) return 0;
      Lock lock(state().mutex);
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_SETFONT: {
      // Kept for every window, so that WM_GETFONT answers and controls built on this procedure
      // have their font without code of their own.
      WindowPtr w = find(hwnd);
      if (!w) return 0;
      {
        Lock lock(state().mutex);
        w->font = reinterpret_cast<HFONT>(wParam);
      }
      if (LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case WM_GETFONT: {
      WindowPtr w = find(hwnd);
      if (!w) return 0;
      Lock lock(state().mutex);
      return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_SETICON: return setIcon(hwnd, wParam, reinterpret_cast<HICON>(lParam));
    case WM_GETICON: {
      WindowPtr w = find(hwnd);
      if (!w) return 0;
      Lock lock(state().mutex);
      return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
    }
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: return eraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETCURSOR: return setCursor(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE: {
      // The parent is asked first; a non-zero answer from it stands.
      HWND parent = (GetWindowLongA(hwnd, GWL_STYLE) & WS_CHILD) ? GetParent(hwnd) : nullptr;
      if (parent) {
        if (LRESULT r = send(parent, msg, wParam, lParam)) return r;
      }
      return MA_ACTIVATE;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) SetFocus(hwnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      WindowPtr w = find(hwnd);
      if (!pos || !w) return 0;
      RECT client;
      {
        Lock lock(state().mutex);
        client = w->client;
      }
      if (!(pos->flags & SWP_NOSIZE)) {
        send(hwnd, WM_SIZE, IsIconic(hwnd) ? SIZE_MINIMIZED : SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(client.right - client.left),
                        static_cast<WORD>(client.bottom - client.top)));
      }
      if (!(pos->flags & SWP_NOMOVE)) {
        send(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
      }
      return 0;
    }
    case WM_CANCELMODE:
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: return ctlColor(msg, reinterpret_cast<HDC>(wParam));
    default: return 0;
  }
}

}  // namespace

}  // namespace platform::user

LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return platform::user::defaultProc(hwnd, msg, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}
