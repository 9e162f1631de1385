// Program code as the program writes it: this file includes platform/mfc.h and nothing else, and
// must not see the layer's own calls (the window layer's, the controls', the dialog manager's and the
// resource runtime's, and the kernel, shell and WinHTTP calls for tests). Each is declared here once more as a stand-in that loses overload resolution
// to the layer's declaration wherever that is visible (an ellipsis, or a template against a plain
// function), so a stand-in is chosen only where mfc.h hides the real call. The layer's own types
// are declared here as aliases of the stand-in type, which conflicts with a visible declaration.
// The build fails if one shows through.
#include "platform/mfc.h"

#include <cstdint>
#include <span>

namespace platform::user {
struct Hidden {};
Hidden RunModalLoop(...);
Hidden SetSystemMenuHandler(...);
Hidden SetWindowCreationHook(...);
Hidden GetWindowSurface(...);
Hidden GetDisplaySurface(...);
template <int = 0>
Hidden GetTickCountForWindows();
template <int = 0>
Hidden IsInModalLoop();
template <int = 0>
Hidden CurrentThreadId();
template <int = 0>
Hidden ResetThreadForTesting();
}  // namespace platform::user

namespace platform::kernel {
using Hidden = platform::user::Hidden;
Hidden SetSystemRootForTesting(...);
}  // namespace platform::kernel

namespace platform::shell {
using Hidden = platform::user::Hidden;
using OpenRequest = Hidden;
using Launcher = Hidden;
Hidden LaunchDetached(...);
Hidden SetLauncherForTesting(...);
}  // namespace platform::shell

namespace platform::winhttp {
using Hidden = platform::user::Hidden;
using Timeouts = Hidden;
Hidden SetDefaultTimeoutsForTesting(...);
Hidden SetHostAddressForTesting(...);
}  // namespace platform::winhttp

namespace platform::controls {
using Hidden = platform::user::Hidden;
template <int = 0>
Hidden EnsureControlClasses();
Hidden ControlClassForAtom(...);
}  // namespace platform::controls

namespace platform::dialogs {
using Hidden = platform::user::Hidden;
Hidden IsValidDialogTemplate(...);
Hidden DialogBaseUnitsOfFont(...);
}  // namespace platform::dialogs

namespace platform::rc {
using Hidden = platform::user::Hidden;
using VersionInfo = Hidden;
Hidden ManifestText(...);
Hidden RequestedExecutionLevel(...);
Hidden ManifestRequiresAdministrator(...);
Hidden ParseVersionResource(...);
Hidden LoadVersionInfo(...);
Hidden LoadIconPicture(...);
Hidden LoadBitmapPicture(...);
}  // namespace platform::rc

namespace {

template <class T>
constexpr bool kHidden = false;
template <>
constexpr bool kHidden<platform::user::Hidden> = true;

using namespace platform::user;
static_assert(kHidden<decltype(RunModalLoop([] { return true; }))>, "RunModalLoop shows through mfc.h");
static_assert(kHidden<decltype(SetSystemMenuHandler([](HWND, POINT, bool) {}))>,
              "SetSystemMenuHandler shows through mfc.h");
static_assert(kHidden<decltype(SetWindowCreationHook([](HWND) {}))>, "SetWindowCreationHook shows through mfc.h");
static_assert(kHidden<decltype(GetWindowSurface(HWND{}))>, "GetWindowSurface shows through mfc.h");
static_assert(kHidden<decltype(GetDisplaySurface(HWND{}))>, "GetDisplaySurface shows through mfc.h");
static_assert(kHidden<decltype(GetTickCountForWindows())>, "GetTickCountForWindows shows through mfc.h");
static_assert(kHidden<decltype(IsInModalLoop())>, "IsInModalLoop shows through mfc.h");
static_assert(kHidden<decltype(CurrentThreadId())>, "CurrentThreadId shows through mfc.h");
static_assert(kHidden<decltype(ResetThreadForTesting())>, "ResetThreadForTesting shows through mfc.h");

static_assert(kHidden<decltype(platform::kernel::SetSystemRootForTesting("/"))>,
              "SetSystemRootForTesting shows through mfc.h");
static_assert(kHidden<decltype(platform::shell::LaunchDetached(platform::shell::OpenRequest{}))>,
              "LaunchDetached shows through mfc.h");
static_assert(kHidden<decltype(platform::shell::SetLauncherForTesting([](const auto&) { return 33; }))>,
              "SetLauncherForTesting shows through mfc.h");
static_assert(kHidden<decltype(platform::winhttp::SetDefaultTimeoutsForTesting(nullptr))>,
              "SetDefaultTimeoutsForTesting shows through mfc.h");
static_assert(kHidden<decltype(platform::winhttp::SetHostAddressForTesting("h", "127.0.0.1", 80u))>,
              "SetHostAddressForTesting shows through mfc.h");

static_assert(kHidden<decltype(platform::controls::EnsureControlClasses())>, "EnsureControlClasses shows through mfc.h");
static_assert(kHidden<decltype(platform::controls::ControlClassForAtom(WORD{0x80}))>,
              "ControlClassForAtom shows through mfc.h");
static_assert(kHidden<decltype(platform::dialogs::IsValidDialogTemplate(std::span<const std::uint8_t>{}))>,
              "IsValidDialogTemplate shows through mfc.h");
static_assert(kHidden<decltype(platform::dialogs::DialogBaseUnitsOfFont(HFONT{}))>,
              "DialogBaseUnitsOfFont shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::ManifestText(HMODULE{}))>, "ManifestText shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::RequestedExecutionLevel(""))>,
              "RequestedExecutionLevel shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::ManifestRequiresAdministrator(HMODULE{}))>,
              "ManifestRequiresAdministrator shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::ParseVersionResource(std::span<const std::uint8_t>{}))>,
              "ParseVersionResource shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::LoadVersionInfo(HMODULE{}))>, "LoadVersionInfo shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::LoadIconPicture(HMODULE{}, "", 1, 1, true))>,
              "LoadIconPicture shows through mfc.h");
static_assert(kHidden<decltype(platform::rc::LoadBitmapPicture(HMODULE{}, ""))>,
              "LoadBitmapPicture shows through mfc.h");

}  // namespace
