// CLintelApp: the application object. It runs the main dialog modally and lets the program end
// as soon as that dialog closes.
#pragma once

#include "platform/mfc.h"

class CLintelApp : public CWinApp {
 public:
  CLintelApp();

  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CLintelApp theApp;
