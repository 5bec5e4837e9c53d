// The image preview: zoom steps between the fit scale and the upper bound, panning by drag (and a
// pan that loses the mouse), presses beside the image, the rubber band (reversed, cancelled by the
// right button, the window going away under it), painting with and without an image, and the
// caller's image left as it was.

#include "framework/views/CQVPreviewWnd.h"

#include "platform/ui/tests/UiTestSupport.h"

#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// The screenshot checks compare against qRgb(200, 30, 30), which is this same colour.
constexpr COLORREF kImage = RGB(200, 30, 30);

// Adds up each region passed to SelectRegion_OnAfterSelectRegion, and reads back the zoom, fit
// zoom, origin and m_nTracking so the tests can check the window's state.
class TestPreview : public CQVPreviewWnd {
public:
  void SelectRegion_OnAfterSelectRegion(UINT, CPoint, CRect region) override { regions.push_back(region); }
  // Expects both axes to have the same scale, so one number describes the zoom; ZoomActual leaves
  // it at 10000.
  int Zoom() {
    int sx, sy;
    m_vw.GetZoom(sx, sy);
    EXPECT_EQ(sx, sy);
    return sx;
  }
  int Fit() {
    int fit = 0;
    m_vw.GetFitZoom(fit);
    return fit;
  }
  CPoint Origin() {
    CPoint origin;
    m_vw.GetOrigin(origin.x, origin.y);
    return origin;
  }
  int Tracking() const { return m_nTracking; }

  std::vector<CRect> regions;
};

// Makes a 24-bit bitmap and fills it with one colour through a DC, which is released before the
// bitmap is handed to the preview.
void Fill(CQVBitmapHandle& bitmap, int width, int height, COLORREF colour) {
  ASSERT_TRUE(bitmap.Create(width, height, 24));
  CDC* dc = bitmap.CreateDCW();
  ASSERT_NE(dc, nullptr);
  dc->FillSolidRect(0, 0, width, height, colour);
  bitmap.DeleteDC();
}

class Preview : public ::testing::Test {
protected:
  // Every coordinate in the tests assumes this 400x300 size, with its centre at (200, 150).
  void SetUp() override {
    parent = MakeParentWindow(u"PreviewTestParent", ::DefWindowProcW);
    ASSERT_TRUE(preview.AutoLoad(100, CWnd::FromHandle(parent), TRUE, CRect(0, 0, 400, 300)));
    preview.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    preview.DestroyWindow();
    ::DestroyWindow(parent);
  }
  // Sent, so the call returns only once the window has handled the message, including any mouse
  // loop that the message starts.
  void Press(UINT message, CPoint point, WPARAM keys = MK_LBUTTON) {
    preview.SendMessage(message, keys, MAKELPARAM(point.x, point.y));
  }
  // Posted, so the message waits in the queue until a loop started by a later Press reads it.
  void Post(UINT message, CPoint point, WPARAM keys = MK_LBUTTON) {
    preview.PostMessage(message, keys, MAKELPARAM(point.x, point.y));
  }
  // Pumps first so that pending paints reach the host before the grab; RGB32 lets pixel() be
  // compared with qRgb.
  QImage Shot() {
    Pump(30);
    return HostOf(preview.GetSafeHwnd())->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  HWND parent {};
  TestPreview preview;
};

TEST_F(Preview, ZoomStaysBetweenTheFitScaleAndTheBound) {
  CQVBitmapHandle large, small;
  Fill(large, 800, 600, kImage);  // fits at 5000
  Fill(small, 100, 100, kImage);  // fits at 30000
  struct Case {
    const char* what;
    CQVBitmapHandle* image;
    int from;
    bool in;
    int step;
    int to;
  } cases[] = {
      {"out by more than the scale stops at fit", &large, 10000, false, 20000, 5000},
      {"out by a step", &large, 10000, false, 1000, 9000},
      {"in by a step", &large, 10000, true, 1000, 11000},
      {"in by the largest step stops at the bound", &large, 10000, true, INT_MAX, CQVPreviewWnd::kMaxZoom},
      {"in at the bound stays there", &large, CQVPreviewWnd::kMaxZoom, true, 1000, CQVPreviewWnd::kMaxZoom},
      {"out by the most negative step is a zoom in to the bound", &large, 10000, false, INT_MIN, CQVPreviewWnd::kMaxZoom},
      {"a small image: in from 1:1 goes to fit", &small, 10000, true, 1000, 30000},
      {"a small image: out at 1:1 enlarges it to fit", &small, 10000, false, 1000, 30000},
  };
  // Each case starts at 1:1 and reaches `from` with one ZoomIn of the difference, e.g. kMaxZoom -
  // 10000 for the cases at the bound.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    preview.SetImage(c.image, FALSE);
    preview.ZoomActual(FALSE);
    if (c.from != 10000) preview.ZoomIn(c.from - 10000, FALSE);
    ASSERT_EQ(preview.Zoom(), c.from);
    if (c.in) preview.ZoomIn(c.step, TRUE);
    else preview.ZoomOut(c.step, TRUE);
    EXPECT_EQ(preview.Zoom(), c.to);
  }
  preview.SetImage(&large, FALSE);
  // Summed, these steps would pass INT_MAX many times over, so the zoom must saturate at the bound
  // on every step.
  for (int i = 0; i < 100; ++i) preview.ZoomIn(INT_MAX / 2, TRUE);
  EXPECT_EQ(preview.Zoom(), CQVPreviewWnd::kMaxZoom);
  EXPECT_EQ(Shot().pixel(200, 150), qRgb(200, 30, 30)) << "the image at the largest zoom";
  // An 800x600 image in a 400x300 window fits at half size, which is 5000.
  preview.ZoomFit(FALSE);
  EXPECT_EQ(preview.Zoom(), 5000);
}

TEST_F(Preview, PansByDragAndIgnoresASecondPress) {
  CQVBitmapHandle image;
  Fill(image, 800, 600, kImage);
  preview.SetImage(&image, FALSE);
  // At 1:1 the image is larger than the window, so it has room to pan.
  preview.ZoomActual(TRUE);
  preview.SetCurrentTool(1);
  const CPoint start = preview.Origin();
  Press(WM_LBUTTONDOWN, CPoint(200, 150));
  EXPECT_EQ(preview.Tracking(), 1);
  Press(WM_MOUSEMOVE, CPoint(150, 120));
  // The mouse moved by (-50, -30) and the origin moved by (+50, +30), against the drag.
  EXPECT_EQ(preview.Origin(), CPoint(start.x + 50, start.y + 30)) << "the image follows the mouse";
  Press(WM_LBUTTONDOWN, CPoint(10, 10));
  Press(WM_MOUSEMOVE, CPoint(140, 110));
  // The press at (10, 10) is ignored, so the offset is still measured from (200, 150): 60 and 40.
  EXPECT_EQ(preview.Origin(), CPoint(start.x + 60, start.y + 40)) << "still from the first press";
  Press(WM_MOUSEMOVE, CPoint(-5000, -5000));
  // The origin is clamped to the image size minus the window size: 800 - 400 = 400 and 600 - 300 =
  // 300.
  EXPECT_EQ(preview.Origin(), CPoint(400, 300)) << "kept inside the image";
  // The button is released, so no keys are held.
  Press(WM_LBUTTONUP, CPoint(-5000, -5000), 0);
  EXPECT_EQ(preview.Tracking(), 0);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);

  // A pan that loses the mouse to another window ends, so that the next press starts a new one.
  Press(WM_LBUTTONDOWN, CPoint(200, 150));
  ASSERT_EQ(preview.Tracking(), 1);
  // Another window takes the capture during the pan; the preview has to end its tracking when it
  // loses the mouse.
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), u"other", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  other.SetCapture();
  EXPECT_EQ(preview.Tracking(), 0);
  ::ReleaseCapture();
  other.DestroyWindow();
  Press(WM_LBUTTONDOWN, CPoint(200, 150));
  EXPECT_EQ(preview.Tracking(), 1);
  Press(WM_LBUTTONUP, CPoint(200, 150), 0);
}

TEST_F(Preview, PressesBesideTheImageDoNothing) {
  CQVBitmapHandle image;
  Fill(image, 100, 100, kImage);
  preview.SetImage(&image, FALSE);
  preview.ZoomActual(TRUE);  // centred: the image covers 150..250 x 100..200
  preview.SetCurrentTool(1);
  // (20, 20) lies outside the image, so no pan starts.
  Press(WM_LBUTTONDOWN, CPoint(20, 20));
  EXPECT_EQ(preview.Tracking(), 0);
  Press(WM_LBUTTONUP, CPoint(20, 20), 0);
  preview.SetCurrentTool(0);
  bool lens = false;
  // The timer fires inside any loop the press starts; if another window holds the capture, a
  // button-up is posted to it so that the press can return.
  QTimer::singleShot(0, [&] {
    CWnd* capture = CWnd::GetCapture();
    lens = capture && capture != &preview;
    if (lens) capture->PostMessage(WM_LBUTTONUP);
  });
  Press(WM_LBUTTONDOWN, CPoint(20, 20));
  Pump(30);
  EXPECT_FALSE(lens) << "no lens beside the image";
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
}

TEST_F(Preview, TheRubberBandSelectsARegionOfTheImage) {
  CQVBitmapHandle image;
  Fill(image, 800, 600, kImage);
  preview.SetImage(&image, FALSE);
  preview.ZoomFit(TRUE);  // half size: image pixel = 2 x client pixel
  preview.SetCurrentTool(2);

  // Dragged from bottom-right to top-left.
  Post(WM_MOUSEMOVE, CPoint(100, 80));
  Post(WM_MOUSEMOVE, CPoint(40, 30));
  Post(WM_LBUTTONUP, CPoint(40, 30), 0);
  Press(WM_LBUTTONDOWN, CPoint(150, 120));
  ASSERT_EQ(preview.regions.size(), 1u);
  // The band ends up as 40..150 x 30..120 in the client, normalised from the reversed drag and
  // doubled at half scale: 80..300 x 60..240.
  EXPECT_EQ(preview.regions[0], CRect(80, 60, 300, 240));

  Post(WM_MOUSEMOVE, CPoint(100, 80));
  // The right button arrives with the left still held.
  Post(WM_RBUTTONDOWN, CPoint(100, 80), MK_LBUTTON | MK_RBUTTON);
  Press(WM_LBUTTONDOWN, CPoint(150, 120));
  EXPECT_EQ(preview.regions.size(), 1u) << "the right button cancels";
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  const QImage shot = Shot();
  // Row 80 from 100 to 150 is where the band's top edge lay; it must be repainted in the image
  // colour.
  for (int x = 100; x < 150; ++x) EXPECT_EQ(shot.pixel(x, 80), qRgb(200, 30, 30)) << "no band left at " << x;

  Post(WM_MOUSEMOVE, CPoint(100, 80));
  // The window is destroyed about 20 ms into the band's loop; the press must still return, and no
  // region is added.
  QTimer::singleShot(20, [&] { preview.DestroyWindow(); });
  Press(WM_LBUTTONDOWN, CPoint(150, 120));
  EXPECT_EQ(preview.regions.size(), 1u) << "the window went away under the band";
  EXPECT_EQ(preview.GetSafeHwnd(), nullptr);
}

TEST_F(Preview, PaintsTheBackgroundAroundTheImageOrAlone) {
  const QImage empty = Shot();
  // With no image set, the whole client shows the default background.
  EXPECT_EQ(empty.pixel(0, 0), qRgb(225, 225, 225));
  EXPECT_EQ(empty.pixel(399, 299), qRgb(225, 225, 225));
  EXPECT_EQ(empty.pixel(200, 150), qRgb(225, 225, 225));

  CQVBitmapHandle image;
  Fill(image, 100, 50, kImage);
  preview.SetBackgroundColor(RGB(0, 0, 90), FALSE);
  preview.SetImage(image, TRUE);
  // A 100x50 image at 1:1 covers 150..249 x 125..174, so (149, 150) and (200, 124) lie just
  // outside it.
  preview.ZoomActual(TRUE);
  const QImage shot = Shot();
  EXPECT_EQ(shot.pixel(200, 150), qRgb(200, 30, 30));
  EXPECT_EQ(shot.pixel(149, 150), qRgb(0, 0, 90));
  EXPECT_EQ(shot.pixel(200, 124), qRgb(0, 0, 90));
  EXPECT_NE(preview.GetImage(), &image) << "a copy";

  // A null image clears the picture but keeps the background colour.
  preview.SetImage(nullptr, TRUE);
  EXPECT_EQ(preview.GetImage(), nullptr);
  EXPECT_EQ(Shot().pixel(200, 150), qRgb(0, 0, 90));
}

TEST_F(Preview, KeepsItsOwnImageGivenBackToIt) {
  for (bool byPointer : {false, true}) {
    SCOPED_TRACE(byPointer ? "by pointer" : "by reference");
    CQVBitmapHandle image;
    Fill(image, 100, 50, kImage);
    preview.SetImage(image, FALSE);
    CQVBitmapHandle* own = preview.GetImage();
    ASSERT_NE(own, nullptr);
    ASSERT_NE(own, &image);
    // The preview's own copy is given back to it, by pointer or by reference, and must survive the
    // call.
    if (byPointer) preview.SetImage(own, TRUE);
    else preview.SetImage(*own, TRUE);
    ASSERT_NE(preview.GetImage(), nullptr);
    EXPECT_EQ(preview.GetImage()->GetWidth(), 100);
    preview.ZoomActual(TRUE);
    EXPECT_EQ(Shot().pixel(200, 150), qRgb(200, 30, 30)) << "the picture is still shown";
  }
}

TEST_F(Preview, LeavesTheCallersImageAsItWas) {
  CQVBitmapHandle image;
  Fill(image, 300, 200, kImage);
  // The marker pixel and the perspective would show any change made to the caller's bitmap.
  ASSERT_TRUE(image.SetPixelColor(5, 7, RGB(1, 2, 3)));
  ASSERT_TRUE(image.SetPerspective(1));
  preview.SetImage(&image, TRUE);
  // Zoomed in and then panned, so the preview has worked on its own image before the caller's
  // image is checked.
  preview.ZoomIn(30000, TRUE);
  preview.SetCurrentTool(1);
  Press(WM_LBUTTONDOWN, CPoint(200, 150));
  Press(WM_MOUSEMOVE, CPoint(100, 100));
  Press(WM_LBUTTONUP, CPoint(100, 100), 0);
  // Setting the image again by reference reads from the caller's bitmap.
  preview.SetImage(image, TRUE);
  EXPECT_EQ(image.GetPerspective(), 1u);
  EXPECT_EQ(image.GetWidth(), 300);
  COLORREF colour = 0;
  ASSERT_TRUE(image.GetPixelColor(5, 7, colour));
  EXPECT_EQ(colour, RGB(1, 2, 3));
}

}  // namespace
