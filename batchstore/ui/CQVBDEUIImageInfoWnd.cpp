#include "batchstore/ui/CQVBDEUIImageInfoWnd.h"

#include "batchstore/CQVBDEFS.h"
#include "foundation/util/DPXFolderTree.h"

IMPLEMENT_DYNCREATE(CQVBDEUIImageInfoWnd, CQVTiffInfoWnd)

void CQVBDEUIImageInfoWnd::Reset() {
  CSingleLock lock(&m_cs, TRUE);
  SetFilename(nullptr, TRUE);
}

void CQVBDEUIImageInfoWnd::Refresh() {
  CSingleLock lock(&m_cs, TRUE);
  CQVBDEFS store;
  ULONG document = 0, page = 0, image = 0;
  CString path;
  if (!store.GetHelper().SyncFrom(&m_helper) || !m_helper.GetActiveDocument(document) ||
      !m_helper.GetActivePage(page) || !m_helper.GetActiveImage(image) ||
      !store.GetImageFilePath(path, document, page, image) || !DPXFileExists(path)) {
    SetFilename(nullptr, TRUE);
    return;
  }
  SetFilename(path, TRUE);
}
