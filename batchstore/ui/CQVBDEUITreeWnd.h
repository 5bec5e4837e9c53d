#pragma once
#pragma GCC visibility push(default)
// CQVBDEUITreeWnd: one stored batch as a tree of three levels: documents at the top, the pages of
// a document below it, the images of a page below that. Every item shows its eight-digit ID and
// carries the ID as its data word.
//
// The tree fills itself from the batch store only when asked: OpenItem reads the IDs of an item's
// children and puts them in place of the children it had. The owner names the batch through the
// address record (GetHelper) before opening items. Deleting items never reports a selection
// change: what the owner hears through OnSelChange is the user's choice only.
//
// UI thread only; the address record locks itself and may be shared with other threads.

#include "batchstore/CQVBDEHelper.h"
#include "framework/dialogs/CQVTreeCtrl.h"

class CQVBDEUITreeWnd : public CQVTreeCtrl {
  DECLARE_DYNCREATE(CQVBDEUITreeWnd)
public:
  CQVBDEUITreeWnd() = default;

  // The job root folder and batch the tree shows.
  CQVBDEHelper& GetHelper() { return m_helper; }

  // A new item for the ID under `parent` (null: the top level). Mode 1 places it before
  // `sibling`, any other mode after it (last when `sibling` is null). Null for an invalid ID.
  HTREEITEM InsertItem(HTREEITEM parent, ULONG id, int mode, HTREEITEM sibling);
  // The item for the ID under `parent`, placed so that the children stay in ascending order; an
  // item that carries the ID already is returned as it is. Null for an invalid ID.
  HTREEITEM InsertItemAuto(HTREEITEM parent, ULONG id);
  // Deletes the item with its children. FALSE for a null item or when a step fails.
  BOOL DeleteItem(HTREEITEM item);
  // Deletes the children of `parent` (null: every top-level item); stops at the first item that
  // cannot be deleted and answers FALSE then.
  BOOL DeleteAllItems(HTREEITEM parent);

  // 1 document, 2 page, 3 image; 0 for null, an item deeper than an image or one the tree does
  // not hold.
  int GetItemType(HTREEITEM item) const;
  // The IDs along the item's path (0 below its level) and its level; 0 for null or an item of no
  // level, with all three IDs 0.
  int GetAddress(HTREEITEM item, ULONG& document, ULONG& page, ULONG& image) const;
  // The first child of `parent` (null: the top level) carrying the ID.
  HTREEITEM FindItem(HTREEITEM parent, ULONG id) const;
  // The document item; with a valid page ID its page item; with a valid image ID too, the image
  // item. Null for an invalid document ID or an item that is not in the tree.
  HTREEITEM FindItem(ULONG document, ULONG page, ULONG image) const;

  // Reads the children of the item (null: the documents of the batch) from the store and puts
  // them in place of its children. Without `force` an item that has children already is left as
  // it is; with `recursive` the new children are opened the same way. An image has no children.
  // A selected item among those replaced is selected again by its address (the deepest part of it
  // still there, else the opened item), without OnSelChange.
  BOOL OpenItem(HTREEITEM item, BOOL recursive, BOOL force);
  BOOL CloseItem(HTREEITEM item) { return DeleteAllItems(item); }

  // Answers OnSelChange, except while items are being deleted (0 then).
  BOOL OnSelectChanged(HTREEITEM item) override;

  // The user chose another item. TRUE by default.
  virtual BOOL OnSelChange(HTREEITEM item);
  // Runs once the window exists, to give the tree its icons. Nothing by default.
  virtual void OnInitImageList() {}
  // Runs for every inserted item, to choose its icons. Nothing by default.
  virtual void OnSetItemImage(HTREEITEM) {}

protected:
  int OnCreate(LPCREATESTRUCT cs);
  DECLARE_MESSAGE_MAP()

private:
  static ULONG IdOf(DWORD_PTR data) { return static_cast<ULONG>(data); }
  // Whether the item lies below the ancestor (null: any item of the tree), not the ancestor itself.
  BOOL IsBelow(HTREEITEM item, HTREEITEM ancestor) const;

  CQVBDEHelper m_helper;
  // Set while items are deleted, so that the selection moving off them is not reported.
  BOOL m_bSuppressNotify { FALSE };
};
#pragma GCC visibility pop
