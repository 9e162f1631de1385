// Internal to the controls: the per-window state of each control class, kept beside the window
// layer's window records (created at WM_NCCREATE, dropped at WM_NCDESTROY), and small helpers the
// controls share.
#pragma once

#include <map>
#include <memory>
#include <mutex>

#include "platform/win32/controls/controls.h"
#include "platform/win32/gdi/gdi.h"

namespace platform::controls::detail {

// One map per control class. A control's state is reached only from the thread that owns its
// window, but controls of different threads share the map, hence the lock around the map itself.
template <class T>
class StateMap {
 public:
  std::shared_ptr<T> create(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    auto state = std::make_shared<T>();
    m_states[hwnd] = state;
    return state;
  }
  std::shared_ptr<T> find(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    auto it = m_states.find(hwnd);
    return it == m_states.end() ? nullptr : it->second;
  }
  void erase(HWND hwnd) {
    std::lock_guard lock(m_mutex);
    m_states.erase(hwnd);
  }

 private:
  std::mutex m_mutex;
  std::map<HWND, std::shared_ptr<T>> m_states;
};

inline DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)); }

// WM_COMMAND to the parent: LOWORD = control ID, HIWORD = code, lParam = the control.
inline void notifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessageA(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
               reinterpret_cast<LPARAM>(hwnd));
}

// The WM_CTLCOLORxxx answer of the parent for this control's DC (default colours without one).
inline HBRUSH ctlColor(HWND hwnd, UINT msg, HDC dc) {
  HWND parent = GetParent(hwnd);
  LRESULT brush = parent ? SendMessageA(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd))
                         : DefWindowProcA(hwnd, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
  return reinterpret_cast<HBRUSH>(brush);
}

// The control's font (WM_SETFONT), else the system font, as Windows uses without one.
inline HFONT fontOf(HWND hwnd) {
  auto font = reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0));
  return font ? font : reinterpret_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

inline std::string textOf(HWND hwnd) {
  const int length = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, text.data(), length + 1)));
  return text;
}

inline void fillSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

inline void frameSolid(HDC dc, const RECT& rect, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Keeps a DC's selected font, colours and mode for one drawing and puts them back afterwards, so
// that owner DCs are left as they came (the documented rule for WM_DRAWITEM and friends).
class SavedDC {
 public:
  explicit SavedDC(HDC dc) : m_dc(dc), m_saved(SaveDC(dc)) {}
  ~SavedDC() { RestoreDC(m_dc, m_saved); }
  SavedDC(const SavedDC&) = delete;
  SavedDC& operator=(const SavedDC&) = delete;

 private:
  HDC m_dc;
  int m_saved;
};

// WM_SETTEXT and WM_SETFONT as buttons and statics handle them: the default processing stores the
// text or font, then the control repaints (for WM_SETFONT only when lParam asks for a redraw).
inline LRESULT setTextOrFont(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = DefWindowProcA(hwnd, msg, wParam, msg == WM_SETFONT ? 0 : lParam);
  if (msg == WM_SETTEXT || LOWORD(static_cast<DWORD_PTR>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

// The keyboard cues the control hides (UISF_HIDEFOCUS, UISF_HIDEACCEL), as its dialog decided.
inline WORD hiddenCues(HWND hwnd) { return static_cast<WORD>(SendMessageA(hwnd, WM_QUERYUISTATE, 0, 0)); }

// WM_UPDATEUISTATE: the default processing keeps the new state and passes it on; a control whose
// look changed with it repaints.
inline LRESULT updateCues(HWND hwnd, WPARAM wParam) {
  const WORD before = hiddenCues(hwnd);
  const LRESULT r = DefWindowProcA(hwnd, WM_UPDATEUISTATE, wParam, 0);
  if (hiddenCues(hwnd) != before) InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

void registerButtonClass();
void registerStaticClass();
void registerTooltipClass();

}  // namespace platform::controls::detail
