// The application entry point, the pre-translation walk of the message pumps, and painting
// through CPaintDC.
#include <cerrno>
#include <string>
#include <vector>

#include "mfc_window_test.h"

namespace mfctest {
namespace {

// A number above WM_USER is free for private use, so no system message can be mistaken for it in
// the log.
constexpr UINT kPing = WM_USER + 7;

// The two outcomes of InitInstance are chosen by the test before the run. With initResult FALSE
// nothing is posted and the start-up ends there; with TRUE the pump is entered and needs a way
// out.
class DialogLikeApp : public CWinApp {
 public:
  int initCalls = 0;
  BOOL initResult = FALSE;
  int quitCode = 0;

  BOOL InitInstance() override {
    ++initCalls;
    // WM_QUIT is queued before the pump starts, so the pump finds it and returns quitCode. Without
    // it the run would wait for messages for ever.
    if (initResult) ::PostQuitMessage(quitCode);
    return initResult;
  }
};

using AppTest = MfcWindowTest;

TEST_F(AppTest, InitInstanceReturningFalseEndsWithoutAPump) {
  DialogLikeApp app;
  // Constructing the object is enough to make it the current application and the current thread
  // object; no start-up call has been made yet.
  EXPECT_EQ(AfxGetApp(), &app);
  EXPECT_EQ(AfxGetThread(), &app);
  char commandLine[] = "";
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 0);
  EXPECT_EQ(app.initCalls, 1);
  // With no name given, the application is named after the executable.
  EXPECT_STREQ(AfxGetAppName(), program_invocation_short_name);
}

TEST_F(AppTest, InitInstanceReturningTrueRunsThePumpUntilQuit) {
  DialogLikeApp app;
  app.initResult = TRUE;
  // A value other than 0 tells this exit code apart from the result of the run that never pumps.
  app.quitCode = 7;
  char commandLine[] = "";
  EXPECT_EQ(AfxWinMain(nullptr, nullptr, commandLine, SW_SHOWNORMAL), 7);
  EXPECT_EQ(app.initCalls, 1);
}

TEST_F(AppTest, NamedApplicationKeepsItsName) {
  CWinApp app("Corvane Blocker");
  char commandLine[] = "";
  // Only the initialisation step runs here, without InitInstance or a pump, and the name given to
  // the constructor must survive it.
  AfxWinInit(nullptr, nullptr, commandLine, SW_SHOWNORMAL);
  EXPECT_STREQ(AfxGetAppName(), "Corvane Blocker");
}

// ---------------------------------------------------------------------------------------------

std::vector<std::string> g_walk;

// Writes its name to g_walk when it is offered kPing and answers with m_consumes. The answer is
// the same for every message, while the log takes kPing alone, so other traffic cannot disturb the
// expected order.
class TranslatingWnd : public CWnd {
 public:
  explicit TranslatingWnd(const char* name, bool consumes = false) : m_name(name), m_consumes(consumes) {}
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == kPing) g_walk.push_back(m_name);
    return m_consumes;
  }

 private:
  // Only the pointer is kept, so the text must outlive the object; the tests pass string literals.
  const char* m_name;
  bool m_consumes;
};

using PreTranslateTest = MfcWindowTest;

TEST_F(PreTranslateTest, MessageIsOfferedFromItsWindowUpToTheMainWindow) {
  // The log is a global shared by the tests, so each one has to start by emptying it.
  g_walk.clear();
  CWinApp app;
  const HWND top = makeTopLevel();
  const HWND middle = makeChild(top, 1, {0, 0, 80, 60});
  const HWND bottom = makeChild(middle, 2);
  TranslatingWnd topWnd("top"), bottomWnd("bottom");
  ASSERT_TRUE(topWnd.SubclassWindow(top));
  ASSERT_TRUE(bottomWnd.SubclassWindow(bottom));
  // The walk stops at the main window, so the application has to know it before the pump runs.
  app.m_pMainWnd = &topWnd;

  ASSERT_TRUE(::PostMessageA(bottom, kPing, 0, 0));
  // One call handles one message: bottomWnd is asked first, then topWnd, and as both return FALSE
  // the message goes on to its window.
  ASSERT_TRUE(app.PumpMessage());
  // `middle` has no object and is skipped; nobody consumed the message, so it was dispatched.
  EXPECT_EQ(g_walk, (std::vector<std::string>{"bottom", "top"}));
  EXPECT_TRUE(originalSaw(bottom, kPing));
}

TEST_F(PreTranslateTest, ConsumedMessageIsNotDispatched) {
  g_walk.clear();
  const HWND top = makeTopLevel();
  const HWND child = makeChild(top, 1);
  TranslatingWnd topWnd("top"), childWnd("child", true);
  ASSERT_TRUE(topWnd.SubclassWindow(top));
  ASSERT_TRUE(childWnd.SubclassWindow(child));
  // The message is built by hand and given straight to the walk, so the result can be checked
  // without a queue. TRUE tells a pump not to dispatch it.
  MSG msg{child, kPing, 0, 0, 0, {0, 0}};
  EXPECT_TRUE(AfxPreTranslateMessage(&msg));
  // childWnd returned TRUE, so its parent was not asked.
  EXPECT_EQ(g_walk, (std::vector<std::string>{"child"}));
}

// ---------------------------------------------------------------------------------------------

class PaintingWnd : public CWnd {
 public:
  int paints = 0;
  CRect lastPaintRect;
  COLORREF colour = RGB(0, 102, 255);

 protected:
  afx_msg void OnPaint() {
    // The constructor calls BeginPaint, which clips the DC to the update region and validates it,
    // and the destructor calls EndPaint. Without this the window would stay invalid and WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    ++paints;
    // rcPaint is the bounding box of the update region, copied out because the DC goes away with
    // this call.
    lastPaintRect = dc.m_ps.rcPaint;
    CRect client;
    GetClientRect(&client);
    // The whole client area is filled on purpose: only the clipping of the DC can then keep pixels
    // outside the update region in their old colour.
    dc.FillSolidRect(&client, colour);
  }
  // TRUE reports the background as erased, so the pixels the tests read come from OnPaint alone.
  afx_msg BOOL OnEraseBkgnd(CDC*) { return TRUE; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

using PaintTest = MfcWindowTest;

TEST_F(PaintTest, PaintDcIsClippedToTheInvalidatedArea) {
  const HWND hwnd = makeTopLevel(40, 30);
  PaintingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  // The first paint happens here and leaves the window valid, so later counts are compared with a
  // saved value.
  pumpUntilIdle();
  ASSERT_GE(wnd.paints, 1);
  const auto pixel = [&](int x, int y) { return shown(hwnd).at(x, y); };
  const std::uint32_t blue = uitest::Pixel(RGB(0, 102, 255));
  const std::uint32_t red = uitest::Pixel(RGB(255, 0, 0));
  EXPECT_EQ(pixel(0, 0), blue);

  wnd.colour = RGB(255, 0, 0);
  const int before = wnd.paints;
  // Only this rectangle becomes invalid, and FALSE asks for no background erase.
  wnd.InvalidateRect(CRect(10, 5, 20, 15), FALSE);
  // UpdateWindow sends WM_PAINT directly, so the count has changed before any pumping.
  wnd.UpdateWindow();
  EXPECT_EQ(wnd.paints, before + 1);
  EXPECT_EQ(wnd.lastPaintRect, CRect(10, 5, 20, 15));
  pumpUntilIdle();  // the screen gets the changed rectangle when the loop idles
  // CPaintDC validated the region, so idling brings no second paint.
  EXPECT_EQ(wnd.paints, before + 1);
  EXPECT_EQ(pixel(10, 5), red);
  // Right and bottom are exclusive: the rectangle covers x 10 to 19 and y 5 to 14, which makes
  // (19, 14) the last red pixel and (20, 14) still blue.
  EXPECT_EQ(pixel(19, 14), red);
  EXPECT_EQ(pixel(20, 14), blue);  // outside the update region: untouched
  EXPECT_EQ(pixel(9, 5), blue);
}

TEST_F(PaintTest, RedrawWindowWithUpdateNowPaintsBeforeReturning) {
  const HWND hwnd = makeTopLevel(40, 30);
  PaintingWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd));
  pumpUntilIdle();
  const int before = wnd.paints;
  // With no arguments the whole client area is invalidated and painted at once, which is why the
  // rectangle seen is the full 40 by 30.
  EXPECT_TRUE(wnd.RedrawWindow());
  EXPECT_EQ(wnd.paints, before + 1);
  EXPECT_EQ(wnd.lastPaintRect, CRect(0, 0, 40, 30));
  wnd.Invalidate();
  EXPECT_EQ(wnd.paints, before + 1);  // nothing paints until the queue is idle
  pumpUntilIdle();
  EXPECT_EQ(wnd.paints, before + 2);
}

}  // namespace
}  // namespace mfctest
