// Runs a modal dialog or message box against a script: each time the modal loop runs out of
// messages it sends WM_ENTERIDLE, and the next step runs then (input injected at the screen, or
// checks on the open windows). A script that runs out ends the dialog with kScriptRanOut.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "headless_fixture.h"
#include "platform/win32/dialogs/dialogs.h"

namespace dlgtest {

inline constexpr INT_PTR kScriptRanOut = -2;

// Where a test writes a picture: the test's build folder.
inline std::string outputPath(const char* name) { return std::string(DLGTEST_OUTPUT_DIR) + "/" + name; }

using Step = std::function<void(HWND window)>;

class DialogScript {
 public:
  void add(Step step) { m_steps.push_back(std::move(step)); }
  // WM_ENTERIDLE: lParam is the dialog (MSGF_DIALOGBOX) or the open menu (MSGF_MENU).
  void onIdle(WPARAM kind, HWND window) {
    if (m_next < m_steps.size()) {
      m_steps[m_next++](window);
      // A step that only looks injects nothing; the loop must still come back for the next one.
      PostMessageA(window, WM_NULL, 0, 0);
    } else if (kind == MSGF_DIALOGBOX) {
      EndDialog(window, kScriptRanOut);
    } else {
      SendMessageA(window, WM_CANCELMODE, 0, 0);
    }
  }
  bool finished() const { return m_next == m_steps.size(); }

 private:
  std::vector<Step> m_steps;
  std::size_t m_next = 0;
};

}  // namespace dlgtest
