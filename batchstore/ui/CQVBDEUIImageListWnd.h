#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIImageListWnd: the thumbnails of one document of a stored batch, in a grid of cells over
// the framework's image grid. Each cell shows one image, named by its page and image ID through
// an image list; the decoded pictures of the visible cells are kept in a cache and every layout
// change lets go of the others.
//
// The class is a framework for the capture programs' windows: which list it shows, how pictures
// are loaded (for the cells and for the magnifier), where the images' regions are kept, and the
// caption, image and flag areas of a cell are virtual operations that do nothing here. A cell is
// painted in three layers (content, frame, over), also left to derived windows, which may draw
// an image's region (DrawOctopod) and flag mark (DrawFlag) in them.
//
// The region of an image is a rectangle in image pixels, shown as a shaded frame with eight
// handles (0 top-left, 1 top, 2 top-right, 3 left, 4 right, 5 bottom-left, 6 bottom,
// 7 bottom-right). The mouse tools are protected steps that a derived window calls from its own
// mouse handlers: Start on button-down, Move on mouse-move, End on button-up. Each cell keeps a
// view transform (zoom in ten-thousandths, origin in image pixels) with a saved copy.
//
// UI thread, except that painting a cell and discarding cached pictures take the window's lock,
// and the list and the cache lock themselves.

#include "batchstore/CQVBDEHelper.h"
#include "batchstore/ui/CQVBDEUIImageListWndCache.h"
#include "batchstore/ui/CQVBDEUIImageListWndList.h"
#include "framework/views/CQVImageListWnd.h"
#include "platform/core/sync.h"

class CQVBDEUIImageListWnd : public CQVImageListWnd {
  DECLARE_DYNAMIC(CQVBDEUIImageListWnd)
public:
  // Modes of Pan and PanItem.
  enum PanMode {
    kPanFit = 0,
    kPanActualSize = 1,
    kPanZoomIn = 2,
    kPanZoomOut = 3,
    kPanLeft = 4,
    kPanRight = 5,
    kPanUp = 6,
    kPanDown = 7,
    kPanLeftEdge = 8,
    kPanRightEdge = 9,
    kPanTopEdge = 10,
    kPanBottomEdge = 11,
  };

  // Paints through the off-screen buffer, in the fixed columns-and-rows layout.
  CQVBDEUIImageListWnd();

  // Through the list; FALSE (or -1) without one.
  BOOL SetFilter(DWORD filter);
  BOOL GetFilter(DWORD& filter);
  int FindItem(ULONG page, ULONG image);
  // The list's insert with the filter check: the index, or the list's negative result.
  int InsertItem(ULONG page, ULONG image);
  // Inserts and hands the picture to the cache (the caller's handle is left empty); a visible new
  // image is fitted into its cell and painted. The index, -1 on any failure.
  int InsertItem(ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  BOOL DiscardImage(ULONG page, ULONG image);
  BOOL DiscardAllImages();
  // Empties list and cache, goes to the top without a selection and refills the list from the
  // store. TRUE whenever there is a list, also when the store could not be read.
  BOOL Refresh();
  // Selects without painting; an image outside the visible cells (negative: the first) becomes the
  // first visible one. FALSE when there is no such image to show.
  BOOL SelectItem(int index);
  BOOL SelectItem(ULONG page, ULONG image);
  BOOL Flag(int index, BOOL on);
  BOOL FlagAll(BOOL on);
  // Applies PanItem to every visible cell, or to the cell of the selected image only.
  BOOL Pan(int mode, BOOL all, int step);
  BOOL OctopodReset(int index);
  BOOL OctopodResetAll();

  // ---- what derived windows supply; here they do nothing ----
  virtual CQVBDEUIImageListWndList* OnGetImageList() { return nullptr; }
  virtual CQVBDEUIImageListWndCache* OnGetImageCache() { return &m_cache; }
  virtual BOOL OnLoadImageForDisplay(ULONG, ULONG, CQVBitmapHandle&) { return FALSE; }
  virtual BOOL OnLoadImageForMagnify(ULONG, ULONG, CQVBitmapHandle&) { return FALSE; }
  virtual BOOL GetImageRegion(int, CRect&) { return FALSE; }
  virtual BOOL SetImageRegion(int, CRect) { return FALSE; }
  // Bit 0 of the item's flags; the other bits are kept.
  virtual BOOL GetImageFlag(int index, int& flag);
  virtual BOOL SetImageFlag(int index, int flag);
  virtual void GetItemAreas(CRect, CRect&, CRect&) {}
  virtual void PaintContentLayer(CDC*, int, CRect, int, CQVBDEUIImageListWndItem*) {}
  virtual void PaintFrameLayer(CDC*, int, CRect, int, CQVBDEUIImageListWndItem*) {}
  virtual void PaintOverLayer(CDC*, int, CRect, int, CQVBDEUIImageListWndItem*) {}
  virtual void GetFlagArea(CRect, CRect&) {}

  int GetImageCount() override;
  // From the cache, else loaded for display into the cache; null on any failure.
  CQVBitmapHandle* GetImage(int index) override;
  // Cells larger than 10 pixels each way are inset by 2 pixels on every side.
  BOOL GetItemRect(int cell, CRect& rect) override;
  void OnUpdateLayoutAndCursor(int repaint) override;
  void OnLayoutChange() override;
  void OnPaintBackground(CDC* dc) override;
  void OnPaintItem(CDC* dc, int cell, int state) override;

  // Job root folder, batch and active document; copied into the list and the cache before each use.
  CQVBDEHelper m_helper;

protected:
  // The virtuals' objects with the window's address copied in; null when either fails.
  CQVBDEUIImageListWndList* GetImageList();
  CQVBDEUIImageListWndCache* GetImageCache();
  CQVBDEUIImageListWndItem* GetImageItem(int index);

  // The cell rectangle, then the derived window's areas in it; FALSE outside the grid.
  BOOL GetItemAreas(int cell, CRect& caption, CRect& image);
  BOOL GetFlagArea(int cell, CRect& flag);
  // Cells under the point, -1 for none; a cell counts only while it shows an image.
  int HitTestItem(CPoint point);
  int HitTestCaptionArea(CPoint point);
  int HitTestImageArea(CPoint point);
  int HitTestFlag(CPoint point);
  int HitTestOctopod(CPoint point, int& handle);
  int HitTestOctopodHeart(CPoint point);
  // The cell's transform, its image's region and the cell's image area; FALSE unless all are
  // there and the image area is not empty.
  BOOL PrepareOctopod(int cell, CDPXVWXform& transform, CRect& region, CRect& imageArea);

  void DrawOctopod(CDC* dc, int state, CRect cell, int index);
  void DrawFlag(CDC* dc, int state, CRect cell, int index);

  BOOL PanItem(int cell, int mode, int step);
  // Shows the magnifier for an image displayed from `display` and magnified from `magnify`.
  BOOL Magnify(CQVBitmapHandle* display, CDPXVWXform* transform, CPoint point, CRect imageArea,
               CQVBitmapHandle* magnify);
  // With a positive delay, first waits that long (in steps of 10 ms) for the key to stay down.
  BOOL AutoMagnify(CPoint point, int virtualKey, int delayMs);
  // The magnifier's zoom for an image shown at `displayZoom` from a display picture of
  // `displayWidth`, magnified from a picture of `magnifySize`.
  int MagnifyZoom(int displayZoom, int displayWidth, CSize magnifySize) const;

  // ---- mouse tools ----
  BOOL CommonTool_Start(UINT keys, CPoint point);
  BOOL Scroll_Start(UINT keys, CPoint point) { return CommonTool_Start(keys, point); }
  BOOL Zoom_Start(UINT keys, CPoint point) { return CommonTool_Start(keys, point); }
  // With MK_SHIFT every visible cell follows, each from its own saved transform.
  BOOL Scroll_Move(UINT keys, CPoint point);
  // One per cent of zoom per pixel from the start point, less when above it; never below fit.
  BOOL Zoom_Move(UINT keys, CPoint point);
  // Draws a new region as a rubber band; modal until the left button is released (the right
  // one cancels).
  BOOL OctopodSize_Init(UINT keys, CPoint point);
  BOOL OctopodSize_Start(UINT keys, CPoint point);
  BOOL OctopodSize_Move(UINT keys, CPoint point);
  BOOL OctopodMove_Start(UINT keys, CPoint point);
  // The region keeps its size: at the image's edge it stops instead of shrinking.
  BOOL OctopodMove_Move(UINT keys, CPoint point);
  BOOL Flag_Toggle(UINT keys, CPoint point);
  BOOL CommonTool_End(UINT keys, CPoint point);
  BOOL Scroll_End(UINT keys, CPoint point) { return CommonTool_End(keys, point); }
  BOOL Zoom_End(UINT keys, CPoint point) { return CommonTool_End(keys, point); }
  BOOL OctopodSize_End(UINT keys, CPoint point) { return CommonTool_End(keys, point); }
  BOOL OctopodMove_End(UINT keys, CPoint point) { return CommonTool_End(keys, point); }

  // The window's own erasing, not the grid's: the cells are painted off screen anyway.
  BOOL OnEraseBkgnd(CDC* dc) { return CWnd::OnEraseBkgnd(dc); }
  DECLARE_MESSAGE_MAP()

  CQVBDEUIImageListWndCache m_cache;
  CCriticalSection m_cs;
  int m_nHandleHalfSize { 3 };
  // Region colours, [0] unselected, [1] selected.
  COLORREF m_crOctopodPattern[2] { RGB(255, 255, 255), RGB(150, 225, 100) };
  COLORREF m_crOctopodFrame[2] { RGB(225, 225, 225), RGB(0, 128, 0) };
  COLORREF m_crOctopodHandle[2] { RGB(225, 225, 225), RGB(0, 255, 0) };
  COLORREF m_crRubberBand { RGB(0, 0, 0) };
  BOOL m_bAlwaysShowHandles { FALSE };
  // Flag-mark pens, [0] unselected, [1] selected.
  COLORREF m_crFlag[2] { RGB(0, 0, 255), RGB(0, 0, 255) };
  // The drag under way.
  UINT m_nToolKeys { 0 };
  CPoint m_ptToolStart { 0, 0 };
  int m_nToolCell { -1 };
  int m_nToolHandle { -1 };
  CRect m_rcToolRegion { 0, 0, 0, 0 };
  // The magnifier: lens size in pixels, and its zoom (a factor on the display's scale unless fixed).
  int m_nMagnifierWidth { 400 };
  int m_nMagnifierHeight { 300 };
  BOOL m_bMagnifierFixedZoom { FALSE };
  int m_nMagnifierZoom { 20000 };

private:
  // The image list changed: scroll bars, selection and the cache follow, without painting.
  void UpdateAfterListChange();
  // The item's address; FALSE without list or item.
  BOOL GetItemAddress(int index, ULONG& page, ULONG& image);
  // The region moved or resized from the drag's starting region, kept inside the image.
  // Starts a drag of the region of the image in `cell` by `handle` (-1: the whole region).
  BOOL BeginRegionTool(int cell, int handle, UINT keys, CPoint point);
  BOOL StoreToolRegion(CRect region);
  BOOL FailTool();
};
#pragma GCC visibility pop
