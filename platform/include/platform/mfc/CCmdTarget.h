// CCmdTarget: the root of every class that has a message map (windows, threads, the application).
// It owns the map search and the routing of commands (WM_COMMAND and reflected notifications).
#pragma once

#include "platform/mfc/AfxMsgMap.h"

struct AFX_CMDHANDLERINFO;

class CCmdTarget {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  // Routes a command to this object's map. nCode is the notification code; a HIWORD names the
  // message the command came as (0 = WM_COMMAND; WM_REFLECT_BASE + WM_COMMAND for a reflected
  // control notification). TRUE when a handler took it.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;

  // The first entry for (message, code, id) in `map` and its bases, most-derived map first.
  static const AFX_MSGMAP_ENTRY* FindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id);
};
