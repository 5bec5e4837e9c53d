// The thumbnail window: cell geometry and the row-aligned first cell, the picture cache that keeps
// the visible cells only, inserting, deleting, refreshing and selecting, the mouse tools (zoom,
// scroll, region resize, move and rubber band, flag toggle), the pan commands, the magnifier's
// zoom, the window alone without a derived one, and the painted region and flag mark.

#include "batchstore/ui/CQVBDEUIImageListWnd.h"

#include "ThumbStore.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Address = std::pair<ULONG, ULONG>;

// The window with everything a capture program supplies: a list, pictures, regions kept by index,
// a caption strip of 10 pixels over the image area and a flag box in the cell's top-right corner.
class ThumbWnd : public CQVBDEUIImageListWnd {
public:
  ThumbWnd() {
    m_nHScrollMode = 0;
    m_nVScrollMode = 0;
  }

  // With withList false the window finds no list, which RefreshReadsTheStoreAndGoesToTheTop uses
  // to check the calls that then fail.
  CQVBDEUIImageListWndList* OnGetImageList() override { return withList ? &list : nullptr; }
  BOOL OnLoadImageForDisplay(ULONG page, ULONG image, CQVBitmapHandle& bitmap) override {
    // Counts the loads for each address, so the cache tests can tell a picture that was kept from
    // one that was loaded again.
    ++loads[{page, image}];
    // A white picture (a new bitmap is black).
    if (!bitmap.Create(pictureWidth, pictureHeight, 24)) return FALSE;
    CDC* dc = bitmap.CreateDCW();
    if (!dc) return FALSE;
    dc->FillSolidRect(0, 0, pictureWidth, pictureHeight, RGB(255, 255, 255));
    bitmap.DeleteDC();
    return TRUE;
  }
  // Regions are kept in a map by index. With withAreas false both the getter and the setter fail,
  // as for a window without regions.
  BOOL GetImageRegion(int index, CRect& region) override {
    if (!withAreas || index < 0 || index >= GetImageCount()) return FALSE;
    region = regions[index];
    return TRUE;
  }
  BOOL SetImageRegion(int index, CRect region) override {
    if (!withAreas || index < 0 || index >= GetImageCount()) return FALSE;
    regions[index] = region;
    return TRUE;
  }
  // For the 100 x 100 cells inset to 96 x 96, this gives a 96 x 10 caption and a 96 x 86 image
  // area, which the fit zooms below are worked from. Without areas, both rectangles stay as they
  // were passed in.
  void GetItemAreas(CRect cell, CRect& caption, CRect& image) override {
    if (!withAreas) return;
    caption = CRect(cell.left, cell.top, cell.right, cell.top + 10);
    image = CRect(cell.left, cell.top + 10, cell.right, cell.bottom);
  }
  // A box 12 wide and 10 high in the cell's top-right corner, the same height as the caption
  // strip.
  void GetFlagArea(CRect cell, CRect& flag) override {
    if (withAreas) flag = CRect(cell.right - 12, cell.top, cell.right, cell.top + 10);
  }
  // Paints the cached picture through the transform of the item IndexToItem gives, on a white
  // brush. Nothing is painted when IndexToItem fails.
  void PaintContentLayer(CDC* dc, int, CRect cell, int index, CQVBDEUIImageListWndItem*) override {
    CRect caption, image;
    GetItemAreas(cell, caption, image);
    int at = -1;
    CBrush white(RGB(255, 255, 255));
    if (IndexToItem(index, at)) PaintImage(dc, GetImage(index), image, GetVW(at), &white);
  }
  // The flag is drawn after the region frame, so where the two meet the flag box is on top.
  void PaintFrameLayer(CDC* dc, int state, CRect cell, int index, CQVBDEUIImageListWndItem*) override {
    DrawOctopod(dc, state, cell, index);
    DrawFlag(dc, state, cell, index);
  }

  // Sets the cell's transform: the picture's size as world, the image area as view.
  void View(int cell, int zoom, int x = 0, int y = 0) {
    CRect caption, image;
    // Calls the base GetItemAreas, which takes a cell index and returns a BOOL, not the override
    // on rectangles.
    ASSERT_TRUE(CQVBDEUIImageListWnd::GetItemAreas(cell, caption, image));
    CDPXVWXform* transform = GetVW(cell);
    ASSERT_NE(transform, nullptr);
    transform->SetWorldSize(pictureWidth, pictureHeight);
    transform->SetViewSize(image.Width(), image.Height());
    transform->SetZoom(zoom);
    // Zoom is in units where 10000 is 1:1, as the fit values of the form 96 * 10000 / width show.
    transform->SetOrigin(x, y);
  }
  // Points in image pixels at 1:1 become window points by adding them to this corner.
  CPoint ImageTopLeft(int cell) {
    CRect caption, image;
    CQVBDEUIImageListWnd::GetItemAreas(cell, caption, image);
    return image.TopLeft();
  }
  // Fails the test when the x and y zooms differ, and returns the x zoom.
  int Zoom(int cell) {
    int x = 0, y = 0;
    GetVW(cell)->GetZoom(x, y);
    EXPECT_EQ(x, y);
    return x;
  }
  CPoint Origin(int cell) {
    int x = 0, y = 0;
    GetVW(cell)->GetOrigin(x, y);
    return CPoint(x, y);
  }

  using CQVBDEUIImageListWnd::CommonTool_End;
  using CQVBDEUIImageListWnd::CommonTool_Start;
  using CQVBDEUIImageListWnd::DrawFlag;
  using CQVBDEUIImageListWnd::DrawOctopod;
  using CQVBDEUIImageListWnd::Flag_Toggle;
  using CQVBDEUIImageListWnd::GetImageCache;
  using CQVBDEUIImageListWnd::GetVW;
  using CQVBDEUIImageListWnd::HitTestCaptionArea;
  using CQVBDEUIImageListWnd::HitTestFlag;
  using CQVBDEUIImageListWnd::HitTestImageArea;
  using CQVBDEUIImageListWnd::HitTestItem;
  using CQVBDEUIImageListWnd::HitTestOctopod;
  using CQVBDEUIImageListWnd::HitTestOctopodHeart;
  using CQVBDEUIImageListWnd::AutoMagnify;
  using CQVBDEUIImageListWnd::m_bMagnifierFixedZoom;
  using CQVBDEUIImageListWnd::m_nFirstIndex;
  using CQVBDEUIImageListWnd::MagnifyZoom;
  using CQVBDEUIImageListWnd::OctopodMove_Move;
  using CQVBDEUIImageListWnd::OctopodMove_Start;
  using CQVBDEUIImageListWnd::OctopodSize_Init;
  using CQVBDEUIImageListWnd::OctopodSize_Move;
  using CQVBDEUIImageListWnd::OctopodSize_Start;
  using CQVBDEUIImageListWnd::PanItem;
  using CQVBDEUIImageListWnd::Scroll_Move;
  using CQVBDEUIImageListWnd::Zoom_End;
  using CQVBDEUIImageListWnd::Zoom_Move;
  using CQVBDEUIImageListWnd::Zoom_Start;

  // Make fills this list before the window is created.
  CQVBDEUIImageListWndList list;
  bool withList { true };
  bool withAreas { true };
  // The picture size used both for the transform's world size and for each loaded bitmap.
  int pictureWidth { 200 };
  int pictureHeight { 150 };
  std::map<Address, int> loads;
  std::map<int, CRect> regions;
};

class Thumbs : public ::testing::Test {
protected:
  // A native parent window, destroyed in TearDown after the thumbnail window.
  void SetUp() override { parent = MakeParentWindow(u"ThumbsTestParent", ::DefWindowProcW); }
  void TearDown() override {
    // The child window is destroyed before the object is freed.
    if (wnd) wnd->DestroyWindow();
    wnd.reset();
    ::DestroyWindow(parent);
  }
  // A window of `width` x `height` with images (1, 1) .. (1, count) in `columns` x `rows` cells.
  void Make(int count, int columns = 4, int rows = 3, int width = 400, int height = 300, bool areas = true) {
    if (wnd) wnd->DestroyWindow();
    wnd = std::make_unique<ThumbWnd>();
    wnd->withAreas = areas;
    // Adds (1,1) to (1,count) at indexes 0 to count - 1 before the window exists.
    for (int i = 1; i <= count; ++i) ASSERT_EQ(wnd->list.InsertItem(1, ULONG(i), FALSE), i - 1);
    ASSERT_TRUE(wnd->CreateEx(0, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), CWnd::FromHandle(parent), 100));
    // Divides the window into columns x rows cells. For example, 400 x 300 in 4 x 3 gives cells of
    // 100 x 100 before the inset.
    ASSERT_TRUE(wnd->SetFPCMode(columns, rows));
  }
  ULONG ImageAt(int index) {
    ULONG page = 0, image = 0;
    EXPECT_TRUE(wnd->list.GetAddress(index, page, image));
    return image;
  }
  // Pumps messages so that pending paints run before the host widget is grabbed. The image is
  // converted to RGB32 so its pixels compare with qRgb values.
  QImage Shot() {
    Pump(30);
    return HostOf(wnd->GetSafeHwnd())->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  HWND parent {};
  std::unique_ptr<ThumbWnd> wnd;
};

TEST_F(Thumbs, InsetsCellsLargerThanTenPixelsAndStartsTheWindowAtARow) {
  struct Case {
    const char* what;
    int width, height, columns, rows;
    CRect cell0;
  } cases[] = {
      {"cells of 10 x 10 keep their rectangle", 40, 40, 4, 4, CRect(0, 0, 10, 10)},
      {"cells of 11 x 11 are inset to 7 x 7", 44, 44, 4, 4, CRect(2, 2, 9, 9)},
      {"wide but only 10 high", 110, 20, 1, 2, CRect(0, 0, 110, 10)},
      {"cells of 100 x 100", 400, 300, 4, 3, CRect(2, 2, 98, 98)},
  };
  // Cell 0 is the window size divided by the grid, inset by 2 on each side when that leaves room.
  // 44 / 4 = 11 gives (2,2,9,9). In 110 x 20 with a 1 x 2 grid the cells are 110 x 10 and are not
  // inset, because they are only 10 high.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(2, c.columns, c.rows, c.width, c.height);
    CRect rect;
    ASSERT_TRUE(wnd->GetItemRect(0, rect));
    EXPECT_EQ(rect, c.cell0);
  }

  Make(20, 4, 3);
  // With 4 columns, position 6 falls in the row that starts at index 4.
  ASSERT_TRUE(wnd->SetCurrentPos(6, FALSE));
  EXPECT_EQ(wnd->m_nFirstIndex, 4) << "rounded down to a row";
  // With a single row there is no row to round to, so the first index is the position itself.
  Make(20, 4, 1);
  ASSERT_TRUE(wnd->SetCurrentPos(6, FALSE));
  EXPECT_EQ(wnd->m_nFirstIndex, 6) << "a single row scrolls by images";
}

TEST_F(Thumbs, CachesThePicturesOfTheVisibleCellsOnlyAndLoadsEachOnce) {
  Make(20);
  // Laying out twice must not load any picture twice.
  wnd->UpdateLayout();
  wnd->UpdateLayout();
  CQVBDEUIImageListWndCache* cache = wnd->GetImageCache();
  // A 4 x 3 grid shows images 1 to 12 and caches exactly those.
  EXPECT_EQ(cache->GetCount(), 12);
  for (ULONG image = 1; image <= 12; ++image) EXPECT_EQ((wnd->loads[{1, image}]), 1) << image;

  // Position 8 starts a row, so indexes 8 to 19 show images 9 to 20. Images 1 to 8 are dropped,
  // and 9 to 12 stay cached without being loaded again.
  ASSERT_TRUE(wnd->SetCurrentPos(8, TRUE));
  EXPECT_EQ(cache->GetCount(), 12);
  for (ULONG image = 1; image <= 20; ++image) {
    SCOPED_TRACE(image);
    EXPECT_EQ(cache->GetImage(1, image) != nullptr, image >= 9) << "only the visible ones";
    EXPECT_EQ((wnd->loads[{1, image}]), 1) << "the ones still shown are not loaded again";
  }
  ASSERT_TRUE(wnd->SetCurrentPos(0, TRUE));
  // Image 1 was dropped at position 8, so returning to the top loads it a second time.
  EXPECT_EQ((wnd->loads[{1, 1}]), 2) << "a picture let go is loaded when it shows again";
}

TEST_F(Thumbs, DeletingDropsThePictureOfThatImageOnly) {
  Make(6);
  wnd->UpdateLayout();
  CQVBDEUIImageListWndCache* cache = wnd->GetImageCache();
  // Image 4 is at index 3 before the delete.
  CQVBitmapHandle* next = cache->GetImage(1, 4);
  ASSERT_NE(next, nullptr);
  // Deleting index 2, which is image 3, moves image 4 up to index 2 with the same cached bitmap.
  ASSERT_TRUE(wnd->DeleteItem(2));
  EXPECT_EQ(cache->GetImage(1, 3), nullptr);
  EXPECT_EQ(ImageAt(2), 4u);
  EXPECT_EQ(wnd->GetImage(2), next) << "the picture of the image that moved up is kept";
  EXPECT_EQ((wnd->loads[{1, 4}]), 1);
  EXPECT_EQ(wnd->GetImageCount(), 5);

  // DeleteAllItems empties the cache as well as the list.
  ASSERT_TRUE(wnd->DeleteAllItems());
  EXPECT_EQ(wnd->GetImageCount(), 0);
  EXPECT_EQ(cache->GetCount(), 0);
}

// A worker lets go of pictures while the window paints: painting a cell and discarding take the
// window's lock, so no cell paints a picture that is being freed.
TEST_F(Thumbs, PaintsWhileAWorkerDiscardsPictures) {
  Make(12);
  std::atomic<bool> done {false};
  // The worker discards one image on every pass and everything on every fifth pass, until the main
  // thread has laid out 40 times.
  std::thread worker([&] {
    for (ULONG n = 0; !done; ++n) {
      wnd->DiscardImage(1, n % 12 + 1);
      if (n % 5 == 0) wnd->DiscardAllImages();
    }
  });
  for (int i = 0; i < 40; ++i) wnd->UpdateLayout();
  done = true;
  worker.join();
  // After the worker stops, one more layout loads again whatever it discarded, so all 12 visible
  // pictures are cached.
  wnd->UpdateLayout();
  EXPECT_EQ(wnd->GetImageCache()->GetCount(), 12);
}

TEST_F(Thumbs, InsertsWithAPictureFittedIntoItsCell) {
  Make(3);
  CQVBitmapHandle picture;
  ASSERT_TRUE(picture.Create(400, 100, 24));
  // Without a picture, an address already present returns its index, 1.
  EXPECT_EQ(wnd->InsertItem(1, 2), 1) << "already there";
  // Page 2 sorts after the three page-1 images, so it goes to index 3.
  EXPECT_EQ(wnd->InsertItem(2, 1, picture), 3);
  EXPECT_TRUE(picture.IsEmpty()) << "the cache took it";
  ASSERT_NE(wnd->GetImageCache()->GetImage(2, 1), nullptr);
  EXPECT_EQ(wnd->GetImageCache()->GetImage(2, 1)->GetWidth(), 400);
  EXPECT_EQ((wnd->loads[{2, 1}]), 0) << "nothing to load";
  int width = 0, height = 0;
  wnd->GetVW(3)->GetWorldSize(width, height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 100);
  // The transform takes the picture as its world and fits it to the 96 x 86 area. Width is the
  // limit, since 96 / 400 = 0.24 is less than 86 / 100, so the zoom is 2400.
  EXPECT_EQ(wnd->Zoom(3), 96 * 10000 / 400) << "fitted to the cell";

  ASSERT_TRUE(picture.Create(10, 10, 24));
  ASSERT_TRUE(wnd->SetFilter(0x01));  // there is no store to ask: the filter refuses
  EXPECT_EQ(wnd->InsertItem(3, 1), CQVBDEUIImageListWndList::kFilteredOut);
  // With a picture the refusal is -1 rather than kFilteredOut, and the bitmap is not taken.
  EXPECT_EQ(wnd->InsertItem(3, 1, picture), -1);
  EXPECT_FALSE(picture.IsEmpty()) << "a refused picture stays the caller's";
  // Page 0 is refused here as it is in the list.
  EXPECT_EQ(wnd->InsertItem(0, 1, picture), -1);
}

TEST_F(Thumbs, RefreshReadsTheStoreAndGoesToTheTop) {
  ThumbStore store;
  store.Add(1, 1, 8, 0);
  store.Add(1, 2, 8, 0);
  store.Add(2, 1, 24, 0);
  Make(20);
  // The helper now points at the three stored images. The 20 that Make inserted are replaced on
  // Refresh.
  store.Address(wnd->m_helper);
  // Selecting 13 scrolls to the row at 12. The refresh must therefore clear both the selection and
  // the first index.
  ASSERT_TRUE(wnd->SelectItem(13));
  ASSERT_TRUE(wnd->Refresh());
  EXPECT_EQ(wnd->GetImageCount(), 3);
  EXPECT_EQ(wnd->FindItem(2, 1), 2);
  int selected = 0;
  wnd->GetSelectedIndex(selected);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(wnd->m_nFirstIndex, 0);
  EXPECT_EQ(wnd->GetImageCache()->GetCount(), 3) << "the visible pictures, loaded anew";

  // The store has no document 5. The window's Refresh still returns TRUE and leaves the window
  // empty.
  wnd->m_helper.SetActiveDocument(5);
  EXPECT_TRUE(wnd->Refresh()) << "a store that cannot be read leaves an empty window";
  EXPECT_EQ(wnd->GetImageCount(), 0);

  // Without a list, Refresh, InsertItem, DeleteItem and FindItem all fail.
  wnd->withList = false;
  EXPECT_FALSE(wnd->Refresh());
  EXPECT_EQ(wnd->InsertItem(1, 1), -1);
  EXPECT_FALSE(wnd->DeleteItem(0));
  EXPECT_EQ(wnd->FindItem(1, 1), -1);
}

TEST_F(Thumbs, SelectingBringsTheImageIntoView) {
  Make(20);
  struct Case {
    const char* what;
    int index;
    int selected, first;
  } cases[] = {
      {"below the window: its row comes first", 13, 13, 12},
      {"visible: nothing moves", 15, 15, 12},
      {"above the window", 5, 5, 4},
      {"none: back to the top", -1, -1, 0},
  };
  // Cases run in order, each from where the last left off. 13 lies below rows 0 to 2, so its row
  // at 12 comes first. 15 is among the indexes 12 to 19 then shown, so nothing moves. 5 lies
  // above, so its row at 4 comes first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wnd->SelectItem(c.index);
    int selected = -2;
    wnd->GetSelectedIndex(selected);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(wnd->m_nFirstIndex, c.first);
  }
  // SelectItem with a page and an image selects by address: (1,7) is index 6.
  EXPECT_TRUE(wnd->SelectItem(1, 7));
  int selected = -2;
  wnd->GetSelectedIndex(selected);
  EXPECT_EQ(selected, 6);
  // An absent address still returns TRUE, but it clears the selection and goes back to the top.
  EXPECT_TRUE(wnd->SelectItem(1, 99)) << "absent: no selection, at the top";
  wnd->GetSelectedIndex(selected);
  EXPECT_EQ(selected, -1);
  EXPECT_EQ(wnd->m_nFirstIndex, 0);
}

TEST_F(Thumbs, ZoomToolAddsOnePercentAPixelAndStopsAtFit) {
  Make(4);
  wnd->View(0, 10000);
  wnd->View(1, 10000);
  // The width is the limit, since 96 / 200 = 0.48 is less than 86 / 150, about 0.57, so fit is
  // 4800.
  const int fit = 96 * 10000 / 200;  // image area 96 x 86, picture 200 x 150
  const CPoint start = wnd->ImageTopLeft(0) + CPoint(40, 40);
  // (50,5) lies in cell 0's caption strip, which runs from y 2 to 12.
  EXPECT_FALSE(wnd->Zoom_Start(0, CPoint(50, 5))) << "a caption is not an image";
  ASSERT_TRUE(wnd->Zoom_Start(0, start));
  // The window holds the mouse capture for as long as the drag lasts.
  EXPECT_EQ(CWnd::GetCapture(), wnd.get());
  // Each move is measured from the zoom the drag began with, not from the last move. 30 pixels
  // down gives 13000, and 30 up gives 7000.
  ASSERT_TRUE(wnd->Zoom_Move(0, start + CPoint(0, 30)));
  EXPECT_EQ(wnd->Zoom(0), 13000);
  ASSERT_TRUE(wnd->Zoom_Move(0, start + CPoint(0, -30)));
  EXPECT_EQ(wnd->Zoom(0), 7000);
  ASSERT_TRUE(wnd->Zoom_Move(0, start + CPoint(-300, -400)));
  EXPECT_EQ(wnd->Zoom(0), fit) << "not below the fit zoom";
  EXPECT_EQ(wnd->Zoom(1), 10000) << "other cells stay";
  // The shift drag of (18,24) is 30 pixels long and gives the same 13000 as (0,30). With shift,
  // cell 1 also goes from 10000 to 13000.
  ASSERT_TRUE(wnd->Zoom_Move(MK_SHIFT, start + CPoint(18, 24)));
  EXPECT_EQ(wnd->Zoom(0), 13000);
  EXPECT_EQ(wnd->Zoom(1), 13000) << "shift zooms every cell";
  // Ending the drag releases the capture, and later moves are refused.
  ASSERT_TRUE(wnd->Zoom_End(0, start));
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_FALSE(wnd->Zoom_Move(0, start)) << "no drag under way";
}

TEST_F(Thumbs, ScrollToolMovesTheOriginByTheDragInImagePixels) {
  Make(4);
  // At 20000 a view pixel is half an image pixel. A drag of (-20,-10) moves the origin by (10,5)
  // the opposite way, so (10,10) becomes (20,15).
  wnd->View(0, 20000, 10, 10);
  wnd->View(1, 20000, 50, 50);
  const CPoint start = wnd->ImageTopLeft(0) + CPoint(40, 40);
  ASSERT_TRUE(wnd->CommonTool_Start(0, start));
  ASSERT_TRUE(wnd->Scroll_Move(0, start + CPoint(-20, -10)));
  EXPECT_EQ(wnd->Origin(0), CPoint(20, 15));
  EXPECT_EQ(wnd->Origin(1), CPoint(50, 50));
  // With shift, every cell scrolls from its origin at the drag's start. (10,0) is 5 image pixels,
  // so 10 - 5 = 5 and 50 - 5 = 45.
  ASSERT_TRUE(wnd->Scroll_Move(MK_SHIFT, start + CPoint(10, 0)));
  EXPECT_EQ(wnd->Origin(0), CPoint(5, 10)) << "from the origin at the start of the drag";
  EXPECT_EQ(wnd->Origin(1), CPoint(45, 50));
  wnd->CommonTool_End(0, start);
}

TEST_F(Thumbs, RegionHandlesResizeWithinTheImage) {
  Make(4);
  // At 1:1, image pixels equal view pixels from ImageTopLeft, so grab and to are added straight to
  // area.
  wnd->View(0, 10000);
  const CPoint area = wnd->ImageTopLeft(0);
  struct Case {
    const char* what;
    CRect region;
    CPoint grab;  // in image pixels
    int handle;
    CPoint to;
    CRect result;
  } cases[] = {
      {"top-left past the opposite corner", CRect(10, 10, 50, 50), CPoint(10, 10), 0, CPoint(70, 80), CRect(50, 50, 70, 80)},
      {"top middle moves the top only", CRect(10, 10, 50, 50), CPoint(30, 10), 1, CPoint(90, 20), CRect(10, 20, 50, 50)},
      {"bottom-right out of the image", CRect(10, 10, 50, 50), CPoint(50, 50), 7, CPoint(250, 170), CRect(10, 10, 200, 150)},
      {"right edge left of the image", CRect(10, 10, 50, 50), CPoint(50, 30), 4, CPoint(-20, 30), CRect(0, 10, 10, 50)},
  };
  // The cases show handle 0 at the top-left, 1 at the top middle, 4 at the right middle and 7 at
  // the bottom-right. A top-left dragged past (50,50) to (70,80) flips to (50,50,70,80). A point
  // outside the 200 x 150 picture is cut to its edge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wnd->regions[0] = c.region;
    int handle = -1;
    ASSERT_EQ(wnd->HitTestOctopod(area + c.grab, handle), 0);
    EXPECT_EQ(handle, c.handle);
    ASSERT_TRUE(wnd->OctopodSize_Start(0, area + c.grab));
    ASSERT_TRUE(wnd->OctopodSize_Move(0, area + c.to));
    EXPECT_EQ(wnd->regions[0], c.result);
    // Each drag is ended before the next case starts its own.
    wnd->CommonTool_End(0, area);
  }
  wnd->regions[0] = CRect();
  int handle = -1;
  // An empty region has no handles, so no resize can start.
  EXPECT_EQ(wnd->HitTestOctopod(area, handle), -1) << "an empty region has no handles";
  EXPECT_FALSE(wnd->OctopodSize_Start(0, area));
}

TEST_F(Thumbs, AMovedRegionStopsWholeAtTheImageEdge) {
  Make(4);
  wnd->View(0, 10000);
  const CPoint area = wnd->ImageTopLeft(0);
  struct Case {
    const char* what;
    CRect region;
    CPoint by;
    CRect result;
  } cases[] = {
      {"left against the edge keeps its size", CRect(0, 0, 20, 20), CPoint(-5, 0), CRect(0, 0, 20, 20)},
      {"inside", CRect(0, 0, 20, 20), CPoint(5, 3), CRect(5, 3, 25, 23)},
      {"far past the bottom-right corner", CRect(10, 10, 30, 40), CPoint(500, 500), CRect(180, 120, 200, 150)},
      {"larger than the image: cut to it", CRect(0, 0, 300, 20), CPoint(7, 0), CRect(0, 0, 200, 20)},
  };
  // The grab point is 5 pixels inside the region's top-left, so it hits the region's inside. A
  // move keeps the size and stops at the picture's edge, so a 20 x 30 region pushed far lands at
  // (180,120,200,150).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wnd->regions[0] = c.region;
    const CPoint inside = area + CPoint(c.region.left + 5, c.region.top + 5);
    ASSERT_EQ(wnd->HitTestOctopodHeart(inside), 0);
    ASSERT_TRUE(wnd->OctopodMove_Start(0, inside));
    ASSERT_TRUE(wnd->OctopodMove_Move(0, inside + c.by));
    EXPECT_EQ(wnd->regions[0], c.result);
    wnd->CommonTool_End(0, inside);
  }
  // With no drag under way, a move is refused.
  EXPECT_FALSE(wnd->OctopodMove_Move(0, area)) << "no drag under way";
}

TEST_F(Thumbs, TheRubberBandDrawsANewRegionOrIsCancelled) {
  Make(4);
  // At 5000 each view pixel covers two image pixels.
  wnd->View(1, 5000);  // half size: view pixels are two image pixels
  const CPoint area = wnd->ImageTopLeft(1);
  // The drag is queued as messages before OctopodSize_Init, which reads them. The press at (10,10)
  // and the release at (60,40) in view pixels double to (20,20) and (120,80).
  wnd->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.x + 60, area.y + 40));
  wnd->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(area.x + 60, area.y + 40));
  ASSERT_TRUE(wnd->OctopodSize_Init(0, area + CPoint(10, 10)));
  EXPECT_EQ(wnd->regions[1], CRect(20, 20, 120, 80));

  // The release at (300,300) is (600,600) in image pixels, which is cut to the 200 x 150 picture.
  wnd->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.x + 300, area.y + 300));
  wnd->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(area.x + 300, area.y + 300));
  ASSERT_TRUE(wnd->OctopodSize_Init(0, area + CPoint(80, 60)));
  EXPECT_EQ(wnd->regions[1], CRect(160, 120, 200, 150)) << "cut to the image";

  wnd->PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(area.x + 30, area.y + 30));
  // A right-button press during the band cancels it. Init returns FALSE and the region stays as it
  // was.
  wnd->PostMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(area.x + 30, area.y + 30));
  EXPECT_FALSE(wnd->OctopodSize_Init(0, area + CPoint(5, 5)));
  EXPECT_EQ(wnd->regions[1], CRect(160, 120, 200, 150)) << "cancelled: unchanged";
  // (150,5) is in cell 1's caption, not in an image area.
  EXPECT_FALSE(wnd->OctopodSize_Init(0, CPoint(150, 5))) << "on a caption";
}

TEST_F(Thumbs, FlagMarksToggleBitZeroAndKeepTheOtherBits) {
  Make(4);
  ASSERT_TRUE(wnd->list.SetFlags(1, 0x80));
  // Cell 1 spans x 102 to 198 from top 2, so its flag box covers x 186 to 198 and y 2 to 12, and
  // (193,7) is inside it.
  const CPoint box(198 - 5, 2 + 5);  // the flag box of cell 1
  EXPECT_EQ(wnd->HitTestFlag(box), 1);
  // Only bit 0 flips: 0x80 becomes 0x81 and then goes back to 0x80.
  ASSERT_TRUE(wnd->Flag_Toggle(0, box));
  DWORD flags = 0;
  wnd->list.GetFlags(1, flags);
  EXPECT_EQ(flags, 0x81u);
  ASSERT_TRUE(wnd->Flag_Toggle(0, box));
  wnd->list.GetFlags(1, flags);
  EXPECT_EQ(flags, 0x80u);
  // (150,50) is inside cell 1 but outside its flag box.
  EXPECT_FALSE(wnd->Flag_Toggle(0, CPoint(150, 50))) << "beside the box";

  // FlagAll sets bit 0 on every image, and GetImageFlag reports it as 1.
  ASSERT_TRUE(wnd->FlagAll(TRUE));
  for (int i = 0; i < 4; ++i) {
    int flag = 0;
    EXPECT_TRUE(wnd->GetImageFlag(i, flag));
    EXPECT_EQ(flag, 1) << i;
  }
  // Index 2 has only bit 0 from FlagAll, so clearing it leaves 0.
  ASSERT_TRUE(wnd->Flag(2, FALSE));
  wnd->list.GetFlags(2, flags);
  EXPECT_EQ(flags, 0u);
  // Index 9 is past the four images, so the call fails.
  EXPECT_FALSE(wnd->Flag(9, TRUE));
}

TEST_F(Thumbs, PanCommandsZoomAndScrollTheSelectedOrEveryCell) {
  Make(4);
  const int fit = 96 * 10000 / 200;
  struct Case {
    const char* what;
    int mode, step;
    int zoom;
    CPoint origin;  // before
    int zoomAfter;
    CPoint originAfter;
  } cases[] = {
      {"fit", 0, 0, 10000, CPoint(0, 0), fit, CPoint(0, -14)},
      {"1:1", 1, 0, 5000, CPoint(0, -14), 10000, CPoint(0, 0)},
      {"zoom in", 2, 500, 10000, CPoint(0, 0), 10500, CPoint(0, 0)},
      {"zoom out stops at fit", 3, 500, 5000, CPoint(0, 0), fit, CPoint(0, -14)},
      {"right", 5, 30, 10000, CPoint(0, 0), 10000, CPoint(30, 0)},
      {"left stops at the edge", 4, 30, 10000, CPoint(10, 0), 10000, CPoint(0, 0)},
      {"down stops at the edge", 7, 1000, 10000, CPoint(0, 0), 10000, CPoint(0, 64)},
      {"up", 6, 20, 10000, CPoint(0, 50), 10000, CPoint(0, 30)},
      {"left edge", 8, 0, 10000, CPoint(50, 20), 10000, CPoint(0, 20)},
      {"right edge", 9, 0, 10000, CPoint(0, 20), 10000, CPoint(104, 20)},
      {"top edge", 10, 0, 10000, CPoint(50, 20), 10000, CPoint(50, 0)},
      {"bottom edge", 11, 0, 10000, CPoint(50, 0), 10000, CPoint(50, 64)},
      {"unknown: only kept inside", 42, 0, 10000, CPoint(-50, 500), 10000, CPoint(0, 64)},
  };
  // Each case sets cell 0's zoom and origin, runs PanItem, and checks both. At 1:1 the 200 x 150
  // picture in the 96 x 86 area can scroll 104 right and 64 down, which gives the edge values and
  // the stopping points. Unknown mode 42 only pulls (-50,500) back to (0,64).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    wnd->View(0, c.zoom, c.origin.x, c.origin.y);
    ASSERT_TRUE(wnd->PanItem(0, c.mode, c.step));
    EXPECT_EQ(wnd->Zoom(0), c.zoomAfter);
    EXPECT_EQ(wnd->Origin(0), c.originAfter);
  }

  for (int cell = 0; cell < 4; ++cell) wnd->View(cell, 10000);
  // Pan acts on the selected cell, so with nothing selected it fails.
  EXPECT_FALSE(wnd->Pan(2, FALSE, 500)) << "nothing selected";
  wnd->SelectItem(2);
  ASSERT_TRUE(wnd->Pan(2, FALSE, 500));
  EXPECT_EQ(wnd->Zoom(2), 10500);
  EXPECT_EQ(wnd->Zoom(1), 10000);
  // TRUE applies the step to every cell, so cell 2 gets a second 500 and reaches 11000.
  ASSERT_TRUE(wnd->Pan(2, TRUE, 500));
  EXPECT_EQ(wnd->Zoom(1), 10500);
  EXPECT_EQ(wnd->Zoom(2), 11000);
}

TEST_F(Thumbs, MagnifiesAtTwiceTheScaleOnScreenOrAsSet) {
  Make(4);
  EXPECT_EQ(wnd->MagnifyZoom(5000, 100, CSize(1000, 800)), 1000) << "shown at 1/20: magnified at 1/10";
  EXPECT_EQ(wnd->MagnifyZoom(1, 10, CSize(100000, 100000)), 30) << "too small: the whole picture in 400 x 300";
  // With m_bMagnifierFixedZoom set, the same arguments give 20000 instead of 1000.
  wnd->m_bMagnifierFixedZoom = TRUE;
  EXPECT_EQ(wnd->MagnifyZoom(5000, 100, CSize(1000, 800)), 20000);
  // Nothing to magnify from: the window has no loader for the larger picture.
  EXPECT_FALSE(wnd->AutoMagnify(wnd->ImageTopLeft(0) + CPoint(5, 5), VK_LBUTTON, 0));
  EXPECT_FALSE(wnd->AutoMagnify(wnd->ImageTopLeft(0) + CPoint(5, 5), VK_LBUTTON, 500)) << "the key is not held";
}

TEST_F(Thumbs, AloneTheWindowHitsNoAreaAndDrawsNoRegionOrFlag) {
  // The region and the flag are both set, so the missing areas are the only reason none of them is
  // hit or drawn.
  Make(4, 4, 3, 400, 300, false);
  wnd->regions[0] = CRect(10, 10, 50, 50);
  ASSERT_TRUE(wnd->list.SetFlags(0, 1));
  wnd->View(0, 10000);
  const CPoint inCell(50, 50);
  int handle = -1;
  // (50,50) lies inside cell 0, yet the caption, image, flag and region tests all miss, and
  // CommonTool_Start finds nothing to start on.
  EXPECT_EQ(wnd->HitTestItem(inCell), 0) << "the cell itself is there";
  EXPECT_EQ(wnd->HitTestCaptionArea(inCell), -1);
  EXPECT_EQ(wnd->HitTestImageArea(inCell), -1);
  EXPECT_EQ(wnd->HitTestFlag(CPoint(92, 5)), -1);
  EXPECT_EQ(wnd->HitTestOctopod(CPoint(12, 12), handle), -1);
  EXPECT_EQ(wnd->HitTestOctopodHeart(inCell), -1);
  EXPECT_FALSE(wnd->CommonTool_Start(0, inCell));
  // Four images fill row 0 only, so (50,150) in row 1 hits no item.
  EXPECT_EQ(wnd->HitTestItem(CPoint(50, 150)), -1) << "a cell without an image";

  // The frame layer draws the region and the flag; without areas the cell stays one colour.
  wnd->UpdateLayout();
  const QImage shot = Shot();
  // Every pixel of cell 0's inset rectangle, from 2 to 97 on both axes, must match the one at
  // (2,2).
  const QRgb plain = shot.pixel(2, 2);
  for (int y = 2; y < 98; ++y)
    for (int x = 2; x < 98; ++x) ASSERT_EQ(shot.pixel(x, y), plain) << x << "," << y;
}

// The region of a selected and an unselected image and their flag marks, as a user sees them.
TEST_F(Thumbs, PaintsRegionsShadedWithHandlesOnTheSelectedImageAndFlagCrosses) {
  // A window 400 wide in 2 columns and 200 high in 1 row gives 200 x 200 cells, inset to 196. The
  // 10-pixel caption leaves an image area 186 high.
  Make(4, 2, 1, 400, 200);  // cells of 196 x 196, image areas of 196 x 186
  for (int cell = 0; cell < 2; ++cell) wnd->View(cell, 10000);
  wnd->regions[0] = CRect(20, 20, 120, 100);
  wnd->regions[1] = CRect(20, 20, 120, 100);
  // Cell 1 is selected and flagged, and cell 0 is neither, so each check compares the two.
  wnd->SetSelectedIndex(1, FALSE);
  ASSERT_TRUE(wnd->list.SetFlags(1, 1));
  wnd->UpdateLayout();
  const QImage shot = Shot();
  // The shot is saved to the artifact folder for viewing. The checks do not read the file back.
  QDir().mkpath(QStringLiteral(QV_TEST_ARTIFACT_DIR));
  shot.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/thumbnail_regions.png"));

  for (int cell = 0; cell < 2; ++cell) {
    SCOPED_TRACE(cell);
    const CPoint o = wnd->ImageTopLeft(cell);
    // The selected cell expects a green frame and shade, and the unselected one a grey frame with
    // a white shade.
    const QRgb frame = cell == 1 ? qRgb(0, 128, 0) : qRgb(225, 225, 225);
    const QRgb shade = cell == 1 ? qRgb(150, 225, 100) : qRgb(255, 255, 255);
    // At 1:1 the region's top edge is row 20 of the image area.
    EXPECT_EQ(shot.pixel(o.x + 40, o.y + 20), frame) << "the top edge";
    EXPECT_EQ(shot.pixel(o.x + 10, o.y + 10), qRgb(255, 255, 255)) << "outside the region";
    // Inside, a checkerboard of the shade and black over the white picture.
    const QRgb a = shot.pixel(o.x + 60, o.y + 50), b = shot.pixel(o.x + 61, o.y + 50);
    EXPECT_NE(a, b);
    EXPECT_TRUE((a == shade && b == qRgb(0, 0, 0)) || (b == shade && a == qRgb(0, 0, 0)));
    EXPECT_EQ(shot.pixel(o.x + 60, o.y + 51), b);
  }
  const CPoint selected = wnd->ImageTopLeft(1);
  // (119,99) is the last pixel of region (20,20,120,100), where the selected region has a handle.
  EXPECT_EQ(shot.pixel(selected.x + 119, selected.y + 99), qRgb(0, 255, 0)) << "a handle of the selected region";
  const CPoint unselected = wnd->ImageTopLeft(0);
  // Just outside that corner, the unselected cell must not show frame colour, because it has no
  // handles there.
  EXPECT_NE(shot.pixel(unselected.x + 122, unselected.y + 102), qRgb(225, 225, 225)) << "no handles unselected";

  CRect cell1;
  ASSERT_TRUE(wnd->GetItemRect(1, cell1));
  // Built from the cell rectangle the same way GetFlagArea builds it.
  const CRect box(cell1.right - 12, cell1.top, cell1.right, cell1.top + 10);
  EXPECT_EQ(shot.pixel(box.left, box.top), qRgb(0, 0, 255)) << "the flag box";
  EXPECT_EQ(shot.pixel(box.left + 5, box.top + 5), qRgb(0, 0, 255)) << "crossed: flagged";
  CRect cell0;
  ASSERT_TRUE(wnd->GetItemRect(0, cell0));
  EXPECT_EQ(shot.pixel(cell0.right - 12, cell0.top), qRgb(0, 0, 255));
  // (right - 7, top + 5) is in the middle of the box, which is blue only when the cross is drawn.
  EXPECT_NE(shot.pixel(cell0.right - 7, cell0.top + 5), qRgb(0, 0, 255)) << "not flagged: no cross";
}

}  // namespace
