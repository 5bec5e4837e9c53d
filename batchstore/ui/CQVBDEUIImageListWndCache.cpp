/*
 * Decoded pictures are kept in a linked list of entries and searched linearly by page and image
 * ID. Every public operation first takes the cache's lock and fails (null, FALSE or -1) when it
 * cannot; _Find relies on its caller already holding that lock. The window uses MarkAllImages,
 * then MarkImage and DiscardMarkedImages, to keep only the pictures it shows.
 */
#include "batchstore/ui/CQVBDEUIImageListWndCache.h"

IMPLEMENT_DYNCREATE(__CQVBDEUIImageListWndCacheItem, CObject)
IMPLEMENT_DYNCREATE(CQVBDEUIImageListWndCache, CObject)

CQVBitmapHandle* CQVBDEUIImageListWndCache::SetImage(ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  // Invalid IDs are rejected before the lock is taken, and the caller's picture is left untouched.
  if (!CQVBDEHelper::IsValidID(page) || !CQVBDEHelper::IsValidID(image)) return nullptr;
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return nullptr;
  __CQVBDEUIImageListWndCacheItem* entry = nullptr;
  // An existing key reuses its entry, so each page and image pair appears at most once and its
  // picture is replaced in place.
  if (POSITION pos = _Find(page, image)) {
    entry = static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetAt(pos));
  } else {
    entry = static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.AddNewTail(RUNTIME_CLASS(__CQVBDEUIImageListWndCacheItem)));
    if (!entry) return nullptr;
    entry->m_nPage = page;
    entry->m_nImage = image;
  }
  // Attach moves the picture out of the caller's handle into the entry.
  if (!entry->m_bitmap.Attach(bitmap)) return nullptr;
  return &entry->m_bitmap;
}

CQVBitmapHandle* CQVBDEUIImageListWndCache::GetImage(ULONG page, ULONG image) {
  if (!CQVBDEHelper::IsValidID(page) || !CQVBDEHelper::IsValidID(image)) return nullptr;
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return nullptr;
  POSITION pos = _Find(page, image);
  return pos ? &static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetAt(pos))->m_bitmap : nullptr;
}

BOOL CQVBDEUIImageListWndCache::MarkImage(ULONG page, ULONG image, BOOL mark) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  // An absent key is not a failure; TRUE is still returned.
  if (POSITION pos = _Find(page, image)) static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetAt(pos))->m_bMark = mark;
  return TRUE;
}

BOOL CQVBDEUIImageListWndCache::MarkAllImages(BOOL mark) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  for (POSITION pos = m_entries.GetHeadPosition(); pos;)
    static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetNext(pos))->m_bMark = mark;
  return TRUE;
}

BOOL CQVBDEUIImageListWndCache::DiscardImage(ULONG page, ULONG image) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  if (POSITION pos = _Find(page, image)) m_entries.RemoveAt(pos);
  return TRUE;
}

BOOL CQVBDEUIImageListWndCache::DiscardMarkedImages() {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
    // The position is saved before GetNext advances, so removing the current entry still leaves
    // pos on the next one and the walk continues.
    const POSITION here = pos;
    if (static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetNext(pos))->m_bMark) m_entries.RemoveAt(here);
  }
  return TRUE;
}

BOOL CQVBDEUIImageListWndCache::DiscardAllImages() {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  m_entries.RemoveAll();
  return TRUE;
}

int CQVBDEUIImageListWndCache::GetCount() {
  CSingleLock lock(&m_cs, TRUE);
  // -1 means the lock failed, which keeps it apart from an empty cache's 0.
  if (!lock.IsLocked()) return -1;
  return m_entries.GetCount();
}

POSITION CQVBDEUIImageListWndCache::_Find(ULONG page, ULONG image) {
  for (POSITION pos = m_entries.GetHeadPosition(); pos;) {
    const POSITION here = pos;
    auto* entry = static_cast<__CQVBDEUIImageListWndCacheItem*>(m_entries.GetNext(pos));
    // The first match is returned; SetImage keeps keys unique.
    if (entry->m_nPage == page && entry->m_nImage == image) return here;
  }
  return nullptr;
}
