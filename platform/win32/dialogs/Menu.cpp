// Menus: popup menus built with AppendMenu, the window menu of a top-level window (GetSystemMenu)
// with the standard entries and their states, and the popup itself — a top-level window of its
// own, drawn in the Windows 10 menu look, with a small modal loop for the mouse and the keys.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/dialogs/DialogState.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/gdi/surface.h"

namespace platform::dialogs::detail {

namespace {

// Keeps menus in a handle-keyed registry and shows one at a time as a popup window with its own
// modal loop. The Win32-style calls at the end of the file resolve a handle to a shared Menu and
// read or change its entries. OpenSystemMenu and TrackPopupMenu both go through runPopup, which
// measures the entries, creates the window, captures the mouse and loops. Keys reach handleKey
// through a loop hook and mouse messages reach popupProc; both record the outcome in one
// PopupState, whose done flag ends the loop. The chosen ID is then posted to the window or
// returned.
struct MenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::string text;
};

struct Menu {
  std::vector<MenuItem> items;
  UINT_PTR defaultId = 0;  // drawn bold (the window menu's Close)
  bool windowMenu = false;  // a window's own menu: its standard entries show their small glyphs
};

// Guards the maps and the handle counter. It is not recursive, so no function may call another one
// that locks it while holding it. Lookups copy the shared_ptr out under the lock and work on the
// Menu after releasing it.
std::mutex g_mutex;
std::map<HMENU, std::shared_ptr<Menu>>& menus() {
  static std::map<HMENU, std::shared_ptr<Menu>> map;
  return map;
}
std::map<HWND, HMENU>& systemMenus() {
  static std::map<HWND, HMENU> map;
  return map;
}
// Handles are plain numbers, 0x4000, 0x4004 and so on, which mean something only as keys of
// menus(). The counter is not turned back when a menu is destroyed, so a stale handle finds
// nothing instead of a newer menu.
std::uintptr_t g_nextMenu = 0x4000;

// The returned reference keeps the Menu alive even if DestroyMenu removes its handle meanwhile,
// for instance while a popup is showing it.
std::shared_ptr<Menu> findMenu(HMENU menu) {
  std::lock_guard lock(g_mutex);
  auto it = menus().find(menu);
  return it == menus().end() ? nullptr : it->second;
}

HMENU newMenu() {
  std::lock_guard lock(g_mutex);
  auto handle = reinterpret_cast<HMENU>(g_nextMenu);
  g_nextMenu += 4;
  menus()[handle] = std::make_shared<Menu>();
  return handle;
}

// MF_BYCOMMAND is 0, so a lookup without MF_BYPOSITION goes by ID, and the first entry wins among
// duplicates. Separators are passed over because their ID stays 0 and would match a search for 0.
// The pointer leads into the items vector, so it must not be kept across an append.
MenuItem* findItem(Menu& menu, UINT item, UINT flags) {
  if (flags & MF_BYPOSITION) return item < menu.items.size() ? &menu.items[item] : nullptr;
  for (MenuItem& entry : menu.items) {
    if (!(entry.flags & MF_SEPARATOR) && entry.id == item) return &entry;
  }
  return nullptr;
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// The standard entries of a window menu for the window's frame (a dialog with a minimize box:
// Restore, Move, Size, Minimize, Maximize, a separator and Close).
HMENU buildSystemMenu(HWND hwnd) {
  HMENU menu = newMenu();
  const DWORD style = styleOf(hwnd);
  if (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
    AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  } else {
    AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
  }
  AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  findMenu(menu)->defaultId = SC_CLOSE;
  findMenu(menu)->windowMenu = true;
  return menu;
}

// The system grays the window menu's entries by the window's state before showing it.
void updateSystemMenuStates(HWND hwnd, HMENU menu) {
  const DWORD style = styleOf(hwnd);
  const bool iconic = IsIconic(hwnd);
  const bool zoomed = IsZoomed(hwnd);
  // Entries the menu lacks are simply not found by EnableMenuItem, so the short Move and Close
  // menu needs no special case. For a maximized window with both boxes, Restore and Minimize come
  // out enabled and Move, Size and Maximize grayed.
  auto set = [&](UINT id, bool enabled) { EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)); };
  set(SC_RESTORE, iconic || zoomed);
  set(SC_MOVE, !iconic && !zoomed);
  set(SC_SIZE, !iconic && !zoomed && (style & WS_THICKFRAME));
  set(SC_MINIMIZE, !iconic && (style & WS_MINIMIZEBOX));
  set(SC_MAXIMIZE, !zoomed && (style & WS_MAXIMIZEBOX));
}

// ---------------------------------------------------------------------------------------------
// The popup window

constexpr char kMenuClass[] = "#32768";
constexpr COLORREF kBackground = RGB(0xF2, 0xF2, 0xF2);
constexpr COLORREF kBorder = RGB(0xCC, 0xCC, 0xCC);
constexpr COLORREF kHighlight = RGB(0xCC, 0xE8, 0xFF);
// Equal to kHighlight, so the frame paintPopup draws around the highlighted entry blends into its
// fill.
constexpr COLORREF kHighlightBorder = RGB(0xCC, 0xE8, 0xFF);
constexpr COLORREF kSeparator = RGB(0xCC, 0xCC, 0xCC);
// Sizes at 96 DPI; a menu is laid out at the screen's resolution.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kTextLeft = 32;   // the gutter for check marks and icons
constexpr int kTextRight = 22;
constexpr int kAcceleratorGap = 30;
constexpr int kTopPadding = 3;
constexpr int kMinWidth = 120;
constexpr int kGlyphSize = 10;
constexpr int kFontPoints = 9;

int scaled(int lengthAt96) { return platform::gdi::ScaleToScreenDpi(lengthAt96); }

// Shared by the popups() map, runPopup and the loop hook. runPopup's reference outlives the
// window, which lets it read the result after DestroyWindow; the fonts go with the last reference.
struct PopupState {
  std::shared_ptr<Menu> menu;
  HWND owner = nullptr;
  // Index of the highlighted entry, -1 for none.
  int hot = -1;
  bool done = false;
  // Stays 0 when the menu closes without a choice; the callers of runPopup test for that.
  UINT_PTR chosen = 0;
  // A menu opened with the mouse shows no mnemonic underlines until a key is used in it.
  bool keyboardCues = false;
  DWORD openedAt = 0;  // message time of what opened it
  POINT pointer{};     // the pointer's last screen position the menu took notice of
  HFONT font = nullptr;
  HFONT bold = nullptr;
  ~PopupState() {
    if (font) DeleteObject(font);
    if (bold) DeleteObject(bold);
  }
};

std::map<HWND, std::shared_ptr<PopupState>>& popups() {
  static std::map<HWND, std::shared_ptr<PopupState>> map;
  return map;
}
// Hands the state to popupProc while CreateWindowExA is still running, before runPopup knows the
// window handle. It is per thread because the creation messages arrive on the creating thread.
thread_local std::shared_ptr<PopupState> t_creatingPopup;

std::shared_ptr<PopupState> findPopup(HWND hwnd) {
  std::lock_guard lock(g_mutex);
  auto it = popups().find(hwnd);
  return it == popups().end() ? nullptr : it->second;
}

// Grayed and disabled entries can still be highlighted by the mouse; this test keeps them from
// being chosen or reached with the arrow keys.
bool selectable(const MenuItem& item) { return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

int itemHeight(const MenuItem& item) {
  return scaled((item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight);
}

// Adds up the heights of the entries before this one, as separators are lower than the rest. At 96
// DPI the full window menu's Close has index 6, so its top is 3 + 5 * 22 + 9 = 122 and its bottom
// 144. The index must be valid.
RECT itemRect(const PopupState& p, int index, int width) {
  int top = scaled(kTopPadding);
  for (int i = 0; i < index; ++i) top += itemHeight(p.menu->items[static_cast<std::size_t>(i)]);
  return {2, top, width - 2, top + itemHeight(p.menu->items[static_cast<std::size_t>(index)])};
}

// Right and bottom edges are exclusive, so a point on the border of two rows belongs to the lower
// one. Separators and grayed entries are returned too; -1 means the padding, the side margins or a
// point outside the window.
int itemAt(HWND popup, const PopupState& p, POINT pt) {
  RECT client;
  GetClientRect(popup, &client);
  for (int i = 0; i < static_cast<int>(p.menu->items.size()); ++i) {
    const RECT r = itemRect(p, i, client.right);
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return i;
  }
  return -1;
}

// The first tab parts the label from the shortcut text: "&Close\tAlt+F4" gives "&Close" and
// "Alt+F4". Without a tab the second part is empty.
std::pair<std::string, std::string> splitText(const std::string& text) {
  const auto tab = text.find('\t');
  if (tab == std::string::npos) return {text, {}};
  return {text.substr(0, tab), text.substr(tab + 1)};
}

// Takes the widest label and the widest shortcut separately, so they form two columns even when
// they belong to different entries. At 96 DPI a 60 pixel label with a 40 pixel shortcut gives 32 +
// 60 + 30 + 40 + 22 = 184; the label alone gives 114, raised to the minimum of 120. Both fonts
// must exist by now, since the default entry is measured in bold.
SIZE measurePopup(PopupState& p) {
  HDC dc = GetDC(nullptr);
  int labelWidth = 0, acceleratorWidth = 0, height = 2 * scaled(kTopPadding);
  for (const MenuItem& item : p.menu->items) {
    height += itemHeight(item);
    if (item.flags & MF_SEPARATOR) continue;
    SelectObject(dc, item.id == p.menu->defaultId ? p.bold : p.font);
    auto [label, accelerator] = splitText(item.text);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    labelWidth = std::max<int>(labelWidth, r.right);
    if (!accelerator.empty()) {
      RECT a{0, 0, 0, 0};
      DrawTextA(dc, accelerator.c_str(), -1, &a, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
      acceleratorWidth = std::max<int>(acceleratorWidth, a.right);
    }
  }
  ReleaseDC(nullptr, dc);
  const int width = scaled(kTextLeft) + labelWidth +
                    (acceleratorWidth ? scaled(kAcceleratorGap) + acceleratorWidth : 0) + scaled(kTextRight);
  return {std::max(width, scaled(kMinWidth)), height};
}

// The small pictures Windows 10 puts in the gutter of a window menu's standard entries, drawn like
// the caption's boxes: two stacked squares for Restore, a bar, a square, and a cross.
void drawWindowMenuGlyph(HDC dc, UINT_PTR id, const RECT& item, COLORREF ink) {
  const int size = scaled(kGlyphSize);
  // Whole pixels keep the strokes crisp: 1 at 96 and 144 DPI, 2 at 192.
  const int line = std::max(1, platform::gdi::ScreenDpi() / 96);
  // Centres the glyph in the gutter, less 4 units towards the text: at 96 DPI (28 - 10) / 2 = 9
  // pixels from the entry's left edge.
  const int left = item.left + (scaled(kTextLeft - 4) - size) / 2;
  const int top = item.top + (item.bottom - item.top - size) / 2;
  HBRUSH brush = CreateSolidBrush(ink);
  auto bar = [&](int l, int t, int r, int b) {
    RECT rc{left + l, top + t, left + r, top + b};
    FillRect(dc, &rc, brush);
  };
  auto box = [&](int l, int t, int r, int b) {
    bar(l, t, r, t + line);
    bar(l, b - line, r, b);
    bar(l, t + line, l + line, b - line);
    bar(r - line, t + line, r, b - line);
  };
  const int offset = scaled(2);  // of Restore's back square
  switch (id) {
    case SC_RESTORE:
      // Only the parts of the back square that show are drawn, its top and right edges. With size
      // 10 and offset 2 they run along y 0 and x 9, and the front square covers 0..8 across and
      // 2..10 down.
      bar(offset, 0, size, line);
      bar(size - line, 0, size, size - offset);
      box(0, offset, size - offset, size);
      break;
    case SC_MINIMIZE: bar(0, size / 2, size, size / 2 + line); break;
    case SC_MAXIMIZE: box(0, 0, size, size); break;
    case SC_CLOSE:
      for (int i = 0; i + line <= size; ++i) {
        bar(i, i, i + line, i + line);
        bar(size - line - i, i, size - i, i + line);
      }
      break;
    default: break;
  }
  DeleteObject(brush);
}

void paintPopup(HWND popup, PopupState& p) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(popup, &ps);
  RECT client;
  GetClientRect(popup, &client);
  // The whole client area is filled here because WM_ERASEBKGND draws nothing; a moved highlight
  // thus disappears without a separate erase.
  HBRUSH background = CreateSolidBrush(kBackground);
  FillRect(dc, &client, background);
  DeleteObject(background);
  HBRUSH border = CreateSolidBrush(kBorder);
  FrameRect(dc, &client, border);
  DeleteObject(border);
  SetBkMode(dc, TRANSPARENT);
  for (int i = 0; i < static_cast<int>(p.menu->items.size()); ++i) {
    const MenuItem& item = p.menu->items[static_cast<std::size_t>(i)];
    const RECT r = itemRect(p, i, client.right);
    if (item.flags & MF_SEPARATOR) {
      RECT line{r.left + scaled(kTextLeft - 4), (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
      HBRUSH brush = CreateSolidBrush(kSeparator);
      FillRect(dc, &line, brush);
      DeleteObject(brush);
      continue;
    }
    if (i == p.hot) {
      HBRUSH fill = CreateSolidBrush(kHighlight);
      FillRect(dc, &r, fill);
      DeleteObject(fill);
      HBRUSH edge = CreateSolidBrush(kHighlightBorder);
      FrameRect(dc, &r, edge);
      DeleteObject(edge);
    }
    const COLORREF ink = selectable(item) ? GetSysColor(COLOR_MENUTEXT) : GetSysColor(COLOR_GRAYTEXT);
    SetTextColor(dc, ink);
    SelectObject(dc, item.id == p.menu->defaultId ? p.bold : p.font);
    auto [label, accelerator] = splitText(item.text);
    RECT textRect{r.left + scaled(kTextLeft), r.top, r.right - scaled(kTextRight), r.bottom};
    // DT_HIDEPREFIX still takes the '&' out of the text and only leaves off the underline, so
    // labels do not shift when the cues appear.
    const UINT prefix = p.keyboardCues ? 0 : DT_HIDEPREFIX;
    DrawTextA(dc, label.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
    if (p.menu->windowMenu) drawWindowMenuGlyph(dc, item.id, r, ink);
    if (!accelerator.empty()) {
      DrawTextA(dc, accelerator.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
    }
    if (item.flags & MF_CHECKED) {
      RECT mark{r.left + scaled(10), r.top + scaled(8), r.left + scaled(16), r.top + scaled(14)};
      HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_MENUTEXT));
      FillRect(dc, &mark, brush);
      DeleteObject(brush);
    }
  }
  EndPaint(popup, &ps);
}

// Returning early on an unchanged index avoids a repaint for every mouse move within one entry.
void setHot(HWND popup, PopupState& p, int index) {
  if (p.hot == index) return;
  p.hot = index;
  InvalidateRect(popup, nullptr, FALSE);
}

// Index -1 and entries that are not selectable are ignored and the menu stays open, so callers can
// pass on what itemAt or the highlight gives them.
void choose(PopupState& p, int index) {
  if (index < 0 || !selectable(p.menu->items[static_cast<std::size_t>(index)])) return;
  p.chosen = p.menu->items[static_cast<std::size_t>(index)].id;
  p.done = true;
}

// Moves to the next selectable entry and wraps at the ends. In the seven-entry window menu, down
// from Close (6) gives (6 + 1 + 7) % 7 = 0, and up from it skips the separator at 5 and lands on
// 4. Without a highlight, down starts at the first entry and up at the last. At most n steps are
// tried, so a menu with nothing selectable ends the search and keeps its highlight.
void stepHot(HWND popup, PopupState& p, int direction) {
  const int n = static_cast<int>(p.menu->items.size());
  int i = p.hot;
  for (int step = 0; step < n; ++step) {
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (selectable(p.menu->items[static_cast<std::size_t>(i)])) {
      setHot(popup, p, i);
      return;
    }
  }
}

// The mnemonic letter of an entry ("Mi&nimize" -> 'n'), or 0.
char mnemonicOf(const MenuItem& item) {
  if (item.flags & MF_SEPARATOR) return 0;
  const std::string label = splitText(item.text).first;
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    if (label[i] != '&') continue;
    // A doubled ampersand is a literal one, so both are skipped: "A&&B &C" yields 'c'.
    if (label[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::tolower(static_cast<unsigned char>(label[i + 1])));
  }
  return 0;
}

// A typed letter: the one entry with that mnemonic is chosen; with several, the next of them after
// the highlighted one is highlighted, as Windows menus do.
void mnemonic(HWND popup, PopupState& p, char ch) {
  const char wanted = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::vector<int> matches;
  for (int i = 0; i < static_cast<int>(p.menu->items.size()); ++i) {
    if (mnemonicOf(p.menu->items[static_cast<std::size_t>(i)]) == wanted) matches.push_back(i);
  }
  if (matches.empty()) return;
  // A grayed single match is highlighted but not chosen, since choose rejects it.
  if (matches.size() == 1) {
    setHot(popup, p, matches.front());
    choose(p, matches.front());
    return;
  }
  // The matches are in ascending order, as upper_bound requires. With matches 1 and 4, a highlight
  // at 1 moves to 4, and one at 4 finds nothing later and wraps to 1; -1 gives 1.
  const auto next = std::upper_bound(matches.begin(), matches.end(), p.hot);
  setHot(popup, p, next == matches.end() ? matches.front() : *next);
}

// Whether a press outside the menu is the second click of a double click on its window's icon,
// which closes the window as on Windows: the window menu opened on the first click.
bool isIconDoubleClick(HWND popup, const PopupState& p, POINT client) {
  if (!p.menu->windowMenu || !p.owner) return false;
  POINT screen = client;
  ClientToScreen(popup, &screen);
  // The owner itself says whether the point is on its icon; it expects screen coordinates, hence
  // the conversion above.
  const LRESULT hit = SendMessageA(p.owner, WM_NCHITTEST, 0,
                                   MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)));
  // The unsigned subtraction stays right when the tick count wraps: opened at 0xFFFFFF00 and
  // pressed at 0x64 gives 0x164, or 356 ms.
  return hit == HTSYSMENU && static_cast<DWORD>(GetMessageTime()) - p.openedAt <= GetDoubleClickTime();
}

LRESULT CALLBACK popupProc(HWND popup, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Registers the state at the first message that needs it; anything sent earlier finds none and
  // gets default handling. The lock must end with this block because findPopup takes it again.
  if (msg == WM_NCCREATE && t_creatingPopup) {
    std::lock_guard lock(g_mutex);
    popups()[popup] = t_creatingPopup;
  }
  // This local reference keeps the state valid for the rest of the call, even when WM_NCDESTROY
  // takes it out of the map.
  std::shared_ptr<PopupState> p = findPopup(popup);
  if (!p) return DefWindowProcA(popup, msg, wParam, lParam);
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_NCDESTROY: {
      std::lock_guard lock(g_mutex);
      popups().erase(popup);
      return 0;
    }
    // The popup never becomes active by a click, so the keyboard focus stays where it was. That is
    // why keys are picked up in the modal loop and not here.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return TRUE;
    case WM_PAINT: paintPopup(popup, *p); return 0;
    case WM_MOUSEMOVE: {
      // A menu that opens under a resting pointer (from the keyboard) keeps its highlight until
      // the pointer really moves.
      POINT screen = pt;
      ClientToScreen(popup, &screen);
      if (screen.x == p->pointer.x && screen.y == p->pointer.y) return 0;
      p->pointer = screen;
      setHot(popup, *p, itemAt(popup, *p, pt));
      return 0;
    }
    // With the capture set, presses elsewhere on the screen arrive here too, with client
    // coordinates that may be negative or beyond the window.
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      RECT client;
      GetClientRect(popup, &client);
      // A press outside the menu closes it without a choice.
      if (pt.x < 0 || pt.y < 0 || pt.x >= client.right || pt.y >= client.bottom) {
        if (msg == WM_LBUTTONDOWN && isIconDoubleClick(popup, *p, pt)) p->chosen = SC_CLOSE;
        p->done = true;
      }
      return 0;
    }
    case WM_LBUTTONUP:
    // Choosing happens on release, so pressing, dragging and letting go over an entry works. A
    // release outside gives index -1 and leaves the menu open, such as that of the click that
    // opened it.
    case WM_RBUTTONUP: choose(*p, itemAt(popup, *p, pt)); return 0;
    // Without the capture the menu would miss presses outside it, so losing it closes the menu.
    // The choice is left untouched, which matters because ReleaseCapture in runPopup also leads
    // here.
    case WM_CAPTURECHANGED:
    case WM_CANCELMODE: p->done = true; return 0;
    default: return DefWindowProcA(popup, msg, wParam, lParam);
  }
}

void handleKey(HWND popup, PopupState& p, const MSG& msg) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    if (!p.keyboardCues) {
      p.keyboardCues = true;
      InvalidateRect(popup, nullptr, FALSE);
    }
    switch (msg.wParam) {
      case VK_UP: stepHot(popup, p, -1); break;
      case VK_DOWN: stepHot(popup, p, +1); break;
      case VK_RETURN: choose(p, p.hot); break;
      case VK_ESCAPE:
      case VK_MENU: p.done = true; break;
      default:
        // Letters become characters, which choose by mnemonic.
        TranslateMessage(&msg);
        break;
    }
  } else if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR) {
    if (std::isalnum(static_cast<unsigned char>(msg.wParam)))
      mnemonic(popup, p, static_cast<char>(msg.wParam));
  }
}

bool isInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCMBUTTONDBLCLK);
}

void ensureMenuClass() {
  WNDCLASSA existing;
  // A class already registered under this name is used as it is.
  if (GetClassInfoA(nullptr, kMenuClass, &existing)) return;
  WNDCLASSA wc{};
  wc.style = CS_SAVEBITS | CS_DROPSHADOW | CS_DBLCLKS;
  wc.lpfnWndProc = popupProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.lpszClassName = kMenuClass;
  RegisterClassA(&wc);
}

// Shows `menu` at a screen point for `owner` and runs the menu loop; returns the chosen ID, 0 for none.
UINT_PTR runPopup(HMENU menu, HWND owner, POINT at, UINT flags, bool fromKeyboard) {
  // Holding the Menu here lets its handle be destroyed during the loop without pulling the entries
  // away.
  std::shared_ptr<Menu> items = findMenu(menu);
  if (!items || items->items.empty()) return 0;
  ensureMenuClass();
  auto p = std::make_shared<PopupState>();
  p->menu = items;
  p->owner = owner;
  p->keyboardCues = fromKeyboard;
  p->openedAt = static_cast<DWORD>(GetMessageTime());
  // Seeds the position that WM_MOUSEMOVE compares with, so the move message a newly shown window
  // gets under a resting pointer does not change the highlight.
  GetCursorPos(&p->pointer);
  // The menu font of Windows 10 (Segoe UI 9 pt), through the GDI layer's dialog font mapping.
  p->font = CreateFontA(platform::gdi::FontHeightForPoints(kFontPoints), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  p->bold = CreateFontA(platform::gdi::FontHeightForPoints(kFontPoints), 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  const SIZE size = measurePopup(*p);
  const int screenW = GetSystemMetrics(SM_CXSCREEN);
  const int screenH = GetSystemMetrics(SM_CYSCREEN);
  int x = (flags & TPM_RIGHTALIGN) ? at.x - size.cx : at.x;
  int y = (flags & TPM_BOTTOMALIGN) ? at.y - size.cy : at.y;
  // Pushes the popup back onto the screen: 184 wide at x 1800 on a 1920 screen moves to 1736. The
  // inner max keeps the upper bound from falling below 0, which std::clamp does not allow; a menu
  // larger than the screen starts at 0.
  x = std::clamp(x, 0, std::max(0, screenW - static_cast<int>(size.cx)));
  y = std::clamp(y, 0, std::max(0, screenH - static_cast<int>(size.cy)));

  t_creatingPopup = p;
  HWND popup = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "", WS_POPUP, x, y,
                               size.cx, size.cy, owner, nullptr, nullptr, nullptr);
  // Cleared at once so that a popup created later on this thread cannot pick up this state.
  t_creatingPopup.reset();
  if (!popup) return 0;
  // Opened from the keyboard, the menu starts with its first selectable entry highlighted, set
  // before the window is shown.
  if (fromKeyboard) stepHot(popup, *p, +1);
  ShowWindow(popup, SW_SHOWNOACTIVATE);
  UpdateWindow(popup);
  SetCapture(popup);

  platform::user::ModalLoopHooks hooks;
  // Returning true consumes a message, false lets it go on to its window. All keys are consumed,
  // whichever window they were meant for.
  hooks.preTranslate = [popup, p](MSG& msg) {
    if (!isInput(msg.message)) return false;
    if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
      handleKey(popup, *p, msg);
      return true;
    }
    // Mouse input goes to the menu (it holds the capture); anything else is swallowed.
    if (msg.hwnd != popup) return true;
    return false;
  };
  hooks.onIdle = [owner, popup] {
    if (owner) SendMessageA(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(popup));
  };
  // The window check ends the loop when the popup is destroyed from elsewhere, for example along
  // with its owner; done would not be set then.
  platform::user::RunModalLoop([&] { return p->done || !IsWindow(popup); }, hooks);
  if (GetCapture() == popup) ReleaseCapture();
  if (IsWindow(popup)) DestroyWindow(popup);
  return p->chosen;
}

}  // namespace

void OpenSystemMenu(HWND hwnd, POINT screenPoint, bool fromKeyboard) {
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (!menu) return;
  // States are set before WM_INITMENU and WM_INITMENUPOPUP, so the window's own handlers can still
  // change them.
  updateSystemMenuStates(hwnd, menu);
  SendMessageA(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, TRUE));
  const UINT_PTR chosen = runPopup(menu, hwnd, screenPoint, 0, fromKeyboard);
  SendMessageA(hwnd, WM_EXITMENULOOP, FALSE, 0);
  // The window may have been destroyed while the menu was open.
  if (!chosen || !IsWindow(hwnd)) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  // WM_SYSCOMMAND carries the pointer's screen position, x in the low word and y in the high word,
  // and 0 when the keyboard was used.
  const LPARAM where = fromKeyboard ? 0 : MAKELPARAM(static_cast<WORD>(cursor.x), static_cast<WORD>(cursor.y));
  PostMessageA(hwnd, WM_SYSCOMMAND, chosen, where);
}

void DropSystemMenu(HWND hwnd) {
  HMENU menu = nullptr;
  {
    std::lock_guard lock(g_mutex);
    auto it = systemMenus().find(hwnd);
    if (it == systemMenus().end()) return;
    menu = it->second;
    systemMenus().erase(it);
  }
  // Called after the lock is released, as DestroyMenu takes the same one.
  DestroyMenu(menu);
}

}  // namespace platform::dialogs::detail

using namespace platform::dialogs::detail;

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd) || !(styleOf(hwnd) & WS_SYSMENU)) return nullptr;
  EnsureDialogClasses();
  // Reverting only discards the window's menu, with any changes made to it; the next call without
  // revert builds a standard one.
  if (revert) {
    DropSystemMenu(hwnd);
    return nullptr;
  }
  {
    std::lock_guard lock(g_mutex);
    auto it = systemMenus().find(hwnd);
    if (it != systemMenus().end()) return it->second;
  }
  // Built without holding the lock, because newMenu and AppendMenuA take it themselves.
  HMENU menu = buildSystemMenu(hwnd);
  std::lock_guard lock(g_mutex);
  systemMenus()[hwnd] = menu;
  return menu;
}

HMENU CreatePopupMenu() { return newMenu(); }

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard lock(g_mutex);
  return menus().erase(menu) ? TRUE : FALSE;
}

BOOL IsMenu(HMENU menu) { return findMenu(menu) ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem) {
  std::shared_ptr<Menu> m = findMenu(menu);
  if (!m) return FALSE;
  MenuItem item;
  item.flags = flags;
  // A separator keeps ID 0 and empty text whatever the caller passes. Other text is copied, so the
  // caller's buffer need not outlive the call.
  if (!(flags & MF_SEPARATOR)) {
    item.id = idNewItem;
    item.text = newItem ? newItem : "";
  }
  m->items.push_back(std::move(item));
  return TRUE;
}

// The enable argument also carries the lookup mode, MF_BYPOSITION or by ID. MF_ENABLED is 0 and so
// clears both state bits; the previous ones are returned, or -1 when there is no such entry.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  std::shared_ptr<Menu> m = findMenu(menu);
  MenuItem* entry = m ? findItem(*m, item, enable) : nullptr;
  if (!entry) return static_cast<UINT>(-1);
  const UINT old = entry->flags & (MF_GRAYED | MF_DISABLED);
  entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<Menu> m = findMenu(menu);
  MenuItem* entry = m ? findItem(*m, item, flags) : nullptr;
  return entry ? entry->flags : static_cast<UINT>(-1);
}

int GetMenuItemCount(HMENU menu) {
  std::shared_ptr<Menu> m = findMenu(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::shared_ptr<Menu> m = findMenu(menu);
  if (!m || position < 0 || position >= static_cast<int>(m->items.size())) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[static_cast<std::size_t>(position)];
  return (item.flags & MF_SEPARATOR) ? 0 : static_cast<UINT>(item.id);
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
  std::shared_ptr<Menu> m = findMenu(menu);
  MenuItem* entry = m ? findItem(*m, item, flags) : nullptr;
  if (!entry) return 0;
  // Without a buffer the full length is returned, not counting the terminator, so a caller can
  // size one.
  if (!text || maxCount <= 0) return static_cast<int>(entry->text.size());
  // Leaves room for the terminator: "&Move" with maxCount 4 is cut to "&Mo" and returns 3.
  // Ampersands and the shortcut after a tab are part of the text.
  const std::size_t n = std::min<std::size_t>(entry->text.size(), static_cast<std::size_t>(maxCount - 1));
  entry->text.copy(text, n);
  text[n] = '\0';
  return static_cast<int>(n);
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND hwnd, const RECT*) {
  if (!findMenu(menu)) return FALSE;
  EnsureDialogClasses();
  const UINT_PTR chosen = runPopup(menu, hwnd, {x, y}, flags, false);
  // With TPM_RETURNCMD the result is the chosen ID, 0 for none, and no message is posted.
  // Otherwise TRUE only says that the menu exists, not that something was chosen.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen && hwnd) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
  return TRUE;
}
