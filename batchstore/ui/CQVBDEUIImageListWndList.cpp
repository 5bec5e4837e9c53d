/*
 * Keeps a sorted array of image items for one document of a batch store, each item holding a
 * (page, image) address, and decides through a filter which images may enter it. InsertItem finds
 * the slot with a quick append or a linear scan (_Find) and creates the item through _Insert,
 * while Refresh rebuilds the whole array from the store's page and image lists. Both paths call
 * the virtual OnCheckImage, which reads the filter under its own lock while the items' lock is
 * held, so where both locks are held the items' lock comes first. The underscored helpers take no
 * lock and expect the caller to hold m_csItems.
 */
#include "batchstore/ui/CQVBDEUIImageListWndList.h"

#include "batchstore/CQVBDEFS.h"
#include "batchstore/CQVBDEIDList.h"
#include "foundation/imaging/CQVBDEImageFormat.h"

IMPLEMENT_DYNCREATE(CQVBDEUIImageListWndList, CObject)

namespace {

// The three depth bits of the filter, for 1, 8 and 24 bits per pixel; with all three set the depth
// is not tested.
constexpr DWORD kDepthBits = 0x07;
// The two kind bits; with both set the image-info kind is never read.
constexpr DWORD kKindBits = 0x30;
// Where the image record keeps the kind of image information its capture program wrote.
constexpr int kImageInfoKindOffset = 548;

// Orders addresses by page first, then by image: (2,5) precedes (3,1) and (2,7), but not itself.
bool Precedes(ULONG page, ULONG image, ULONG otherPage, ULONG otherImage) {
  return page < otherPage || (page == otherPage && image < otherImage);
}

// Serializes the info into a zeroed buffer and reads the four bytes at the kind offset as a
// little-endian integer, lowest byte first.
int ImageInfoKind(const QVBDEIMAGEINFO& info) {
  BYTE bytes[576] {};
  CQVBDEImageFormat::SerializeInfo(info, bytes);
  const BYTE* kind = bytes + kImageInfoKindOffset;
  return static_cast<int>(DWORD(kind[0]) | DWORD(kind[1]) << 8 | DWORD(kind[2]) << 16 | DWORD(kind[3]) << 24);
}

}  // namespace

BOOL CQVBDEUIImageListWndList::SetFilter(DWORD filter) {
  // OnCheckImage reads the filter from other threads, so writes go under m_csFilter; a failed lock
  // leaves the filter unchanged.
  CSingleLock lock(&m_csFilter, TRUE);
  if (!lock.IsLocked()) return FALSE;
  m_dwFilter = filter;
  return TRUE;
}

BOOL CQVBDEUIImageListWndList::GetFilter(DWORD& filter) {
  CSingleLock lock(&m_csFilter, TRUE);
  if (!lock.IsLocked()) return FALSE;
  filter = m_dwFilter;
  return TRUE;
}

BOOL CQVBDEUIImageListWndList::SetItemClass(CRuntimeClass* cls) {
  // Refresh and _Insert create every item from this class and cast the result to an item, so it
  // must be creatable and derive from the item class.
  if (!cls || !cls->m_pfnCreateObject || !cls->IsDerivedFrom(RUNTIME_CLASS(CQVBDEUIImageListWndItem))) return FALSE;
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return FALSE;
  m_pItemClass = cls;
  return TRUE;
}

int CQVBDEUIImageListWndList::GetCount() {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return -1;
  return m_items.GetCount();
}

CQVBDEUIImageListWndItem* CQVBDEUIImageListWndList::GetItem(int index) {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return nullptr;
  return static_cast<CQVBDEUIImageListWndItem*>(m_items.GetAt(index));
}

CQVBDEUIImageListWndItem* CQVBDEUIImageListWndList::GetItem(ULONG page, ULONG image) {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return nullptr;
  const int index = FindItem(page, image);
  return index >= 0 ? GetItem(index) : nullptr;
}

int CQVBDEUIImageListWndList::FindItem(ULONG page, ULONG image) {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return -1;
  int insertAt = -1;
  const int index = _Find(page, image, insertAt);
  // An unreadable item (_Find's -2) is reported here as absent, the same as -1.
  return index >= 0 ? index : -1;
}

int CQVBDEUIImageListWndList::InsertItem(ULONG page, ULONG image, BOOL check) {
  // An invalid page or image ID fails at once, before any lock is taken.
  if (!CQVBDEHelper::IsValidID(page) || !CQVBDEHelper::IsValidID(image)) return kFailed;
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return kFailed;
  // Images mostly come in order: a later address goes to the end without a search.
  const int count = m_items.GetCount();
  ULONG lastPage = 0, lastImage = 0;
  // Example: with (3,9) last, inserting (4,1) appends at once, while inserting (3,2) falls through
  // to the scan.
  if (count > 0 && _Get(count - 1, lastPage, lastImage) && Precedes(lastPage, lastImage, page, image))
    return _Insert(-1, page, image, check);
  int insertAt = -1;
  const int found = _Find(page, image, insertAt);
  // An unreadable item stops the insert; an address already present returns its index, so no
  // duplicate is added and the filter is not consulted for it.
  if (found == -2) return kFailed;
  if (found >= 0) return found;
  // An insertAt of -1 means every item precedes the address, and _Insert then appends.
  return _Insert(insertAt, page, image, check);
}

BOOL CQVBDEUIImageListWndList::DeleteItem(int index) {
  CSingleLock lock(&m_csItems, TRUE);
  // The range is checked under the lock, so the count cannot change between the check and the
  // removal.
  if (!lock.IsLocked() || index < 0 || index >= m_items.GetCount()) return FALSE;
  return m_items.RemoveAt(index, 1);
}

BOOL CQVBDEUIImageListWndList::DeleteAllItems() {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return FALSE;
  return m_items.SetSize(0);
}

BOOL CQVBDEUIImageListWndList::Refresh() {
  CSingleLock lock(&m_csItems, TRUE);
  if (!lock.IsLocked()) return FALSE;
  // The list is emptied first, so a failure below leaves it empty.
  m_items.SetSize(0);
  // A fresh store takes its job root, batch and document from m_helper before anything is read.
  CQVBDEFS store;
  ULONG document = 0;
  CQVBDEIDList pages;
  if (!store.GetHelper().SyncFrom(&m_helper) || !m_helper.GetActiveDocument(document) ||
      !store.GetPageList(document, pages))
    return FALSE;
  for (int p = 0; p < pages.GetSize(); ++p) {
    ULONG page = 0;
    if (!pages.GetAt(p, page)) return FALSE;
    CQVBDEIDList images;
    // A page whose images cannot be listed is skipped, but an ID that cannot be taken from a list
    // stops the whole rebuild.
    if (!store.GetImageList(document, page, images)) continue;
    for (int i = 0; i < images.GetSize(); ++i) {
      ULONG image = 0;
      if (!images.GetAt(i, image)) return FALSE;
      if (!OnCheckImage(page, image)) continue;
      CObject* created = nullptr;
      // Items are appended in the store's order, each made from the current item class; one that
      // cannot take its address is removed again.
      const int index = m_items.AddNew(m_pItemClass, created);
      if (index < 0) continue;
      if (!static_cast<CQVBDEUIImageListWndItem*>(created)->SetAddress(page, image)) m_items.RemoveAt(index, 1);
    }
  }
  return TRUE;
}

BOOL CQVBDEUIImageListWndList::GetAddress(int index, ULONG& page, ULONG& image) {
  CQVBDEUIImageListWndItem* item = GetItem(index);
  return item && item->GetAddress(page, image);
}

BOOL CQVBDEUIImageListWndList::SetFlags(int index, DWORD flags) {
  CQVBDEUIImageListWndItem* item = GetItem(index);
  return item && item->SetFlags(flags);
}

BOOL CQVBDEUIImageListWndList::GetFlags(int index, DWORD& flags) {
  CQVBDEUIImageListWndItem* item = GetItem(index);
  return item && item->GetFlags(flags);
}

BOOL CQVBDEUIImageListWndList::OnCheckImage(ULONG page, ULONG image) {
  DWORD filter = 0;
  // A filter that cannot be read refuses the image.
  if (!GetFilter(filter)) return FALSE;
  if (filter == kNoFilter) return TRUE;
  // Each filtering call opens its own store, so Refresh opens one per image.
  CQVBDEFS store;
  ULONG document = 0;
  if (!store.GetHelper().SyncFrom(&m_helper) || !m_helper.GetActiveDocument(document)) return FALSE;
  // Depth is tested only when some depth bit is clear; filter 0x11 lets 1-bit images through,
  // refuses 8- and 24-bit ones, and passes any other depth.
  if ((filter & kDepthBits) != kDepthBits) {
    int width = 0, height = 0, depth = 0;
    if (!store.LoadImageInfo(document, page, image, width, height, depth)) return FALSE;
    if ((depth == 1 && !(filter & 0x01)) || (depth == 8 && !(filter & 0x02)) || (depth == 24 && !(filter & 0x04)))
      return FALSE;
  }
  if ((filter & kKindBits) == kKindBits) return TRUE;
  QVBDEIMAGEINFO info;
  if (!store.LoadImageInfo(document, page, image, info, FALSE)) return FALSE;
  // With filter 0x11, kind 1 passes, kind 2 is refused, kind 3 passes because one kind bit is set,
  // and any other kind passes.
  switch (ImageInfoKind(info)) {
  case 1: return (filter & 0x10) != 0;
  case 2: return (filter & 0x20) != 0;
  case 3: return (filter & kKindBits) != 0;
  default: return TRUE;
  }
}

int CQVBDEUIImageListWndList::_Insert(int index, ULONG page, ULONG image, BOOL check) {
  const int count = m_items.GetCount();
  // An index beyond the count fails before the filter runs; a negative index becomes the count,
  // which appends.
  if (index > count) return kFailed;
  if (check && !OnCheckImage(page, image)) return kFilteredOut;
  if (index < 0) index = count;
  // A slot is opened only inside the array; at the end SetAtNew is given the count as its index.
  if (index < count && !m_items.InsertEmptyAt(index, 1)) return kFailed;
  CObject* created = nullptr;
  if (!m_items.SetAtNew(index, m_pItemClass, created, TRUE) ||
      !static_cast<CQVBDEUIImageListWndItem*>(created)->SetAddress(page, image)) {
    // On failure the opened slot or the added entry is removed, so the array keeps no item without
    // an address.
    if (index < m_items.GetCount()) m_items.RemoveAt(index, 1);
    return kFailed;
  }
  return index;
}

BOOL CQVBDEUIImageListWndList::_Get(int index, ULONG& page, ULONG& image) {
  auto* item = static_cast<CQVBDEUIImageListWndItem*>(m_items.GetAt(index));
  return item && item->GetAddress(page, image);
}

int CQVBDEUIImageListWndList::_Find(ULONG page, ULONG image, int& insertAt) {
  insertAt = -1;
  const int count = m_items.GetCount();
  for (int i = 0; i < count; ++i) {
    ULONG itemPage = 0, itemImage = 0;
    // An item that cannot report its address aborts the search with -2 instead of being skipped.
    if (!_Get(i, itemPage, itemImage)) return -2;
    if (itemPage == page && itemImage == image) return i;
    // The scan stops at the first greater address, which is where a new one belongs: for items
    // (1,1), (1,4), (2,2) and the address (1,3), insertAt becomes 1.
    if (Precedes(page, image, itemPage, itemImage)) {
      insertAt = i;
      break;
    }
  }
  return -1;
}
