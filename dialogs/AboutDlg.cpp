#include "dialogs/AboutDlg.h"

#include "app/ProductInfo.h"
#include "app/resource.h"
#include "controls/ScreenScale.h"
#include "dialogs/ShadedBackground.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
  ON_WM_PAINT()
  ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ABOUT_TITLE, m_lblTitle);
  DDX_Control(pDX, IDC_ABOUT_WEBSITE, m_linkWebSite);
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  m_linkWebSite.SetLinkUrl(MAKER_HOST PRODUCT_PAGE_PATH);
  m_linkWebSite.SetLinkColor(RGB(0, 0, 102));
  m_linkWebSite.EnableLinkTip(TRUE);
  m_linkWebSite.SetLinkTipText("Click here to get the latest version of CorvaneBlocker");

  // Without the font the title keeps drawing in the system font.
  m_fontTitle.CreateFont(ScaleToScreen(16), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "MS Shell Dlg");
  m_lblTitle.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontTitle.GetSafeHandle()), TRUE);
  ShowSharpLogo();
  return TRUE;
}

void CAboutDlg::ShowSharpLogo() {
  // The template's logo is drawn for 96 DPI; from 144 DPI on the picture drawn for twice that
  // resolution takes its place at the screen's scale.
  if (GetScreenDpi() < kSharpPictureDpi) return;
  for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr;
       hChild = ::GetWindow(hChild, GW_HWNDNEXT)) {
    if ((::GetWindowLong(hChild, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP) continue;
    const int nSize = ScaleToScreen(kLogoSize);
    HBITMAP hLogo =
        static_cast<HBITMAP>(::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDB_ABOUT_LOGO_2X),
                                         IMAGE_BITMAP, nSize, nSize, LR_DEFAULTCOLOR));
    if (hLogo == nullptr) return;
    // The control frees the picture it loaded from the template; this one is the dialog's.
    ::SendMessage(hChild, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hLogo));
    m_bmpLogo.DeleteObject();
    m_bmpLogo.Attach(hLogo);
    return;
  }
}

void CAboutDlg::OnPaint() {
  CPaintDC dc(this);
  CRect rcClient;
  GetClientRect(&rcClient);
  const int w = rcClient.Width();
  const int h = rcClient.Height();

  // Light towards the top-left corner, dark towards the bottom-right, with fresh noise each time.
  PaintShadedBackground(dc, m_dibBackground, Cushion, w, h);
}

HBRUSH CAboutDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH hbr = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  switch (pWnd->GetDlgCtrlID()) {
    case IDC_ABOUT_TITLE:
    case IDC_ABOUT_AUTHOR:
    case IDC_ABOUT_WEBSITE:
    case IDC_ABOUT_EMAIL:
    case IDC_ABOUT_COPYRIGHT:
    case IDC_ABOUT_NOTE:
      // The texts keep their colours (the link its own) over the shaded background.
      pDC->SetBkMode(TRANSPARENT);
      return reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    default:
      return hbr;
  }
}
