#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIImageListWndCache: the decoded pictures a thumbnail window has on screen, keyed by page
// and image ID. The window marks every entry, unmarks those it still shows and discards the
// marked ones, so that the cache holds the visible images only.
//
// Shared with worker threads: every operation holds the cache's lock. Pictures are handed out as
// pointers that stay valid until their entry is replaced or discarded.

#include "batchstore/CQVBDEHelper.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXObList.h"
#include "platform/core/CObject.h"
#include "platform/core/sync.h"

// One cached picture.
class __CQVBDEUIImageListWndCacheItem : public CObject {
  DECLARE_DYNCREATE(__CQVBDEUIImageListWndCacheItem)
public:
  ULONG m_nPage { 0 };
  ULONG m_nImage { 0 };
  BOOL m_bMark { FALSE };
  CQVBitmapHandle m_bitmap;
};

class CQVBDEUIImageListWndCache : public CObject {
  DECLARE_DYNCREATE(CQVBDEUIImageListWndCache)
public:
  CQVBDEUIImageListWndCache() = default;

  // Takes the picture over (the caller's handle is left empty), replacing what the key held. The
  // cached picture; null for an invalid ID or a failure (the caller's picture then stays its own).
  CQVBitmapHandle* SetImage(ULONG page, ULONG image, CQVBitmapHandle& bitmap);
  // Null when the key holds nothing or an ID is invalid.
  CQVBitmapHandle* GetImage(ULONG page, ULONG image);

  // An absent entry is no failure. FALSE only when the lock fails.
  BOOL MarkImage(ULONG page, ULONG image, BOOL mark);
  BOOL MarkAllImages(BOOL mark);
  BOOL DiscardImage(ULONG page, ULONG image);
  BOOL DiscardMarkedImages();
  BOOL DiscardAllImages();

  int GetCount();

  // The store the pictures come from, for derived caches that load them.
  CQVBDEHelper m_helper;

protected:
  // The entry's position, null when absent. The caller holds the lock.
  POSITION _Find(ULONG page, ULONG image);

private:
  CCriticalSection m_cs;
  CDPXObList m_entries;
};
#pragma GCC visibility pop
