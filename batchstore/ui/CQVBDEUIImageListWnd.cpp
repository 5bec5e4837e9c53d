/*
 * The window reaches its image list and picture cache only through GetImageList and GetImageCache,
 * which first copy the window's address record into them, so every list or cache call works on the
 * window's current job root, batch and document. GetImage looks a picture up in the cache by the
 * item's page and image ID and, on a miss, loads it through the derived window. Each list edit is
 * followed by UpdateAfterListChange and then a repaint. OnLayoutChange prunes the cache to the
 * pictures of the cells now shown. The window's lock guards the discards and the painting of a
 * cell.
 */
#include "batchstore/ui/CQVBDEUIImageListWnd.h"

#include "platform/gdi/CBrush.h"
#include "platform/ui/win/winuser.h"

IMPLEMENT_DYNAMIC(CQVBDEUIImageListWnd, CQVImageListWnd)

BEGIN_MESSAGE_MAP(CQVBDEUIImageListWnd, CQVImageListWnd)
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CQVBDEUIImageListWnd::CQVBDEUIImageListWnd() {
  m_bOffscreen = TRUE;
  m_nLayoutMode = 2;
}

// ---- List and cache ----------------------------------------------------------------------------

CQVBDEUIImageListWndList* CQVBDEUIImageListWnd::GetImageList() {
  CQVBDEUIImageListWndList* list = OnGetImageList();
  // When the address cannot be copied, the list is withheld, so callers act as if there were no
  // list rather than read a stale batch or document.
  return list && list->m_helper.SyncFrom(&m_helper) ? list : nullptr;
}

CQVBDEUIImageListWndCache* CQVBDEUIImageListWnd::GetImageCache() {
  CQVBDEUIImageListWndCache* cache = OnGetImageCache();
  return cache && cache->m_helper.SyncFrom(&m_helper) ? cache : nullptr;
}

CQVBDEUIImageListWndItem* CQVBDEUIImageListWnd::GetImageItem(int index) {
  CQVBDEUIImageListWndList* list = GetImageList();
  return list ? list->GetItem(index) : nullptr;
}

BOOL CQVBDEUIImageListWnd::GetItemAddress(int index, ULONG& page, ULONG& image) {
  CQVBDEUIImageListWndItem* item = GetImageItem(index);
  return item && item->GetAddress(page, image);
}

int CQVBDEUIImageListWnd::GetImageCount() {
  CQVBDEUIImageListWndList* list = GetImageList();
  // A negative count from the list becomes 0, so loops over GetImageCount simply do not run.
  return list ? std::max(list->GetCount(), 0) : 0;
}

CQVBitmapHandle* CQVBDEUIImageListWnd::GetImage(int index) {
  ULONG page = 0, image = 0;
  CQVBDEUIImageListWndCache* cache = GetImageCache();
  // Both the cache and the item's address are needed; a missing list or item yields null just like
  // a failed load.
  if (!cache || !GetItemAddress(index, page, image)) return nullptr;
  if (CQVBitmapHandle* cached = cache->GetImage(page, image)) return cached;
  // On a miss the picture is loaded into a local handle and handed to the cache, which takes it
  // over; the pointer returned is the cache's own copy.
  CQVBitmapHandle loaded;
  if (!OnLoadImageForDisplay(page, image, loaded)) return nullptr;
  return cache->SetImage(page, image, loaded);
}

BOOL CQVBDEUIImageListWnd::SetFilter(DWORD filter) {
  CQVBDEUIImageListWndList* list = GetImageList();
  return list && list->SetFilter(filter);
}

BOOL CQVBDEUIImageListWnd::GetFilter(DWORD& filter) {
  CQVBDEUIImageListWndList* list = GetImageList();
  return list && list->GetFilter(filter);
}

int CQVBDEUIImageListWnd::FindItem(ULONG page, ULONG image) {
  CQVBDEUIImageListWndList* list = GetImageList();
  return list ? list->FindItem(page, image) : -1;
}

int CQVBDEUIImageListWnd::InsertItem(ULONG page, ULONG image) {
  CQVBDEUIImageListWndList* list = GetImageList();
  return list ? list->InsertItem(page, image, TRUE) : -1;
}

int CQVBDEUIImageListWnd::InsertItem(ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  const int index = InsertItem(page, image);
  CQVBDEUIImageListWndCache* cache = GetImageCache();
  if (index < 0 || !cache) return -1;
  CQVBitmapHandle* cached = cache->SetImage(page, image, bitmap);
  if (!cached) return -1;
  // The size is read right away from the cached pointer, since that pointer stays valid only until
  // its entry is discarded or replaced.
  const int width = cached->GetWidth();
  const int height = cached->GetHeight();
  UpdateAfterListChange();
  int cell = -1;
  CRect rect;
  CDPXVWXform* transform = nullptr;
  // Only a new image that falls in a visible cell has a cell and a transform; otherwise nothing is
  // fitted or painted, but the index is still returned.
  if (IndexToItem(index, cell) && GetItemRect(cell, rect) && (transform = GetVW(cell))) {
    transform->SetViewSize(rect.Width(), rect.Height());
    transform->SetWorldSize(width, height);
    transform->ZoomToFit();
    RepaintItem(cell, nullptr, FALSE);
  }
  return index;
}

BOOL CQVBDEUIImageListWnd::DeleteItem(int index) {
  CQVBDEUIImageListWndList* list = GetImageList();
  if (!list) return FALSE;
  ULONG page = 0, image = 0;
  // The cached picture is dropped by address before the item is deleted, because afterwards the
  // same index names another item.
  if (list->GetAddress(index, page, image)) DiscardImage(page, image);
  list->DeleteItem(index);
  UpdateAfterListChange();
  RepaintAllItems(nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::DeleteAllItems() {
  if (CQVBDEUIImageListWndList* list = GetImageList()) list->DeleteAllItems();
  DiscardAllImages();
  UpdateAfterListChange();
  Repaint(TRUE, nullptr, FALSE);
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::DiscardImage(ULONG page, ULONG image) {
  // Same lock as OnPaintItem, so a picture is not discarded while a cell is being drawn from it.
  CSingleLock lock(&m_cs, TRUE);
  CQVBDEUIImageListWndCache* cache = GetImageCache();
  return cache && cache->DiscardImage(page, image);
}

BOOL CQVBDEUIImageListWnd::DiscardAllImages() {
  CSingleLock lock(&m_cs, TRUE);
  CQVBDEUIImageListWndCache* cache = GetImageCache();
  return cache && cache->DiscardAllImages();
}

BOOL CQVBDEUIImageListWnd::Refresh() {
  CQVBDEUIImageListWndList* list = GetImageList();
  if (!list) return FALSE;
  // The list and the cache are emptied first, then the view returns to the top with no selection.
  // The result of the list's own Refresh is ignored, so TRUE comes back even when the store could
  // not be read.
  list->DeleteAllItems();
  DiscardAllImages();
  m_nFirstIndex = 0;
  OnUpdateCursor(TRUE);
  SetSelectedIndex(-1, TRUE);
  list->Refresh();
  UpdateAfterListChange();
  Repaint(TRUE, nullptr, FALSE);
  return TRUE;
}

void CQVBDEUIImageListWnd::UpdateAfterListChange() {
  UpdateImageList();
  OnUpdateLayoutAndCursor(FALSE);
}

// ---- Selection and flags -----------------------------------------------------------------------

BOOL CQVBDEUIImageListWnd::SelectItem(int index) {
  SetSelectedIndex(index, FALSE);
  // The selection takes the index as given; for scrolling, a negative index stands for the first
  // image.
  if (index < 0) index = 0;
  int cell = -1;
  // An image already shown in a cell needs no scrolling.
  if (IndexToItem(index, cell)) return TRUE;
  return SetCurrentPos(index, TRUE);
}

BOOL CQVBDEUIImageListWnd::SelectItem(ULONG page, ULONG image) { return SelectItem(FindItem(page, image)); }

BOOL CQVBDEUIImageListWnd::GetImageFlag(int index, int& flag) {
  CQVBDEUIImageListWndItem* item = GetImageItem(index);
  DWORD flags = 0;
  if (!item || !item->GetFlags(flags)) return FALSE;
  // Only the mark bit is reported: for example, flags 0x05 give flag 1, and 0x04 gives 0.
  flag = (flags & CQVBDEUIImageListWndItem::kFlagMark) ? 1 : 0;
  return TRUE;
}

BOOL CQVBDEUIImageListWnd::SetImageFlag(int index, int flag) {
  CQVBDEUIImageListWndItem* item = GetImageItem(index);
  DWORD flags = 0;
  if (!item || !item->GetFlags(flags)) return FALSE;
  // Only the mark bit changes: for example, flags 0x05 with flag 0 become 0x04.
  flags = flag ? flags | CQVBDEUIImageListWndItem::kFlagMark : flags & ~CQVBDEUIImageListWndItem::kFlagMark;
  return item->SetFlags(flags);
}

BOOL CQVBDEUIImageListWnd::Flag(int index, BOOL on) {
  const BOOL done = SetImageFlag(index, on);
  RepaintAllItems(nullptr, FALSE);
  return done;
}

BOOL CQVBDEUIImageListWnd::FlagAll(BOOL on) {
  BOOL done = TRUE;
  const int count = GetImageCount();
  // A failure does not stop the loop, so every image is tried; the result is FALSE if any one
  // failed.
  for (int index = 0; index < count; ++index)
    if (!SetImageFlag(index, on)) done = FALSE;
  RepaintAllItems(nullptr, FALSE);
  return done;
}

BOOL CQVBDEUIImageListWnd::OctopodReset(int index) {
  // An empty rectangle clears the region. SetImageRegion returns FALSE here unless a derived
  // window overrides it.
  const BOOL done = SetImageRegion(index, CRect(0, 0, 0, 0));
  RepaintAllItems(nullptr, FALSE);
  return done;
}

BOOL CQVBDEUIImageListWnd::OctopodResetAll() {
  BOOL done = TRUE;
  const int count = GetImageCount();
  for (int index = 0; index < count; ++index)
    if (!SetImageRegion(index, CRect(0, 0, 0, 0))) done = FALSE;
  RepaintAllItems(nullptr, FALSE);
  return done;
}

// ---- Layout ------------------------------------------------------------------------------------

BOOL CQVBDEUIImageListWnd::GetItemRect(int cell, CRect& rect) {
  if (!CQVImageListWnd::GetItemRect(cell, rect)) return FALSE;
  // For example, a 100 by 80 cell becomes 96 by 76. Cells of 10 pixels or less keep their full
  // size, so the inset cannot empty them.
  if (rect.Width() > 10 && rect.Height() > 10) rect.DeflateRect(2, 2);
  return TRUE;
}

void CQVBDEUIImageListWnd::OnUpdateLayoutAndCursor(int repaint) {
  // Several rows scroll a row at a time: the first cell always starts a row.
  const int columns = GetColCount();
  const int rows = GetRowCount();
  // For example, with 4 columns a first index of 6 becomes 4. With a single row the index is left
  // alone, so one row can scroll one cell at a time.
  if (columns > 0 && rows > 1) m_nFirstIndex = m_nFirstIndex / columns * columns;
  CQVImageListWnd::OnUpdateLayoutAndCursor(repaint);
}

void CQVBDEUIImageListWnd::OnLayoutChange() {
  {
    CSingleLock lock(&m_cs, TRUE);
    if (CQVBDEUIImageListWndCache* cache = GetImageCache()) {
      // Every entry is marked, the entries of the cells still shown are unmarked, and the marked
      // ones are discarded, so the cache keeps only the visible pictures. The whole sequence runs
      // under the window's lock.
      cache->MarkAllImages(TRUE);
      const int cells = GetItemCount();
      for (int cell = 0; cell < cells; ++cell) {
        int index = -1;
        ULONG page = 0, image = 0;
        if (ItemToIndex(cell, index) && GetItemAddress(index, page, image)) cache->MarkImage(page, image, FALSE);
      }
      cache->DiscardMarkedImages();
    }
  }
  // One view transform per cell; a negative cell count becomes an empty array.
  SetVWArraySize(std::max(GetItemCount(), 0));
  CQVImageListWnd::OnLayoutChange();
}

// ---- Painting ----------------------------------------------------------------------------------

void CQVBDEUIImageListWnd::OnPaintBackground(CDC* dc) {
  CBrush face(::GetSysColor(COLOR_BTNFACE));
  PaintBackground_Frame(dc, &face);
}

void CQVBDEUIImageListWnd::OnPaintItem(CDC* dc, int cell, int state) {
  // The lock is held for all three layers, so a discard on another path cannot free a picture in
  // the middle of painting.
  CSingleLock lock(&m_cs, TRUE);
  CRect rect;
  if (!GetItemRect(cell, rect)) return;
  int index = -1;
  // A cell with no image gets index -1 and a null item, yet the layers are still called, so a
  // derived window can paint an empty cell.
  if (!ItemToIndex(cell, index)) index = -1;
  CQVBDEUIImageListWndItem* item = index >= 0 ? GetImageItem(index) : nullptr;
  PaintContentLayer(dc, state, rect, index, item);
  PaintFrameLayer(dc, state, rect, index, item);
  PaintOverLayer(dc, state, rect, index, item);
}
