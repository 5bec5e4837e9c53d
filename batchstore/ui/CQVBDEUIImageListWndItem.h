#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIImageListWndItem: one image of a thumbnail list, named by its page and image ID, with
// flags. Bit 0 of the flags is the image's flag mark; the other bits are the derived windows'.
// Items are shared with worker threads: every access takes the item's own lock.

#include "platform/core/CObject.h"
#include "platform/core/sync.h"

class CQVBDEUIImageListWndItem : public CObject {
  DECLARE_DYNCREATE(CQVBDEUIImageListWndItem)
public:
  static constexpr DWORD kFlagMark = 0x01;

  CQVBDEUIImageListWndItem() = default;

  // Each FALSE only when the lock cannot be taken.
  BOOL SetAddress(ULONG page, ULONG image);
  BOOL GetAddress(ULONG& page, ULONG& image);
  BOOL SetFlags(DWORD flags);
  BOOL GetFlags(DWORD& flags);

private:
  CCriticalSection m_cs;
  ULONG m_nPage { 0 };
  ULONG m_nImage { 0 };
  DWORD m_dwFlags { 0 };
};
#pragma GCC visibility pop
