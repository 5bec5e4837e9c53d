#include "batchstore/ui/CQVBDEUIImageInfoWnd.h"

#include "batchstore/CQVBDEFS.h"
#include "foundation/util/DPXFolderTree.h"

IMPLEMENT_DYNCREATE(CQVBDEUIImageInfoWnd, CQVTiffInfoWnd)

void CQVBDEUIImageInfoWnd::Reset() {
  CSingleLock lock(&m_cs, TRUE);
  SetFilename(nullptr, TRUE);
}

// The IDs are read from the store's copy of the address, taken in one step, so that an owner
// changing the address meanwhile on another thread cannot mix two addresses into one path.
void CQVBDEUIImageInfoWnd::Refresh() {
  CSingleLock lock(&m_cs, TRUE);
  CQVBDEFS store;
  CQVBDEHelper& address = store.GetHelper();
  ULONG document = 0, page = 0, image = 0;
  CString path;
  const BOOL found = address.SyncFrom(&m_helper) && address.GetActiveDocument(document) &&
                     address.GetActivePage(page) && address.GetActiveImage(image) &&
                     store.GetImageFilePath(path, document, page, image) && DPXFileExists(path);
  SetFilename(found ? static_cast<LPCWSTR>(path) : nullptr, TRUE);
}
