#include "platform/win32/user/NonClient.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"
#include "platform/win32/user/WindowState.h"

namespace platform::user::detail {

namespace {

// The caption's parts at 96 DPI; frames are laid out at the screen's resolution.
constexpr int kCaptionButtonWidth = 46;
constexpr int kIconMargin = 8;
constexpr int kTitleAfterIcon = 6;
constexpr int kTitleBeforeBoxes = 4;
constexpr int kGlyph = 10;
constexpr int kResizeCorner = 16;
constexpr int kCaptionFontPoints = 9;

int scaled(int lengthAt96) { return gdi::ScaleToScreenDpi(lengthAt96); }

constexpr COLORREF kCaptionBack = RGB(255, 255, 255);
constexpr COLORREF kActiveText = RGB(0, 0, 0);
constexpr COLORREF kInactiveText = RGB(153, 153, 153);
constexpr COLORREF kActiveBorder = RGB(100, 100, 100);
constexpr COLORREF kInactiveBorder = RGB(170, 170, 170);
constexpr COLORREF kDisabledGlyph = RGB(204, 204, 204);
// Windows 10's caption boxes under the pointer and held down: the close box turns red with a white
// glyph, the others light grey.
constexpr COLORREF kCloseHot = RGB(0xE8, 0x11, 0x23);
constexpr COLORREF kClosePressed = RGB(0xF1, 0x70, 0x7A);
constexpr COLORREF kBoxHot = RGB(0xE5, 0xE5, 0xE5);
constexpr COLORREF kBoxPressed = RGB(0xCC, 0xCC, 0xCC);
constexpr COLORREF kCloseHotGlyph = RGB(255, 255, 255);

// The caption box the pointer is over, and whether it is held down. There is one pointer, so one
// box of one window at a time.
struct CaptionBoxState {
  HWND hwnd = nullptr;
  LRESULT box = HTNOWHERE;
  bool pressed = false;
};
std::mutex g_captionBoxMutex;
CaptionBoxState g_captionBox;

CaptionBoxState captionBoxOf(HWND hwnd) {
  std::lock_guard lock(g_captionBoxMutex);
  return g_captionBox.hwnd == hwnd ? g_captionBox : CaptionBoxState{};
}

// Changes the lit box and repaints the frames whose look changed.
void setCaptionBox(const CaptionBoxState& next) {
  CaptionBoxState previous;
  {
    std::lock_guard lock(g_captionBoxMutex);
    previous = g_captionBox;
    g_captionBox = next;
  }
  if (previous.hwnd == next.hwnd && previous.box == next.box && previous.pressed == next.pressed) return;
  if (previous.hwnd && previous.hwnd != next.hwnd && IsWindow(previous.hwnd)) {
    send(previous.hwnd, WM_NCPAINT, 1, 0);
  }
  if (next.hwnd && IsWindow(next.hwnd)) send(next.hwnd, WM_NCPAINT, 1, 0);
}

bool contains(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Where the parts of the frame lie, in window coordinates (0, 0 = the window's top-left).
struct FrameLayout {
  RECT insets{};
  bool caption = false;
  RECT captionRect{};
  RECT iconRect{};
  RECT closeRect{};
  RECT maxRect{};
  RECT minRect{};
  bool maxEnabled = false;
  bool minEnabled = false;
  int glyph = kGlyph;  // the side of a caption box's glyph
  int stroke = 1;      // and the width of its lines
};

HICON windowIcon(const Window& w) {
  if (w.iconSmall) return w.iconSmall;
  if (w.iconBig) return w.iconBig;
  if (w.cls->iconSmall) return w.cls->iconSmall;
  return w.cls->icon;
}

FrameLayout layoutFrame(const Window& w) {
  FrameLayout f;
  f.insets = frameInsets(w.style, w.exStyle);
  f.caption = (w.style & WS_CAPTION) == WS_CAPTION;
  if (!f.caption) return f;
  const int border = f.insets.left;
  const int height = GetSystemMetrics(SM_CYCAPTION);
  const int boxWidth = scaled(kCaptionButtonWidth);
  f.glyph = scaled(kGlyph);
  f.stroke = std::max(1, gdi::ScreenDpi() / 96);
  f.captionRect = {border, f.insets.top - height, w.width() - f.insets.right, f.insets.top};
  int right = f.captionRect.right;
  if (w.style & WS_SYSMENU) {
    f.closeRect = {right - boxWidth, f.captionRect.top, right, f.captionRect.bottom};
    right -= boxWidth;
    if ((w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && !(w.exStyle & WS_EX_TOOLWINDOW)) {
      // Windows shows both boxes when either is asked for, the other one disabled.
      f.maxRect = {right - boxWidth, f.captionRect.top, right, f.captionRect.bottom};
      right -= boxWidth;
      f.minRect = {right - boxWidth, f.captionRect.top, right, f.captionRect.bottom};
      f.maxEnabled = (w.style & WS_MAXIMIZEBOX) != 0;
      f.minEnabled = (w.style & WS_MINIMIZEBOX) != 0;
    }
    if (windowIcon(w) && !(w.exStyle & WS_EX_TOOLWINDOW)) {
      const int icon = GetSystemMetrics(SM_CXSMICON);
      const int left = f.captionRect.left + scaled(kIconMargin);
      const int top = f.captionRect.top + (height - icon) / 2;
      f.iconRect = {left, top, left + icon, top + icon};
    }
  }
  return f;
}

// One caption font per screen resolution, kept for the life of the program.
HFONT captionFont() {
  static std::mutex mutex;
  static std::map<int, HFONT> fonts;
  std::lock_guard lock(mutex);
  HFONT& font = fonts[gdi::ScreenDpi()];
  if (!font) {
    font = CreateFontA(gdi::FontHeightForPoints(kCaptionFontPoints), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                       DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Tahoma");
  }
  return font;
}

void fill(HDC dc, const RECT& r, COLORREF color) {
  if (IsRectEmpty(&r)) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void frame(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &r, brush);
  DeleteObject(brush);
}

POINT glyphOrigin(const RECT& box, int glyph) {
  return {box.left + (box.right - box.left - glyph) / 2, box.top + (box.bottom - box.top - glyph) / 2};
}

void drawMinimizeGlyph(HDC dc, const RECT& box, const FrameLayout& f, COLORREF color) {
  const POINT o = glyphOrigin(box, f.glyph);
  const int y = o.y + f.glyph / 2;
  fill(dc, RECT{o.x, y, o.x + f.glyph, y + f.stroke}, color);
}

void drawMaximizeGlyph(HDC dc, const RECT& box, const FrameLayout& f, COLORREF color) {
  const POINT o = glyphOrigin(box, f.glyph);
  const int g = f.glyph;
  const int t = f.stroke;
  fill(dc, RECT{o.x, o.y, o.x + g, o.y + t}, color);
  fill(dc, RECT{o.x, o.y + g - t, o.x + g, o.y + g}, color);
  fill(dc, RECT{o.x, o.y + t, o.x + t, o.y + g - t}, color);
  fill(dc, RECT{o.x + g - t, o.y + t, o.x + g, o.y + g - t}, color);
}

// Two diagonals of stroke-wide squares, inside the glyph's square.
void drawCloseGlyph(HDC dc, const RECT& box, const FrameLayout& f, COLORREF color) {
  const POINT o = glyphOrigin(box, f.glyph);
  const int steps = f.glyph - f.stroke + 1;
  for (int i = 0; i < steps; ++i) {
    fill(dc, RECT{o.x + i, o.y + i, o.x + i + f.stroke, o.y + i + f.stroke}, color);
    const int x = o.x + f.glyph - f.stroke - i;
    fill(dc, RECT{x, o.y + i, x + f.stroke, o.y + i + f.stroke}, color);
  }
}

// The background of a lit caption box and the colour its glyph takes there.
COLORREF litGlyph(HDC dc, const RECT& box, bool isClose, bool pressed, COLORREF glyph) {
  if (isClose) {
    fill(dc, box, pressed ? kClosePressed : kCloseHot);
    return kCloseHotGlyph;
  }
  fill(dc, box, pressed ? kBoxPressed : kBoxHot);
  return glyph;
}

void paintCaptionFrame(HDC dc, const FrameLayout& f, SIZE size, bool active, const std::string& title,
                       HICON icon, const CaptionBoxState& lit) {
  // The frame bands around the client area, then the 1-pixel border over them.
  fill(dc, RECT{0, 0, size.cx, f.insets.top}, kCaptionBack);
  fill(dc, RECT{0, f.insets.top, f.insets.left, size.cy}, kCaptionBack);
  fill(dc, RECT{size.cx - f.insets.right, f.insets.top, size.cx, size.cy}, kCaptionBack);
  fill(dc, RECT{f.insets.left, size.cy - f.insets.bottom, size.cx - f.insets.right, size.cy}, kCaptionBack);
  frame(dc, RECT{0, 0, size.cx, size.cy}, active ? kActiveBorder : kInactiveBorder);

  if (icon && !IsRectEmpty(&f.iconRect)) {
    DrawIconEx(dc, f.iconRect.left, f.iconRect.top, icon, f.iconRect.right - f.iconRect.left,
               f.iconRect.bottom - f.iconRect.top, 0, nullptr, DI_NORMAL);
  }
  const COLORREF text = active ? kActiveText : kInactiveText;
  RECT titleRect = f.captionRect;
  titleRect.left = IsRectEmpty(&f.iconRect) ? f.captionRect.left + scaled(kIconMargin)
                                            : f.iconRect.right + scaled(kTitleAfterIcon);
  const RECT& firstBox = !IsRectEmpty(&f.minRect) ? f.minRect : f.closeRect;
  if (!IsRectEmpty(&firstBox)) titleRect.right = firstBox.left - scaled(kTitleBeforeBoxes);
  HGDIOBJ oldFont = SelectObject(dc, captionFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &titleRect,
            DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, oldFont);

  auto glyphFor = [&](LRESULT box, const RECT& r, COLORREF normal) {
    return lit.box == box ? litGlyph(dc, r, box == HTCLOSE, lit.pressed, normal) : normal;
  };
  if (!IsRectEmpty(&f.minRect)) {
    drawMinimizeGlyph(dc, f.minRect, f, glyphFor(HTMINBUTTON, f.minRect, f.minEnabled ? text : kDisabledGlyph));
  }
  if (!IsRectEmpty(&f.maxRect)) {
    drawMaximizeGlyph(dc, f.maxRect, f, glyphFor(HTMAXBUTTON, f.maxRect, f.maxEnabled ? text : kDisabledGlyph));
  }
  if (!IsRectEmpty(&f.closeRect)) drawCloseGlyph(dc, f.closeRect, f, glyphFor(HTCLOSE, f.closeRect, text));
}

void paintPlainFrame(HDC dc, const Window& w, const FrameLayout& f, SIZE size) {
  RECT r{0, 0, size.cx, size.cy};
  const bool dialogFrame = (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME);
  if (w.style & WS_THICKFRAME || dialogFrame) {
    fill(dc, RECT{0, 0, size.cx, f.insets.top}, GetSysColor(COLOR_3DFACE));
    fill(dc, RECT{0, f.insets.top, f.insets.left, size.cy}, GetSysColor(COLOR_3DFACE));
    fill(dc, RECT{size.cx - f.insets.right, f.insets.top, size.cx, size.cy}, GetSysColor(COLOR_3DFACE));
    fill(dc, RECT{0, size.cy - f.insets.bottom, size.cx, size.cy}, GetSysColor(COLOR_3DFACE));
    frame(dc, r, kActiveBorder);
    return;
  }
  if (w.style & WS_BORDER) {
    frame(dc, r, GetSysColor(COLOR_WINDOWFRAME));
    r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  if (w.exStyle & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (w.exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
}

LRESULT edgeHit(POINT p, SIZE size, const RECT& insets) {
  const bool left = p.x < insets.left;
  const bool right = p.x >= size.cx - insets.right;
  const bool top = p.y < insets.left;  // the top edge is as thick as the sides
  const bool bottom = p.y >= size.cy - insets.bottom;
  const int corner = scaled(kResizeCorner);
  const bool nearLeft = p.x < corner;
  const bool nearRight = p.x >= size.cx - corner;
  if (top) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
  if (bottom) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return HTBORDER;
}

}  // namespace

RECT frameInsets(DWORD style, DWORD exStyle) {
  int border = 0;
  if (style & WS_THICKFRAME) {
    border = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
  } else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) {
    border = GetSystemMetrics(SM_CXFIXEDFRAME);
  } else if (style & WS_BORDER) {
    border = GetSystemMetrics(SM_CXBORDER);
  }
  if (exStyle & WS_EX_CLIENTEDGE) border += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) border += GetSystemMetrics(SM_CXBORDER);
  const int caption = (style & WS_CAPTION) == WS_CAPTION ? GetSystemMetrics(SM_CYCAPTION) : 0;
  return {border, border + caption, border, border};
}

LRESULT nonClientHitTest(HWND hwnd, POINT screen) {
  RECT windowRect{};
  RECT clientRect{};
  FrameLayout f;
  DWORD style = 0;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return HTNOWHERE;
    windowRect = windowRectOnScreen(lock, *w);
    clientRect = clientRectOnScreen(lock, *w);
    f = layoutFrame(*w);
    style = w->style;
  }
  if (!contains(windowRect, screen)) return HTNOWHERE;
  if (contains(clientRect, screen)) return HTCLIENT;
  const POINT p{screen.x - windowRect.left, screen.y - windowRect.top};
  if (f.caption) {
    if (contains(f.closeRect, p)) return HTCLOSE;
    if (contains(f.maxRect, p)) return HTMAXBUTTON;
    if (contains(f.minRect, p)) return HTMINBUTTON;
    if (contains(f.iconRect, p)) return HTSYSMENU;
    if (contains(f.captionRect, p)) return HTCAPTION;
  }
  if (style & WS_THICKFRAME) {
    return edgeHit(p, SIZE{windowRect.right - windowRect.left, windowRect.bottom - windowRect.top}, f.insets);
  }
  return HTBORDER;
}

void paintFrame(HWND hwnd) {
  FrameLayout f;
  SIZE size{};
  bool active = false;
  std::string title;
  HICON icon = nullptr;
  Window copy;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return;
    f = layoutFrame(*w);
    size = {w->width(), w->height()};
    active = w->parent ? true : w->queue->active == hwnd;
    title = w->text;
    icon = windowIcon(*w);
    copy.style = w->style;
    copy.exStyle = w->exStyle;
  }
  if (!f.insets.left && !f.insets.top && !f.insets.right && !f.insets.bottom) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  if (f.caption) {
    paintCaptionFrame(dc, f, size, active, title, icon, captionBoxOf(hwnd));
  } else {
    paintPlainFrame(dc, copy, f, size);
  }
  ReleaseDC(hwnd, dc);
}

bool trackCaptionButton(HWND hwnd, LRESULT hit) {
  SetCapture(hwnd);
  bool released = false;
  bool over = true;
  // The box looks pressed while the pointer is on it, and merely lit when it slides off.
  setCaptionBox({hwnd, hit, true});
  ModalLoopHooks hooks;
  hooks.preTranslate = [&](MSG& m) {
    if (m.hwnd != hwnd) return false;
    if (m.message == WM_MOUSEMOVE || m.message == WM_LBUTTONUP) {
      over = nonClientHitTest(hwnd, m.pt) == hit;
      released = m.message == WM_LBUTTONUP;
      if (!released) setCaptionBox({hwnd, over ? hit : HTNOWHERE, over});
      return true;
    }
    return false;
  };
  RunModalLoop([&] { return released || GetCapture() != hwnd; }, hooks);
  if (GetCapture() == hwnd) ReleaseCapture();
  // The box acts now (the window closes or goes to the task bar) or not at all: either way it is
  // no longer lit, and a pointer still on it lights it again when it moves.
  setCaptionBox({});
  return released && over;
}

void hoverCaptionBox(HWND hwnd, LRESULT hit) {
  FrameLayout f;
  {
    State& s = state();
    Lock lock(s.mutex);
    WindowPtr w = s.lookup(hwnd);
    if (!w) return;
    f = layoutFrame(*w);
  }
  const bool enabledBox = hit == HTCLOSE || (hit == HTMINBUTTON && f.minEnabled) ||
                          (hit == HTMAXBUTTON && f.maxEnabled);
  const LRESULT box = enabledBox ? hit : HTNOWHERE;
  if (captionBoxOf(hwnd).box == box) return;
  if (box != HTNOWHERE) {
    // The leave notice turns the box off when the pointer goes into the client area or away.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_NONCLIENT, hwnd, 0};
    TrackMouseEvent(&track);
  }
  setCaptionBox(box != HTNOWHERE ? CaptionBoxState{hwnd, box, false} : CaptionBoxState{});
}

namespace {

// How far one arrow key moves a window in the keyboard's move loop.
constexpr int kKeyboardMoveStep = 8;

bool isKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

}  // namespace

void moveLoop(HWND hwnd, bool byKeyboard) {
  RECT origin{};
  GetWindowRect(hwnd, &origin);
  POINT anchor{};
  if (byKeyboard) {
    // As on Windows, the pointer goes to the middle of the caption and turns into the four-way
    // arrow: the arrows and the pointer move the window from there.
    const RECT insets = frameInsets(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)),
                                    static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    anchor = {(origin.left + origin.right) / 2, origin.top + (insets.top + insets.left) / 2};
    SetCursorPos(anchor.x, anchor.y);
  } else {
    GetCursorPos(&anchor);
  }
  // The window's top-left stays this far from the pointer.
  const POINT offset{origin.left - anchor.x, origin.top - anchor.y};
  POINT at{origin.left, origin.top};
  auto moveTo = [&](POINT topLeft) {
    at = topLeft;
    SetWindowPos(hwnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  SetCapture(hwnd);
  if (byKeyboard) SetCursor(LoadCursorA(nullptr, IDC_SIZEALL));
  SendMessageA(hwnd, WM_ENTERSIZEMOVE, 0, 0);
  bool done = false;
  ModalLoopHooks hooks;
  hooks.preTranslate = [&](MSG& m) {
    // Keys go to whichever window has the focus (a control of the dialog): the loop takes them all.
    if (isKeyMessage(m.message)) {
      if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return true;
      switch (m.wParam) {
        case VK_LEFT: moveTo({at.x - kKeyboardMoveStep, at.y}); break;
        case VK_RIGHT: moveTo({at.x + kKeyboardMoveStep, at.y}); break;
        case VK_UP: moveTo({at.x, at.y - kKeyboardMoveStep}); break;
        case VK_DOWN: moveTo({at.x, at.y + kKeyboardMoveStep}); break;
        case VK_RETURN: done = true; return true;
        case VK_ESCAPE:
          moveTo({origin.left, origin.top});
          done = true;
          return true;
        default: return true;
      }
      // The pointer goes along, so that it keeps its place on the caption.
      SetCursorPos(at.x - offset.x, at.y - offset.y);
      return true;
    }
    if (m.hwnd != hwnd) return false;
    switch (m.message) {
      case WM_MOUSEMOVE: moveTo({m.pt.x + offset.x, m.pt.y + offset.y}); return true;
      case WM_SETCURSOR: return false;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP: return true;
      case WM_LBUTTONUP:
        // A drag ends where the button comes up; a keyboard move ends with a click.
        done = true;
        return true;
      default: return false;
    }
  };
  RunModalLoop([&] { return done || GetCapture() != hwnd; }, hooks);
  if (GetCapture() == hwnd) ReleaseCapture();
  SendMessageA(hwnd, WM_EXITSIZEMOVE, 0, 0);
}

}  // namespace platform::user::detail
