#include "platform/mfc/CDialog.h"

#include "platform/mfc/AfxState.h"
#include "platform/mfc/CWinApp.h"
#include "platform/mfc/CWinThread.h"
#include "platform/win32/dialogs/dialogs_internal.h"

namespace {

// The template's bytes, checked against the resource's size; empty when it is missing or is no
// dialog template.
std::span<const std::uint8_t> findTemplate(LPCTSTR name) {
  const HINSTANCE instance = AfxGetResourceHandle();
  const HRSRC resource = ::FindResourceA(instance, name, RT_DIALOG);
  if (!resource) return {};
  const auto* data = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(instance, resource)));
  if (!data) return {};
  const std::span<const std::uint8_t> bytes{data, ::SizeofResource(instance, resource)};
  if (!platform::dialogs::IsValidDialogTemplate(bytes)) return {};
  return bytes;
}

// The one way DoModal and Create make the dialog window: from the template, owned by `owner`, with
// the object attached before the window's first message, so that its map sees WM_NCCREATE,
// WM_CREATE and WM_INITDIALOG and the dialog class's procedure becomes what Default() reaches.
// Null, with no window left attached to the object, when the window could not be made.
HWND createDialogWindow(CDialog& dialog, std::span<const std::uint8_t> dialogTemplate, HWND owner) {
  HWND hWnd = nullptr;
  {
    const platform::mfc::CreationHookScope attach([&dialog](HWND hWndNew) { dialog.SubclassWindow(hWndNew); });
    hWnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(),
                                        reinterpret_cast<LPCDLGTEMPLATEA>(dialogTemplate.data()), owner,
                                        &AfxDlgProc, 0);
  }
  if (hWnd && ::IsWindow(hWnd)) return hWnd;
  if (dialog.m_hWnd) dialog.DestroyWindow();
  return nullptr;
}

// The owner of a modal dialog: the given parent's top-level window, else the application's main
// window, else the active window, as MFC picks a safe owner.
HWND modalOwner(const CWnd* self, CWnd* parent) {
  HWND owner = parent ? parent->GetSafeHwnd() : nullptr;
  if (!owner) {
    const CWnd* main = AfxGetMainWnd();
    if (main && main != self) owner = main->GetSafeHwnd();
  }
  if (!owner) owner = ::GetActiveWindow();
  return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

}  // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDHelp(nIDTemplate), m_lpszTemplateName(MAKEINTRESOURCEA(nIDTemplate)), m_pParentWnd(pParentWnd) {}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
    : m_lpszTemplateName(lpszTemplateName), m_pParentWnd(pParentWnd) {}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM /*wParam*/, LPARAM /*lParam*/) {
  if (message != WM_INITDIALOG) return FALSE;
  auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
  if (!dialog) return TRUE;
  // MFC centres a dialog over its owner after WM_INITDIALOG, unless initialising moved it or
  // showed it (it then has a place of its own) or the template leaves the placing to the system.
  CRect rcBefore;
  ::GetWindowRect(hWnd, &rcBefore);
  const BOOL bResult = dialog->OnInitDialog();
  if (!::IsWindow(hWnd) || dialog->m_bModalEnded) return bResult;
  CRect rcAfter;
  ::GetWindowRect(hWnd, &rcAfter);
  if (!(::GetWindowLong(hWnd, GWL_STYLE) & WS_VISIBLE) && rcAfter.EqualRect(&rcBefore) && dialog->CheckAutoCenter()) {
    dialog->CenterWindow();
  }
  return bResult;
}

BOOL CDialog::CheckAutoCenter() {
  // The style of the template: DIALOGEX keeps it after its version, signature, help ID and
  // extended style; a plain DLGTEMPLATE starts with it.
  const std::span<const std::uint8_t> data =
      m_lpszTemplateName ? findTemplate(m_lpszTemplateName) : std::span<const std::uint8_t>{};
  if (data.size() < 16) return TRUE;
  const bool extended = data[2] == 0xFF && data[3] == 0xFF;
  const std::size_t at = extended ? 12 : 0;
  const DWORD dwStyle = static_cast<DWORD>(data[at]) | (static_cast<DWORD>(data[at + 1]) << 8) |
                        (static_cast<DWORD>(data[at + 2]) << 16) | (static_cast<DWORD>(data[at + 3]) << 24);
  return (dwStyle & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0 ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal() {
  if (m_hWnd || !m_lpszTemplateName) return -1;
  const std::span<const std::uint8_t> data = findTemplate(m_lpszTemplateName);
  if (data.empty()) return -1;

  const HWND owner = modalOwner(this, m_pParentWnd);
  if (HWND capture = ::GetCapture()) ::SendMessageA(capture, WM_CANCELMODE, 0, 0);
  m_bModalEnded = false;
  m_nModalResult = -1;
  const HWND dialog = createDialogWindow(*this, data, owner);
  if (!dialog) return -1;

  // The owner is disabled for the dialog's life, and enabled again only if the dialog disabled it.
  const bool disabledOwner = owner && ::IsWindowEnabled(owner) && !m_bModalEnded;
  if (disabledOwner) ::EnableWindow(owner, FALSE);
  if (!m_bModalEnded) {
    ::ShowWindow(dialog, SW_SHOWNORMAL);
    const bool idleMessages = !(GetStyle() & DS_NOIDLEMSG);
    platform::user::ModalLoopHooks hooks;
    // Every message of the thread goes through the windows' PreTranslateMessage first; the
    // dialog's own runs IsDialogMessage.
    hooks.preTranslate = [](MSG& msg) { return AfxPreTranslateMessage(&msg) != FALSE; };
    hooks.onIdle = [dialog, owner, idleMessages] {
      if (owner && idleMessages) {
        ::SendMessageA(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(dialog));
      }
    };
    platform::user::RunModalLoop([&] { return m_bModalEnded || !::IsWindow(dialog); }, hooks);
  }
  const INT_PTR result = m_bModalEnded ? m_nModalResult : -1;

  // Hidden before the owner comes back, so the owner is what gets activated.
  if (::IsWindow(dialog)) {
    ::SetWindowPos(dialog, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (disabledOwner && ::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  if (m_hWnd) DestroyWindow();
  return result;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
  if (m_hWnd) return FALSE;
  m_lpszTemplateName = MAKEINTRESOURCEA(nIDTemplate);
  m_nIDHelp = nIDTemplate;
  m_pParentWnd = pParentWnd;
  const std::span<const std::uint8_t> data = findTemplate(m_lpszTemplateName);
  if (data.empty()) return FALSE;
  return createDialogWindow(*this, data, pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr) ? TRUE : FALSE;
}

void CDialog::EndDialog(int nResult) {
  m_bModalEnded = true;
  m_nModalResult = nResult;
  if (m_hWnd) ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
  CDataExchange dx(this, bSaveAndValidate);
  DoDataExchange(&dx);
  return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

BOOL CDialog::OnInitDialog() {
  // A control that cannot be bound leaves the dialog unusable: it ends at once, and DoModal
  // reports the failure as a dialog that could not be created.
  if (!UpdateData(FALSE)) {
    EndDialog(-1);
    return FALSE;
  }
  return TRUE;
}

void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
  if (!m_hWnd || !pMsg) return FALSE;
  if (pMsg->hwnd != m_hWnd && !::IsChild(m_hWnd, pMsg->hwnd)) return FALSE;
  return ::IsDialogMessageA(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const {
  if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const {
  if (HWND prev = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(prev);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
  if (pWndCtrl && pWndCtrl->m_hWnd) ::SetFocus(pWndCtrl->m_hWnd);
}
