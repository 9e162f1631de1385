#include "update/UpdateCheck.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "app/ProductInfo.h"
#include "app/resource.h"
#include "platform/win32/crt/crt.h"

namespace {

const DWORD VERSION_DATA_SIZE = 200000;
const char CURRENT_VERSION[] = PRODUCT_VERSION_TEXT;
const char PRODUCT_KEY[] = "CorvaneBlocker";
const char VERSION_TAG[] = "<version>";
const char CLOSING_TAG_PREFIX[] = "</ve";
const size_t VERSION_COPY_WINDOW = 12;

// The notice label of the main dialog's template (the download link in the banner).
const int IDC_UPDATE_NOTICE = IDC_NEW_VERSION;

// What OpenUpdateNotice recorded for the dialog that is open: the key the worker was given and
// the notice label's window. The worker reads it under the lock; the dialog clears it as it goes.
std::mutex g_noticeLock;
CWnd* g_pNoticeDialog = NULL;
HWND g_hWndNotice = NULL;

void ShowUpdateNotice(CWnd* pDialog, LPCTSTR pszNotice) {
  HWND hWndNotice = NULL;
  {
    std::lock_guard<std::mutex> lock(g_noticeLock);
    if (pDialog != NULL && pDialog == g_pNoticeDialog) hWndNotice = g_hWndNotice;
  }
  // SetWindowText from this thread waits until the user-interface thread has handled
  // WM_SETTEXT, so the lock must not be held: that thread takes it when the dialog closes. A
  // dialog that closes meanwhile destroys the label before its thread looks at messages again,
  // and a destroyed label takes no text.
  if (hWndNotice != NULL) ::SetWindowText(hWndNotice, pszNotice);
}

}  // namespace

char g_VersionData[200000 + 1];

void GetVersionDataFromServer(DWORD* pdwReceived) {
  HINTERNET hSession = WinHttpOpen(L"Software Verion Checker", WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                   WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (hSession == NULL) return;

  HINTERNET hConnect = WinHttpConnect(hSession, L"" MAKER_HOST, INTERNET_DEFAULT_HTTP_PORT, 0);
  if (hConnect == NULL) {
    WinHttpCloseHandle(hSession);
    return;
  }

  HINTERNET hRequest =
      WinHttpOpenRequest(hConnect, L"GET", L"/product_versions.xml", NULL, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_REFRESH);
  if (hRequest == NULL) {
    WinHttpCloseHandle(hConnect);
    WinHttpCloseHandle(hSession);
    return;
  }

  if (WinHttpSendRequest(hRequest, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) &&
      WinHttpReceiveResponse(hRequest, NULL)) {
    DWORD dwTotal = 0;
    for (;;) {
      DWORD dwAvailable = 0;
      if (!WinHttpQueryDataAvailable(hRequest, &dwAvailable)) break;
      if (dwAvailable == 0) break;
      // The same test as "total + available > size", written so that it cannot wrap around.
      if (dwAvailable > VERSION_DATA_SIZE - dwTotal) break;
      DWORD dwRead = 0;
      if (!WinHttpReadData(hRequest, g_VersionData + dwTotal, dwAvailable, &dwRead)) break;
      dwTotal += dwRead;
    }
    g_VersionData[dwTotal] = '\0';
    *pdwReceived = dwTotal;
  }

  WinHttpCloseHandle(hRequest);
  WinHttpCloseHandle(hConnect);
  WinHttpCloseHandle(hSession);
}

BOOL CheckForUpdates(char* szLatestVersion) {
  szLatestVersion[0] = '\0';

  DWORD dwReceived = 0;
  GetVersionDataFromServer(&dwReceived);
  if (dwReceived == 0) return FALSE;

  // The version text is read as a zero-terminated string: a zero byte inside it ends it there.
  const char* pszProduct = strstr(g_VersionData, PRODUCT_KEY);
  if (pszProduct == NULL) return FALSE;
  const char* pszVersion = strstr(pszProduct, VERSION_TAG);
  if (pszVersion == NULL) return FALSE;
  pszVersion += strlen(VERSION_TAG);

  char szVersion[256];
  memset(szVersion, 0, sizeof(szVersion));
  strncpy(szVersion, pszVersion, VERSION_COPY_WINDOW);

  char* pszClose = strstr(szVersion, CLOSING_TAG_PREFIX);
  if (pszClose == NULL) return FALSE;
  *pszClose = '\0';

  if (_stricmp(szVersion, CURRENT_VERSION) == 0) return FALSE;

  snprintf(szLatestVersion, 256, "%s", szVersion);
  return TRUE;
}

UINT UpdateCheckThreadProc(LPVOID pParam) {
  char szLatestVersion[256];
  if (CheckForUpdates(szLatestVersion)) {
    char szNotice[1024];
    snprintf(szNotice, sizeof(szNotice), "New Version %s is Available, Download Now", szLatestVersion);
    ShowUpdateNotice(static_cast<CWnd*>(pParam), szNotice);
  }
  return 0;
}

void OpenUpdateNotice(CWnd* pDialog) {
  std::lock_guard<std::mutex> lock(g_noticeLock);
  g_pNoticeDialog = pDialog;
  g_hWndNotice = ::GetDlgItem(pDialog->GetSafeHwnd(), IDC_UPDATE_NOTICE);
}

void CloseUpdateNotice(CWnd* pDialog) {
  std::lock_guard<std::mutex> lock(g_noticeLock);
  if (g_pNoticeDialog == pDialog) {
    g_pNoticeDialog = NULL;
    g_hWndNotice = NULL;
  }
}
