/*
 * Implements a tree control whose items can be rebuilt elsewhere, merged, split and dragged onto
 * one another inside the same tree. OnBeginDrag selects the dragged item and runs an OLE drag with
 * m_bOwnDrag set; the drop target answers only while that flag is set, highlights the item under
 * the cursor, and on release asks CanDrop and Drop, which by default go through Move. Structural
 * edits copy items and then delete the old ones, telling OnMoveItem each new handle first.
 * m_bProgrammatic, guarded by m_cs, together with m_hLastSelected keeps selections made in code
 * from reaching OnSelectChanged.
 */
#include "framework/dialogs/CQVTreeCtrl.h"

#include "platform/ui/afx/CMenu.h"

#include <utility>

namespace {

// Pixels from each client edge within which every drag-over scrolls one line; with the bottom at
// 300, a cursor at y 285 (at or past 280) scrolls down.
constexpr int kScrollMargin = 20;
// Hits on the indentation, buttons or the space right of a label do not count as on an item.
constexpr UINT kOnItem = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;

// A null parent means the top level.
HTREEITEM ParentOrRoot(HTREEITEM parent) { return parent ? parent : TVI_ROOT; }

}  // namespace

// ---- Drop target --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(__CQVTreeDropTarget, COleDropTarget)

CQVTreeCtrl* __CQVTreeDropTarget::OwnDragOf(CWnd* wnd) {
  // The cast gives null for windows that are not this tree class, and the flag filters out drags
  // the tree did not start.
  auto* tree = dynamic_cast<CQVTreeCtrl*>(wnd);
  return tree && tree->m_bOwnDrag ? tree : nullptr;
}

DROPEFFECT __CQVTreeDropTarget::Answer(CQVTreeCtrl* tree) {
  // The selected item is the one being dragged, since OnBeginDrag selected it; with no highlight,
  // the default CanDrop refuses and the answer is NONE.
  return tree->CanDrop(tree->GetSelectedItem(), tree->GetDropHilightItem()) ? DROPEFFECT_MOVE : DROPEFFECT_NONE;
}

HTREEITEM __CQVTreeDropTarget::ItemAt(CQVTreeCtrl* tree, CPoint point) {
  UINT flags = 0;
  HTREEITEM hit = tree->HitTest(point, &flags);
  return hit && (flags & kOnItem) ? hit : nullptr;
}

// The answers are for the item under the cursor now, so that a release drops where it shows, also
// a release right after entering.
DROPEFFECT __CQVTreeDropTarget::OnDragEnter(CWnd* wnd, COleDataObject*, DWORD, CPoint point) {
  CQVTreeCtrl* tree = OwnDragOf(wnd);
  if (!tree) return DROPEFFECT_NONE;
  // Off any item, the previous highlight stays, so the answer is still for that item.
  if (HTREEITEM hit = ItemAt(tree, point)) tree->SelectDropTarget(hit);
  return Answer(tree);
}

DROPEFFECT __CQVTreeDropTarget::OnDragOver(CWnd* wnd, COleDataObject*, DWORD, CPoint point) {
  CQVTreeCtrl* tree = OwnDragOf(wnd);
  if (!tree) return DROPEFFECT_NONE;
  if (HTREEITEM hit = ItemAt(tree, point)) {
    // Expands or collapses per held modifier on every drag-over, before the highlight moves.
    tree->ExpandItem(hit);
    tree->SelectDropTarget(hit);
  }
  DROPEFFECT answer = Answer(tree);

  // Both the client rectangle and the point go to screen coordinates so that the edge comparisons
  // use one frame.
  CRect client;
  tree->GetClientRect(&client);
  tree->ClientToScreen(&client);
  CPoint screen = point;
  tree->ClientToScreen(&screen);
  if (screen.y >= client.bottom - kScrollMargin) tree->SendMessage(WM_VSCROLL, SB_LINEDOWN);
  else if (screen.y <= client.top + kScrollMargin) tree->SendMessage(WM_VSCROLL, SB_LINEUP);
  // Horizontal scrolling is tested separately, so a corner scrolls both ways in one pass.
  if (screen.x <= client.left + kScrollMargin) tree->SendMessage(WM_HSCROLL, SB_LINELEFT);
  else if (screen.x >= client.right - kScrollMargin) tree->SendMessage(WM_HSCROLL, SB_LINERIGHT);
  return answer;
}

// The loop also ends a drag over an item that takes no drop with a leave. With the button up (as
// of the input last taken) that leave is the release there, not the cursor going elsewhere or
// Escape, and the tree notes the refused item for OnDropRefused.
void __CQVTreeDropTarget::OnDragLeave(CWnd* wnd) {
  CQVTreeCtrl* tree = OwnDragOf(wnd);
  if (!tree) return;
  HTREEITEM target = tree->GetDropHilightItem();
  // A non-negative key state means the left button is up; leaves with the button held, or over an
  // item that accepts, record nothing.
  if (target && GetKeyState(VK_LBUTTON) >= 0 && Answer(tree) == DROPEFFECT_NONE) tree->m_hRefusedTarget = target;
  // The highlight is cleared on every leave, so a later enter starts from a fresh hit.
  tree->SelectDropTarget(nullptr);
}

BOOL __CQVTreeDropTarget::OnDrop(CWnd* wnd, COleDataObject*, DROPEFFECT, CPoint) {
  CQVTreeCtrl* tree = OwnDragOf(wnd);
  if (!tree) return FALSE;
  // The dragged item is the selection that OnBeginDrag set.
  HTREEITEM dragged = tree->GetSelectedItem();
  HTREEITEM target = tree->GetDropHilightItem();
  // The highlight goes first: the drop may delete the items.
  tree->SelectDropTarget(nullptr);
  // CanDrop is asked again, and Drop is skipped when it refuses.
  const BOOL dropped = tree->CanDrop(dragged, target) && tree->Drop(dragged, target);
  // The dragged item was selected; when the drop took it away, the selection moved without a
  // notification of the control's own.
  tree->NoteSelection();
  return dropped;
}

// ---- Tree ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CQVTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CQVTreeCtrl, CTreeCtrl)
  ON_NOTIFY_REFLECT(TVN_SELCHANGEDW, &CQVTreeCtrl::OnSelChanged)
  ON_NOTIFY_REFLECT(NM_RCLICK, &CQVTreeCtrl::OnRClick)
  ON_NOTIFY_REFLECT(TVN_BEGINDRAGW, &CQVTreeCtrl::OnBeginDrag)
END_MESSAGE_MAP()

CQVTreeCtrl::CQVTreeCtrl() : m_pDropTarget(new __CQVTreeDropTarget) {}

// Revoked before deletion so that the window's registration no longer points at the freed target.
CQVTreeCtrl::~CQVTreeCtrl() {
  if (m_pDropTarget) {
    m_pDropTarget->Revoke();
    delete m_pDropTarget;
  }
}

BOOL CQVTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!m_pDropTarget) return FALSE;
  if (!CTreeCtrl::Create(style, rect, parent, id)) return FALSE;
  // Registration needs the window to exist, so it comes after creation; its result is the call's
  // result.
  return m_pDropTarget->Register(this);
}

BOOL CQVTreeCtrl::Create(const RECT& rect, CWnd* parent, UINT id) {
  return Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS,
                rect, parent, id);
}

void CQVTreeCtrl::OnMoveItem(HTREEITEM, HTREEITEM) {}

BOOL CQVTreeCtrl::CanDrag(HTREEITEM item) { return item != nullptr; }

// IsInSubtree counts the root itself, so dropping an item onto itself or onto any of its
// descendants is refused.
BOOL CQVTreeCtrl::CanDrop(HTREEITEM dragged, HTREEITEM target) {
  return dragged && target && !IsInSubtree(target, dragged);
}

BOOL CQVTreeCtrl::Drop(HTREEITEM dragged, HTREEITEM target) {
  if (dragged == target) return FALSE;
  // Mode 0 with a null sibling places the moved item last among the target's children.
  return Move(dragged, target, 0, nullptr) != nullptr;
}

BOOL CQVTreeCtrl::OnSelectChanged(HTREEITEM) { return TRUE; }

void CQVTreeCtrl::ExpandItem(HTREEITEM item) {
  // A negative key state means the key is held; when Shift and Ctrl are both held, Shift wins.
  if (GetKeyState(VK_SHIFT) < 0) Expand(item, TVE_EXPAND);
  else if (GetKeyState(VK_CONTROL) < 0) Expand(item, TVE_COLLAPSE);
}

HTREEITEM CQVTreeCtrl::GetNearNode(HTREEITEM item) const {
  if (!item) return nullptr;
  if (HTREEITEM next = GetNextSiblingItem(item)) return next;
  if (HTREEITEM previous = GetPrevSiblingItem(item)) return previous;
  return GetParentItem(item);
}

BOOL CQVTreeCtrl::CompareData(HTREEITEM a, HTREEITEM b) { return GetItemData(a) == GetItemData(b); }

HMENU CQVTreeCtrl::CreatePopupMenu(UINT) { return nullptr; }

void CQVTreeCtrl::GetPopupMenuID(HTREEITEM, UINT&) {}

void CQVTreeCtrl::OnDropRefused(HTREEITEM, HTREEITEM) {}

HTREEITEM CQVTreeCtrl::PlaceAfter(int mode, HTREEITEM sibling) const {
  // Before a sibling means after the sibling's predecessor: with children A, B, C, mode 1 and
  // sibling B give A, while sibling A gives TVI_FIRST.
  if (mode != 1) return sibling ? sibling : TVI_LAST;
  HTREEITEM previous = sibling ? GetPrevSiblingItem(sibling) : nullptr;
  return previous ? previous : TVI_FIRST;
}

HTREEITEM CQVTreeCtrl::Insert(LPCWSTR text, void* data, HTREEITEM parent, int mode, HTREEITEM sibling) {
  if (!text) return nullptr;
  // Inserted items get image 0 for both states.
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, text, 0, 0, 0, 0,
                    reinterpret_cast<LPARAM>(data), ParentOrRoot(parent), PlaceAfter(mode, sibling));
}

BOOL CQVTreeCtrl::Update(LPCWSTR text, HTREEITEM item) { return item && text && SetItemText(item, text); }

BOOL CQVTreeCtrl::SetData(HTREEITEM item, void* data) {
  return item && SetItemData(item, reinterpret_cast<DWORD_PTR>(data));
}

BOOL CQVTreeCtrl::GetData(HTREEITEM item, void*& data) {
  if (!item) return FALSE;
  // Any live item yields its data word, including a null one; FALSE only for a null handle.
  data = reinterpret_cast<void*>(GetItemData(item));
  return TRUE;
}

BOOL CQVTreeCtrl::SelectItem(HTREEITEM item) {
  {
    // The lock covers only the flag, not the select call, during which the control sends the
    // change notification that NoteSelection answers by reading the flag.
    CSingleLock lock(&m_cs, TRUE);
    m_bProgrammatic = TRUE;
  }
  BOOL result = CTreeCtrl::SelectItem(item);
  CSingleLock lock(&m_cs, TRUE);
  m_bProgrammatic = FALSE;
  return result;
}

void CQVTreeCtrl::SelectQuietly(HTREEITEM item) {
  SelectItem(item);
  // Recording the item keeps a later NoteSelection, such as the one after a drop, from reporting
  // it.
  m_hLastSelected = item;
}

BOOL CQVTreeCtrl::Remove(HTREEITEM, HTREEITEM item) {
  if (!item) return FALSE;
  // The near node is a sibling or the parent, never inside the deleted subtree, so the selection
  // lands on a surviving item.
  if (HTREEITEM near = GetNearNode(item)) SelectQuietly(near);
  return DeleteItem(item);
}

BOOL CQVTreeCtrl::IsInSubtree(HTREEITEM item, HTREEITEM root) const {
  // Walks up through parents; a null item gives FALSE at once.
  for (HTREEITEM at = item; at; at = GetParentItem(at))
    if (at == root) return TRUE;
  return FALSE;
}

HTREEITEM CQVTreeCtrl::Move(HTREEITEM item, HTREEITEM parent, int mode, HTREEITEM sibling) {
  // A null parent passes the subtree check, since the walk starts at null.
  if (!item || item == sibling || IsInSubtree(parent, item)) return nullptr;
  // The copy comes first; MoveWithChild then moves the children under it and deletes the old item.
  HTREEITEM copy = CopyItem(item, parent, PlaceAfter(mode, sibling));
  if (!copy) return nullptr;
  return MoveWithChild(item, copy) ? copy : nullptr;
}

HTREEITEM CQVTreeCtrl::FindNode(HTREEITEM start, void* data) const {
  if (!start) return nullptr;
  // Pre-order, so the first match nearest the start wins when several items share a data word.
  if (GetItemData(start) == reinterpret_cast<DWORD_PTR>(data)) return start;
  for (HTREEITEM child = GetChildItem(start); child; child = GetNextSiblingItem(child))
    if (HTREEITEM found = FindNode(child, data)) return found;
  return nullptr;
}

BOOL CQVTreeCtrl::AtSameLevel(HTREEITEM a, HTREEITEM b) { return GetParentItem(a) == GetParentItem(b); }

HTREEITEM CQVTreeCtrl::AddItem(LPCWSTR text, int image, int selectedImage, void* data, HTREEITEM parent,
                               HTREEITEM after) {
  UINT mask = TVIF_TEXT | TVIF_PARAM;
  // Without these flags the item keeps the control's default images.
  if (image != -1) mask |= TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  return InsertItem(mask, text, image, selectedImage, 0, 0, reinterpret_cast<LPARAM>(data), ParentOrRoot(parent),
                    after ? after : TVI_LAST);
}

HTREEITEM CQVTreeCtrl::CopyItem(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  if (!item) return nullptr;
  int image = 0, selectedImage = 0;
  GetItemImage(item, image, selectedImage);
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, GetItemText(item), image,
                    selectedImage, 0, 0, static_cast<LPARAM>(GetItemData(item)), ParentOrRoot(parent),
                    after ? after : TVI_LAST);
}

BOOL CQVTreeCtrl::MoveWithChild(HTREEITEM from, HTREEITEM to) {
  if (!from || !to || IsInSubtree(to, from)) return FALSE;
  HTREEITEM next = nullptr;
  for (HTREEITEM child = GetChildItem(from); child; child = next) {
    next = GetNextSiblingItem(child);  // the child is gone once its subtree has moved
    // Each child is appended last, so the children keep their order under the new item.
    HTREEITEM copy = CopyItem(child, to, TVI_LAST);
    if (!copy || !MoveWithChild(child, copy)) {
      // Children moved before keep their new place under `to`; an empty `to` goes.
      if (!GetChildItem(to)) DeleteItem(to);
      return FALSE;
    }
  }
  // Descendants were reported by the recursive calls first: moving A with child B reports B's
  // copy, then A's.
  OnMoveItem(to, from);
  DeleteItem(from);
  return TRUE;
}

HTREEITEM CQVTreeCtrl::CopySubtree(HTREEITEM item, HTREEITEM parent, HTREEITEM after) {
  HTREEITEM copy = CopyItem(item, parent, after);
  // On a failed child copy, the item copy is deleted too, so the call leaves nothing behind.
  if (copy && GetChildItem(item) && !CopySiblings(GetChildItem(item), copy)) {
    DeleteItem(copy);
    return nullptr;
  }
  return copy;
}

HTREEITEM CQVTreeCtrl::CopySiblings(HTREEITEM first, HTREEITEM parent) {
  HTREEITEM firstCopy = nullptr;
  for (HTREEITEM at = first; at; at = GetNextSiblingItem(at)) {
    HTREEITEM copy = CopySubtree(at, parent, TVI_LAST);
    if (!copy) {
      // Remove this call's copies: from the first one to the end of the parent's children.
      for (HTREEITEM made = firstCopy, following = nullptr; made; made = following) {
        following = GetNextSiblingItem(made);
        DeleteItem(made);
      }
      return nullptr;
    }
    if (!firstCopy) firstCopy = copy;
  }
  return firstCopy;
}

void CQVTreeCtrl::RetireSiblings(HTREEITEM old, HTREEITEM copy) {
  // Walks both chains in step and stops at the end of the shorter one.
  for (HTREEITEM next = nullptr; old && copy; old = next, copy = GetNextSiblingItem(copy)) {
    next = GetNextSiblingItem(old);
    // Children are retired before their parent, matching the deepest-first order of MoveWithChild.
    RetireSiblings(GetChildItem(old), GetChildItem(copy));
    OnMoveItem(copy, old);
    DeleteItem(old);
  }
}

BOOL CQVTreeCtrl::MergeItems(HTREEITEM source, HTREEITEM target) {
  if (!source || !target || IsInSubtree(target, source)) return FALSE;
  HTREEITEM first = GetChildItem(source);
  // Source S with children X, Y and target T with child Z give T with Z, X', Y'.
  HTREEITEM copies = first ? CopySiblings(first, target) : nullptr;
  if (first && !copies) return FALSE;
  // Selected quietly before the deletions so that the selection never rests on a retired item.
  SelectQuietly(target);
  RetireSiblings(first, copies);
  return DeleteItem(source);
}

BOOL CQVTreeCtrl::SplitItems(HTREEITEM first, LPCWSTR text, void* data) {
  HTREEITEM parent = first ? GetParentItem(first) : nullptr;
  HTREEITEM grandparent = parent ? GetParentItem(parent) : nullptr;
  // The first item needs a grandparent, so its parent cannot be at the top level.
  if (!grandparent || !text) return FALSE;
  int image = 0, selectedImage = 0;
  // The new item takes the images of the parent it splits from.
  GetItemImage(parent, image, selectedImage);
  // Placed right after the old parent among the grandparent's children.
  HTREEITEM split = AddItem(text, image, selectedImage, data, grandparent, parent);
  if (!split) return FALSE;
  if (!CopySiblings(first, split)) {
    DeleteItem(split);
    return FALSE;
  }
  // The first copy becomes the selection before the originals go.
  SelectQuietly(GetChildItem(split));
  RetireSiblings(first, GetChildItem(split));
  return TRUE;
}

void CQVTreeCtrl::LoadPopupMenu(UINT menuId) {
  // With the default CreatePopupMenu nothing is shown.
  HMENU handle = CreatePopupMenu(menuId);
  if (!handle) return;
  CMenu menu;
  // Attached so that DestroyMenu frees the handle the hook made.
  menu.Attach(handle);
  if (CMenu* popup = menu.GetSubMenu(0)) {
    POINT at {};
    GetCursorPos(&at);
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON, at.x, at.y, this);
  }
  menu.DestroyMenu();
}

void CQVTreeCtrl::OnSelChanged(NMHDR*, LRESULT* result) {
  // Reports only selections that moved since the last noted one, and stays silent while
  // m_bProgrammatic is set.
  if (result) *result = 0;
  NoteSelection();
}

void CQVTreeCtrl::NoteSelection() {
  HTREEITEM item = GetSelectedItem();
  if (!item || item == m_hLastSelected) return;
  BOOL programmatic = FALSE;
  {
    CSingleLock lock(&m_cs, TRUE);
    programmatic = m_bProgrammatic;
  }
  // The item is recorded first: the hook may select again or change the tree.
  m_hLastSelected = item;
  if (!programmatic) OnSelectChanged(item);
}

void CQVTreeCtrl::OnRClick(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  CPoint at;
  GetCursorPos(&at);
  ScreenToClient(&at);
  UINT flags = 0;
  // The notification carries no point, so the cursor position is converted to client coordinates.
  HTREEITEM item = HitTest(at, &flags);
  if (!item || !(flags & kOnItem)) return;
  UINT menuId = 0;
  GetPopupMenuID(item, menuId);
  // The menu runs before the item is selected, and that selection is quiet; a result of 1 marks
  // the click handled.
  LoadPopupMenu(menuId);
  SelectItem(item);
  if (result) *result = 1;
}

void CQVTreeCtrl::OnBeginDrag(NMHDR* header, LRESULT* result) {
  if (result) *result = 0;
  const auto* nm = reinterpret_cast<NMTREEVIEWW*>(header);
  HTREEITEM item = nm->itemNew.hItem;
  // Remembered so that a drag that drops nothing can give the selection back.
  HTREEITEM chosen = GetSelectedItem();
  // Selected in code, so the owner is not told; the drop target judges this item.
  SelectItem(item);
  m_hRefusedTarget = nullptr;
  DROPEFFECT dropped = DROPEFFECT_NONE;
  if (CanDrag(item)) {
    // The control has seen the mouse leave the press's neighbourhood: the drag starts at once,
    // even when the release is already waiting behind that move.
    CPoint press(nm->ptDrag);
    ClientToScreen(&press);
    const int dx = GetSystemMetrics(SM_CXDRAG), dy = GetSystemMetrics(SM_CYDRAG);
    // With a drag width of 4, the rectangle spans x from press-4 to press+5, right edge excluded.
    const CRect start(press.x - dx, press.y - dy, press.x + dx + 1, press.y + dy + 1);
    COleDataSource source;
    m_bOwnDrag = TRUE;
    dropped = source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, &start);
    m_bOwnDrag = FALSE;
  }
  // Taken and cleared in one step, so no refused target outlives this drag.
  HTREEITEM refused = std::exchange(m_hRefusedTarget, nullptr);
  // Nothing dropped: the owner still shows the item chosen before, so that item is the chosen
  // one again. A drop that failed may have chosen another item itself; that choice stays.
  if (dropped == DROPEFFECT_NONE && chosen != item && GetSelectedItem() == item && SelectItem(chosen))
    m_hLastSelected = chosen;
  // A drop may have deleted either item, so both handles are checked before the hook gets them.
  if (Holds(refused) && Holds(item)) OnDropRefused(item, refused);
}

BOOL CQVTreeCtrl::Holds(HTREEITEM item) const {
  TVITEMW known {};
  known.mask = TVIF_HANDLE;
  known.hItem = item;
  // Asking for no fields succeeds only for a handle the control still holds.
  return item && GetItem(&known);
}
