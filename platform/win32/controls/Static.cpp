// The STATIC class: text (SS_LEFT, SS_CENTER, SS_RIGHT, SS_LEFTNOWORDWRAP, SS_SIMPLE), pictures
// (SS_BITMAP, SS_ICON), etched lines and frames, and owner-drawn statics, with SS_NOTIFY clicks and
// the documented hit-testing: a static without SS_NOTIFY is transparent to the mouse.
#include <string>

#include "platform/win32/resources/resources.h"
#include "platform/win32/controls/ControlState.h"

namespace platform::controls::detail {

namespace {

// Implements the STATIC window class: its message handling, its painting and the lifetime of its
// picture. Messages enter through staticProc, which looks up the window's StaticState in a map
// shared by the controls of this class and passes larger jobs to the helpers above it. Style bits
// are read from the window each time they are needed, so only the picture is stored. A picture
// comes either from the creation name or from STM_SETIMAGE, and ownsImage records which, deciding
// who frees it. Registration has to come before the first window of the class is created.
struct StaticState {
  HANDLE image = nullptr;
  // Holds IMAGE_BITMAP or IMAGE_ICON only; setImage stores a cursor as an icon, so the drawing and
  // freeing code has just two cases.
  UINT imageType = IMAGE_BITMAP;
  bool ownsImage = false;  // loaded from the template's resource name, so freed with the control
};

StateMap<StaticState>& states() {
  static StateMap<StaticState> map;
  return map;
}

// The type is a number in the masked bits, not a set of flags, so compare it with ==. SS_ICON (3),
// for example, contains the bits of both SS_CENTER (1) and SS_RIGHT (2).
DWORD typeOf(HWND hwnd) { return styleOf(hwnd) & SS_TYPEMASK; }

bool isTextType(DWORD type) {
  return type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_LEFTNOWORDWRAP ||
         type == SS_SIMPLE;
}

// A null handle or a failed query gives 0 by 0, which fitToImage takes as a reason to leave the
// window's size alone.
SIZE imageSize(HANDLE image, UINT type) {
  if (!image) return {0, 0};
  if (type == IMAGE_BITMAP) {
    BITMAP bm{};
    if (GetObjectA(reinterpret_cast<HBITMAP>(image), sizeof bm, &bm)) return {bm.bmWidth, bm.bmHeight};
    return {0, 0};
  }
  ICONINFO info{};
  if (!GetIconInfo(reinterpret_cast<HICON>(image), &info)) return {0, 0};
  BITMAP bm{};
  SIZE size{0, 0};
  if (info.hbmColor && GetObjectA(info.hbmColor, sizeof bm, &bm)) size = {bm.bmWidth, bm.bmHeight};
  // GetIconInfo hands out new bitmaps that the caller must delete. This runs on each paint of an
  // icon, so keeping them would use up GDI handles.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

// SS_BITMAP and SS_ICON controls take their picture's size unless told to centre or scale it.
void fitToImage(HWND hwnd, const StaticState& s) {
  const DWORD style = styleOf(hwnd);
  if (style & (SS_CENTERIMAGE | SS_REALSIZECONTROL)) return;
  const SIZE size = imageSize(s.image, s.imageType);
  if (size.cx <= 0 || size.cy <= 0) return;
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Frees only a picture the control loaded itself; one set by the program stays the program's.
// Clearing both fields makes a second call do nothing.
void freeImage(StaticState& s) {
  if (!s.ownsImage || !s.image) return;
  if (s.imageType == IMAGE_BITMAP) {
    DeleteObject(reinterpret_cast<HBITMAP>(s.image));
  } else {
    DestroyIcon(reinterpret_cast<HICON>(s.image));
  }
  s.image = nullptr;
  s.ownsImage = false;
}

void onCreate(HWND hwnd, StaticState& s, const CREATESTRUCTA* cs) {
  const DWORD type = typeOf(hwnd);
  if (!cs || !cs->lpszName || !(type == SS_BITMAP || type == SS_ICON)) return;
  // The template names the picture by its resource name, which the window text carries.
  const UINT imageType = type == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON;
  HINSTANCE module = cs->hInstance ? cs->hInstance : GetModuleHandleA(nullptr);
  // Zero sizes without LR_DEFAULTSIZE load the picture at its own size, and without LR_SHARED the
  // handle is the control's to free. On failure the state stays empty and the window is still
  // created.
  HANDLE image = LoadImageA(module, cs->lpszName, imageType, 0, 0, 0);
  if (!image) return;
  s.image = image;
  s.imageType = imageType;
  s.ownsImage = true;
  fitToImage(hwnd, s);
}

LRESULT setImage(HWND hwnd, StaticState& s, WPARAM type, HANDLE image) {
  const DWORD kind = typeOf(hwnd);
  // STM_SETIMAGE takes bitmaps for SS_BITMAP and icons or cursors for SS_ICON only.
  const bool fits = (type == IMAGE_BITMAP && kind == SS_BITMAP) ||
                    ((type == IMAGE_ICON || type == IMAGE_CURSOR) && kind == SS_ICON);
  if (!fits) return 0;
  // The caller gets back the handle it set earlier, but null for a picture the control loaded,
  // since that one is destroyed here. This has to be worked out before freeImage clears ownsImage.
  HANDLE old = s.ownsImage ? nullptr : s.image;
  freeImage(s);
  s.image = image;
  s.imageType = type == IMAGE_BITMAP ? IMAGE_BITMAP : IMAGE_ICON;
  fitToImage(hwnd, s);
  InvalidateRect(hwnd, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(old);
}

void drawImage(HWND hwnd, HDC dc, const StaticState& s, const RECT& rc) {
  if (!s.image) return;
  const SIZE size = imageSize(s.image, s.imageType);
  int x = 0, y = 0;
  if (styleOf(hwnd) & SS_CENTERIMAGE) {
    // The client rectangle starts at 0, so right is its width: a 32-pixel picture in a 100-pixel
    // control starts at 34. A larger picture gets a negative offset and is cropped on both sides.
    x = (rc.right - size.cx) / 2;
    y = (rc.bottom - size.cy) / 2;
  }
  if (s.imageType == IMAGE_BITMAP) {
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, reinterpret_cast<HBITMAP>(s.image));
    if (styleOf(hwnd) & SS_REALSIZECONTROL) {
      StretchBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, size.cx, size.cy, SRCCOPY);
    } else {
      BitBlt(dc, x, y, size.cx, size.cy, mem, 0, 0, SRCCOPY);
    }
    // The bitmap must be out of the memory DC before others can use or delete it.
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    DrawIconEx(dc, x, y, reinterpret_cast<HICON>(s.image), size.cx, size.cy, 0, nullptr, DI_NORMAL);
  }
}

void drawText(HWND hwnd, HDC dc, const RECT& rc) {
  const DWORD style = styleOf(hwnd);
  const DWORD type = style & SS_TYPEMASK;
  SelectObject(dc, fontOf(hwnd));
  UINT format = DT_EXPANDTABS;
  if (type == SS_CENTER) format |= DT_CENTER | DT_WORDBREAK;
  if (type == SS_RIGHT) format |= DT_RIGHT | DT_WORDBREAK;
  if (type == SS_LEFT) format |= DT_WORDBREAK;
  if (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (hiddenCues(hwnd) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so the word wrapping chosen above is taken
  // out again.
  if (style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  // Runs after the parent has answered WM_CTLCOLORSTATIC, so grey replaces the parent's text
  // colour while the control is disabled.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::string text = textOf(hwnd);
  RECT r = rc;
  DrawTextA(dc, text.c_str(), -1, &r, format);
}

void drawEtched(HWND hwnd, HDC dc, const RECT& rc) {
  // The etched lines are the two-pixel groove of EDGE_ETCHED along the top or left edge (a shadow
  // line, then a highlight line), whatever the control's thickness; a thinner control clips it.
  RECT r = rc;
  switch (typeOf(hwnd)) {
    case SS_ETCHEDHORZ:
      r.bottom = r.top + 2;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP);
      break;
    case SS_ETCHEDVERT:
      r.right = r.left + 2;
      DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT);
      break;
    // Reached for SS_ETCHEDFRAME, as paint calls this for the three etched types only.
    default: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); break;
  }
}

void paint(HWND hwnd, HDC dc, const StaticState& s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD type = typeOf(hwnd);
  if (type == SS_OWNERDRAW) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_STATIC;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    dis.rcItem = rc;
    // Its destructor restores the DC on return, after the parent has finished drawing.
    SavedDC saved(dc);
    if (HWND parent = GetParent(hwnd)) SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (type == SS_ETCHEDHORZ || type == SS_ETCHEDVERT || type == SS_ETCHEDFRAME) {
    drawEtched(hwnd, dc, rc);
    return;
  }
  // The parent chooses the background brush and the text colours (WM_CTLCOLORSTATIC).
  HBRUSH brush = ctlColor(hwnd, WM_CTLCOLORSTATIC, dc);
  // Has to precede the picture or text, because WM_ERASEBKGND leaves the old pixels in place.
  if (brush) FillRect(dc, &rc, brush);
  if (type == SS_BITMAP || type == SS_ICON) {
    drawImage(hwnd, dc, s, rc);
  } else if (isTextType(type)) {
    drawText(hwnd, dc, rc);
  }
}

LRESULT CALLBACK staticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) states().create(hwnd);
  // This shared pointer keeps the state alive until the call returns, even when WM_NCDESTROY, here
  // or in a nested message, removes the map entry.
  std::shared_ptr<StaticState> sp = states().find(hwnd);
  // Covers messages that arrive before WM_NCCREATE or after WM_NCDESTROY, when there is no state.
  if (!sp) return DefWindowProcA(hwnd, msg, wParam, lParam);
  StaticState& s = *sp;
  const bool notify = (styleOf(hwnd) & SS_NOTIFY) != 0;
  switch (msg) {
    case WM_NCCREATE: {
      // An ordinal name is a picture's resource, not text.
      const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // Returning TRUE lets creation go on without the default processing, which would treat the
      // ordinal as a string pointer. A null name also takes this path.
      if (cs && IS_INTRESOURCE(cs->lpszName)) return TRUE;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case WM_CREATE: onCreate(hwnd, s, reinterpret_cast<const CREATESTRUCTA*>(lParam)); return 0;
    case WM_DESTROY: freeImage(s); return 0;
    case WM_NCDESTROY: states().erase(hwnd); return DefWindowProcA(hwnd, msg, wParam, lParam);
    // HTTRANSPARENT passes the mouse on to the window beneath in the same thread.
    case WM_NCHITTEST: return notify ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
      if (notify) notifyParent(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
    case WM_NCLBUTTONDBLCLK:
      if (notify) notifyParent(hwnd, STN_DBLCLK);
      return 0;
    case WM_ENABLE:
      if (notify) notifyParent(hwnd, wParam ? STN_ENABLE : STN_DISABLE);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND: return TRUE;  // the background is painted with the text
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
    case WM_SETFONT: {
      const LRESULT r = setTextOrFont(hwnd, msg, wParam, lParam);
      return msg == WM_SETTEXT ? TRUE : r;
    }
    case WM_UPDATEUISTATE: return updateCues(hwnd, wParam);
    case STM_SETIMAGE: return setImage(hwnd, s, wParam, reinterpret_cast<HANDLE>(lParam));
    case STM_GETIMAGE: return wParam == s.imageType ? reinterpret_cast<LRESULT>(s.image) : 0;
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void registerStaticClass() {
  WNDCLASSA wc{};
  // Without CS_DBLCLKS Windows would send no double-click messages, and STN_DBLCLK would not be
  // reported.
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  wc.lpfnWndProc = staticProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_STATICA;
  RegisterClassA(&wc);
}

}  // namespace platform::controls::detail
