/*
 * Makes the windows of the MFC tests and gives them answers a test can recognise. Both make
 * functions install the answers before they return the handle, so a test can send messages at
 * once.
 */
#include "mfc_window_test.h"

namespace mfctest {

HWND MfcWindowTest::makeTopLevel(int width, int height) {
  const HWND hwnd = createWindow(WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height});
  EXPECT_NE(hwnd, nullptr);
  answerLikeTheOriginal(hwnd);
  return hwnd;
}

HWND MfcWindowTest::makeChild(HWND parent, int id, const RECT& rect) {
  const HWND hwnd = createWindow(WS_CHILD | WS_VISIBLE, rect, parent, id);
  EXPECT_NE(hwnd, nullptr);
  answerLikeTheOriginal(hwnd);
  return hwnd;
}

void MfcWindowTest::answerLikeTheOriginal(HWND hwnd) {
  handle(hwnd, kEcho,
         [](HWND, UINT, WPARAM wParam, LPARAM lParam) { return static_cast<LRESULT>(wParam) + lParam; });
  // Relies on the WM_CTLCOLOR messages having consecutive numbers, from MSGBOX to STATIC.
  for (UINT message = WM_CTLCOLORMSGBOX; message <= WM_CTLCOLORSTATIC; ++message) {
    handle(hwnd, message,
           [](HWND, UINT, WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(defaultColourBrush()); });
  }
}

std::string MfcWindowTest::windowClassName() {
  // The name is read from a throwaway window, destroyed before returning. The buffer takes 63
  // characters and the terminator; a longer name would be cut.
  const HWND probe = createWindow(WS_POPUP, RECT{0, 0, 1, 1});
  char name[64] = {};
  ::GetClassNameA(probe, name, sizeof name);
  ::DestroyWindow(probe);
  return name;
}

std::vector<LoggedMessage> MfcWindowTest::seenBy(HWND hwnd) const {
  std::vector<LoggedMessage> out;
  for (const LoggedMessage& m : log()) {
    if (m.hwnd == hwnd) out.push_back(m);
  }
  return out;
}

}  // namespace mfctest
