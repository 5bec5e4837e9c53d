#pragma once
#pragma GCC visibility push(default)
// CQVBDEUIImageInfoWnd: the TIFF tags of the stored image at the active address: the owner sets
// the job root folder, the batch and the active document, page and image in the address record
// (GetHelper) and calls Refresh. When there is no such image file the window shows nothing.
//
// Reset and Refresh are serialised by the window's own lock; the window itself lives on the UI
// thread.

#include "batchstore/CQVBDEHelper.h"
#include "framework/grids/CQVTiffInfoWnd.h"
#include "platform/core/sync.h"

class CQVBDEUIImageInfoWnd : public CQVTiffInfoWnd {
  DECLARE_DYNCREATE(CQVBDEUIImageInfoWnd)
public:
  CQVBDEUIImageInfoWnd() = default;

  CQVBDEHelper& GetHelper() { return m_helper; }

  // Empties the window.
  void Reset();
  // Shows the tags of the image at the active address; empties the window when the address names
  // no image file.
  void Refresh();

private:
  CQVBDEHelper m_helper;
  CCriticalSection m_cs;
};
#pragma GCC visibility pop
