// MessageBox: a modal dialog the system builds itself, in the Windows 10 (Vista and later) layout:
// a white area with the icon at the left and the text at its right, and a grey footer holding the
// buttons at the right.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/win32/dialogs/DialogState.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"

namespace platform::dialogs::detail {

namespace {

constexpr int kIconId = 20;
constexpr int kTextId = 0xFFFF;
// Sizes at 96 DPI; a box is laid out at the screen's resolution, its icon at SM_CXICON.
constexpr int kMargin = 24;        // around the icon and the text in the white area
constexpr int kIconDesignSize = 32;  // the icons' drawings below are in these units
constexpr int kIconTextGap = 12;
constexpr int kMaxTextWidth = 420;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 8;
constexpr int kFooterPadding = 10;
constexpr int kMinClientWidth = 180;
constexpr int kFontPoints = 9;

int scaled(int lengthAt96) { return platform::gdi::ScaleToScreenDpi(lengthAt96); }
int iconSize() { return GetSystemMetrics(SM_CXICON); }

struct Button {
  int id;
  const char* text;
};

struct MessageBoxData {
  std::string text;
  UINT type = 0;
  std::vector<Button> buttons;
  HICON icon = nullptr;
  HFONT font = nullptr;
  HBRUSH white = nullptr;
  HBRUSH footer = nullptr;
  int footerTop = 0;
  ~MessageBoxData() {
    if (icon) DestroyIcon(icon);
    if (font) DeleteObject(font);
    if (white) DeleteObject(white);
    if (footer) DeleteObject(footer);
  }
};

std::vector<Button> buttonsFor(UINT type) {
  switch (type & 0xF) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "&Abort"}, {IDRETRY, "&Retry"}, {IDIGNORE, "&Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "&Yes"}, {IDNO, "&No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "&Yes"}, {IDNO, "&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "&Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

// ---------------------------------------------------------------------------------------------
// The icons, drawn with anti-aliased edges: a red circle with a white X for errors, a blue circle
// with a white "i" for information (and a blue "?" or a yellow "!" for the other two kinds).

std::uint32_t argb(double alpha, COLORREF c) {
  const auto a = static_cast<std::uint32_t>(std::clamp(alpha, 0.0, 1.0) * 255.0 + 0.5);
  return (a << 24) | (static_cast<std::uint32_t>(GetRValue(c)) << 16) | (static_cast<std::uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}

// Coverages of a pixel centred at (x, y) in design units, whose side is `unit` design units: the
// edges stay one pixel soft at every size.
double coverageCircle(double unit, double x, double y, double cx, double cy, double r) {
  return std::clamp((r - std::hypot(x - cx, y - cy)) / unit + 0.5, 0.0, 1.0);
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

double coverageStroke(double unit, double x, double y, double ax, double ay, double bx, double by,
                      double halfWidth) {
  return std::clamp((halfWidth - distanceToSegment(x, y, ax, ay, bx, by)) / unit + 0.5, 0.0, 1.0);
}

HICON makeIcon(UINT iconType) {
  if (!iconType) return nullptr;
  const int size = iconSize();
  const double unit = static_cast<double>(kIconDesignSize) / size;  // design units per pixel
  platform::gdi::Surface s(size, size, 0);
  const double c = 15.5, r = 15.0;
  COLORREF disc = RGB(0xE8, 0x11, 0x23);
  COLORREF mark = RGB(0xFF, 0xFF, 0xFF);
  if (iconType == MB_ICONINFORMATION || iconType == MB_ICONQUESTION) disc = RGB(0x1E, 0x6F, 0xC5);
  if (iconType == MB_ICONWARNING) {
    disc = RGB(0xFC, 0xD1, 0x16);
    mark = RGB(0x00, 0x00, 0x00);
  }
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double px = (x + 0.5) * unit, py = (y + 0.5) * unit;
      const double body = coverageCircle(unit, px, py, c + 0.5, c + 0.5, r);
      double glyph = 0;
      if (iconType == MB_ICONERROR) {
        glyph = std::max(coverageStroke(unit, px, py, 10.5, 10.5, 21.5, 21.5, 1.6),
                         coverageStroke(unit, px, py, 21.5, 10.5, 10.5, 21.5, 1.6));
      } else if (iconType == MB_ICONINFORMATION) {
        glyph = std::max(coverageCircle(unit, px, py, 16, 9.5, 2.1), coverageStroke(unit, px, py, 16, 14.5, 16, 24, 1.7));
      } else if (iconType == MB_ICONWARNING) {
        glyph = std::max(coverageStroke(unit, px, py, 16, 7.5, 16, 18.5, 1.8), coverageCircle(unit, px, py, 16, 23.5, 2.1));
      } else {
        glyph = std::max({coverageStroke(unit, px, py, 12, 11, 16, 7.5, 1.7), coverageStroke(unit, px, py, 16, 7.5, 20, 11, 1.7),
                          coverageStroke(unit, px, py, 20, 11, 16, 16, 1.7), coverageStroke(unit, px, py, 16, 16, 16, 19, 1.7),
                          coverageCircle(unit, px, py, 16, 24, 2.0)});
      }
      // The glyph replaces the disc colour inside the disc; alpha follows the disc's edge.
      const double g = std::min(glyph, body);
      const COLORREF color = RGB(static_cast<BYTE>(GetRValue(disc) * (1 - g) + GetRValue(mark) * g),
                                 static_cast<BYTE>(GetGValue(disc) * (1 - g) + GetGValue(mark) * g),
                                 static_cast<BYTE>(GetBValue(disc) * (1 - g) + GetBValue(mark) * g));
      s.at(x, y) = argb(body, color);
    }
  }
  return platform::gdi::CreateIconFromSurface(std::move(s));
}

UINT iconKind(UINT type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return MB_ICONERROR;
    case MB_ICONQUESTION: return MB_ICONQUESTION;
    case MB_ICONWARNING: return MB_ICONWARNING;
    case MB_ICONINFORMATION: return MB_ICONINFORMATION;
    default: return 0;
  }
}

// Line breaks may be CR, LF or CR LF; the text control breaks at LF.
std::string normaliseBreaks(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '\r') {
      out += '\n';
      if (p[1] == '\n') ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

SIZE measureText(HFONT font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, scaled(kMaxTextWidth), 0};
  DrawTextA(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {r.right - r.left, r.bottom - r.top};
}

void layout(HWND dialog, MessageBoxData& data) {
  HINSTANCE instance = nullptr;
  const SIZE text = measureText(data.font, data.text);
  const bool hasIcon = data.icon != nullptr;
  const int margin = scaled(kMargin), icon = iconSize(), padding = scaled(kFooterPadding);
  const int buttonWidth = scaled(kButtonWidth), buttonHeight = scaled(kButtonHeight), buttonGap = scaled(kButtonGap);
  const int textLeft = margin + (hasIcon ? icon + scaled(kIconTextGap) : 0);
  const int contentHeight = std::max<int>(text.cy, hasIcon ? icon : 0);
  const int textTop = margin + (contentHeight - text.cy) / 2;
  data.footerTop = margin + contentHeight + margin;
  const int buttonsWidth = static_cast<int>(data.buttons.size()) * (buttonWidth + buttonGap) - buttonGap;
  const int clientWidth = std::max({textLeft + static_cast<int>(text.cx) + margin, buttonsWidth + 2 * padding,
                                    scaled(kMinClientWidth)});
  const int clientHeight = data.footerTop + padding * 2 + buttonHeight;

  if (hasIcon) {
    HWND picture = CreateWindowExA(WS_EX_NOPARENTNOTIFY, WC_STATICA, "", WS_CHILD | WS_VISIBLE | SS_ICON, margin,
                                   margin + (contentHeight - icon) / 2, icon, icon, dialog,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kIconId)), instance, nullptr);
    SendMessageA(picture, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(data.icon));
  }
  HWND label = CreateWindowExA(WS_EX_NOPARENTNOTIFY, WC_STATICA, data.text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               textLeft, textTop, text.cx + 1, text.cy, dialog,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTextId)), instance, nullptr);
  SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(data.font), FALSE);
  int x = clientWidth - padding - buttonsWidth;
  bool first = true;
  for (const Button& b : data.buttons) {
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (first ? BS_DEFPUSHBUTTON | WS_GROUP : BS_PUSHBUTTON);
    HWND button = CreateWindowExA(WS_EX_NOPARENTNOTIFY, WC_BUTTONA, b.text, style, x, data.footerTop + padding,
                                  buttonWidth, buttonHeight, dialog,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), instance, nullptr);
    SendMessageA(button, WM_SETFONT, reinterpret_cast<WPARAM>(data.font), FALSE);
    x += buttonWidth + buttonGap;
    first = false;
  }
  // The first button is the default one (MB_DEFBUTTON1): the look comes back to it from a button
  // that had the focus for a while.
  if (!data.buttons.empty()) SendMessageA(dialog, DM_SETDEFID, static_cast<WPARAM>(data.buttons.front().id), 0);
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongA(dialog, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongA(dialog, GWL_EXSTYLE)));
  const int w = frame.right - frame.left, h = frame.bottom - frame.top;
  RECT area{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
  SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - w) / 2,
               area.top + (area.bottom - area.top - h) / 2, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
  // The box grew from nothing around controls made before: everything is drawn afresh.
  RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool hasButton(const MessageBoxData& data, int id) {
  return std::any_of(data.buttons.begin(), data.buttons.end(), [id](const Button& b) { return b.id == id; });
}

INT_PTR CALLBACK messageBoxProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* data = reinterpret_cast<MessageBoxData*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: {
      data = reinterpret_cast<MessageBoxData*>(lParam);
      SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
      layout(dialog, *data);
      return TRUE;
    }
    case WM_ERASEBKGND: {
      if (!data) return FALSE;
      auto dc = reinterpret_cast<HDC>(wParam);
      RECT rc;
      GetClientRect(dialog, &rc);
      RECT top{rc.left, rc.top, rc.right, data->footerTop};
      RECT bottom{rc.left, data->footerTop, rc.right, rc.bottom};
      FillRect(dc, &top, data->white);
      FillRect(dc, &bottom, data->footer);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      if (!data) return FALSE;
      SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<INT_PTR>(data->white);
    case WM_CTLCOLORBTN:
      return data ? reinterpret_cast<INT_PTR>(data->footer) : FALSE;
    case WM_COMMAND: {
      if (!data) return FALSE;
      int id = LOWORD(wParam);
      // Escape answers Cancel when there is one, and OK when OK is the only button.
      if (id == IDCANCEL && !hasButton(*data, IDCANCEL)) {
        if (data->buttons.size() == 1 && data->buttons[0].id == IDOK) {
          id = IDOK;
        } else {
          return TRUE;
        }
      }
      if (hasButton(*data, id)) EndDialog(dialog, id);
      return TRUE;
    }
    default: return FALSE;
  }
}

// A DIALOGEX header with no items: the caption and the font; the controls come in WM_INITDIALOG.
std::vector<std::uint8_t> buildTemplate(const std::string& caption, DWORD style) {
  std::vector<std::uint8_t> out;
  auto word = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto dword = [&](std::uint32_t v) {
    word(static_cast<std::uint16_t>(v & 0xFFFF));
    word(static_cast<std::uint16_t>(v >> 16));
  };
  auto text = [&](const std::string& s) {
    for (unsigned char ch : s) word(ch);
    word(0);
  };
  word(1);
  word(0xFFFF);
  dword(0);
  dword(0);
  dword(style);
  word(0);
  for (int i = 0; i < 4; ++i) word(0);
  word(0);  // no menu
  word(0);  // the dialog class
  text(caption);
  word(9);  // Segoe UI 9 pt, the message font
  word(FW_NORMAL);
  out.push_back(0);
  out.push_back(DEFAULT_CHARSET);
  text("MS Shell Dlg");
  return out;
}

}  // namespace

}  // namespace platform::dialogs::detail

using namespace platform::dialogs::detail;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  EnsureDialogClasses();
  MessageBoxData data;
  data.text = normaliseBreaks(text);
  data.type = type;
  data.buttons = buttonsFor(type);
  data.icon = makeIcon(iconKind(type));
  data.font = CreateFontA(platform::gdi::FontHeightForPoints(kFontPoints), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  data.white = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
  data.footer = CreateSolidBrush(GetSysColor(COLOR_3DFACE));
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
  const std::vector<std::uint8_t> dialogTemplate = buildTemplate(caption ? caption : "Error", style);
  // MB_TASKMODAL without an owner disables the thread's other top-level windows instead.
  std::vector<HWND> disabled;
  if (!owner && (type & MB_TASKMODAL)) {
    EnumThreadWindows(
        platform::user::CurrentThreadId(),
        [](HWND hwnd, LPARAM list) {
          if (IsWindowEnabled(hwnd) && IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabled));
    for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
  }
  const INT_PTR result = DialogBoxIndirectParamA(nullptr, reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()),
                                                 owner, messageBoxProc, reinterpret_cast<LPARAM>(&data));
  for (HWND hwnd : disabled) {
    if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
  }
  return result < 0 ? 0 : static_cast<int>(result);
}
