/*
 * Shows the current document's images in a grid of cells and pages through them. Loading a
 * document fills m_images; each move of the first shown index frees the bitmaps of items that
 * leave the cells, then repaints, so that only the pages in view keep bitmaps. Each cell is
 * painted in three passes: frame, content, overlay. A press held on a cell's image opens a
 * magnifier over a freshly loaded full image, turned like the cell. The store pointer has its own
 * lock; the paging indices are read and written without one.
 */
#include "viewer/browser/CIBSImageListWnd.h"

#include "framework/dialogs/CQVDialogHelper.h"
#include "framework/views/CQVMagnifier.h"
#include "platform/gdi/CBrush.h"
#include "platform/ui/win/windc.h"
#include "platform/ui/win/winctrl.h"

#include <algorithm>
#include <chrono>
#include <thread>

IMPLEMENT_DYNCREATE(CIBSImageListWnd, CQVImageListWnd)

namespace {
// Between checks of the held key, the queue is served and the loop sleeps this many milliseconds.
constexpr int kHoldPollMs = 10;

// Shows the wait cursor for a scope, when there is one.
class WaitCursor {
public:
  // SetCursor returns the cursor it replaces, which the destructor puts back; with no wait cursor,
  // nothing is set or restored.
  explicit WaitCursor(HCURSOR wait) : m_previous(wait ? ::SetCursor(wait) : nullptr), m_shown(wait != nullptr) {}
  ~WaitCursor() {
    if (m_shown) ::SetCursor(m_previous);
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

private:
  HCURSOR m_previous;
  bool m_shown;
};
}  // namespace

CIBSImageListWnd::CIBSImageListWnd() {
  m_bOffscreen = TRUE;
  m_nFlushInterval = 2;
  m_nHScrollMode = 0;
  m_nVScrollMode = 0;
  // Loaded once here, so each WaitCursor scope reuses the same system cursor.
  m_hWaitCursor = ::LoadCursorW(nullptr, IDC_WAIT);
}

void CIBSImageListWnd::SetStore(CIBSPlant* store) {
  // If the lock fails, the store is left unchanged; GetStore then answers null.
  CSingleLock lock(&m_storeLock);
  if (lock.Lock()) m_pStore = store;
}

CIBSPlant* CIBSImageListWnd::GetStore() {
  CSingleLock lock(&m_storeLock);
  return lock.Lock() ? m_pStore : nullptr;
}

CIBSImageListItem* CIBSImageListWnd::GetImageItem(int index) {
  CIBSImageList* list = GetImageList();
  return list ? list->GetItem(index) : nullptr;
}

int CIBSImageListWnd::GetImageCount() {
  CIBSImageList* list = GetImageList();
  return list ? list->GetCount() : 0;
}

// ---- The store's browser -----------------------------------------------------------------------

int CIBSImageListWnd::LoadDocument(CIBSDocument* document) {
  // The document is set before Load, because Load lists the files of the current document. The
  // indices are then reset, with -1 meaning nothing selected or focused.
  WaitCursor wait(m_hWaitCursor);
  m_images.SetDocument(document);
  m_images.Load();
  m_nFirstIndex = 0;
  m_nSelectedIndex = -1;
  m_nFocusedIndex = -1;
  OnSelChange();
  UpdateImageList();
  OnUpdateLayoutAndCursor(TRUE);
  // Whatever Load managed to add, because Load's result is not checked.
  return GetImageCount();
}

void CIBSImageListWnd::Empty(BOOL repaint) {
  // The items are removed before the document is cleared. With repaint FALSE, the window is only
  // invalidated, and only if it exists.
  m_images.RemoveAll();
  m_images.SetDocument(nullptr);
  m_nFirstIndex = 0;
  UpdateImageList();
  if (repaint) RefreshAll();
  else if (GetSafeHwnd()) Invalidate(FALSE);
}

// ---- Paging ------------------------------------------------------------------------------------

void CIBSImageListWnd::MoveFirstIndex(int index) {
  // No range check here: GoToImage, GoToLast and the paging calls choose the index.
  WaitCursor wait(m_hWaitCursor);
  m_nFirstIndex = index;
  OnLayoutChange();
  RepaintAllItems(nullptr, FALSE);
}

BOOL CIBSImageListWnd::GoToImage(int index) {
  // For example, with 5 images only indices 0 to 4 are accepted.
  if (index < 0 || index > GetImageCount() - 1) return FALSE;
  if (index != m_nFirstIndex) MoveFirstIndex(index);
  return TRUE;
}

BOOL CIBSImageListWnd::GoToFirst() {
  if (m_nFirstIndex != 0) MoveFirstIndex(0);
  return TRUE;
}

BOOL CIBSImageListWnd::GoToLast() {
  const int count = GetImageCount();
  if (count == 0) return FALSE;
  if (m_nFirstIndex != count - 1) MoveFirstIndex(count - 1);
  return TRUE;
}

BOOL CIBSImageListWnd::PagePrevious() {
  // For example, first 3 with 4 cells goes to 0; first 8 with 4 cells goes to 4.
  if (m_nFirstIndex == 0) return TRUE;
  const int cells = GetItemCount();
  MoveFirstIndex(m_nFirstIndex < cells ? 0 : m_nFirstIndex - cells);
  return TRUE;
}

BOOL CIBSImageListWnd::PageNext() {
  const int cells = GetItemCount();
  // For example, with 10 images and 4 cells, first 4 moves to 8 (8 ≤ 9), but first 8 fails because
  // 12 > 9. Without cells it fails too.
  if (cells < 1 || m_nFirstIndex + cells > GetImageCount() - 1) return FALSE;
  MoveFirstIndex(m_nFirstIndex + cells);
  return TRUE;
}

void CIBSImageListWnd::RefreshAll() { Repaint(TRUE, nullptr, FALSE); }

void CIBSImageListWnd::FreeBitmapsOutside(int first, int cells) {
  // Only items of the range last laid out, per m_nLastFirstIndex and m_nLastCellCount, that are
  // not in the new range lose their bitmaps. For example, last 0..3 and new first 4 with 4 cells
  // frees 0..3. A later GetBitmap reloads them from file.
  if (m_nLastFirstIndex < 0 || m_nLastCellCount <= 0) return;
  for (int index = m_nLastFirstIndex; index < m_nLastFirstIndex + m_nLastCellCount; ++index) {
    if (index >= first && index < first + cells) continue;
    if (CIBSImageListItem* item = GetImageItem(index)) item->FreeBitmap();
  }
}

// ---- Layout and painting -----------------------------------------------------------------------

BOOL CIBSImageListWnd::GetItemRect(int cell, CRect& rect) {
  if (!CQVImageListWnd::GetItemRect(cell, rect)) return FALSE;
  // A 2-pixel margin each way separates the cells. Rectangles of 10 pixels or less are left whole.
  if (rect.Width() > 10 && rect.Height() > 10) rect.DeflateRect(2, 2);
  return TRUE;
}

void CIBSImageListWnd::OnLayoutChange() {
  const int cells = GetItemCount();
  // The new first index and cell count decide which bitmaps go. SetVWArraySize then sizes one view
  // per cell before the base class lays out.
  FreeBitmapsOutside(m_nFirstIndex, cells);
  SetVWArraySize(cells);
  CQVImageListWnd::OnLayoutChange();
}

void CIBSImageListWnd::OnUpdateLayoutAndCursor(int repaint) {
  OnLayoutChange();
  UpdateScrollBars();
  if (!repaint || !GetSafeHwnd() || WaitForPaint(nullptr)) return;
  if (!m_bOffscreen) {
    RepaintBackground(nullptr, FALSE);
    RepaintAllItems(nullptr, FALSE);
    return;
  }
  CClientDC dc(this);
  if (!dc.GetSafeHdc()) return;
  CDC buffer;
  CBitmap* old = nullptr;
  // Without an offscreen buffer, the background and items are painted straight onto the window's
  // DC.
  if (!BeginPaintVBuffer(&dc, buffer, old)) {
    RepaintBackground(&dc, TRUE);
    RepaintAllItems(&dc, TRUE);
    return;
  }
  OnPaintBackground(&buffer);
  // The buffer's old bitmap is restored and the buffer deleted before the items are painted on the
  // window.
  buffer.SelectObject(old);
  buffer.DeleteDC();
  RepaintAllItems(&dc, FALSE);
}

void CIBSImageListWnd::OnPaintBackground(CDC* dc) {
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  PaintBackground_Frame(dc, &face);
}

void CIBSImageListWnd::OnPaintItem(CDC* dc, int cell, int flags) {
  CRect rect;
  if (!GetItemRect(cell, rect)) return;
  int index = -1;
  // A cell past the list keeps index -1 and a null item, yet all three passes still run for it.
  if (!ItemToIndex(cell, index)) index = -1;
  CIBSImageListItem* item = index >= 0 ? GetImageItem(index) : nullptr;
  PaintItemFrame(dc, flags, rect, index, item);
  PaintItemContent(dc, flags, rect, index, item);
  PaintItemOverlay(dc, flags, rect, index, item);
}

BOOL CIBSImageListWnd::GetItemLabel(int index, CString& label) {
  // A 1-based, zero-padded label: index 6 gives "007", and index 1234 gives "1235".
  label.Format(u"%03d", index + 1);
  return TRUE;
}

// ---- Magnifier ---------------------------------------------------------------------------------

void CIBSImageListWnd::MagnifyAt(int x, int y, int virtualKey, int holdMs) {
  // The handle is taken first, because dispatching messages may destroy the window. The top bit of
  // GetAsyncKeyState means the key is down right now.
  const HWND hwnd = GetSafeHwnd();
  // The press must last: the queue is served meanwhile, so that the release can be seen.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    if (!::IsWindow(hwnd) || !(::GetAsyncKeyState(virtualKey) & 0x8000)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(kHoldPollMs));
  }

  const CPoint point(x, y);
  int cell = -1;
  CRect cellRect, title, imageRect;
  if (!HitTest(point, cell) || !GetItemRect(cell, cellRect)) return;
  GetItemLayout(cellRect, title, imageRect);
  // Only a press on the image part of the cell magnifies, not one on its title.
  if (!imageRect.PtInRect(point)) return;
  int index = -1;
  if (!ItemToIndex(cell, index)) return;
  CIBSImageListItem* item = GetImageItem(index);
  CIBSImage* image = item ? item->GetSourceImage() : nullptr;
  if (!image) return;
  CQVBitmapHandle full;
  BOOL damaged = FALSE;
  CIBSImage::Refusal refusal = CIBSImage::refusalNone;
  // The whole image is read again from its file rather than taken from the painted bitmap, so the
  // lens shows full detail.
  if (!image->LoadShownImage(full, damaged, &refusal)) {
    // Which page and why, as its cell says it.
    CQVDialogHelper(this)._InfoMsg(CIBSImageListItem::DescribeRefusal(index + 1, image->GetPath(), refusal));
    return;
  }
  int rotation = 0;
  // The cell's total rotation is applied, so that the lens matches what the cell shows.
  if (item->GetRotation(rotation) && rotation != 0) full.Rotate(rotation, 0, 0);
  ShowMagnifier(GetImage(index), GetVW(cell), point, imageRect, &full);
}

BOOL CIBSImageListWnd::GetMagnifierView(CQVBitmapHandle* painted, CDPXVWXform* transform, CPoint point,
                                        CRect imageRect, CQVBitmapHandle* full, CIBSMagnifierView& view) {
  if (!painted || !full || !transform || painted->GetWidth() < 1 || painted->GetHeight() < 1 ||
      full->GetWidth() < 1 || full->GetHeight() < 1)
    return FALSE;
  view.screenPoint = point;
  ClientToScreen(&view.screenPoint);

  POINT world;
  transform->ViewToWorld(point.x - imageRect.left, point.y - imageRect.top, world);
  // Painted-bitmap coordinates are scaled to the full image in 64-bit arithmetic. For example,
  // world.x 250 on a painted width of 1000 with a full width of 4000 gives 1000.
  view.sourcePoint.x = static_cast<int>(static_cast<long long>(world.x) * full->GetWidth() / painted->GetWidth());
  view.sourcePoint.y = static_cast<int>(static_cast<long long>(world.y) * full->GetHeight() / painted->GetHeight());

  view.bounds = imageRect;
  ClientToScreen(&view.bounds);
  if (view.bounds.IsRectEmpty()) return FALSE;
  // Where the image is narrower or lower than its rectangle, the lens keeps to the image.
  int zoomX, zoomY, worldWidth, worldHeight;
  transform->GetZoom(zoomX, zoomY);
  transform->GetWorldSize(worldWidth, worldHeight);
  // fit is the zoom at which the world fills the extent. Below it, the image is smaller than its
  // rectangle, and the margin on each side is extent*(fit-zoom)/fit/2. For example, extent 400,
  // world 800 and zoom fit/2 give a margin of 100.
  const auto shrink = [](int extent, int world, int zoom) {
    if (world < 1) return 0;
    const long long fit = static_cast<long long>(extent) * CDPXVWXform::kUnitScale / world;
    return fit > zoom && fit > 0 ? static_cast<int>(extent * (fit - zoom) / fit / 2) : 0;
  };
  const int dx = shrink(view.bounds.Width(), worldWidth, zoomX);
  const int dy = shrink(view.bounds.Height(), worldHeight, zoomY);
  view.bounds.DeflateRect(dx, dy);
  // The lens never magnifies less than the unit scale.
  view.zoom = std::max(m_nMagnifierZoom, CDPXVWXform::kUnitScale);
  return TRUE;
}

void CIBSImageListWnd::ShowMagnifier(CQVBitmapHandle* painted, CDPXVWXform* transform, CPoint point, CRect imageRect,
                                     CQVBitmapHandle* full) {
  CIBSMagnifierView view;
  if (!GetMagnifierView(painted, transform, point, imageRect, full, view)) return;
  // While the magnifier runs, mouse input comes to this window. Capture is released only if this
  // window still holds it.
  SetCapture();
  ViewMagnifier(full, view);
  if (GetCapture() == this) ReleaseCapture();
}

void CIBSImageListWnd::ViewMagnifier(CQVBitmapHandle* full, const CIBSMagnifierView& view) {
  CQVMagnifier::View(this, full, view.screenPoint, view.sourcePoint, view.bounds, m_nMagnifierWidth,
                     m_nMagnifierHeight, view.zoom);
}
