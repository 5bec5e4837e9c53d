#include "batchstore/ui/CQVBDEUITreeWnd.h"

#include "batchstore/CQVBDEFS.h"
#include "batchstore/CQVBDEIDList.h"

#include <cstdint>

IMPLEMENT_DYNCREATE(CQVBDEUITreeWnd, CQVTreeCtrl)

BEGIN_MESSAGE_MAP(CQVBDEUITreeWnd, CQVTreeCtrl)
  ON_WM_CREATE()
END_MESSAGE_MAP()

namespace {

// Turns the suppression flag on for a scope and puts back what it was.
class SuppressNotify {
public:
  explicit SuppressNotify(BOOL& flag) : m_flag(flag), m_old(flag) { m_flag = TRUE; }
  ~SuppressNotify() { m_flag = m_old; }
  SuppressNotify(const SuppressNotify&) = delete;
  SuppressNotify& operator=(const SuppressNotify&) = delete;

private:
  BOOL& m_flag;
  BOOL m_old;
};

}  // namespace

int CQVBDEUITreeWnd::OnCreate(LPCREATESTRUCT cs) {
  if (CQVTreeCtrl::OnCreate(cs) == -1) return -1;
  OnInitImageList();
  return 0;
}

BOOL CQVBDEUITreeWnd::OnSelectChanged(HTREEITEM item) { return m_bSuppressNotify ? FALSE : OnSelChange(item); }

BOOL CQVBDEUITreeWnd::OnSelChange(HTREEITEM) { return TRUE; }

// ---- Items -------------------------------------------------------------------------------------

HTREEITEM CQVBDEUITreeWnd::InsertItem(HTREEITEM parent, ULONG id, int mode, HTREEITEM sibling) {
  CString text;
  if (!CQVBDEHelper::ID(id, text)) return nullptr;
  HTREEITEM item = Insert(text, reinterpret_cast<void*>(static_cast<uintptr_t>(id)), parent, mode, sibling);
  if (item) OnSetItemImage(item);
  return item;
}

HTREEITEM CQVBDEUITreeWnd::InsertItemAuto(HTREEITEM parent, ULONG id) {
  if (!CQVBDEHelper::IsValidID(id)) return nullptr;
  for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child)) {
    const ULONG at = IdOf(GetItemData(child));
    if (at == id) return child;
    if (at > id) return InsertItem(parent, id, 1, child);
  }
  return InsertItem(parent, id, 0, nullptr);
}

BOOL CQVBDEUITreeWnd::DeleteItem(HTREEITEM item) {
  if (!item) return FALSE;
  SuppressNotify quiet(m_bSuppressNotify);
  return DeleteAllItems(item) && SetItemData(item, 0) && CQVTreeCtrl::DeleteItem(item);
}

// A failure is reported, so that a caller never takes a half-emptied tree for an empty one.
BOOL CQVBDEUITreeWnd::DeleteAllItems(HTREEITEM parent) {
  SuppressNotify quiet(m_bSuppressNotify);
  for (HTREEITEM child = GetChildItem(parent); child;) {
    HTREEITEM next = GetNextSiblingItem(child);
    if (!DeleteItem(child)) return FALSE;
    child = next;
  }
  return TRUE;
}

// ---- Levels and addresses ----------------------------------------------------------------------

// A handle the tree does not hold (an item deleted meanwhile) has no level either.
int CQVBDEUITreeWnd::GetItemType(HTREEITEM item) const {
  if (!Holds(item)) return 0;
  int level = 0;
  for (HTREEITEM at = item; at; at = GetParentItem(at))
    if (++level > 3) return 0;
  return level;
}

int CQVBDEUITreeWnd::GetAddress(HTREEITEM item, ULONG& document, ULONG& page, ULONG& image) const {
  document = page = image = 0;
  const int level = GetItemType(item);
  ULONG* ids[] = { &document, &page, &image };
  HTREEITEM at = item;
  for (int i = level - 1; i >= 0 && at; --i, at = GetParentItem(at)) *ids[i] = IdOf(GetItemData(at));
  return level;
}

HTREEITEM CQVBDEUITreeWnd::FindItem(HTREEITEM parent, ULONG id) const {
  for (HTREEITEM child = GetChildItem(parent); child; child = GetNextSiblingItem(child))
    if (IdOf(GetItemData(child)) == id) return child;
  return nullptr;
}

HTREEITEM CQVBDEUITreeWnd::FindItem(ULONG document, ULONG page, ULONG image) const {
  if (!CQVBDEHelper::IsValidID(document)) return nullptr;
  HTREEITEM item = FindItem(nullptr, document);
  if (!item || !CQVBDEHelper::IsValidID(page)) return item;
  item = FindItem(item, page);
  if (!item || !CQVBDEHelper::IsValidID(image)) return item;
  return FindItem(item, image);
}

// ---- Filling from the store --------------------------------------------------------------------

BOOL CQVBDEUITreeWnd::OpenItem(HTREEITEM item, BOOL recursive, BOOL force) {
  if (!force && GetChildItem(item)) return TRUE;

  CQVBDEFS store;
  if (!store.GetHelper().SyncFrom(&m_helper)) return FALSE;
  ULONG document = 0, page = 0, image = 0;
  const int level = GetAddress(item, document, page, image);
  if (item && level == 0) return FALSE;
  if (level == 3) return TRUE;

  CQVBDEIDList ids;
  BOOL read = FALSE;
  switch (level) {
  case 0: read = store.GetDocumentList(ids); break;
  case 1: read = store.GetPageList(document, ids); break;
  default: read = store.GetImageList(document, page, ids); break;
  }
  if (!read) return FALSE;

  // A chosen item among those replaced stays chosen by its address: the control would otherwise
  // move the selection elsewhere without a word, and the tree would no longer show what its owner
  // shows beside it.
  ULONG chosen[3] {};
  const BOOL keepChoice = IsBelow(GetSelectedItem(), item) && GetAddress(GetSelectedItem(), chosen[0], chosen[1], chosen[2]);
  auto fill = [&] {
    if (!DeleteAllItems(item)) return FALSE;
    const int count = ids.GetSize();
    for (int i = 0; i < count; ++i) {
      ULONG id = 0;
      if (!ids.GetAt(i, id) || !InsertItem(item, id, 0, nullptr)) return FALSE;
    }
    if (!recursive) return TRUE;
    for (HTREEITEM child = GetChildItem(item); child; child = GetNextSiblingItem(child))
      if (!OpenItem(child, recursive, force)) return FALSE;
    return TRUE;
  };
  const BOOL filled = fill();
  if (keepChoice) {
    // The deepest item of the address that is still there; the opened item when none is.
    HTREEITEM again = FindItem(chosen[0], chosen[1], chosen[2]);
    if (!again) again = FindItem(chosen[0], chosen[1], 0);
    if (!again) again = FindItem(chosen[0], 0, 0);
    if (!again) again = item;
    if (again) SelectItem(again);  // quietly, as every selection the program makes
  }
  return filled;
}

BOOL CQVBDEUITreeWnd::IsBelow(HTREEITEM item, HTREEITEM ancestor) const {
  if (!item) return FALSE;
  for (HTREEITEM up = GetParentItem(item); up; up = GetParentItem(up))
    if (up == ancestor) return TRUE;
  return ancestor == nullptr;
}
