// The once-per-run update check: the download of the maker's version document, the comparison of
// the version it names with this one, and the worker thread that puts the notice in the main
// dialog.
#pragma once

#include "platform/mfc.h"

// The version document as downloaded: up to 200000 bytes and a terminating zero byte.
extern char g_VersionData[200000 + 1];

// Downloads the version document into g_VersionData. The caller sets *pdwReceived to 0 first; it
// is written only once a response came, with the number of body bytes kept.
void GetVersionDataFromServer(DWORD* pdwReceived);

// Downloads the version document and looks up this product's latest version in it. TRUE when one
// was found and differs from the running version; szLatestVersion (the caller's 256-byte buffer)
// then holds it, and is empty in every other case.
BOOL CheckForUpdates(char* szLatestVersion);

// The worker thread (AFX_THREADPROC form). pParam is the main dialog, used only as the key of what
// OpenUpdateNotice recorded: the worker never dereferences it, so the dialog may close and go at
// any time. Always returns 0.
UINT UpdateCheckThreadProc(LPVOID pParam);

// Called by the main dialog on its own thread: OpenUpdateNotice in OnInitDialog, just before it
// starts the worker, and CloseUpdateNotice from its WM_DESTROY handler. After CloseUpdateNotice
// the worker shows nothing.
void OpenUpdateNotice(CWnd* pDialog);
void CloseUpdateNotice(CWnd* pDialog);
