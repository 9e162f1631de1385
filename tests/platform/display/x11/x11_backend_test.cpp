// The X11 display backend on a private Xvfb: what the server shows and knows of its windows is
// read back through a second connection, and input is real X input from xdotool.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "x_observer.h"
#include "x_server_fixture.h"
#include "platform/display/x11/X11Backend.h"
#include "platform/win32/gdi/surface.h"

namespace {

using platform::display::Event;
using platform::display::EventKind;
using platform::display::SurfaceId;
using platform::display::SurfaceKind;
using platform::display::x11::Options;
using platform::display::x11::X11Backend;
namespace display = platform::display;
namespace keys = platform::display::keys;
using namespace std::chrono_literals;
// X.h defines Expose, FocusIn and FocusOut as plain number macros, so EventKind::Expose could no
// longer be spelled once it is included. The tests below the Xlib includes must use these
// constants instead.
constexpr EventKind kExpose = EventKind::Expose;
constexpr EventKind kFocusIn = EventKind::FocusIn;
constexpr EventKind kFocusOut = EventKind::FocusOut;
using Shape = display::CursorShape;

}  // namespace

// Xlib after the interface: its macros would rename the event kinds above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Each test gets its own server, backend and observer. The members are destroyed in reverse order
// of declaration, so both connections close before the server object goes; keep m_server first.
class X11BackendTest : public ::testing::Test {
 protected:
  // An ASSERT that fails leaves only the function it stands in, so a derived SetUp has to ask
  // HasFatalFailure() before it uses m_backend or m_observer.
  void SetUp() override {
    ASSERT_FALSE(m_server.display().empty()) << "Xvfb did not start";
    m_backend = X11Backend::open(Options{m_server.display().c_str(), useSharedMemory()});
    ASSERT_TRUE(m_backend);
    m_observer = std::make_unique<e2e::XObserver>(m_server.display());
    ASSERT_TRUE(m_observer->connected());
  }

  // Called from SetUp rather than from a constructor, so the override of a derived fixture is the
  // one that runs.
  virtual bool useSharedMemory() const { return true; }

  // Reads events until `match` accepts one (kept in m_seen with all others) or time runs out.
  std::optional<Event> waitFor(const std::function<bool(const Event&)>& match,
                               std::chrono::milliseconds timeout = 5s) {
    // Events that arrive after the accepted one stay in the backend for the next call. m_seen is
    // not cleared here: it grows over several calls until collect() or the test empties it.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      Event e;
      // The queue is emptied before sleeping, so an event that is already there is matched without
      // a wait.
      while (m_backend->nextEvent(e)) {
        m_seen.push_back(e);
        if (match(e)) return e;
      }
      // The wait is cut into slices of 50 ms so that the deadline is checked again even when
      // nothing arrives; a call can therefore overrun its timeout by about one slice.
      m_backend->waitForEvents(50);
    }
    return std::nullopt;
  }
  // An id of 0 accepts the event from whichever surface it names.
  std::optional<Event> waitForKind(EventKind kind, SurfaceId id = 0) {
    return waitFor([&](const Event& e) { return e.kind == kind && (id == 0 || e.surface == id); });
  }
  // Every event that arrives within `quiet`.
  std::vector<Event> collect(std::chrono::milliseconds quiet = 300ms) {
    // The matcher refuses everything, so the call lasts the full `quiet` time even when events
    // come early. Tests also use it just to throw away what earlier steps caused.
    m_seen.clear();
    waitFor([](const Event&) { return false; }, quiet);
    return m_seen;
  }
  // A round trip on the backend's connection: everything it sent before has been carried out.
  void sync() { m_backend->cursorPos(); }

  // Returns only after the first Expose, when the server has the window on the screen and drawing
  // or pointing at it has an effect. A missing Expose is recorded as a failure, but the id is
  // still returned.
  SurfaceId shownSurface(const RECT& rect, SurfaceKind kind = SurfaceKind::Normal) {
    const SurfaceId id = m_backend->createSurface(kind, rect);
    m_backend->show(id, true);
    EXPECT_TRUE(waitForKind(kExpose, id)) << "never exposed";
    return id;
  }
  Display* dpy() const { return static_cast<Display*>(m_observer->display()); }
  Window window(SurfaceId id) const { return static_cast<Window>(m_backend->windowOf(id)); }
  bool xdotool(const std::vector<std::string>& args) { return e2e::Xdotool(m_server.display(), args); }

  e2e::XvfbServer m_server;
  std::unique_ptr<X11Backend> m_backend;
  std::unique_ptr<e2e::XObserver> m_observer;
  std::vector<Event> m_seen;
};

// ---------------------------------------------------------------------------------------------
// Presenting, through shared memory and without

class PresentTest : public X11BackendTest, public ::testing::WithParamInterface<bool> {
 protected:
  bool useSharedMemory() const override { return GetParam(); }
};

// The rectangles are left, top, right, bottom with the last two exclusive: {40, 30, 200, 150} is a
// surface of 160 by 120, the size of the frame. The expected values have no alpha byte, as the
// window's pixels are compared as plain RGB.
TEST_P(PresentTest, ShowsThePixelsAndOnlyTheDirtyRectangleOfLaterFrames) {
  EXPECT_EQ(m_backend->usesSharedMemory(), GetParam());
  const SurfaceId id = shownSurface({40, 30, 200, 150});
  platform::gdi::Surface frame(160, 120, 0xFFCC2211);
  // A differing last column shows up rows that are shifted or cut short: pixel (159, 119) is green
  // only if each row starts where it should.
  for (int y = 0; y < 120; ++y) frame.at(159, y) = 0xFF00FF00;  // the last column differs
  m_backend->present(id, frame, {0, 0, 160, 120});
  sync();
  EXPECT_EQ(m_observer->pixel(window(id), 0, 0), 0xCC2211u);
  EXPECT_EQ(m_observer->pixel(window(id), 80, 60), 0xCC2211u);
  EXPECT_EQ(m_observer->pixel(window(id), 159, 119), 0x00FF00u);

  // The whole frame changes, only a part is presented: only that part changes on the screen.
  std::fill(frame.pixels.begin(), frame.pixels.end(), 0xFF1133EE);
  // Columns 10 to 49 and rows 20 to 59 are presented. The checks take two corners inside and the
  // nearest pixels to the right, to the left and below, so an error of one pixel at those edges
  // shows.
  m_backend->present(id, frame, {10, 20, 50, 60});
  sync();
  EXPECT_EQ(m_observer->pixel(window(id), 10, 20), 0x1133EEu);
  EXPECT_EQ(m_observer->pixel(window(id), 49, 59), 0x1133EEu);
  EXPECT_EQ(m_observer->pixel(window(id), 50, 59), 0xCC2211u);
  EXPECT_EQ(m_observer->pixel(window(id), 9, 20), 0xCC2211u);
  EXPECT_EQ(m_observer->pixel(window(id), 10, 60), 0xCC2211u);

  // A dirty rectangle reaching past the frame is cut to it.
  m_backend->present(id, frame, {100, 100, 400, 400});
  sync();
  // This pixel was still green from the first frame, so its new colour proves that the part from
  // (100, 100) to the frame's corner was drawn and the request not dropped as a whole.
  EXPECT_EQ(m_observer->pixel(window(id), 159, 119), 0x1133EEu);
}

INSTANTIATE_TEST_SUITE_P(SharedMemoryAndPlain, PresentTest, ::testing::Values(true, false));

// ---------------------------------------------------------------------------------------------
// What the window manager is told

TEST_F(X11BackendTest, ApplicationWindowAsksForNoDecorationAndAFixedSize) {
  const SurfaceId id = m_backend->createSurface(SurfaceKind::Normal, {10, 20, 310, 220});
  const Window w = window(id);
  // The property holds five values: flags, functions, decorations, input mode and status. Bit 2 of
  // the flags says that the decorations field counts; without it a window manager ignores the 0
  // there and draws its frame.
  const auto motif = m_observer->longs(w, "_MOTIF_WM_HINTS");
  ASSERT_EQ(motif.size(), 5u);
  EXPECT_TRUE(motif[0] & 2) << "decorations field not given";
  EXPECT_EQ(motif[2], 0) << "decorations asked for";

  // Equal minimum and maximum sizes are how a client tells the window manager that a window cannot
  // be resized by the user.
  auto expectFixedSize = [&](int width, int height) {
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(dpy(), w, &hints, &supplied));
    EXPECT_TRUE((hints.flags & PMinSize) && (hints.flags & PMaxSize));
    EXPECT_EQ(hints.min_width, width);
    EXPECT_EQ(hints.max_width, width);
    EXPECT_EQ(hints.min_height, height);
    EXPECT_EQ(hints.max_height, height);
  };
  expectFixedSize(300, 200);
  // The hints have to follow the layer's own resize: {10, 20, 250, 120} is 240 by 100, and limits
  // left at 300 by 200 would contradict the new size.
  m_backend->moveResize(id, {10, 20, 250, 120});
  sync();
  expectFixedSize(240, 100);

  Atom* protocols = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(dpy(), w, &protocols, &count));
  const Atom deleteWindow = XInternAtom(dpy(), "WM_DELETE_WINDOW", False);
  // A window manager sends a close message only to windows that list this protocol; for others it
  // may cut the client's connection instead.
  EXPECT_NE(std::find(protocols, protocols + count, deleteWindow), protocols + count);
  XFree(protocols);
}

TEST_F(X11BackendTest, TitleIsUtf8InBothTitleProperties) {
  const SurfaceId id = m_backend->createSurface(SurfaceKind::Normal, {0, 0, 100, 100});
  // The dash lies outside Latin-1, so a title property written in the old STRING encoding could
  // not carry this text.
  const std::string title = "Grüße \xE2\x80\x93 Blocker";
  m_backend->setTitle(id, title);
  sync();
  const auto bytes = m_observer->bytes(window(id), "_NET_WM_NAME");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), title);

  XTextProperty property{};
  ASSERT_TRUE(XGetWMName(dpy(), window(id), &property));
  char** list = nullptr;
  int count = 0;
  // The conversion returns a negative number on failure and otherwise the count of characters it
  // could not convert, hence the comparison with >= rather than ==. The text comparison below then
  // settles whether the characters are right.
  ASSERT_GE(Xutf8TextPropertyToTextList(dpy(), &property, &list, &count), Success);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(std::string(list[0]), title);
  XFreeStringList(list);
  XFree(property.value);
}

TEST_F(X11BackendTest, IconIsSizeThenArgbPixelsAndCanBeRemoved) {
  const SurfaceId id = m_backend->createSurface(SurfaceKind::Normal, {0, 0, 100, 100});
  platform::gdi::Surface icon(2, 3, 0x80112233);
  icon.at(1, 2) = 0xFFABCDEF;
  m_backend->setIcon(id, &icon);
  sync();
  const auto values = m_observer->longs(window(id), "_NET_WM_ICON");
  // Two values for width and height, then 2 * 3 pixels row by row. Pixel (1, 2) comes at index 2 +
  // 2 * 2 + 1 = 7, the last one.
  ASSERT_EQ(values.size(), 2u + 6u);
  EXPECT_EQ(values[0], 2);
  EXPECT_EQ(values[1], 3);
  // Xlib passes 32-bit property items as C longs, which are wider on 64-bit Linux. The cast
  // compares the low 32 bits alone, whichever way the set top bit was extended.
  EXPECT_EQ(static_cast<std::uint32_t>(values[2]), 0x80112233u);
  EXPECT_EQ(static_cast<std::uint32_t>(values[7]), 0xFFABCDEFu);
  m_backend->setIcon(id, nullptr);
  sync();
  EXPECT_TRUE(m_observer->longs(window(id), "_NET_WM_ICON").empty());
}

// Override-redirect keeps a window manager from framing or placing the window, which a popup needs
// to appear exactly where it was put; an application window has to stay managed.
TEST_F(X11BackendTest, PopupIsOverrideRedirectAndApplicationWindowIsNot) {
  const SurfaceId popup = m_backend->createSurface(SurfaceKind::Popup, {0, 0, 50, 20});
  const SurfaceId normal = m_backend->createSurface(SurfaceKind::Normal, {0, 0, 50, 20});
  sync();
  XWindowAttributes attributes{};
  XGetWindowAttributes(dpy(), window(popup), &attributes);
  EXPECT_TRUE(attributes.override_redirect);
  XGetWindowAttributes(dpy(), window(normal), &attributes);
  EXPECT_FALSE(attributes.override_redirect);
}

// ---------------------------------------------------------------------------------------------
// Input

class X11InputTest : public X11BackendTest {
 protected:
  void SetUp() override {
    X11BackendTest::SetUp();
    // The base SetUp may have stopped at a failed ASSERT with no backend open, and the lines below
    // would then go through a null pointer.
    if (HasFatalFailure()) return;
    m_id = shownSurface({100, 100, 300, 250});
    // With no window manager on this server nobody else hands out the focus, and xdotool's keys go
    // to the window that has it.
    m_backend->focus(m_id);
    sync();
    // Takes the events of showing and focusing out of the way, so that a test can look at the
    // first event after its own input.
    collect(100ms);
  }
  SurfaceId m_id = 0;
};

TEST_F(X11InputTest, PointerMovesButtonsAndWheelCarryScreenPositions) {
  ASSERT_TRUE(xdotool({"mousemove", "150", "160"}));
  auto move = waitFor([&](const Event& e) {
    return e.kind == EventKind::MouseMove && e.screen.x == 150 && e.screen.y == 160;
  });
  ASSERT_TRUE(move);
  EXPECT_EQ(move->surface, m_id);

  struct Case {
    const char* button;
    EventKind kind;
    display::MouseButton which;
    int wheel;
  };
  // X reports the wheel as buttons 4 (away from the user) and 5 (towards the user); the layer
  // turns a click of them into one Wheel event of +120 or -120. The button named in the two wheel
  // rows is not compared.
  for (const Case& c : {Case{"1", EventKind::ButtonDown, display::MouseButton::Left, 0},
                        Case{"3", EventKind::ButtonDown, display::MouseButton::Right, 0},
                        Case{"2", EventKind::ButtonDown, display::MouseButton::Middle, 0},
                        Case{"4", EventKind::Wheel, display::MouseButton::Left, 120},
                        Case{"5", EventKind::Wheel, display::MouseButton::Left, -120}}) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(xdotool({"click", c.button}));
    // Collecting for the whole quiet time, instead of stopping at the first match, is what makes
    // the counts below meaningful: a surplus event would be among them.
    const auto events = collect();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, c.kind);
    EXPECT_EQ(events.front().surface, m_id);
    EXPECT_EQ(events.front().screen.x, 150);
    EXPECT_EQ(events.front().screen.y, 160);
    if (c.kind == EventKind::Wheel) {
      EXPECT_EQ(events.front().wheelDelta, c.wheel);
      EXPECT_EQ(events.size(), 1u) << "a notch is one wheel event";
    } else {
      EXPECT_EQ(events.front().button, c.which);
      ASSERT_EQ(events.size(), 2u);
      EXPECT_EQ(events[1].kind, EventKind::ButtonUp);
      EXPECT_EQ(events[1].button, c.which);
      EXPECT_EQ(events[1].modifiers & display::ModShift, 0u);
      // The state in an X button event is the one just before the event, so at a release the
      // button's own bit is still set.
      EXPECT_NE(
          events[1].modifiers & (display::ModLeftButton | display::ModRightButton | display::ModMiddleButton),
          0u)
          << "the release carries the button still held";
    }
  }

  // (10, 10) lies outside the surface, whose corner is at (100, 100).
  ASSERT_TRUE(xdotool({"mousemove", "10", "10"}));
  EXPECT_TRUE(waitForKind(EventKind::PointerLeft, m_id));
}

TEST_F(X11InputTest, EventTimesKeepTheirSpacingWhenReadLate) {
  ASSERT_TRUE(xdotool({"mousemove", "150", "160"}));
  ASSERT_TRUE(xdotool({"mousedown", "1"}));
  std::this_thread::sleep_for(400ms);
  ASSERT_TRUE(xdotool({"mouseup", "1"}));
  // Both are read only now, together, as by a thread that was busy in between.
  std::optional<Event> down, up;
  for (const Event& e : collect()) {
    if (e.kind == EventKind::ButtonDown) down = e;
    if (e.kind == EventKind::ButtonUp) up = e;
  }
  ASSERT_TRUE(down && up);
  // Times taken at the moment of reading would lie almost together. The bound is 50 ms below the
  // sleep to leave room for timing jitter.
  EXPECT_GE(up->timeMs - down->timeMs, 350u);
  // Server times have to be converted to the clock of nowMs(), or callers could not compare the
  // two.
  EXPECT_LE(up->timeMs, m_backend->nowMs());
}

TEST_F(X11InputTest, KeysBecomeKeyCodesTextAndModifiers) {
  struct Case {
    const char* keys;
    display::KeyCode key;
    std::uint32_t character;
    std::uint32_t modifiers;
  };
  // Character is the text the key produced: Ctrl+C gives the control code 3, Alt+Space still gives
  // a space, and keys without text give 0.
  const Case cases[] = {
      {"a", 'A', 'a', 0},
      {"shift+a", 'A', 'A', display::ModShift},
      {"ctrl+c", 'C', 3, display::ModControl},
      {"7", '7', '7', 0},
      {"alt+space", keys::Space, ' ', display::ModAlt},
      {"alt+F4", keys::F4, 0, display::ModAlt},
      {"Return", keys::Return, '\r', 0},
      {"Escape", keys::Escape, 0x1B, 0},
      {"Tab", keys::Tab, '\t', 0},
      {"Left", keys::Left, 0, 0},
      {"F10", keys::F10, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(xdotool({"key", c.keys}));
    // For "shift+a" the Shift key's own KeyDown comes first; matching on the key code passes over
    // it.
    auto down = waitFor([&](const Event& e) { return e.kind == EventKind::KeyDown && e.key == c.key; });
    ASSERT_TRUE(down);
    EXPECT_EQ(down->surface, m_id);
    EXPECT_EQ(down->character, c.character);
    EXPECT_EQ(down->modifiers & (display::ModShift | display::ModControl | display::ModAlt), c.modifiers);
    EXPECT_FALSE(down->repeat);
    // Waiting for the release also keeps this case's KeyUp from being left over for the next one.
    EXPECT_TRUE(waitFor([&](const Event& e) { return e.kind == EventKind::KeyUp && e.key == c.key; }));
  }
}

TEST_F(X11InputTest, HeldKeyRepeatsAsKeyDownsMarkedRepeatWithOneKeyUp) {
  ASSERT_TRUE(xdotool({"keydown", "b"}));
  // The key must be held longer than the server's delay before repeating, with time left for
  // several repeats.
  std::this_thread::sleep_for(900ms);
  ASSERT_TRUE(xdotool({"keyup", "b"}));
  const auto events = collect(500ms);
  std::vector<Event> keyEvents;
  for (const Event& e : events) {
    if (e.key == 'B') keyEvents.push_back(e);
  }
  // Four is the first press, at least two repeats and the release.
  ASSERT_GE(keyEvents.size(), 4u) << "the server did not repeat the key";
  EXPECT_EQ(keyEvents.front().kind, EventKind::KeyDown);
  EXPECT_FALSE(keyEvents.front().repeat);
  // Core X reports a repeat as a release followed by a press. Any such release passed on by the
  // layer would appear between the first and last event and fail here.
  for (std::size_t i = 1; i + 1 < keyEvents.size(); ++i) {
    EXPECT_EQ(keyEvents[i].kind, EventKind::KeyDown) << i;
    EXPECT_TRUE(keyEvents[i].repeat) << i;
  }
  EXPECT_EQ(keyEvents.back().kind, EventKind::KeyUp);
}

TEST_F(X11InputTest, GrabSendsPointerEventsFromAnywhereUntilReleased) {
  m_backend->grabPointer(m_id);
  ASSERT_TRUE(xdotool({"mousemove", "600", "500"}));
  // The kind alone is waited for, and the surface checked after: (600, 500) is outside the
  // surface, so only the grab can send this move to it.
  auto move = waitForKind(EventKind::MouseMove);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->surface, m_id);
  EXPECT_EQ(move->screen.x, 600);
  EXPECT_EQ(move->screen.y, 500);

  m_backend->grabPointer(0);
  sync();
  collect(100ms);
  // A different position from before, so the pointer really moves and a grab still in force would
  // report it.
  ASSERT_TRUE(xdotool({"mousemove", "650", "520"}));
  for (const Event& e : collect()) EXPECT_NE(e.kind, EventKind::MouseMove) << "still grabbed";
}

TEST_F(X11InputTest, CursorShapesAreTheDesktopsArrowAndHand) {
  auto moveTo = [&](int x, int y) {
    EXPECT_TRUE(xdotool({"mousemove", std::to_string(x), std::to_string(y)}));
  };
  const auto hand = m_observer->handCursorImage(500, 400, moveTo);
  ASSERT_FALSE(hand.empty());

  m_backend->setCursor(m_id, Shape::Hand);
  sync();
  // X shows the cursor of the window under the pointer, so the pointer has to be brought over the
  // surface before the image is read.
  moveTo(150, 150);
  EXPECT_EQ(m_observer->cursorImage(), hand);
  m_backend->setCursor(m_id, Shape::Arrow);
  sync();
  moveTo(160, 160);
  EXPECT_NE(m_observer->cursorImage(), hand);
}

TEST_F(X11InputTest, FocusGivenByTheDesktopIsReportedButTheLayersOwnIsNot) {
  for (const Event& e : collect(200ms)) EXPECT_NE(e.kind, kFocusIn) << "own focus echoed";
  Display* const x = dpy();
  const Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 700, 600, 20, 20, 0, 0, 0);
  XMapWindow(x, other);
  // The focus can only be set to a viewable window, otherwise the server answers with a BadMatch
  // error; this makes sure the mapping has been carried out.
  XSync(x, False);
  XSetInputFocus(x, other, RevertToNone, CurrentTime);
  XSync(x, False);
  EXPECT_TRUE(waitForKind(kFocusOut, m_id));
  // The request comes from the observer's connection, so to the backend this is a focus given from
  // outside, unlike a call of its own focus().
  XSetInputFocus(x, window(m_id), RevertToNone, CurrentTime);
  XSync(x, False);
  EXPECT_TRUE(waitForKind(kFocusIn, m_id));
}

// ---------------------------------------------------------------------------------------------
// The desktop's requests, iconify and restore

TEST_F(X11BackendTest, DeleteWindowMessageIsACloseRequest) {
  const SurfaceId id = shownSurface({0, 0, 100, 100});
  m_observer->requestClose(window(id));
  EXPECT_TRUE(waitForKind(EventKind::CloseRequest, id));
}

// The union of the exposed rectangles covers the whole surface.
bool coversWhole(const std::vector<Event>& events, SurfaceId id, int width, int height) {
  // The server may report one exposure as several rectangles, so they are united first; the
  // surface is covered if nothing of it is left after taking them away.
  platform::gdi::Region exposed;
  for (const Event& e : events) {
    if (e.kind == kExpose && e.surface == id) exposed.unite(e.rect);
  }
  platform::gdi::Region whole(RECT{0, 0, width, height});
  whole.subtract(exposed);
  return whole.isEmpty();
}

TEST_F(X11BackendTest, IconifyAndRestoreWithoutWindowManagerUnmapAndExposeEverything) {
  // Without a manager the backend has to unmap and map the window itself, and the checks below
  // hold for that path.
  ASSERT_FALSE(m_backend->hasWindowManager());
  const SurfaceId id = shownSurface({50, 50, 250, 200});
  m_backend->iconify(id);
  sync();
  EXPECT_EQ(m_observer->viewable(window(id)), false);
  m_backend->restore(id);
  sync();
  EXPECT_EQ(m_observer->viewable(window(id)), true);
  // collect() starts with an empty m_seen, so the Expose that shownSurface already read does not
  // count towards the coverage.
  const auto events = collect();
  EXPECT_TRUE(coversWhole(events, id, 200, 150));
  for (const Event& e : events) {
    EXPECT_NE(e.kind, EventKind::Iconified) << "the layer's own iconify reported back";
    EXPECT_NE(e.kind, EventKind::Restored) << "the layer's own restore reported back";
  }
}

TEST_F(X11BackendTest, DesktopUnmappingAndMappingAreIconifiedAndRestored) {
  const SurfaceId id = shownSurface({50, 50, 250, 200});
  collect(100ms);
  // Comes from the observer's connection, so the backend has to take it for the desktop's doing
  // and report it.
  m_observer->unmap(window(id));
  EXPECT_TRUE(waitForKind(EventKind::Iconified, id));
  m_observer->map(window(id));
  EXPECT_TRUE(waitForKind(EventKind::Restored, id));
  EXPECT_TRUE(coversWhole(collect(), id, 200, 150) || coversWhole(m_seen, id, 200, 150));
}

// A window manager that puts the window into a frame of its own and later moves the frame without
// telling the window (as weston's does for XWayland): the first pointer event over the window
// brings its true place, before the input itself, which the layer places by it.
TEST_F(X11BackendTest, FrameMovedWithoutNoticeIsLearntFromThePointer) {
  const SurfaceId id = m_backend->createSurface(SurfaceKind::Normal, {100, 100, 300, 250});
  Display* const x = dpy();
  const Window frame = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 400, 400, 0, 0, 0);
  XMapWindow(x, frame);
  // At (100, 100) inside a frame at (0, 0) the window keeps its place on the screen, so the
  // backend's idea of it is still right at this point.
  XReparentWindow(x, window(id), frame, 100, 100);
  XSync(x, False);
  m_backend->show(id, true);
  ASSERT_TRUE(waitForKind(kExpose, id));
  // The window's position within its parent stays the same, so the server sends it no
  // ConfigureNotify. On the screen it is now at (250 + 100, 150 + 100) = (350, 250), and with its
  // size of 200 by 150 it ends at (550, 400).
  XMoveWindow(x, frame, 250, 150);
  XSync(x, False);
  collect(100ms);

  ASSERT_TRUE(xdotool({"mousemove", "400", "300"}));
  ASSERT_TRUE(xdotool({"click", "1"}));
  ASSERT_TRUE(waitForKind(EventKind::ButtonUp, id));
  const auto at = [&](EventKind kind) {
    return std::find_if(m_seen.begin(), m_seen.end(), [&](const Event& e) { return e.kind == kind; });
  };
  const auto moved = at(EventKind::Configured);
  ASSERT_NE(moved, m_seen.end()) << "the layer never learnt where the window went";
  EXPECT_EQ(moved->surface, id);
  EXPECT_TRUE(moved->rect.left == 350 && moved->rect.top == 250 && moved->rect.right == 550 &&
              moved->rect.bottom == 400)
      << moved->rect.left << "," << moved->rect.top << " " << moved->rect.right << "," << moved->rect.bottom;
  const auto down = at(EventKind::ButtonDown);
  ASSERT_NE(down, m_seen.end());
  // Both iterators point into m_seen, which keeps the order of arrival, so the smaller one came
  // first.
  EXPECT_LT(moved, down) << "the press came before the window's new place";
  EXPECT_EQ(down->screen.x, 400);
  EXPECT_EQ(down->screen.y, 300);
}

// Pointer events that were waiting when the layer moved the window show the place it left: they
// do not take the window back there.
TEST_F(X11BackendTest, PointerEventsFromBeforeTheLayersOwnMoveDoNotUndoIt) {
  const SurfaceId id = shownSurface({100, 100, 300, 250});
  collect(100ms);
  // The backend does not read between this and its own move, so the pointer's events are still
  // waiting when the surface changes place.
  ASSERT_TRUE(xdotool({"mousemove", "150", "160"}));
  m_backend->moveResize(id, {400, 300, 600, 450});
  bool entered = false;
  for (const Event& e : collect()) {
    // Guards against an empty success: without this event the loop would have had no old pointer
    // position to get wrong.
    entered = entered || (e.kind == EventKind::MouseMove && e.screen.x == 150);
    EXPECT_FALSE(e.kind == EventKind::Configured && e.rect.left == 100) << "moved back to the old place";
  }
  EXPECT_TRUE(entered) << "the pointer never reached the window at its old place";
}

// A window manager that carries out the layer's move a while after the pointer found the window
// still at its old place: the layer follows the window to the place it asked for.
TEST_F(X11BackendTest, OwnMoveCarriedOutLateByTheWindowManagerIsFollowed) {
  const SurfaceId id = shownSurface({100, 100, 300, 250});
  Display* const x = dpy();
  // Selecting this mask on the root makes the observer the window manager: the server passes other
  // clients' moves to it instead of carrying them out, and it leaves them undone. It must come
  // after the surface is shown, since mapping would be held back the same way.
  XSelectInput(x, DefaultRootWindow(x), SubstructureRedirectMask);
  XSync(x, False);
  m_backend->moveResize(id, {400, 300, 600, 450});
  sync();
  collect(100ms);
  ASSERT_TRUE(xdotool({"mousemove", "150", "160"}));
  const auto placed = [&](LONG left) {
    return waitFor([&](const Event& e) {
      return e.kind == EventKind::Configured && e.surface == id && e.rect.left == left;
    });
  };
  ASSERT_TRUE(placed(100)) << "the pointer did not show the window at its old place";
  // Requests of the client that holds the redirection are not redirected themselves, so this move
  // takes effect and plays the manager's late answer.
  XMoveWindow(x, window(id), 400, 300);
  XSync(x, False);
  EXPECT_TRUE(placed(400)) << "the layer stayed at the old place";
}

// While a button is held or the layer holds the pointer (dragging a window), the layer's own moves
// follow each other faster than a window manager carries them out: the pointer, finding the window
// where the manager has it yet, does not take it back there.
class HeldPointerTest : public X11BackendTest, public ::testing::WithParamInterface<bool> {};

// The parameter chooses what holds the pointer: true is a pressed button, false a grab by the
// layer.
TEST_P(HeldPointerTest, OwnMoveIsNotUndoneByTheWindowManagersLag) {
  const bool byButton = GetParam();
  const SurfaceId id = shownSurface({100, 100, 300, 250});
  const auto movedTo = [&](int x) {
    return waitFor([&](const Event& e) { return e.kind == EventKind::MouseMove && e.screen.x == x; });
  };
  ASSERT_TRUE(xdotool({"mousemove", "150", "160"}));
  ASSERT_TRUE(movedTo(150));
  if (byButton) {
    ASSERT_TRUE(xdotool({"mousedown", "1"}));
    ASSERT_TRUE(waitForKind(EventKind::ButtonDown, id));
  } else {
    m_backend->grabPointer(id);
  }
  Display* const x = dpy();
  XSelectInput(x, DefaultRootWindow(x), SubstructureRedirectMask);
  XSync(x, False);
  m_backend->moveResize(id, {400, 300, 600, 450});
  sync();
  // From here on m_seen gathers what follows the layer's move, up to and including the pointer's
  // next one.
  m_seen.clear();
  // The redirected move was not carried out, so the window is still at (100, 100) and the pointer
  // at (170, 180) finds it there, which would otherwise count as news of its place.
  ASSERT_TRUE(xdotool({"mousemove", "170", "180"}));
  ASSERT_TRUE(movedTo(170));
  for (const Event& e : m_seen) {
    EXPECT_FALSE(e.kind == EventKind::Configured && e.rect.left == 100) << "moved back to the old place";
  }
  if (byButton) {
    EXPECT_TRUE(xdotool({"mouseup", "1"}));
  }
  m_backend->grabPointer(0);
}

INSTANTIATE_TEST_SUITE_P(ButtonAndGrab, HeldPointerTest, ::testing::Values(true, false));

// ---------------------------------------------------------------------------------------------
// Waiting

double processCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time of the whole process, all threads together, in milliseconds: 1 s and
  // 250000 us count as 1250.
  return usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3 + usage.ru_stime.tv_sec * 1e3 +
         usage.ru_stime.tv_usec / 1e3;
}

TEST_F(X11BackendTest, WaitSleepsUntilTheTimeoutWithoutSpinning) {
  // Events still pending from the start could end the wait before its timeout.
  collect(100ms);
  const double cpuBefore = processCpuMs();
  const auto start = std::chrono::steady_clock::now();
  m_backend->waitForEvents(300);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 300ms);
  // A loop that polled through the 300 ms would use about as much processor time; the limit of 100
  // leaves room for ordinary work.
  EXPECT_LT(processCpuMs() - cpuBefore, 100.0) << "the wait used the processor";
}

TEST_F(X11BackendTest, WakeFromAnotherThreadEndsAnUnlimitedWait) {
  collect(100ms);
  // The launch policy forces a real thread; a deferred call would not run until asked for. The
  // future's destructor waits for that thread, so it cannot outlive m_backend, but the test also
  // cannot end before the wait does.
  auto waiter = std::async(std::launch::async, [&] { m_backend->waitForEvents(-1); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(waiter.wait_for(0ms), std::future_status::timeout) << "returned before the wake";
  std::thread([&] { m_backend->wake(); }).join();
  EXPECT_EQ(waiter.wait_for(5s), std::future_status::ready);
}

TEST_F(X11BackendTest, WakeBeforeTheWaitMakesItReturnAtOnce) {
  collect(100ms);
  m_backend->wake();
  // The wake was made with nobody waiting, so it has to be remembered by the backend for this wait
  // to return.
  auto waiter = std::async(std::launch::async, [&] { m_backend->waitForEvents(-1); });
  EXPECT_EQ(waiter.wait_for(5s), std::future_status::ready);
}

TEST_F(X11BackendTest, InputEndsAnUnlimitedWait) {
  const SurfaceId id = shownSurface({100, 100, 300, 250});
  collect(100ms);
  auto waiter = std::async(std::launch::async, [&] { m_backend->waitForEvents(-1); });
  // The input may come before or after the other thread has begun to wait; the wait has to end in
  // both cases.
  ASSERT_TRUE(xdotool({"mousemove", "120", "130"}));
  ASSERT_EQ(waiter.wait_for(5s), std::future_status::ready);
  // Reading starts only once the waiter has returned, so the two threads do not use the backend's
  // queue at the same time.
  EXPECT_TRUE(waitForKind(EventKind::MouseMove, id));
}

}  // namespace
