// Internal to the dialog manager: what it keeps per dialog window, and the helpers the menu and
// message box code share with it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/win32/dialogs/dialogs.h"
#include "platform/win32/gdi/gdi.h"
#include "platform/win32/user/user_internal.h"

namespace platform::dialogs::detail {

struct DialogState {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;
  bool ownsFont = false;
  SIZE baseUnits{8, 16};
  WORD defId = 0;  // the template's default push button, or the one DM_SETDEFID named; 0: none
  bool ended = false;
  INT_PTR result = 0;
  HWND savedFocus = nullptr;
  ~DialogState() {
    if (ownsFont && font) DeleteObject(font);
  }
};

std::shared_ptr<DialogState> FindDialog(HWND hwnd);

// Registers the dialog class, the menu class and the controls, and installs the window-menu
// handler; every entry point calls it first.
void EnsureDialogClasses();

// Focuses a dialog control the way the dialog manager does: the focused push button shows as the
// default one while it has the focus.
void SetDialogFocus(HWND dialog, HWND control);
// Gives the default look to the focused push button, else to the default ID's button.
void UpdateDefaultLook(HWND dialog, HWND focus);

// Opens the window menu of `hwnd` at a screen point; the choice comes back as WM_SYSCOMMAND.
void OpenSystemMenu(HWND hwnd, POINT screenPoint, bool fromKeyboard);
void DropSystemMenu(HWND hwnd);

}  // namespace platform::dialogs::detail

namespace platform::dialogs::detail {
HWND CreateDialogWindow(HINSTANCE instance, std::span<const std::uint8_t> data, HWND owner, DLGPROC proc,
                        LPARAM param, bool modal);
}  // namespace platform::dialogs::detail
