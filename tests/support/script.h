// A script for a test that runs a modal MFC dialog: steps that run one at a time, each when a
// modal loop runs dry (WM_ENTERIDLE, which the loop sends to the dialog's owner), on the window
// whose loop went idle. A script that runs out closes whatever is open, so a failing test never
// hangs: a dialog ends with kRanOut, a message box is cancelled, a menu is dismissed.
//
// Header-only, so that ui_test_support itself stays below MFC: only the tests that include this
// header link platform_mfc.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/mfc/afxwin.h"

namespace uitest {

class Script {
 public:
  // What DoModal returns for a dialog that the script ended because it ran out of steps.
  static constexpr INT_PTR kRanOut = -2;

  using Step = std::function<void(HWND window)>;

  void add(Step step) { m_steps.push_back(std::move(step)); }

  // For WM_ENTERIDLE: `kind` is MSGF_DIALOGBOX (a dialog or message box) or MSGF_MENU, `window`
  // the dialog or the open menu (the message's lParam).
  void onIdle(WPARAM kind, HWND window) {
    if (m_next < m_steps.size()) {
      m_steps[m_next++](window);
      // A step that only looks injects nothing; the loop must still come back for the next one.
      ::PostMessageA(window, WM_NULL, 0, 0);
    } else if (kind == MSGF_DIALOGBOX) {
      if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(window))) {
        dialog->EndDialog(static_cast<int>(kRanOut));
      } else {
        ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);  // a message box
      }
    } else {
      ::SendMessageA(window, WM_CANCELMODE, 0, 0);
    }
  }

  bool finished() const { return m_next == m_steps.size(); }

 private:
  std::vector<Step> m_steps;
  std::size_t m_next = 0;
};

}  // namespace uitest
