/*
 * Each accessor takes the item's own lock around a plain copy of its fields, so other threads see
 * the address and the flags whole; an accessor fails only when the lock cannot be taken.
 */
#include "batchstore/ui/CQVBDEUIImageListWndItem.h"

IMPLEMENT_DYNCREATE(CQVBDEUIImageListWndItem, CObject)

BOOL CQVBDEUIImageListWndItem::SetAddress(ULONG page, ULONG image) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  m_nPage = page;
  m_nImage = image;
  return TRUE;
}

BOOL CQVBDEUIImageListWndItem::GetAddress(ULONG& page, ULONG& image) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  // Page and image are copied under one lock, so a concurrent SetAddress cannot produce a mixed
  // pair.
  page = m_nPage;
  image = m_nImage;
  return TRUE;
}

BOOL CQVBDEUIImageListWndItem::SetFlags(DWORD flags) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  m_dwFlags = flags;
  return TRUE;
}

BOOL CQVBDEUIImageListWndItem::GetFlags(DWORD& flags) {
  CSingleLock lock(&m_cs, TRUE);
  if (!lock.IsLocked()) return FALSE;
  flags = m_dwFlags;
  return TRUE;
}
