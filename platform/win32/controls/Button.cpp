// The BUTTON class: push and default push buttons, check boxes and radio buttons, group boxes and
// owner-drawn buttons, with the mouse, keyboard and state rules of the documented default button
// procedure. Push buttons are drawn in the Windows 10 flat style.
#include <string>

#include "platform/win32/controls/ControlState.h"

namespace platform::controls::detail {

namespace {

struct ButtonState {
  bool pushed = false;      // BST_PUSHED: the pressed look
  UINT check = BST_UNCHECKED;
  bool focused = false;
  bool hot = false;         // the pointer is over the button (Windows 10 hover look)
  bool mouseDown = false;   // a left press began on the button and holds the capture
  bool spaceDown = false;   // the space key pushed the button
  bool ownerDefault = false;  // an owner-drawn button that is the dialog's default
  HANDLE image = nullptr;
};

StateMap<ButtonState>& states() {
  static StateMap<ButtonState> map;
  return map;
}

DWORD typeOf(HWND hwnd) { return styleOf(hwnd) & BS_TYPEMASK; }

bool isPushType(DWORD type) {
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW ||
         type == BS_PUSHBOX || type == BS_USERBUTTON;
}
bool isCheckType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool isRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// Windows 10 push button colours (the visual style's, not system colours).
constexpr COLORREF kFace = RGB(0xE1, 0xE1, 0xE1);
constexpr COLORREF kBorder = RGB(0xAD, 0xAD, 0xAD);
constexpr COLORREF kAccent = RGB(0x00, 0x78, 0xD7);
constexpr COLORREF kHotFace = RGB(0xE5, 0xF1, 0xFB);
constexpr COLORREF kPressedFace = RGB(0xCC, 0xE4, 0xF7);
constexpr COLORREF kPressedBorder = RGB(0x00, 0x54, 0x99);
constexpr COLORREF kDisabledFace = RGB(0xCC, 0xCC, 0xCC);
constexpr COLORREF kDisabledBorder = RGB(0xBF, 0xBF, 0xBF);
constexpr COLORREF kDisabledText = RGB(0x83, 0x83, 0x83);

UINT ownerDrawState(HWND hwnd, const ButtonState& s) {
  UINT state = 0;
  if (s.pushed) state |= ODS_SELECTED;
  if (s.focused) state |= ODS_FOCUS;
  if (!IsWindowEnabled(hwnd)) state |= ODS_DISABLED;
  if (s.ownerDefault) state |= ODS_DEFAULT;
  const WORD hidden = hiddenCues(hwnd);
  if (hidden & UISF_HIDEFOCUS) state |= ODS_NOFOCUSRECT;
  if (hidden & UISF_HIDEACCEL) state |= ODS_NOACCEL;
  return state;
}

void drawOwner(HWND hwnd, HDC dc, const ButtonState& s, UINT action) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = action;
  dis.itemState = ownerDrawState(hwnd, s);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  GetClientRect(hwnd, &dis.rcItem);
  SavedDC saved(dc);
  SendMessageA(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

UINT textFormat(HWND hwnd, DWORD style, UINT vertical) {
  UINT format = DT_SINGLELINE | vertical;
  if (hiddenCues(hwnd) & UISF_HIDEACCEL) format |= DT_HIDEPREFIX;
  switch (style & BS_CENTER) {
    case BS_LEFT: format |= DT_LEFT; break;
    case BS_RIGHT: format |= DT_RIGHT; break;
    default: format |= DT_CENTER; break;
  }
  return format;
}

void drawPush(HWND hwnd, HDC dc, const ButtonState& s) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const DWORD style = styleOf(hwnd);
  const bool enabled = IsWindowEnabled(hwnd);
  // The parent's brush fills what the face leaves; the face itself keeps the theme's colours.
  if (HBRUSH brush = ctlColor(hwnd, WM_CTLCOLORBTN, dc)) FillRect(dc, &rc, brush);
  const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  COLORREF face = kFace, border = kBorder;
  if (!enabled) {
    face = kDisabledFace;
    border = kDisabledBorder;
  } else if (s.pushed) {
    face = kPressedFace;
    border = kPressedBorder;
  } else if (s.hot) {
    face = kHotFace;
    border = kAccent;
  } else if (isDefault) {
    border = kAccent;
  }
  fillSolid(dc, rc, face);
  frameSolid(dc, rc, border);
  if (isDefault && enabled && !s.pushed) {
    RECT inner{rc.left + 1, rc.top + 1, rc.right - 1, rc.bottom - 1};
    frameSolid(dc, inner, kAccent);
  }
  SelectObject(dc, fontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : kDisabledText);
  const std::string text = textOf(hwnd);
  RECT textRect{rc.left + 4, rc.top + 1, rc.right - 4, rc.bottom - 1};
  DrawTextA(dc, text.c_str(), -1, &textRect, textFormat(hwnd, style, DT_VCENTER));
  if (s.focused && !(hiddenCues(hwnd) & UISF_HIDEFOCUS)) {
    RECT focus{rc.left + 3, rc.top + 3, rc.right - 3, rc.bottom - 3};
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

void drawGroupBox(HWND hwnd, HDC dc) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = ctlColor(hwnd, WM_CTLCOLORSTATIC, dc);
  SelectObject(dc, fontOf(hwnd));
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const std::string text = textOf(hwnd);
  RECT frame{rc.left, rc.top + tm.tmHeight / 2, rc.right, rc.bottom};
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT textRect{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
  DrawTextA(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_CALCRECT);
  textRect.left -= 2;
  textRect.right += 2;
  if (brush) FillRect(dc, &textRect, brush);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const UINT prefix = (hiddenCues(hwnd) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
  DrawTextA(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_CENTER | prefix);
}

// The Windows 10 glyphs are drawn with smooth edges: each pixel of the 13x13 glyph takes the
// covered share of every shape over what is already there (the parent's brush).
constexpr int kGlyphSize = 13;
constexpr COLORREF kGlyphInk = RGB(0x33, 0x33, 0x33);
constexpr int kSamples = 4;  // per axis, for the coverage of a pixel

COLORREF mix(COLORREF under, COLORREF over, double share) {
  auto channel = [share](BYTE a, BYTE b) { return static_cast<BYTE>(a + (b - a) * share + 0.5); };
  return RGB(channel(GetRValue(under), GetRValue(over)), channel(GetGValue(under), GetGValue(over)),
             channel(GetBValue(under), GetBValue(over)));
}

// The share of pixel (x, y) that lies inside a shape given as a point test in glyph coordinates.
template <class Inside>
double coverage(int x, int y, Inside inside) {
  int hits = 0;
  for (int i = 0; i < kSamples; ++i) {
    for (int j = 0; j < kSamples; ++j) {
      if (inside(x + (i + 0.5) / kSamples, y + (j + 0.5) / kSamples)) ++hits;
    }
  }
  return static_cast<double>(hits) / (kSamples * kSamples);
}

bool inCircle(double x, double y, double radius) {
  const double c = kGlyphSize / 2.0;
  return (x - c) * (x - c) + (y - c) * (y - c) <= radius * radius;
}

bool nearSegment(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
  const double dx = bx - ax, dy = by - ay;
  double t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  const double px = ax + t * dx - x, py = ay + t * dy - y;
  return px * px + py * py <= halfWidth * halfWidth;
}

// A radio button: a white disc in a 1-pixel ring, with a dot of about 8 pixels when checked.
void drawRadioGlyph(HDC dc, int left, int top, COLORREF ring, COLORREF face, bool checked) {
  const double outer = kGlyphSize / 2.0, inner = outer - 1.0, dot = 4.0;
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      const double ringShare = coverage(x, y, [&](double px, double py) { return inCircle(px, py, outer); });
      if (ringShare == 0) continue;
      COLORREF c = mix(GetPixel(dc, left + x, top + y), ring, ringShare);
      c = mix(c, face, coverage(x, y, [&](double px, double py) { return inCircle(px, py, inner); }));
      if (checked) c = mix(c, kGlyphInk, coverage(x, y, [&](double px, double py) { return inCircle(px, py, dot); }));
      SetPixel(dc, left + x, top + y, c);
    }
  }
}

// A check box: a white square in a 1-pixel frame; checked shows a check mark, the third state a
// filled square.
void drawCheckGlyph(HDC dc, const RECT& box, COLORREF frame, COLORREF face, UINT check) {
  fillSolid(dc, box, face);
  frameSolid(dc, box, frame);
  if (check == BST_INDETERMINATE) {
    fillSolid(dc, RECT{box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kGlyphInk);
  } else if (check == BST_CHECKED) {
    for (int y = 2; y < kGlyphSize - 2; ++y) {
      for (int x = 2; x < kGlyphSize - 2; ++x) {
        const double share = coverage(x, y, [](double px, double py) {
          return nearSegment(px, py, 3.0, 6.5, 5.5, 9.0, 0.8) || nearSegment(px, py, 5.5, 9.0, 10.0, 3.5, 0.8);
        });
        if (share > 0) SetPixel(dc, box.left + x, box.top + y, mix(face, kGlyphInk, share));
      }
    }
  }
}

void drawCheckOrRadio(HWND hwnd, HDC dc, const ButtonState& s, bool radio) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  HBRUSH brush = ctlColor(hwnd, WM_CTLCOLORSTATIC, dc);
  if (brush) FillRect(dc, &rc, brush);
  const int box = kGlyphSize;
  const int top = (rc.top + rc.bottom - box) / 2;
  RECT boxRect{rc.left, top, rc.left + box, top + box};
  const COLORREF face = s.pushed ? kPressedFace : (s.hot ? kHotFace : RGB(255, 255, 255));
  const COLORREF frame = s.hot || s.pushed ? kAccent : kGlyphInk;
  if (radio) {
    drawRadioGlyph(dc, boxRect.left, boxRect.top, frame, face, s.check != BST_UNCHECKED);
  } else {
    drawCheckGlyph(dc, boxRect, frame, face, s.check);
  }
  SelectObject(dc, fontOf(hwnd));
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  const std::string text = textOf(hwnd);
  RECT textRect{rc.left + box + 4, rc.top, rc.right, rc.bottom};
  RECT measured = textRect;
  DrawTextA(dc, text.c_str(), -1, &measured, DT_SINGLELINE | DT_CALCRECT);
  const UINT prefix = (hiddenCues(hwnd) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
  DrawTextA(dc, text.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
  if (s.focused && !(hiddenCues(hwnd) & UISF_HIDEFOCUS)) {
    const int height = measured.bottom - measured.top;
    RECT focus{textRect.left - 1, (rc.top + rc.bottom - height) / 2 - 1, measured.right + 1,
               (rc.top + rc.bottom + height) / 2 + 1};
    SetTextColor(dc, RGB(0, 0, 0));
    SetBkColor(dc, RGB(255, 255, 255));
    DrawFocusRect(dc, &focus);
  }
}

void paint(HWND hwnd, HDC dc, const ButtonState& s) {
  const DWORD type = typeOf(hwnd);
  if (type == BS_OWNERDRAW) {
    drawOwner(hwnd, dc, s, ODA_DRAWENTIRE);
  } else if (type == BS_GROUPBOX) {
    drawGroupBox(hwnd, dc);
  } else if (isCheckType(type) || isRadioType(type)) {
    drawCheckOrRadio(hwnd, dc, s, isRadioType(type));
  } else {
    drawPush(hwnd, dc, s);
  }
}

// Shows a state change now: owner-drawn buttons get a WM_DRAWITEM naming what changed, the others
// redraw whole. Both draw through a DC of their own and leave the update region alone, as Windows
// controls do: a WM_PAINT still owed (the parent's erase not yet done over the button, as when a
// dialog takes the focus while it is being shown) must still come after that erase.
void redraw(HWND hwnd, const ButtonState& s, UINT action) {
  if (!IsWindowVisible(hwnd)) return;
  HDC dc = GetDC(hwnd);
  if (!dc) return;
  if (typeOf(hwnd) == BS_OWNERDRAW) {
    drawOwner(hwnd, dc, s, action);
  } else {
    paint(hwnd, dc, s);
  }
  ReleaseDC(hwnd, dc);
}

void setPushed(HWND hwnd, ButtonState& s, bool pushed) {
  if (s.pushed == pushed) return;
  s.pushed = pushed;
  if (styleOf(hwnd) & BS_NOTIFY) notifyParent(hwnd, pushed ? BN_PUSHED : BN_UNPUSHED);
  redraw(hwnd, s, ODA_SELECT);
}

void setCheck(HWND hwnd, ButtonState& s, UINT check) {
  const DWORD type = typeOf(hwnd);
  if (!isCheckType(type) && !isRadioType(type)) return;
  if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (isRadioType(type)) {
    // A checked radio button is the one of its group that Tab reaches.
    const LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    if (check) SetWindowLongA(hwnd, GWL_STYLE, style | static_cast<LONG>(WS_TABSTOP));
  }
  if (s.check == check) return;
  s.check = check;
  redraw(hwnd, s, ODA_DRAWENTIRE);
}

// A click completed on the button: auto check boxes and radio buttons change state first, then
// the parent hears BN_CLICKED (never from a disabled button).
void clicked(HWND hwnd, ButtonState& s) {
  if (!IsWindowEnabled(hwnd)) return;
  const DWORD type = typeOf(hwnd);
  if (type == BS_AUTOCHECKBOX) setCheck(hwnd, s, s.check ? BST_UNCHECKED : BST_CHECKED);
  if (type == BS_AUTO3STATE) setCheck(hwnd, s, (s.check + 1) % 3);
  if (type == BS_AUTORADIOBUTTON) setCheck(hwnd, s, BST_CHECKED);
  notifyParent(hwnd, BN_CLICKED);
}

LRESULT dlgCode(HWND hwnd, const ButtonState& s) {
  const DWORD type = typeOf(hwnd);
  if (type == BS_GROUPBOX) return DLGC_STATIC;
  if (isCheckType(type)) return DLGC_WANTCHARS | DLGC_BUTTON;
  if (isRadioType(type)) return DLGC_RADIOBUTTON | DLGC_BUTTON;
  if (type == BS_DEFPUSHBUTTON || (type == BS_OWNERDRAW && s.ownerDefault)) return DLGC_DEFPUSHBUTTON | DLGC_BUTTON;
  if (isPushType(type)) return DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON;
  return DLGC_BUTTON;
}

void mouseDown(HWND hwnd, ButtonState& s) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  SetCapture(hwnd);
  s.mouseDown = true;
  setPushed(hwnd, s, true);
}

void mouseMove(HWND hwnd, ButtonState& s, LPARAM lParam) {
  RECT rc;
  GetClientRect(hwnd, &rc);
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const bool inside = pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
  if (s.mouseDown && GetCapture() == hwnd) {
    setPushed(hwnd, s, inside);
    return;
  }
  if (!s.hot && inside && typeOf(hwnd) != BS_OWNERDRAW) {
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
    if (TrackMouseEvent(&track)) {
      s.hot = true;
      redraw(hwnd, s, ODA_DRAWENTIRE);
    }
  }
}

void mouseUp(HWND hwnd, ButtonState& s) {
  if (!s.mouseDown) return;
  const bool wasPushed = s.pushed;
  s.mouseDown = false;
  setPushed(hwnd, s, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (wasPushed) clicked(hwnd, s);
}

// Ends a press without a click: focus or capture went elsewhere.
void cancelPress(HWND hwnd, ButtonState& s) {
  const bool hadCapture = s.mouseDown;
  s.mouseDown = false;
  s.spaceDown = false;
  setPushed(hwnd, s, false);
  if (hadCapture && GetCapture() == hwnd) ReleaseCapture();
}

LRESULT CALLBACK buttonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) states().create(hwnd);
  std::shared_ptr<ButtonState> sp = states().find(hwnd);
  if (!sp) return DefWindowProcA(hwnd, msg, wParam, lParam);
  ButtonState& s = *sp;
  const DWORD type = typeOf(hwnd);
  switch (msg) {
    case WM_NCDESTROY: states().erase(hwnd); return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCHITTEST:
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_GETDLGCODE: return dlgCode(hwnd, s);
    case WM_LBUTTONDBLCLK:
      if (type == BS_GROUPBOX) return 0;
      // Radio and owner-drawn buttons report the double click; the others take it as a press.
      if (type == BS_OWNERDRAW || isRadioType(type)) {
        notifyParent(hwnd, BN_DBLCLK);
        return 0;
      }
      mouseDown(hwnd, s);
      return 0;
    case WM_LBUTTONDOWN:
      if (type != BS_GROUPBOX) mouseDown(hwnd, s);
      return 0;
    case WM_MOUSEMOVE: mouseMove(hwnd, s, lParam); return 0;
    case WM_MOUSELEAVE:
      if (s.hot) {
        s.hot = false;
        redraw(hwnd, s, ODA_DRAWENTIRE);
      }
      return 0;
    case WM_LBUTTONUP: mouseUp(hwnd, s); return 0;
    case WM_CAPTURECHANGED:
      if (s.mouseDown && reinterpret_cast<HWND>(lParam) != hwnd) cancelPress(hwnd, s);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX && !s.mouseDown) {
        s.spaceDown = true;
        setPushed(hwnd, s, true);
      }
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (wParam == VK_SPACE && s.spaceDown) {
        s.spaceDown = false;
        const bool wasPushed = s.pushed;
        setPushed(hwnd, s, false);
        if (wasPushed) clicked(hwnd, s);
      }
      return 0;
    case WM_CHAR:
      if (isCheckType(type) && (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE)) {
        if (wParam == '+' || wParam == '=') setCheck(hwnd, s, BST_CHECKED);
        if (wParam == '-') setCheck(hwnd, s, BST_UNCHECKED);
      }
      return 0;
    case WM_SETFOCUS:
      s.focused = true;
      redraw(hwnd, s, ODA_FOCUS);
      if (styleOf(hwnd) & BS_NOTIFY) notifyParent(hwnd, BN_SETFOCUS);
      // Radio buttons are clicked by arriving on them (the arrow keys move the check this way).
      if (type == BS_AUTORADIOBUTTON && !s.check && GetKeyState(VK_LBUTTON) >= 0) clicked(hwnd, s);
      return 0;
    case WM_KILLFOCUS:
      s.focused = false;
      cancelPress(hwnd, s);
      redraw(hwnd, s, ODA_FOCUS);
      if (styleOf(hwnd) & BS_NOTIFY) notifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam) cancelPress(hwnd, s);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_ERASEBKGND:
      // Only owner-drawn buttons erase here, with the parent's button brush; the others paint
      // their whole rectangle in WM_PAINT.
      if (type == BS_OWNERDRAW) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        if (HBRUSH brush = ctlColor(hwnd, WM_CTLCOLORBTN, reinterpret_cast<HDC>(wParam))) {
          FillRect(reinterpret_cast<HDC>(wParam), &rc, brush);
        }
      }
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      paint(hwnd, dc, s);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_SETTEXT:
    case WM_SETFONT:
      return setTextOrFont(hwnd, msg, wParam, lParam);
    case WM_UPDATEUISTATE:
      if (type == BS_OWNERDRAW) {
        const UINT before = ownerDrawState(hwnd, s);
        const LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
        if (ownerDrawState(hwnd, s) != before) redraw(hwnd, s, ODA_DRAWENTIRE);
        return r;
      }
      return updateCues(hwnd, wParam);
    case BM_GETCHECK: return (isCheckType(type) || isRadioType(type)) ? s.check : BST_UNCHECKED;
    case BM_SETCHECK: setCheck(hwnd, s, static_cast<UINT>(wParam)); return 0;
    case BM_GETSTATE:
      return static_cast<LRESULT>(s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0) |
                                  (s.hot ? BST_HOT : 0));
    case BM_SETSTATE: setPushed(hwnd, s, wParam != 0); return 0;
    case BM_SETSTYLE: {
      const DWORD newType = static_cast<DWORD>(wParam) & BS_TYPEMASK;
      if (type == BS_OWNERDRAW) {
        // The type of an owner-drawn button stays; being the default shows as ODS_DEFAULT.
        const bool wasDefault = s.ownerDefault;
        s.ownerDefault = newType == BS_DEFPUSHBUTTON;
        if (wasDefault != s.ownerDefault && LOWORD(static_cast<DWORD_PTR>(lParam))) redraw(hwnd, s, ODA_DRAWENTIRE);
        return 0;
      }
      const DWORD style = (styleOf(hwnd) & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(style));
      if (LOWORD(static_cast<DWORD_PTR>(lParam))) redraw(hwnd, s, ODA_DRAWENTIRE);
      return 0;
    }
    case BM_CLICK:
      SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETIMAGE: return reinterpret_cast<LRESULT>(s.image);
    case BM_SETIMAGE: {
      HANDLE old = s.image;
      s.image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    default: return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void registerButtonClass() {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = buttonProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = WC_BUTTONA;
  RegisterClassA(&wc);
}

}  // namespace platform::controls::detail
