// The end-to-end test program: an application object whose InitInstance runs one modal dialog from
// the test resource script, started through the layer's own entry point (X display, elevation from
// the manifest). It reports what happens, one line per event on standard output, for the test to
// read; its status line shows the last event.
#include <cstdio>

#include "platform/mfc.h"
#include "test_dialog_resource.h"

namespace {

WNDPROC g_staticProc = nullptr;
WNDPROC g_buttonProc = nullptr;
HWND g_tooltip = nullptr;
constexpr UINT kAnnounce = WM_APP + 1;

void report(HWND dialog, const char* event) {
  std::printf("%s\n", event);
  std::fflush(stdout);
  if (dialog) SetDlgItemTextA(dialog, IDC_STATUS, event);
}

// The link label: a notifying static that shows the hand while the pointer is over it.
LRESULT CALLBACK LinkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SETCURSOR) {
    SetCursor(LoadCursorA(nullptr, IDC_HAND));
    return TRUE;
  }
  return CallWindowProcA(g_staticProc, hwnd, message, wParam, lParam);
}

void relay(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG relayed{hwnd, message, wParam, lParam, 0, {}};
  GetCursorPos(&relayed.pt);
  SendMessageA(g_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

// The tipped button hands its mouse messages to the tooltip, as MFC's CToolTipCtrl::RelayEvent
// has a program do; when the pointer leaves it, a move at the pointer's new place (outside the
// tool) tells the tooltip to go.
LRESULT CALLBACK TippedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE: {
      TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, hwnd, 0};
      TrackMouseEvent(&track);
      relay(hwnd, message, wParam, lParam);
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      relay(hwnd, message, wParam, lParam);
      break;
    case WM_MOUSELEAVE: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      relay(hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
      break;
    }
    default:
      break;
  }
  return CallWindowProcA(g_buttonProc, hwnd, message, wParam, lParam);
}

void addTooltip(HWND dialog) {
  HWND tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, dialog, nullptr,
                                 AfxGetInstanceHandle(), nullptr);
  TOOLINFOA tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = dialog;
  tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(dialog, IDC_TIPPED));
  tool.lpszText = const_cast<LPSTR>("The tipped button's tooltip");
  SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
  g_tooltip = tooltip;
  HWND tipped = GetDlgItem(dialog, IDC_TIPPED);
  g_buttonProc = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(tipped, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TippedProc)));
}

void initDialog(HWND dialog) {
  HMENU systemMenu = GetSystemMenu(dialog, FALSE);
  AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(systemMenu, MF_STRING, IDM_TESTENTRY, "&About the test...");

  HICON icon = LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCEA(IDR_TESTICON));
  SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  HWND link = GetDlgItem(dialog, IDC_LINK);
  g_staticProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrA(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(LinkProc)));
  addTooltip(dialog);
  // Where things are is told once the dialog shows, placed and centred.
  PostMessageA(dialog, kAnnounce, 0, 0);
}

// The screen centre of a caption part, found with the dialog's own hit-testing along the caption.
POINT partCentre(HWND dialog, LRESULT part) {
  RECT window;
  GetWindowRect(dialog, &window);
  POINT client{0, 0};
  ClientToScreen(dialog, &client);
  const int y = (window.top + client.y) / 2;
  int first = -1, last = -1;
  for (int x = window.left; x < window.right; ++x) {
    if (SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == part) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {(first + last) / 2, y};
}

void announce(HWND dialog) {
  const struct {
    const char* name;
    LRESULT part;
  } parts[] = {{"close", HTCLOSE}, {"minimize", HTMINBUTTON}, {"icon", HTSYSMENU}, {"caption", HTCAPTION}};
  for (const auto& p : parts) {
    const POINT c = partCentre(dialog, p.part);
    std::printf("part %s %d %d\n", p.name, static_cast<int>(c.x), static_cast<int>(c.y));
  }
  const struct {
    const char* name;
    int id;
  } controls[] = {{"ok", IDOK}, {"tipped", IDC_TIPPED}, {"link", IDC_LINK}, {"status", IDC_STATUS}};
  for (const auto& c : controls) {
    RECT r;
    GetWindowRect(GetDlgItem(dialog, c.id), &r);
    std::printf("control %s %d %d\n", c.name, static_cast<int>((r.left + r.right) / 2),
                static_cast<int>((r.top + r.bottom) / 2));
  }
  RECT window;
  GetWindowRect(dialog, &window);
  std::printf("window %d %d %d %d\n", static_cast<int>(window.left), static_cast<int>(window.top),
              static_cast<int>(window.right), static_cast<int>(window.bottom));
  report(dialog, "ready");
}

INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      initDialog(dialog);
      return TRUE;
    case kAnnounce:
      announce(dialog);
      return TRUE;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == IDM_TESTENTRY) {
        report(dialog, "system menu entry");
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          report(dialog, "default command");
          return TRUE;
        case IDCANCEL:
          report(dialog, "cancel");
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case IDC_LINK:
          if (HIWORD(wParam) == STN_CLICKED) report(dialog, "link clicked");
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

class CTestDialogApp : public CWinApp {
 public:
  BOOL InitInstance() override {
    HINSTANCE instance = AfxGetInstanceHandle();
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(IDD_TESTDIALOG), RT_DIALOG);
    const auto* dialogTemplate = static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(instance, found)));
    const INT_PTR result = DialogBoxIndirectParamA(instance, dialogTemplate, nullptr, TestDialogProc, 0);
    std::printf("ended %d\n", static_cast<int>(result));
    std::fflush(stdout);
    return FALSE;
  }
};

CTestDialogApp theApp;

}  // namespace
