// The fixture for the program's dialogs, in-process on the headless display: a scratch system root
// whose etc/hosts the dialogs edit, a recorder in place of the web browser, and a script of steps
// that run whenever a modal loop (the main dialog, a message box or the About box) runs dry.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/resource.h"
#include "controls/ShadeDib.h"
#include "controls/ShadeRender.h"
#include "controls/StaticHyperLink.h"
#include "controls/xShadeButton.h"
#include "dialogs/AboutDlg.h"
#include "dialogs/LintelDlg.h"
#include "headless_fixture.h"
#include "platform/mfc.h"
#include "script.h"
#include "temp_dir.h"

namespace programtest {

// Where a test writes a picture to look at: the test's build folder.
inline std::string outputPath(const char* name) { return std::string(PROGRAM_TEST_OUTPUT_DIR) + "/" + name; }

using uitest::Script;

// The protected parts of the program's classes that the tests look at.
struct LinkPeek : CStaticHyperLink {
  static CString Url(const CStaticHyperLink& l) { return l.*(&LinkPeek::m_strUrl); }
  static COLORREF Normal(const CStaticHyperLink& l) { return l.*(&LinkPeek::m_crNormal); }
  static COLORREF Hover(const CStaticHyperLink& l) { return l.*(&LinkPeek::m_crHover); }
  static bool Notifies(const CStaticHyperLink& l) { return l.*(&LinkPeek::m_bNotifyParent); }
  static bool TipEnabled(const CStaticHyperLink& l) { return l.*(&LinkPeek::m_bTipEnabled); }
  static HWND Tip(const CStaticHyperLink& l) { return (l.*(&LinkPeek::m_tipCtrl)).m_hWnd; }
};

struct ButtonPeek : CxShadeButton {
  static CString Tip(const CxShadeButton& b) { return b.*(&ButtonPeek::m_TipText); }
  static HWND TipWindow(const CxShadeButton& b) { return (b.*(&ButtonPeek::m_TipCtrl)).m_hWnd; }
  static CString CheckedTip(const CxShadeButton& b) { return b.*(&ButtonPeek::m_CheckedTipText); }
  static HICON Main(const CxShadeButton& b) { return b.*(&ButtonPeek::m_IconMain); }
  static HICON Disabled(const CxShadeButton& b) { return b.*(&ButtonPeek::m_IconDisabled); }
  static HICON Hover(const CxShadeButton& b) { return b.*(&ButtonPeek::m_IconHover); }
  static int Placement(const CxShadeButton& b) { return b.*(&ButtonPeek::m_IconPlacement); }
  static LOGFONT CaptionFont(const CxShadeButton& b) {
    const auto& logFont = b.*(&ButtonPeek::m_LogFont);
    return logFont ? *logFont : LOGFONT{};
  }
  static COLORREF Caption(const CxShadeButton& b) { return b.*(&ButtonPeek::m_CaptionColor); }
  static COLORREF CaptionHover(const CxShadeButton& b) { return b.*(&ButtonPeek::m_CaptionHoverColor); }
};

// The main dialog with its members open to the tests. Message boxes and the About box are owned by
// it, so their idle time comes here and drives the script.
class TestLintelDlg : public CLintelDlg {
 public:
  explicit TestLintelDlg(Script* script) : m_script(script) {}

  using CLintelDlg::m_bInitialized;
  using CLintelDlg::m_btnAction;
  using CLintelDlg::m_btnHelp;
  using CLintelDlg::m_btnStatus;
  using CLintelDlg::m_dibBackground;
  using CLintelDlg::m_hIcon;
  using CLintelDlg::m_lblBlocked;
  using CLintelDlg::m_lblUnblocked;
  using CLintelDlg::m_linkAbout;
  using CLintelDlg::m_linkMoreTools;
  using CLintelDlg::m_linkNewVersion;
  using CLintelDlg::m_linkShowHelp;
  using CLintelDlg::m_picBanner;

  // Messages the dialog received, for the tests that look at what a handler sent.
  std::vector<UINT> received;
  // Sent before the dialog's own initialisation, to see that it is ignored then.
  std::function<void(TestLintelDlg&)> beforeInit;

 protected:
  BOOL OnInitDialog() override {
    if (beforeInit) beforeInit(*this);
    return CLintelDlg::OnInitDialog();
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    received.push_back(message);
    if (message == WM_ENTERIDLE && m_script) {
      m_script->onIdle(wParam, reinterpret_cast<HWND>(lParam));
      return 0;
    }
    return CLintelDlg::WindowProc(message, wParam, lParam);
  }

 private:
  Script* m_script;
};

// What a message box showed.
struct MessageBoxSeen {
  std::string caption;
  std::string text;
  bool errorIcon = false;        // red disc
  bool informationIcon = false;  // blue disc
};

class ProgramFixture : public uitest::HeadlessFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string hostsPath() const { return m_root / "etc/hosts"; }
  void writeHosts(const std::string& content) const;
  std::string readHosts() const;

  // The owner's idle time (the main dialog's modal loop) drives `script` from now on.
  void routeIdleTo(Script& script);
  void key(int vk, char ch = 0);
  // Clicks the centre of a control of the given dialog.
  void clickControl(HWND dialog, int id);
  POINT centreOf(HWND dialog, int id);
  // Moves the pointer onto the centre of a control of the given dialog in two steps, as a real
  // pointer comes: a control that holds the capture sees the first, the control beneath the next.
  void moveOnto(HWND dialog, int id);
  static std::string textOf(HWND hwnd);
  // How many pixels of a client rectangle of the dialog the screen shows otherwise than `picture`
  // holds them (the picture covering the client area from its top-left corner).
  int shownUnlike(HWND dialog, const CShadeDib& picture, const RECT& area);
  // Reads a message box: caption, text and the colour of its icon.
  MessageBoxSeen readMessageBox(HWND box);
  static bool isMessageBox(HWND hwnd);

  Script m_script;
  HWND m_owner = nullptr;
  // The system root the program sees: its hosts file is etc/hosts here.
  testsupport::TempDir m_root{"cb_program"};
  std::vector<std::string> m_openedUrls;
};

// The hosts file of a typical machine, without the block list.
inline const std::string kPlainHosts =
    "127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n# The following lines are kept\n"
    "192.168.1.20\tfileserver.lan fileserver\n";

// The block list as the program writes it.
std::string BlockListLines();

// True when the icon draws the same pixels as the program's icon resource `id` at that size.
bool IconIs(HICON icon, UINT id, int size);

// A dialog's background painted with the runtime's generator seeded with `seed` just before, beside
// what the shade generator itself renders in `style` at the same size from the same seed.
struct ShadeComparison {
  bool samePalette = false;
  int differingPixels = -1;  // -1: the sizes differ or there is no picture
};
ShadeComparison CompareWithShade(const CShadeDib& painted, ShadeStyle style, unsigned seed);

// Repaints the dialog's own face (not its controls) at once, the runtime's generator seeded with
// `seed` first.
void RepaintSeeded(HWND dialog, unsigned seed);

}  // namespace programtest
