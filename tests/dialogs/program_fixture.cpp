#include "program_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "blocking/HostsFile.h"
#include "platform/win32/crt/crt.h"
#include "platform/win32/kernel/kernel.h"
#include "platform/win32/kernel/kernel_testing.h"
#include "platform/win32/shell/shell.h"
#include "platform/win32/shell/shell_testing.h"
#include "platform/win32/winhttp/winhttp.h"
#include "platform/win32/winhttp/winhttp_testing.h"

namespace programtest {

namespace {

// Both statics are initialised on the first call only, so the tests of one process share a single
// CWinApp, as MFC requires. The app object is declared first because AfxWinInit needs it to exist.
void StartTestApp() {
  static CWinApp app;
  static const BOOL started = [] {
    char commandLine[] = "";
    return AfxWinInit(::GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOWNORMAL);
  }();
  ASSERT_TRUE(started);
}

}  // namespace

std::string BlockListLines() {
  std::string lines;
  for (LPCSTR entry : g_BlockList) lines += std::string(entry) + "\n";
  for (LPCSTR entry : g_BlockListIPv6) lines += std::string(entry) + "\n";
  return lines;
}

void ProgramFixture::SetUp() {
  HeadlessFixture::SetUp();
  StartTestApp();
  std::filesystem::create_directories(m_root / "etc");
  platform::kernel::SetSystemRootForTesting(m_root.path().c_str());
  // The dialog's update check goes to a port where nothing listens, and so ends at once without
  // leaving the machine.
  ::unsetenv("http_proxy");
  ::unsetenv("HTTP_PROXY");
  platform::winhttp::SetHostAddressForTesting("www.quenfort.com", "127.0.0.1", 9);
  // The launcher holds `this`, so it must not outlive the fixture; TearDown replaces it with an
  // empty one. Only the last argument is recorded, or an empty string when there are none.
  platform::shell::SetLauncherForTesting([this](const platform::shell::OpenRequest& request) {
    m_openedUrls.push_back(request.argv.empty() ? std::string() : request.argv.back());
    return 42;
  });
  // The dialogs' owner: their modal loops tell it when they run dry.
  m_owner = createWindow(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 200, 100});
  routeIdleTo(m_script);
  pumpUntilIdle();
}

// The handler keeps a reference to `script`, which must therefore live as long as the owner window
// can receive messages. WM_ENTERIDLE carries the idle dialog's handle in lParam, which is how a
// step learns its window.
void ProgramFixture::routeIdleTo(Script& script) {
  handle(m_owner, WM_ENTERIDLE, [&script](HWND, UINT, WPARAM wParam, LPARAM lParam) -> LRESULT {
    script.onIdle(wParam, reinterpret_cast<HWND>(lParam));
    return 0;
  });
}

void ProgramFixture::TearDown() {
  platform::winhttp::SetHostAddressForTesting(nullptr, nullptr, 0);
  platform::shell::SetLauncherForTesting({});
  platform::kernel::SetSystemRootForTesting(nullptr);
  HeadlessFixture::TearDown();
}

void ProgramFixture::writeHosts(const std::string& content) const {
  // Binary mode keeps the line ends exactly as given. The temporary stream is closed at the end of
  // the statement, so the content is in the file before the next call reads it.
  std::ofstream(hostsPath(), std::ios::binary | std::ios::trunc) << content;
}

// A missing file and an empty one both give an empty string.
std::string ProgramFixture::readHosts() const {
  std::ifstream in(hostsPath(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ProgramFixture::key(int vk, char ch) {
  // Going through unsigned char keeps a character above 0x7F from being sign-extended into a huge
  // code.
  screen().pressKey(static_cast<platform::display::KeyCode>(vk), static_cast<unsigned char>(ch));
}

POINT ProgramFixture::centreOf(HWND dialog, int id) {
  RECT r;
  ::GetClientRect(::GetDlgItem(dialog, id), &r);
  return toScreen(::GetDlgItem(dialog, id), {r.right / 2, r.bottom / 2});
}

void ProgramFixture::moveOnto(HWND dialog, int id) {
  const POINT centre = centreOf(dialog, id);
  screen().moveMouse({centre.x - 1, centre.y});
  screen().moveMouse(centre);
}

void ProgramFixture::clickControl(HWND dialog, int id) { screen().click(centreOf(dialog, id)); }

int ProgramFixture::shownUnlike(HWND dialog, const CShadeDib& picture, const RECT& area) {
  const platform::gdi::Surface pixels = shown(dialog);
  POINT origin{0, 0};
  ::ClientToScreen(dialog, &origin);
  RECT frame;
  ::GetWindowRect(dialog, &frame);
  int differing = 0;
  for (int y = area.top; y < area.bottom; ++y) {
    // The picture's rows are stored bottom-up: with a height of 100, client row 0 is stored row
    // 99. Each byte is an index into the colour table, so it is turned into a colour before
    // comparing.
    const BYTE* row =
        picture.PixelData() + static_cast<std::size_t>(picture.Height() - 1 - y) * picture.Stride();
    for (int x = area.left; x < area.right; ++x) {
      const RGBQUAD& q = picture.ColorTable()[row[x]];
      // `x` and `y` are client coordinates, while the surface starts at the window's outer corner;
      // adding origin minus frame skips the border and caption.
      differing += pixels.at(origin.x - frame.left + x, origin.y - frame.top + y) !=
                   uitest::Pixel(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue));
    }
  }
  return differing;
}

std::string ProgramFixture::textOf(HWND hwnd) {
  char buffer[1024] = {};
  ::GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

bool ProgramFixture::isMessageBox(HWND hwnd) {
  // A system message box has no CWnd attached, which tells it from an MFC dialog with the same
  // caption.
  return hwnd && CWnd::FromHandlePermanent(hwnd) == nullptr && textOf(hwnd) == "Corvane Blocker";
}

MessageBoxSeen ProgramFixture::readMessageBox(HWND box) {
  MessageBoxSeen seen;
  seen.caption = textOf(box);
  HWND icon = nullptr;
  for (HWND child = ::GetWindow(box, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char className[32] = {};
    ::GetClassNameA(child, className, sizeof className);
    if (std::string(className) != "Static") continue;
    if ((::GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
      icon = child;
    } else {
      seen.text = textOf(child);
    }
  }
  if (icon) {
    RECT frame, iconRect;
    ::GetWindowRect(box, &frame);
    ::GetWindowRect(icon, &iconRect);
    const std::uint32_t centre = shown(box).at((iconRect.left + iconRect.right) / 2 - frame.left + 6,
                                               (iconRect.top + iconRect.bottom) / 2 - frame.top);
    // A pixel of 0xFF0000 gives red 255 and blue 0, an error icon; white passes neither test, as
    // each needs one channel low.
    const unsigned red = (centre >> 16) & 0xFF, blue = centre & 0xFF;
    seen.errorIcon = red > 0xC0 && blue < 0x60;
    seen.informationIcon = blue > 0xA0 && red < 0x60;
  }
  return seen;
}

namespace {

// The icon's pixels drawn at 1:1 on black.
std::vector<COLORREF> IconPixels(HICON icon, int size) {
  HDC screenDC = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screenDC);
  // The bitmap is made from the screen DC because a new memory DC holds a monochrome one, which
  // would lose the colours.
  HBITMAP bitmap = ::CreateCompatibleBitmap(screenDC, size, size);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  RECT all{0, 0, size, size};
  ::FillRect(dc, &all, reinterpret_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  ::DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) pixels.push_back(::GetPixel(dc, x, y));
  }
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screenDC);
  return pixels;
}

}  // namespace

bool IconIs(HICON icon, UINT id, int size) {
  if (!icon) return false;
  // Loaded without LR_SHARED, so this copy is destroyed here; `icon` remains the caller's.
  HICON expected = static_cast<HICON>(
      ::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, 0));
  const bool same = expected && IconPixels(icon, size) == IconPixels(expected, size);
  if (expected) ::DestroyIcon(expected);
  return same;
}

ShadeComparison CompareWithShade(const CShadeDib& painted, ShadeStyle style, unsigned seed) {
  ShadeComparison result;
  if (!painted.HasImage()) return result;
  CShadeDib reference;
  // Seeding directly before rendering repeats the random sequence, so the result matches only if
  // `painted` was rendered from the same seed.
  srand(seed);
  RenderShade(reference, style, painted.Width(), painted.Height());
  if (!reference.HasImage() || reference.Width() != painted.Width() || reference.Height() != painted.Height())
    return result;
  result.samePalette =
      std::equal(painted.ColorTable(), painted.ColorTable() + 256, reference.ColorTable(),
                 [](const RGBQUAD& a, const RGBQUAD& b) {
                   return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
                 });
  result.differingPixels = 0;
  for (int row = 0; row < painted.Height(); ++row) {
    const BYTE* a = painted.PixelData() + static_cast<std::size_t>(row) * painted.Stride();
    const BYTE* b = reference.PixelData() + static_cast<std::size_t>(row) * reference.Stride();
    // Only Width() bytes of a row are compared, since the padding up to Stride() is not picture.
    // These are palette indices, so equal pixels mean equal colours only when samePalette is also
    // true.
    for (int x = 0; x < painted.Width(); ++x) result.differingPixels += a[x] != b[x];
  }
  return result;
}

void RepaintSeeded(HWND dialog, unsigned seed) {
  srand(seed);
  ::RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

}  // namespace programtest
