// The index preview: the region's frame over the image (clamped values, reversed corners, none at
// all), and moving the view onto the region (margins, image edges, regions that cannot be moved
// to). A picture of the framed page is kept with the test artefacts.

#include "batchstore/ui/CQVBDEUIIndexPreviewWnd.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the index preview window through a subclass that counts repaints and records each frame
// rectangle handed to the highlight drawing, then compares those rectangles with the view's own
// image-to-window mapping and with pixels grabbed from the shown window. Each test gets a 400 x
// 300 preview over a 2000 x 1000 page filled with kPage, so any red pixel can only come from the
// frame. Region values are in ten-thousandths of the image size: 2500 across the 2000-pixel width
// is pixel 500. Zoom figures read against 10000 as one, as 3960 stands for 0.396 in the cases
// below.
constexpr COLORREF kPage = RGB(90, 120, 200);

class TestPreview : public CQVBDEUIIndexPreviewWnd {
public:
  // Counts every repaint, including calls the tests make directly, so a test can check that one
  // call caused exactly one repaint.
  void Repaint(CDC* dc) override {
    ++repaints;
    CQVBDEUIIndexPreviewWnd::Repaint(dc);
  }
  // Keeps the window rectangle the base class is asked to frame, then lets it draw, so both the
  // rectangle and the pixels can be checked.
  void OnDrawHighlighRegion(CDC* dc, CRect rect) override {
    frames.push_back(rect);
    CQVBDEUIIndexPreviewWnd::OnDrawHighlighRegion(dc, rect);
  }
  // The view rectangle of an image rectangle.
  CRect ToView(int l, int t, int r, int b) const {
    // Maps through the same transform the preview paints with, so the expected frame follows the
    // current zoom and origin without the test working them out.
    RECT view;
    m_vw.WorldToView(l, t, r, b, view);
    return CRect(view);
  }
  int Zoom() const {
    int sx, sy;
    m_vw.GetZoom(sx, sy);
    // The preview is expected to scale both axes alike, so one figure stands for the zoom.
    EXPECT_EQ(sx, sy);
    return sx;
  }
  CPoint Origin() const {
    CPoint origin;
    m_vw.GetOrigin(origin.x, origin.y);
    return origin;
  }

  int repaints {};
  std::vector<CRect> frames;
};

void Fill(CQVBitmapHandle& bitmap, int width, int height) {
  // ASSERT here leaves only this helper, but its failure still fails the calling test.
  ASSERT_TRUE(bitmap.Create(width, height, 24));
  CDC* dc = bitmap.CreateDCW();
  ASSERT_NE(dc, nullptr);
  dc->FillSolidRect(0, 0, width, height, kPage);
  bitmap.DeleteDC();
}

// Red with some tolerance, so the page colour never counts.
bool IsRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; }

int RedPixels(const QImage& shot) {
  int count = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) count += IsRed(shot.pixel(x, y));
  return count;
}

class IndexPreview : public ::testing::Test {
protected:
  void SetUp() override {
    parent = MakeParentWindow(u"IndexPreviewTestParent", ::DefWindowProcW);
    // A 400 x 300 child window, the size every pixel clamp below relies on.
    ASSERT_TRUE(preview.AutoLoad(100, CWnd::FromHandle(parent), TRUE, CRect(0, 0, 400, 300)));
    preview.ShowWindow(SW_SHOW);
    Fill(page, 2000, 1000);
    preview.SetImage(&page, FALSE);
  }
  void TearDown() override {
    preview.DestroyWindow();
    ::DestroyWindow(parent);
  }
  QImage Shot() {
    // Lets pending paint messages run before grabbing the host widget, so the shot shows the
    // latest state.
    Pump(30);
    return HostOf(preview.GetSafeHwnd())->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  HWND parent {};
  CQVBitmapHandle page;
  TestPreview preview;
};

TEST_F(IndexPreview, FramesTheRegionInRedOverTheImage) {
  preview.ZoomFit(FALSE);
  struct Case {
    const char* what;
    LONG left, top, right, bottom;
    CRect image;  // the region in image pixels
  } cases[] = {
      {"the middle quarter", 2500, 2500, 7500, 7500, CRect(500, 250, 1500, 750)},
      {"values beyond the bounds are the bounds", -5, -5, 12000, 12000, CRect(0, 0, 2000, 1000)},
      {"reversed corners", 7500, 7500, 2500, 2500, CRect(500, 250, 1500, 750)},
      {"integer division", 1, 3, 9999, 9997, CRect(0, 0, 1999, 999)},
  };
  // Mapping uses integer division: in the fourth case left is 1 × 2000 / 10000 = 0, right 9999 ×
  // 2000 / 10000 = 1999 and bottom 9997 × 1000 / 10000 = 999. Values past the bounds end at the
  // image's edges, and reversed corners are swapped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preview.frames.clear();
    preview.SetHighlightRegion(c.left, c.top, c.right, c.bottom, FALSE);
    const CRect expected = preview.ToView(c.image.left, c.image.top, c.image.right, c.image.bottom);
    ASSERT_EQ(preview.frames.size(), 1u);
    EXPECT_EQ(preview.frames[0], expected);
    const QImage shot = Shot();
    // The full-image frame lies on the window's edges, so each probe is clamped into the shot.
    const int y = std::clamp<int>(expected.CenterPoint().y, 0, 299);
    EXPECT_TRUE(IsRed(shot.pixel(std::clamp<int>(expected.left, 0, 399), y))) << "the left edge";
    // right is exclusive, so the frame's last pixel is one to the left of it.
    EXPECT_TRUE(IsRed(shot.pixel(std::clamp<int>(expected.right - 1, 0, 399), y))) << "the right edge";
    // The frame is only an outline: the region's centre still shows the page.
    EXPECT_EQ(shot.pixel(expected.CenterPoint().x, y), qRgb(90, 120, 200)) << "the page shows inside";
  }

  preview.SetHighlightRegion(2500, 2500, 7500, 7500, FALSE);
  const QImage framed = Shot();
  QDir().mkpath(QStringLiteral(QV_TEST_ARTIFACT_DIR));
  framed.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/index_preview_region.png"));
  const CRect frame = preview.frames.back();
  // Four pixels inside the corner is past the outline; four outside is past it the other way.
  EXPECT_FALSE(IsRed(framed.pixel(frame.left + 4, frame.top + 4))) << "the frame is 2 pixels wide, not filled";
  EXPECT_FALSE(IsRed(framed.pixel(frame.left - 4, frame.top - 4)));

  preview.ClearHighlightRegion();
  EXPECT_EQ(RedPixels(Shot()), 0) << "cleared";
  // Equal left and right give a region with no width, and nothing is drawn.
  preview.SetHighlightRegion(5000, 1000, 5000, 9000, FALSE);
  EXPECT_EQ(RedPixels(Shot()), 0) << "a region of no width";
  // Without an image, no frame is drawn even for a valid region.
  preview.SetImage(nullptr, FALSE);
  preview.SetHighlightRegion(2500, 2500, 7500, 7500, FALSE);
  EXPECT_EQ(RedPixels(Shot()), 0) << "no image";
}

TEST_F(IndexPreview, TheFrameIsClippedToTheWindow) {
  preview.ZoomActual(FALSE);
  // At actual size the region spans 1000 x 500 window pixels from the origin, so its left edge is
  // at column 0 and its right edge lies beyond column 399.
  preview.SetHighlightRegion(0, 0, 5000, 5000, FALSE);  // 1000 x 500 image pixels, larger than the view
  const QImage shot = Shot();
  EXPECT_TRUE(IsRed(shot.pixel(0, 100))) << "the left edge at the window's edge";
  EXPECT_FALSE(IsRed(shot.pixel(399, 100))) << "the right edge lies beyond the window";
  EXPECT_EQ(shot.size(), QSize(400, 300));
}

TEST_F(IndexPreview, GoesToTheRegionWithAMarginAndCentresIt) {
  struct Case {
    const char* what;
    LONG left, top, right, bottom;
    int zoom;
    CPoint origin;
  } cases[] = {
      // 1000 x 500 pixels; 1010 x 510 fit 400 x 300 at 0.396, which shows 1010 x 757 pixels.
      {"the middle quarter", 2500, 2500, 7500, 7500, 3960, CPoint(495, 121)},
      {"reversed corners", 7500, 7500, 2500, 2500, 3960, CPoint(495, 121)},
      // 200 x 100 pixels at the corner: centring would show beyond the image, which it may not.
      {"at the top-left corner", 0, 0, 1000, 1000, 19047, CPoint(0, 0)},
      {"at the bottom-right corner", 9000, 9000, 10000, 12000, 19047, CPoint(1790, 843)},
  };
  // Origin is the region's centre minus half the shown size, kept within the image: the middle
  // quarter centres at 1000, 500, giving 1000 − 505 = 495 and 500 − 378.75 → 121. The bottom-right
  // case covers 1800..2000 by 900..1000 and shows 210 x 157.5 pixels at 1.9047, so the view is
  // pushed back to 2000 − 210 = 1790 and 1000 − 157.5 → 843.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fit first, so every case starts from the same view.
    preview.ZoomFit(FALSE);
    const int repaints = preview.repaints;
    // TRUE asks the preview to go to the region, which changes zoom and origin and repaints
    // exactly once.
    preview.SetHighlightRegion(c.left, c.top, c.right, c.bottom, TRUE);
    EXPECT_EQ(preview.Zoom(), c.zoom);
    EXPECT_EQ(preview.Origin(), c.origin);
    EXPECT_EQ(preview.repaints, repaints + 1);
  }

  // The whole region in view, with its margin.
  preview.SetHighlightRegion(2500, 2500, 7500, 7500, TRUE);
  const CRect frame = preview.frames.back();
  // At 0.396 the 1000-pixel region is 396 pixels wide, and the 5-pixel margin adds about 2 on each
  // side, so the frame stays just inside the 400-pixel width.
  EXPECT_GE(frame.left, 1);
  EXPECT_LE(frame.right, 399);
  EXPECT_GE(frame.top, 0);
  EXPECT_LE(frame.bottom, 300);
  EXPECT_LE(400 - frame.Width(), 6) << "the region fills the width";
}

TEST_F(IndexPreview, OnlyRepaintsWhenThereIsNothingToGoTo) {
  CQVBitmapHandle empty;
  struct Case {
    const char* what;
    CQVBitmapHandle* image;
    LONG left, top, right, bottom;
  } cases[] = {
      {"a region of no width", &page, 5000, 1000, 5000, 9000},
      {"a region of no height", &page, 1000, 5000, 9000, 5000},
      {"no region", &page, 0, 0, 0, 0},
      {"a region wholly beyond the image", &page, 12000, 12000, 15000, 15000},
      {"no image", nullptr, 2500, 2500, 7500, 7500},
      {"an empty image", &empty, 2500, 2500, 7500, 7500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preview.SetImage(c.image, FALSE);
    preview.ZoomActual(FALSE);
    preview.Repaint(nullptr);
    const CPoint origin = preview.Origin();
    const int repaints = preview.repaints;
    preview.SetHighlightRegion(c.left, c.top, c.right, c.bottom, TRUE);
    // With nothing to go to, the actual-size zoom and the origin stay as they were, yet there is
    // still one repaint.
    EXPECT_EQ(preview.Zoom(), CDPXVWXform::kUnitScale);
    EXPECT_EQ(preview.Origin(), origin);
    EXPECT_EQ(preview.repaints, repaints + 1);
  }

  // A window of no size has no view to fit the region into.
  preview.SetImage(&page, FALSE);
  preview.ZoomActual(FALSE);
  preview.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER);
  preview.SetHighlightRegion(2500, 2500, 7500, 7500, TRUE);
  // The zoom stays at unit scale.
  EXPECT_EQ(preview.Zoom(), CDPXVWXform::kUnitScale);
}

}  // namespace
