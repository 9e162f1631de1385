// Program code as the program writes it: this file includes platform/mfc.h and nothing else, and
// must not see the window layer's own calls. Each is declared here once more as a stand-in that
// loses overload resolution to the layer's declaration wherever that is visible (an ellipsis, or
// a template against a plain function), so a stand-in is chosen only where mfc.h hides the real
// call. The build fails if one shows through.
#include "platform/mfc.h"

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

}  // namespace
