#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIImageListWndList: the images of one document of a stored batch, as a thumbnail window
// shows them, in ascending order of (page ID, image ID). The list is filled from the batch store
// its address record names (job root folder, batch, active document), optionally through a filter
// on the images' depth and image-info kind:
//
//   0xFFFFFFFF   no filter (the default)
//   0x01 0x02 0x04   images of 1, 8, 24 bits per pixel pass (other depths always pass)
//   0x10 0x20    images of image-info kind 1, 2 pass; kind 3 passes with either (others always)
//
// Shared with worker threads: the filter and the items each have a lock, taken for the whole of
// an operation, the items' lock first when both are needed. Items are handed out as pointers; a
// caller must not keep one across a deletion.

#include "batchstore/CQVBDEHelper.h"
#include "batchstore/ui/CQVBDEUIImageListWndItem.h"
#include "foundation/util/CDPXObArray.h"
#include "platform/core/CObject.h"
#include "platform/core/sync.h"

class CQVBDEUIImageListWndList : public CObject {
  DECLARE_DYNCREATE(CQVBDEUIImageListWndList)
public:
  static constexpr DWORD kNoFilter = 0xFFFFFFFF;
  // Results of InsertItem besides an index.
  static constexpr int kFailed = -1;
  static constexpr int kFilteredOut = -3;

  CQVBDEUIImageListWndList() = default;

  BOOL SetFilter(DWORD filter);
  BOOL GetFilter(DWORD& filter);
  // Items made from now on are of this class; FALSE (class unchanged) for a class that is not
  // a creatable kind of CQVBDEUIImageListWndItem.
  BOOL SetItemClass(CRuntimeClass* cls);

  // -1 when the lock fails.
  int GetCount();
  CQVBDEUIImageListWndItem* GetItem(int index);
  CQVBDEUIImageListWndItem* GetItem(ULONG page, ULONG image);
  // The index, -1 when absent.
  int FindItem(ULONG page, ULONG image);
  // The index of the new item, or of the one with that address already there (no duplicate);
  // kFailed for an invalid ID or a failure, kFilteredOut when `check` is set and the filter
  // refuses the image.
  int InsertItem(ULONG page, ULONG image, BOOL check);
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  // Rebuilds the list from the active document of the store. FALSE when the document's pages
  // cannot be read (the list then stays empty) or an ID cannot be taken from a list (the items
  // made so far stay); a page whose images cannot be listed is skipped.
  BOOL Refresh();

  BOOL GetAddress(int index, ULONG& page, ULONG& image);
  BOOL SetFlags(int index, DWORD flags);
  BOOL GetFlags(int index, DWORD& flags);

  // The filter test for one image of the active document. Override to filter otherwise.
  virtual BOOL OnCheckImage(ULONG page, ULONG image);

  // Where the list reads: job root folder, batch and active document.
  CQVBDEHelper m_helper;

protected:
  // Creates an item at the index (below 0 or at the count: at the end) and gives it the address.
  // The index; kFailed when the index exceeds the count or the item cannot be made,
  // kFilteredOut as for InsertItem. The caller holds the items' lock.
  int _Insert(int index, ULONG page, ULONG image, BOOL check);
  BOOL _Get(int index, ULONG& page, ULONG& image);
  // The index of the address, -1 when absent (then `insertAt` is the index of the first greater
  // address, -1 when there is none), -2 when an item cannot be read.
  int _Find(ULONG page, ULONG image, int& insertAt);

private:
  CCriticalSection m_csFilter;
  DWORD m_dwFilter { kNoFilter };
  CCriticalSection m_csItems;
  CDPXObArray m_items;
  CRuntimeClass* m_pItemClass { RUNTIME_CLASS(CQVBDEUIImageListWndItem) };
};
#pragma GCC visibility pop
