// The tooltip control (tooltips_class32): tools that are windows or rectangles, mouse messages
// relayed by their owners, the documented initial, autopop and reshow delays, wrapping at a maximum
// width, and a tip that is a top-level popup of its own, drawn in the Windows 10 look.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/controls/ControlState.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/resources/resources.h"
#include "platform/win32/user/user_internal.h"

namespace platform::controls::detail {

namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kAutopopTimer = 2;
constexpr UINT_PTR kLeaveTimer = 3;
constexpr UINT kLeavePollMs = 100;

// Windows 10 (visual styles) tooltip colours, which replace COLOR_INFOBK / COLOR_INFOTEXT.
constexpr COLORREF kBackground = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kText = RGB(0x57, 0x57, 0x57);
constexpr COLORREF kBorder = RGB(0x76, 0x76, 0x76);
// Sizes at 96 DPI; a tip is laid out at the screen's resolution.
constexpr int kPadX = 5;
constexpr int kPadY = 2;
constexpr int kCursorHeight = 20;  // the arrow's visible height below its hot spot
constexpr int kFontPoints = 9;

int padX() { return platform::gdi::ScaleToScreenDpi(kPadX); }
int padY() { return platform::gdi::ScaleToScreenDpi(kPadY); }

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE hinst = nullptr;
  std::string text;
  bool callback = false;
  LPARAM lParam = 0;
};

struct TooltipState {
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
  UINT initial = 500;
  UINT autopop = 5000;
  UINT reshow = 100;
  int pending = -1;     // the tool under the pointer, waiting for its delay
  int shown = -1;       // the tool whose tip is on screen
  int suppressed = -1;  // a tool whose tip was dismissed; shows again after the pointer leaves it
  POINT lastPoint{-1, -1};
  HFONT font = nullptr;
  ~TooltipState() {
    if (font) DeleteObject(font);
  }
};

StateMap<TooltipState>& states() {
  static StateMap<TooltipState> map;
  return map;
}

std::string toolText(HWND tip, const Tool& tool) {
  if (!tool.callback) return tool.text;
  NMTTDISPINFOA info{};
  info.hdr = {tip, tool.id, TTN_GETDISPINFOA};
  info.hinst = tool.hinst;
  info.uFlags = tool.flags;
  info.lParam = tool.lParam;
  if (tool.hwnd) SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&info));
  if (info.lpszText && !IS_INTRESOURCE(info.lpszText)) return info.lpszText;
  if (info.lpszText) {
    char buffer[256];
    if (LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)), buffer, sizeof buffer)) {
      return buffer;
    }
    return {};
  }
  info.szText[sizeof info.szText - 1] = '\0';
  return info.szText;
}

void storeText(Tool& tool, HINSTANCE hinst, LPSTR text) {
  tool.callback = text == LPSTR_TEXTCALLBACKA;
  tool.text.clear();
  if (tool.callback || !text) return;
  if (IS_INTRESOURCE(text)) {
    char buffer[1024];
    if (LoadStringA(hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(text)), buffer, sizeof buffer)) tool.text = buffer;
    return;
  }
  tool.text = text;
}

// Without TTS_NOPREFIX the tip drops the ampersands of menu-style text and stops at a tab.
std::string shownText(HWND tip, std::string text) {
  if (styleOf(tip) & TTS_NOPREFIX) return text;
  if (auto tab = text.find('\t'); tab != std::string::npos) text.resize(tab);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

HFONT tipFont(TooltipState& s) {
  if (!s.font) {
    // The status font of Windows 10 (Segoe UI 9 pt), through the GDI layer's dialog font mapping.
    s.font = CreateFontA(platform::gdi::FontHeightForPoints(kFontPoints), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  }
  return s.font;
}

UINT textFormat(const TooltipState& s) {
  return DT_NOPREFIX | DT_EXPANDTABS | (s.maxWidth >= 0 ? DT_WORDBREAK : DT_SINGLELINE);
}

SIZE measure(HWND tip, TooltipState& s, const std::string& text) {
  HDC dc = GetDC(tip);
  HGDIOBJ old = SelectObject(dc, tipFont(s));
  RECT r{0, 0, s.maxWidth >= 0 ? std::max(1, s.maxWidth - 2 * padX() - 2) : 0, 0};
  DrawTextA(dc, text.c_str(), -1, &r, textFormat(s) | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(tip, dc);
  return {r.right - r.left + 2 * padX() + 2, r.bottom - r.top + 2 * padY() + 2};
}

POINT toClient(HWND from, HWND to, POINT pt) {
  ClientToScreen(from, &pt);
  ScreenToClient(to, &pt);
  return pt;
}

bool contains(const RECT& r, POINT pt) {
  return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// The tool under a point given in `source`'s client coordinates, or -1.
int toolAt(const TooltipState& s, HWND source, POINT pt) {
  for (std::size_t i = 0; i < s.tools.size(); ++i) {
    const Tool& tool = s.tools[i];
    if (tool.flags & TTF_IDISHWND) {
      auto window = reinterpret_cast<HWND>(tool.id);
      if (!IsWindow(window)) continue;
      RECT client;
      GetClientRect(window, &client);
      if ((source == window || IsChild(window, source)) && contains(client, toClient(source, window, pt))) {
        return static_cast<int>(i);
      }
    } else if (tool.hwnd && (source == tool.hwnd || IsChild(tool.hwnd, source))) {
      if (contains(tool.rect, toClient(source, tool.hwnd, pt))) return static_cast<int>(i);
    }
  }
  return -1;
}

void notifyOwner(HWND tip, const Tool& tool, UINT code) {
  if (!tool.hwnd) return;
  NMHDR hdr{tip, tool.id, code};
  SendMessageA(tool.hwnd, WM_NOTIFY, tool.id, reinterpret_cast<LPARAM>(&hdr));
}

void hide(HWND tip, TooltipState& s) {
  KillTimer(tip, kAutopopTimer);
  if (s.shown < 0) return;
  const int was = s.shown;
  s.shown = -1;
  ShowWindow(tip, SW_HIDE);
  if (was < static_cast<int>(s.tools.size())) notifyOwner(tip, s.tools[static_cast<std::size_t>(was)], TTN_POP);
}

void cancel(HWND tip, TooltipState& s) {
  KillTimer(tip, kInitialTimer);
  s.pending = -1;
}

// Places the tip just below the pointer, at its x, and keeps it on the screen.
void place(HWND tip, SIZE size) {
  POINT cursor{};
  GetCursorPos(&cursor);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = cursor.x;
  int y = cursor.y + platform::gdi::ScaleToScreenDpi(kCursorHeight);
  if (y + size.cy > screenH) y = cursor.y - size.cy;
  x = std::clamp(x, 0, std::max(0, screenW - static_cast<int>(size.cx)));
  y = std::clamp(y, 0, std::max(0, screenH - static_cast<int>(size.cy)));
  SetWindowPos(tip, HWND_TOPMOST, x, y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

bool ownerActive(HWND tip, const Tool& tool) {
  if (styleOf(tip) & TTS_ALWAYSTIP) return true;
  HWND owner = tool.hwnd ? tool.hwnd : reinterpret_cast<HWND>(tool.id);
  HWND root = GetAncestor(owner, GA_ROOT);
  return root && GetActiveWindow() == root;
}

// A dismissed tip may show again once the pointer has left its tool. The owner relays only what
// reaches the tool's own window, so the tooltip watches the pointer itself, as the common control
// notices that the pointer left a tool without being told.
void suppress(HWND tip, TooltipState& s, int tool) {
  s.suppressed = tool;
  if (tool >= 0) SetTimer(tip, kLeaveTimer, kLeavePollMs, nullptr);
}

// The tool under the pointer now, whatever the owner relayed last; -1 for none.
int toolUnderPointer(TooltipState& s) {
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  if (!under) return -1;
  POINT pt = cursor;
  ScreenToClient(under, &pt);
  return toolAt(s, under, pt);
}

bool pointerOn(TooltipState& s, int tool) { return toolUnderPointer(s) == tool; }

void checkLeft(HWND tip, TooltipState& s) {
  if (s.suppressed >= 0) {
    if (pointerOn(s, s.suppressed)) return;
    s.suppressed = -1;
  }
  KillTimer(tip, kLeaveTimer);
}

void show(HWND tip, TooltipState& s, int index) {
  const Tool& tool = s.tools[static_cast<std::size_t>(index)];
  if (!s.active || !ownerActive(tip, tool)) return;
  const std::string text = shownText(tip, toolText(tip, tool));
  if (text.empty()) return;  // a tool without text shows no tip
  SetWindowTextA(tip, text.c_str());
  s.shown = index;
  notifyOwner(tip, tool, TTN_SHOW);
  place(tip, measure(tip, s, text));
  InvalidateRect(tip, nullptr, TRUE);
  UpdateWindow(tip);
  if (s.autopop) SetTimer(tip, kAutopopTimer, s.autopop, nullptr);
}

// The pointer moved, over any window or off them all. A tip hides as soon as the pointer has left
// every tool, as Windows' tooltip control does: the owner relays only what reaches its own window,
// so a pointer gone to the dialog's background would otherwise leave the tip up until it pops.
// A pointer on another tool is the owner's to relay, which shows that tool's tip after the
// reshow delay.
void pointerMoved(HWND tip) {
  std::shared_ptr<TooltipState> sp = states().find(tip);
  if (!sp || (sp->shown < 0 && sp->pending < 0)) return;
  TooltipState& s = *sp;
  const int tool = toolUnderPointer(s);
  if (s.pending >= 0 && tool != s.pending) cancel(tip, s);
  if (s.shown >= 0 && tool < 0) hide(tip, s);
}

void relay(HWND tip, TooltipState& s, const MSG* msg) {
  if (!msg || !msg->hwnd) return;
  switch (msg->message) {
    case WM_MOUSEMOVE: break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: {
      // A button dismisses the tip; it does not come back until the pointer leaves the tool.
      const POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
      suppress(tip, s, toolAt(s, msg->hwnd, pt));
      cancel(tip, s);
      hide(tip, s);
      return;
    }
    default: return;
  }
  if (!s.active) return;
  const POINT pt{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
  const int tool = toolAt(s, msg->hwnd, pt);
  if (tool != s.suppressed) s.suppressed = -1;
  if (tool < 0) {
    cancel(tip, s);
    hide(tip, s);
    return;
  }
  if (tool == s.shown || tool == s.suppressed) return;
  POINT screen = pt;
  ClientToScreen(msg->hwnd, &screen);
  const bool moved = screen.x != s.lastPoint.x || screen.y != s.lastPoint.y;
  s.lastPoint = screen;
  if (s.shown >= 0) {
    // Moving from one tool's tip to another tool shows the next tip after the short reshow delay.
    hide(tip, s);
    s.pending = tool;
    SetTimer(tip, kInitialTimer, s.reshow, nullptr);
    return;
  }
  // The tip appears once the pointer has rested on the tool for the initial delay.
  if (tool != s.pending || moved) {
    s.pending = tool;
    SetTimer(tip, kInitialTimer, s.initial, nullptr);
  }
}

Tool* findTool(TooltipState& s, const TTTOOLINFOA* info) {
  if (!info) return nullptr;
  for (Tool& tool : s.tools) {
    if (tool.hwnd == info->hwnd && tool.id == info->uId) return &tool;
  }
  return nullptr;
}

void setDelay(TooltipState& s, WPARAM which, LPARAM value) {
  const int ms = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(value)));
  const UINT base = GetDoubleClickTime();
  switch (which) {
    case TTDT_AUTOMATIC: {
      const UINT d = ms < 0 ? base : static_cast<UINT>(ms);
      s.initial = d;
      s.autopop = d * 10;
      s.reshow = d / 5;
      break;
    }
    case TTDT_INITIAL: s.initial = ms < 0 ? base : static_cast<UINT>(ms); break;
    case TTDT_AUTOPOP: s.autopop = ms < 0 ? base * 10 : static_cast<UINT>(ms); break;
    case TTDT_RESHOW: s.reshow = ms < 0 ? base / 5 : static_cast<UINT>(ms); break;
    default: break;
  }
}

void paint(HWND tip, TooltipState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(tip, &ps);
  RECT rc;
  GetClientRect(tip, &rc);
  fillSolid(dc, rc, kBackground);
  frameSolid(dc, rc, kBorder);
  SelectObject(dc, tipFont(s));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kText);
  const std::string text = textOf(tip);
  RECT textRect{rc.left + 1 + padX(), rc.top + 1 + padY(), rc.right - 1 - padX(), rc.bottom - 1 - padY()};
  DrawTextA(dc, text.c_str(), -1, &textRect, textFormat(s));
  EndPaint(tip, &ps);
}

LRESULT CALLBACK tooltipProc(HWND tip, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    states().create(tip);
    platform::user::SetPointerWatcher(tip, [tip] { pointerMoved(tip); });
  }
  std::shared_ptr<TooltipState> sp = states().find(tip);
  if (!sp) return DefWindowProcA(tip, msg, wParam, lParam);
  TooltipState& s = *sp;
  switch (msg) {
    case WM_NCDESTROY:
      platform::user::SetPointerWatcher(tip, {});
      states().erase(tip);
      return DefWindowProcA(tip, msg, wParam, lParam);
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: paint(tip, s); return 0;
    case WM_TIMER:
      if (wParam == kInitialTimer) {
        KillTimer(tip, kInitialTimer);
        const int tool = s.pending;
        s.pending = -1;
        // A pointer that left the owner's window during the delay was never relayed leaving:
        // the tip shows only if the pointer is still over the tool.
        if (tool >= 0 && tool < static_cast<int>(s.tools.size()) && pointerOn(s, tool)) show(tip, s, tool);
      } else if (wParam == kAutopopTimer) {
        suppress(tip, s, s.shown);
        hide(tip, s);
      } else if (wParam == kLeaveTimer) {
        checkLeft(tip, s);
      }
      return 0;
    case TTM_ADDTOOLA: {
      const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
      if (!info || info->cbSize < offsetof(TTTOOLINFOA, lParam)) return FALSE;
      Tool tool;
      tool.flags = info->uFlags;
      tool.hwnd = info->hwnd;
      tool.id = info->uId;
      tool.rect = info->rect;
      tool.hinst = info->hinst;
      tool.lParam = info->cbSize >= offsetof(TTTOOLINFOA, lpReserved) ? info->lParam : 0;
      storeText(tool, info->hinst, info->lpszText);
      s.tools.push_back(std::move(tool));
      return TRUE;
    }
    case TTM_UPDATETIPTEXTA: {
      const auto* info = reinterpret_cast<const TTTOOLINFOA*>(lParam);
      Tool* tool = findTool(s, info);
      if (!tool) return 0;
      storeText(*tool, info->hinst, info->lpszText);
      if (s.shown >= 0 && &s.tools[static_cast<std::size_t>(s.shown)] == tool) {
        const int index = s.shown;
        hide(tip, s);
        show(tip, s, index);
      }
      return 0;
    }
    case TTM_GETTOOLCOUNT: return static_cast<LRESULT>(s.tools.size());
    case TTM_ENUMTOOLSA: {
      // The tool's identity and area; its text comes through TTM_GETTEXT, which knows the
      // buffer's size.
      auto* info = reinterpret_cast<TTTOOLINFOA*>(lParam);
      if (!info || wParam >= s.tools.size()) return FALSE;
      const Tool& tool = s.tools[wParam];
      info->uFlags = tool.flags;
      info->hwnd = tool.hwnd;
      info->uId = tool.id;
      info->rect = tool.rect;
      info->hinst = tool.hinst;
      return TRUE;
    }
    case TTM_GETTEXTA: {
      // wParam is the buffer's size in characters, as comctl32 version 6 takes it.
      auto* info = reinterpret_cast<TTTOOLINFOA*>(lParam);
      Tool* tool = findTool(s, info);
      if (!tool || !info->lpszText || wParam == 0) return 0;
      const std::string text = toolText(tip, *tool);
      const std::size_t n = std::min<std::size_t>(text.size(), wParam - 1);
      std::memcpy(info->lpszText, text.data(), n);
      info->lpszText[n] = '\0';
      return 0;
    }
    case TTM_RELAYEVENT: relay(tip, s, reinterpret_cast<const MSG*>(lParam)); return 0;
    case TTM_ACTIVATE:
      s.active = wParam != 0;
      if (!s.active) {
        cancel(tip, s);
        hide(tip, s);
      }
      return 0;
    case TTM_SETDELAYTIME: setDelay(s, wParam, lParam); return 0;
    case TTM_SETMAXTIPWIDTH: {
      const int old = s.maxWidth;
      s.maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH: return s.maxWidth;
    case TTM_SETTIPBKCOLOR: return 0;  // ignored under visual styles, as on Windows 10
    case TTM_POP:
      cancel(tip, s);
      hide(tip, s);
      return 0;
    case TTM_UPDATE:
      if (s.shown >= 0) {
        const int index = s.shown;
        hide(tip, s);
        show(tip, s, index);
      }
      return 0;
    default: return DefWindowProcA(tip, msg, wParam, lParam);
  }
}

}  // namespace

void registerTooltipClass() {
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS | CS_DROPSHADOW;
  wc.lpfnWndProc = tooltipProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = TOOLTIPS_CLASSA;
  RegisterClassA(&wc);
}

}  // namespace platform::controls::detail
