// Writes a PNG gallery of the main dialog's shade buttons and links in each of their states, cut
// from what the screen shows: one row per control, one column per state. It is compared with its
// reference in reference/, so that a change to how a control looks shows.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls_dialog.h"
#include "headless_fixture.h"
#include "reference_image.h"

namespace controlstest {
namespace {

using platform::gdi::Surface;

class GalleryTest : public uitest::HeadlessFixture {
 protected:
  void TearDown() override {
    if (m_dlg && m_dlg->m_hWnd != nullptr) m_dlg->DestroyWindow();
    m_dlg.reset();
    HeadlessFixture::TearDown();
  }

  // The control as the screen shows it.
  Surface cut(const CWnd& wnd) {
    const Surface s = shown(m_dlg->m_hWnd);
    CRect rcTop, rc;
    ::GetWindowRect(m_dlg->m_hWnd, &rcTop);
    wnd.GetWindowRect(&rc);
    Surface out(rc.Width(), rc.Height());
    for (int y = 0; y < rc.Height(); ++y)
      for (int x = 0; x < rc.Width(); ++x)
        out.at(x, y) = s.at(rc.left - rcTop.left + x, rc.top - rcTop.top + y);
    return out;
  }

  std::unique_ptr<ControlsDialog> m_dlg;
};

void Paste(Surface& dst, const Surface& src, int x0, int y0) {
  for (int y = 0; y < src.height && y0 + y < dst.height; ++y)
    for (int x = 0; x < src.width && x0 + x < dst.width; ++x) dst.at(x0 + x, y0 + y) = src.at(x, y);
}

TEST_F(GalleryTest, WritesEveryStateOfButtonsAndLinks) {
  StartTestApp();
  m_dlg = std::make_unique<ControlsDialog>();
  ASSERT_TRUE(m_dlg->Create(kDialogId, nullptr));
  m_dlg->ShowWindow(SW_SHOW);
  m_dlg->m_linkNew.SetWindowText("New version available");
  pumpUntilIdle();
  // The links are white and light grey on a light ground in the real dialog's banner; the gallery
  // shows them on the dialog's face, like the buttons.
  const POINT away = {250, 5};
  auto moveAway = [&] { moveTo(m_dlg->m_hWnd, away); };
  CWnd* pNoFocus = &m_dlg->m_radio3;

  struct State {
    const char* name;
    std::function<void(CWnd&)> enter;
    std::function<void(CWnd&)> leave;
  };
  const std::vector<State> states = {
      {"normal",
       [&](CWnd&) {
         pNoFocus->SetFocus();
         moveAway();
       },
       [](CWnd&) {}},
      {"hover",
       [&](CWnd& w) {
         moveTo(w.m_hWnd, POINT{3, 3});
       },
       [&](CWnd&) { moveAway(); }},
      {"pressed",
       [&](CWnd& w) {
         screen().pressButton(toScreen(w.m_hWnd, POINT{3, 3}));
         pumpUntilIdle();
       },
       [&](CWnd& w) {
         screen().moveMouse(toScreen(m_dlg->m_hWnd, away));
         screen().releaseButton(toScreen(m_dlg->m_hWnd, away));
         pumpUntilIdle();
         (void)w;
       }},
      {"disabled",
       [&](CWnd& w) {
         w.EnableWindow(FALSE);
         pumpUntilIdle();
       },
       [&](CWnd& w) {
         w.EnableWindow(TRUE);
         pumpUntilIdle();
       }},
      {"focused",
       [&](CWnd& w) {
         w.SetFocus();
         pumpUntilIdle();
       },
       [&](CWnd&) {
         pNoFocus->SetFocus();
         pumpUntilIdle();
       }},
      {"checked",
       [&](CWnd& w) {
         w.SendMessage(BM_SETCHECK, BST_CHECKED);
         pumpUntilIdle();
       },
       [&](CWnd& w) {
         w.SendMessage(BM_SETCHECK, BST_UNCHECKED);
         pumpUntilIdle();
       }},
  };
  std::vector<CWnd*> rows = {&m_dlg->m_btnAction,   &m_dlg->m_btnStatus, &m_dlg->m_btnHelp,
                             &m_dlg->m_chkPushLike, &m_dlg->m_chk,       &m_dlg->m_linkMore,
                             &m_dlg->m_linkAbout,   &m_dlg->m_linkNew};

  std::vector<std::vector<Surface>> cells;
  int cellWidth = 0, galleryHeight = 0;
  for (CWnd* pControl : rows) {
    std::vector<Surface> row;
    int rowHeight = 0;
    for (const State& state : states) {
      const bool isLink = dynamic_cast<CStaticHyperLink*>(pControl) != nullptr;
      if (isLink && std::string(state.name) != "normal" && std::string(state.name) != "hover") {
        row.emplace_back();
        continue;
      }
      state.enter(*pControl);
      pumpUntilIdle();
      row.push_back(cut(*pControl));
      state.leave(*pControl);
      pumpUntilIdle();
      cellWidth = std::max(cellWidth, row.back().width);
      rowHeight = std::max(rowHeight, row.back().height);
    }
    galleryHeight += rowHeight + 8;
    cells.push_back(std::move(row));
  }

  Surface gallery((cellWidth + 8) * static_cast<int>(states.size()) + 8, galleryHeight + 8,
                  uitest::Pixel(RGB(64, 96, 128)));
  int y = 8;
  for (const auto& row : cells) {
    int rowHeight = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
      Paste(gallery, row[i], 8 + static_cast<int>(i) * (cellWidth + 8), y);
      rowHeight = std::max(rowHeight, row[i].height);
    }
    y += rowHeight + 8;
  }
  const std::string path = std::string(CB_GALLERY_DIR) + "/shade_controls_gallery.png";
  ASSERT_TRUE(platform::gdi::WritePng(gallery, path.c_str())) << path;
  EXPECT_TRUE(testsupport::MatchesReference(path, CB_REFERENCE_DIR "/shade_controls_gallery.png",
                                             testsupport::kTextTolerance));
  // The pictures differ between the states that are meant to look different.
  EXPECT_NE(cells[0][0].pixels, cells[0][1].pixels);  // hover
  EXPECT_NE(cells[0][0].pixels, cells[0][2].pixels);  // pressed
  EXPECT_NE(cells[0][0].pixels, cells[0][3].pixels);  // disabled
  EXPECT_NE(cells[3][0].pixels, cells[3][5].pixels);  // a checked push-like check box
}

}  // namespace
}  // namespace controlstest
