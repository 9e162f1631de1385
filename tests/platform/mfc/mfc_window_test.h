// The fixture of the MFC window tests, on the shared headless fixture: windows of the fixture's
// logging class stand for "the original procedure" that CWnd::Default and unhandled messages end
// in. That procedure answers kEcho with wParam + lParam and every WM_CTLCOLORxxx with its default
// colouring brush, so tests can tell its answers from a handler's.
#pragma once

#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/mfc/afxwin.h"

namespace mfctest {

using uitest::LoggedMessage;

inline constexpr UINT kEcho = WM_USER + 50;

class MfcWindowTest : public uitest::HeadlessFixture {
 protected:
  HWND makeTopLevel(int width = 120, int height = 90);
  HWND makeChild(HWND parent, int id, const RECT& rect = {10, 10, 60, 40});
  // Gives a window made elsewhere (CWnd::Create) the original procedure's answers above.
  void answerLikeTheOriginal(HWND hwnd);
  // The class of the fixture's windows, for creating one through CWnd::Create.
  std::string windowClassName();

  // What the original procedure got for hwnd, in order; whether it got `message` at all.
  std::vector<LoggedMessage> seenBy(HWND hwnd) const;
  bool originalSaw(HWND hwnd, UINT message) const { return countOf(hwnd, message) > 0; }
  // Forgets the messages seen so far (those of creating the windows, say).
  void forgetSeen() { clearLog(); }

  static HBRUSH defaultColourBrush() { return reinterpret_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH)); }
};

}  // namespace mfctest
