// CLintelApp: the application object. It runs the main dialog modally and lets the program end
// as soon as that dialog closes. Given options, it serves them on the terminal instead
// (CCommandLine), before any display is opened.
#pragma once

#include "platform/mfc.h"

class CLintelApp : public CWinApp {
 public:
  CLintelApp();

  BOOL InitInstance() override;
  BOOL RunConsoleCommand(int argc, char* argv[], int& nExitCode) override;

  DECLARE_MESSAGE_MAP()
};

extern CLintelApp theApp;
