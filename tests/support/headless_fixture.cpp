/*
 * Runs windows on a simulated screen and records what they receive. Set-up installs a new backend
 * and registers two window classes that share one procedure, which logs a message in a
 * mutex-guarded registry and then calls either the handler stored for that window and message or
 * DefWindowProcA. The input helpers turn client points into screen points, pass them to the
 * backend and pump the queue, so a test can look at the log straight afterwards. Tear-down drops
 * the handlers before the windows go.
 */
#include "headless_fixture.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

namespace uitest {

namespace display = platform::display;

namespace {

constexpr char kClassWithDoubleClicks[] = "UiTestWindow";
constexpr char kClassPlain[] = "UiTestPlainWindow";

// Shared by all windows of the fixture's classes; windows may live on other threads.
struct Registry {
  std::mutex mutex;
  std::vector<LoggedMessage> log;
  std::map<std::pair<HWND, UINT>, Handler> handlers;
};

Registry& registry() {
  static Registry r;
  return r;
}

LRESULT CALLBACK testWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The handler is copied out under the lock and called after its release. A handler may send
  // messages, which re-enters this procedure on the same thread, and std::mutex is not recursive.
  Handler handler;
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Logging comes before the handler runs, so messages sent from inside a handler follow the one
    // that caused them.
    r.log.push_back(LoggedMessage{hwnd, msg, wParam, lParam});
    auto it = r.handlers.find({hwnd, msg});
    if (it != r.handlers.end()) handler = it->second;
  }
  if (handler) return handler(hwnd, msg, wParam, lParam);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void registerClass(const char* name, UINT style) {
  WNDCLASSA existing;
  // A class outlives the test that registered it, so later set-ups find it here and leave it
  // alone.
  if (GetClassInfoA(nullptr, name, &existing)) return;
  WNDCLASSA wc{};
  wc.style = style;
  wc.lpfnWndProc = testWindowProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  // Win32 takes a system colour index plus one as a class brush, which keeps index 0 apart from a
  // null brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

}  // namespace

// COLORREF keeps red in its low byte, so the channels swap ends: RGB(0x12, 0x34, 0x56), held as
// 0x00563412, becomes 0xFF123456.
std::uint32_t Pixel(COLORREF color) {
  return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(color)) << 16) |
         (static_cast<std::uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
}

void HeadlessFixture::SetUp() {
  auto backend = std::make_unique<display::headless::HeadlessBackend>(SIZE{1280, 1024}, screenDpi());
  // The pointer is taken before the move empties `backend`; m_screen does not own what it points
  // to.
  m_screen = backend.get();
  display::SetBackend(std::move(backend));
  registerClass(kClassWithDoubleClicks, CS_DBLCLKS);
  registerClass(kClassPlain, 0);
  clearLog();
}

void HeadlessFixture::TearDown() {
  // The handlers may hold the test's locals, which are gone by now: the windows die without them.
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.handlers.clear();
  }
  platform::user::ResetThreadForTesting();
  // Cleared last, because windows that die in the reset can still log messages.
  clearLog();
}

void HeadlessFixture::pumpUntilIdle() {
  // A window that never validates its update region would get WM_PAINT for ever; the bound turns
  // that fault into a failure instead of a hang.
  constexpr int kMaxMessages = 100000;
  MSG msg;
  for (int i = 0; i < kMaxMessages; ++i) {
    // PeekMessageA also returns true for WM_QUIT, so a quit message does not end the pumping
    // early.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  ADD_FAILURE() << "the message queue never ran dry";
}

void HeadlessFixture::advance(std::uint64_t ms) {
  screen().advanceTime(ms);
  pumpUntilIdle();
}

POINT HeadlessFixture::toScreen(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  return client;
}

void HeadlessFixture::moveTo(HWND hwnd, POINT client) {
  screen().moveMouse(toScreen(hwnd, client));
  pumpUntilIdle();
}

void HeadlessFixture::click(HWND hwnd, POINT client) {
  screen().click(toScreen(hwnd, client));
  pumpUntilIdle();
}

void HeadlessFixture::doubleClick(HWND hwnd, POINT client) {
  screen().doubleClick(toScreen(hwnd, client));
  pumpUntilIdle();
}

void HeadlessFixture::pressKey(display::KeyCode key, char character) {
  screen().pressKey(key, static_cast<unsigned char>(character));
  pumpUntilIdle();
}

HWND HeadlessFixture::createWindow(DWORD style, RECT rect, HWND parent, int id, DWORD exStyle,
                                   const char* text, bool doubleClicks) {
  // The rectangle holds edges, so {10, 20, 110, 70} makes a window of 100 by 50. The id travels in
  // the menu parameter, which Win32 reads as the child id of a WS_CHILD window.
  return CreateWindowExA(exStyle, doubleClicks ? kClassWithDoubleClicks : kClassPlain, text, style,
                         rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                         reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
}

void HeadlessFixture::handle(HWND hwnd, UINT msg, Handler handler) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // A second handler for the same pair replaces the first. Messages sent during creation, such as
  // WM_CREATE, come before the caller has a handle to register with.
  r.handlers[{hwnd, msg}] = std::move(handler);
}

std::vector<LoggedMessage> HeadlessFixture::log() const {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.log;
}

void HeadlessFixture::clearLog() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.log.clear();
}

std::vector<UINT> HeadlessFixture::messagesOf(HWND hwnd, const std::set<UINT>& only) const {
  std::vector<UINT> out;
  for (const auto& m : log()) {
    if (m.hwnd == hwnd && (only.empty() || only.count(m.message))) out.push_back(m.message);
  }
  return out;
}

int HeadlessFixture::countOf(HWND hwnd, UINT msg) const {
  const auto all = messagesOf(hwnd, {msg});
  return static_cast<int>(all.size());
}

platform::gdi::Surface HeadlessFixture::shown(HWND topLevel) const {
  return m_screen->screenshot(surfaceOf(topLevel));
}

bool HeadlessFixture::writePng(HWND topLevel, const std::string& path) const {
  return platform::gdi::WritePng(shown(topLevel), path.c_str());
}

display::SurfaceId HeadlessFixture::surfaceOf(HWND topLevel) const {
  return platform::user::GetDisplaySurface(topLevel);
}

}  // namespace uitest
