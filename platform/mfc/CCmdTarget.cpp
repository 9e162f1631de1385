/*
 * Finds the handler for a command by walking message maps from the object's own class up through
 * its bases, then calls it. GetMessageMap supplies the starting map, and this class's empty map
 * ends the chain.
 */
#include "platform/mfc/CCmdTarget.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The null handler is the end mark that FindMessageEntry's inner loop stops at.
  static const AFX_MSGMAP_ENTRY noEntries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &noEntries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code,
                                                     UINT id) {
  for (; map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      // The first match wins, so a derived class's entry hides its base's. Both ends of the ID
      // range count.
      if (e->nMessage == message && e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* /*pExtra*/, AFX_CMDHANDLERINFO* /*pHandlerInfo*/) {
  const UINT code = LOWORD(static_cast<DWORD>(nCode));
  // A zero high word means a plain WM_COMMAND; otherwise it names the message to look up.
  const UINT message = HIWORD(static_cast<DWORD>(nCode)) ? HIWORD(static_cast<DWORD>(nCode)) : WM_COMMAND;
  const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(GetMessageMap(), message, code, nID);
  if (!entry) return FALSE;
  AFX_MSGCALL call{WM_COMMAND, MAKEWPARAM(static_cast<WORD>(nID), static_cast<WORD>(code)), 0, 0};
  return entry->pfn(this, call);
}
