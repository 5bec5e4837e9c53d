// The demonstration capture program's page views: thumbnails with the region tool, image
// information and index preview in docked bars, pages imported from files, and pages dragged to
// another document in the tree.

#include "tests/capture-demo/CaptureViews.h"

#include "batchstore/ui/CQVBDEUITextEditor.h"
#include "foundation/language/CQVRCM.h"
#include "platform/core/paths.h"
#include "platform/imaging/File.h"
#include "platform/ui/afx/MessageMap.h"
#include "tests/capture-demo/CaptureDemo.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace {

// Why a file of the import folder gave no page (`loaded`: it was read as a picture, but not stored),
// as the viewer's cells tell it of a page.
LPCWSTR ImportRefusal(const CString& path, BOOL loaded) {
  if (loaded) return u"STR_IMPORT_WHY_NOT_STORED";
  if (::access(PathToNative(path).c_str(), R_OK) != 0) return u"STR_IMPORT_WHY_UNREADABLE";
  imaging::FileInfo kind;
  if (imaging::GetFileInfo(path, kind) && kind.unsupported != imaging::kSupported) return u"STR_IMPORT_WHY_UNSUPPORTED";
  return u"STR_IMPORT_WHY_DAMAGED";
}

void Warn(LPCWSTR key, const CString& detail = CString()) {
  CaptureFrame* frame = Frame();
  ::MessageBoxW(frame ? frame->GetSafeHwnd() : nullptr, CaptureText(key, detail), CaptureText(u"STR_WARNING"),
                MB_OK | MB_ICONWARNING);
}

// The window inside a view's bar: it asks the views for the bar's view and gives it all its room.
class CaptureViewPane : public CapturePane {
  DECLARE_DYNCREATE(CaptureViewPane)
protected:
  int OnCreate(LPCREATESTRUCT cs);
  DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CaptureViewPane, CapturePane)

BEGIN_MESSAGE_MAP(CaptureViewPane, CapturePane)
  ON_WM_CREATE()
END_MESSAGE_MAP()

int CaptureViewPane::OnCreate(LPCREATESTRUCT cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  CWnd* bar = GetParent();
  while (bar && !bar->IsKindOf(RUNTIME_CLASS(CQVDockableBar))) bar = bar->GetParent();
  CaptureFrame* frame = Frame();
  return bar && frame && frame->m_views.CreateView(this, bar->GetDlgCtrlID()) ? 0 : -1;
}

}  // namespace

// The page's thumbnail, of the store's size, reduced here rather than by the store: each of its
// pixels averages the area it covers, so that the text of a black-and-white page shows as grey
// strokes, where a black-and-white copy of that size keeps scattered dots of it.
BOOL StoreThumbnail(CQVBDEFS& store, ULONG document, ULONG page, CQVBitmapHandle& bitmap) {
  int width = 0, height = 0;
  CQVBitmapHandle thumbnail;
  return CQVBDEHelper::CalcThumbImageSize(bitmap.GetWidth(), bitmap.GetHeight(), width, height) &&
         thumbnail.CreateReduced(bitmap, width, height) && store.CreateThumbImageDirect(document, page, 1, thumbnail);
}

BOOL AppendPage(CQVBDEFS& store, ULONG document, CQVBitmapHandle& bitmap, QVBDEIMAGEINFO* info) {
  ULONG low = 0, high = 0;
  if (!store.GetPageRange(document, low, high) || !store.CreatePage(document, high + 1)) return FALSE;
  const ULONG page = high + 1;
  if ((info ? store.CreateImage(document, page, 1, bitmap, *info) : store.CreateImage(document, page, 1, bitmap)) &&
      StoreThumbnail(store, document, page, bitmap) && store.CreatePreviewImage(document, page, 1, bitmap))
    return TRUE;
  store.RemovePage(document, page);
  return FALSE;
}

// ---- Thumbnails ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CaptureThumbs, CQVBDEUIImageListWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

BOOL CaptureThumbs::OnLoadImageForDisplay(ULONG page, ULONG image, CQVBitmapHandle& bitmap) {
  CQVBDEFS store;
  ULONG document = 0;
  return store.GetHelper().SyncFrom(&m_helper) && m_helper.GetActiveDocument(document) &&
         store.LoadThumbImage(document, page, image, bitmap);
}

BOOL CaptureThumbs::KeyOf(int index, Key& key) {
  ULONG document = 0, page = 0, image = 0;
  if (!m_helper.GetActiveDocument(document) || !Address(index, page, image)) return FALSE;
  key = Key(document, page, image);
  return TRUE;
}

BOOL CaptureThumbs::GetImageRegion(int index, CRect& region) {
  Key key;
  if (!KeyOf(index, key)) return FALSE;
  const auto found = m_regions.find(key);
  region = found == m_regions.end() ? CRect(0, 0, 0, 0) : found->second;
  return TRUE;
}

BOOL CaptureThumbs::SetImageRegion(int index, CRect region) {
  Key key;
  if (!KeyOf(index, key)) return FALSE;
  m_regions[key] = region;
  return TRUE;
}

void CaptureThumbs::GetItemAreas(CRect cell, CRect& caption, CRect& image) {
  caption = CRect(cell.left, cell.top, cell.right, cell.top + kCaptionHeight);
  image = CRect(cell.left, cell.top + kCaptionHeight, cell.right, cell.bottom);
}

void CaptureThumbs::PaintContentLayer(CDC* dc, int state, CRect cell, int index, CQVBDEUIImageListWndItem*) {
  CRect caption, area;
  GetItemAreas(cell, caption, area);
  int at = -1;
  ULONG page = 0, image = 0;
  CBrush face(GetSysColor(COLOR_BTNFACE));
  if (index < 0 || !IndexToItem(index, at) || !Address(index, page, image)) {
    dc->FillRect(&cell, &face);
    return;
  }
  // The caption names the page, on the selection colour while the image is chosen.
  const BOOL selected = state & 1;
  dc->FillSolidRect(&caption, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT));
  CString id;
  CQVBDEHelper::ID(page, id);
  dc->DrawText(id, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The cell's view follows its picture and its image area: a new image, or a new size, is
  // fitted and centred; the user's zoom and scroll stay while neither changes.
  CQVBitmapHandle* picture = GetImage(index);
  CDPXVWXform* transform = GetVW(at);
  if (picture && transform) {
    int width = 0, height = 0;
    transform->GetWorldSize(width, height);
    RECT view;
    transform->GetViewRect(view);
    if (width != picture->GetWidth() || height != picture->GetHeight() || view.right - view.left != area.Width() ||
        view.bottom - view.top != area.Height()) {
      transform->SetViewSize(area.Width(), area.Height());
      transform->SetWorldSize(picture->GetWidth(), picture->GetHeight());
      transform->ZoomToFit();
      transform->Center(TRUE, TRUE);
    }
  }
  CBrush white(RGB(255, 255, 255));
  PaintImage(dc, picture, area, transform, &white);
}

void CaptureThumbs::PaintFrameLayer(CDC* dc, int state, CRect cell, int index, CQVBDEUIImageListWndItem*) {
  DrawOctopod(dc, state, cell, index);
}

BOOL CaptureThumbs::Address(int index, ULONG& page, ULONG& image) {
  page = image = 0;
  return m_list.GetAddress(index, page, image);
}

BOOL CaptureThumbs::PictureOnScreen(int index, CRect& screen, CSize& picture) {
  int cell = -1, width = 0, height = 0;
  CRect caption, area;
  CDPXVWXform* transform = nullptr;
  if (!IndexToItem(index, cell) || !CQVBDEUIImageListWnd::GetItemAreas(cell, caption, area) ||
      !(transform = GetVW(cell)))
    return FALSE;
  transform->GetWorldSize(width, height);
  if (width <= 0 || height <= 0) return FALSE;
  RECT shown;
  transform->WorldToView(0, 0, width, height, shown);
  screen = CRect(shown);
  screen.OffsetRect(area.left, area.top);
  ClientToScreen(&screen);
  picture = CSize(width, height);
  return TRUE;
}

void CaptureThumbs::Choose(int index) {
  int selected = -1;
  GetSelectedIndex(selected);
  if (selected != index) SetSelectedIndex(index, TRUE);
  ULONG page = 0, image = 0, document = 0;
  if (Address(index, page, image) && m_helper.GetActiveDocument(document)) m_views.Choose(document, page, image);
}

void CaptureThumbs::OnLButtonDown(UINT flags, CPoint point) {
  SetFocus();
  int handle = -1, cell = -1, index = -1;
  if ((cell = HitTestOctopod(point, handle)) >= 0 && ItemToIndex(cell, index)) {
    Choose(index);
    if (OctopodSize_Start(flags, point)) m_drag = Drag::size;
  } else if ((cell = HitTestOctopodHeart(point)) >= 0 && ItemToIndex(cell, index)) {
    Choose(index);
    if (OctopodMove_Start(flags, point)) m_drag = Drag::move;
  } else if ((cell = HitTestImageArea(point)) >= 0 && ItemToIndex(cell, index)) {
    Choose(index);
    // The band is tracked until the button comes up; a cancelled band leaves the region as it was.
    if (OctopodSize_Init(flags, point)) m_views.ShowRegion(index);
  } else if ((cell = HitTestItem(point)) >= 0 && ItemToIndex(cell, index)) {
    Choose(index);
  }
}

void CaptureThumbs::OnMouseMove(UINT flags, CPoint point) {
  if (m_drag == Drag::size && !OctopodSize_Move(flags, point)) m_drag = Drag::none;
  if (m_drag == Drag::move && !OctopodMove_Move(flags, point)) m_drag = Drag::none;
}

void CaptureThumbs::OnLButtonUp(UINT flags, CPoint point) {
  if (m_drag == Drag::none) return;
  const int cell = m_nToolCell;
  m_drag = Drag::none;
  CommonTool_End(flags, point);
  int index = -1;
  if (cell >= 0 && ItemToIndex(cell, index)) m_views.ShowRegion(index);
}

// ---- Preview -------------------------------------------------------------------------------------

void CapturePreview::OnDrawHighlighRegion(CDC* dc, CRect rect) {
  m_rcFrame = rect;
  CQVBDEUIIndexPreviewWnd::OnDrawHighlighRegion(dc, rect);
}

// ---- Views ---------------------------------------------------------------------------------------

BOOL CaptureViews::Create(CaptureFrame* frame) {
  m_pFrame = frame;
  const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC;
  if (!m_previewBar.Create(frame, RUNTIME_CLASS(CaptureViewPane), nullptr, CaptureText(u"STR_BAR_PREVIEW"), style, ID_BAR_PREVIEW) ||
      !m_thumbBar.Create(frame, RUNTIME_CLASS(CaptureViewPane), nullptr, CaptureText(u"STR_BAR_PAGES"), style, ID_BAR_THUMBS) ||
      !m_infoBar.Create(frame, RUNTIME_CLASS(CaptureViewPane), nullptr, CaptureText(u"STR_BAR_IMAGE"), style, ID_BAR_INFO))
    return FALSE;
  // Beside the tree the preview, beside the index grid the image information, the pages below.
  m_previewBar.m_szVert = CSize(380, 600);
  m_infoBar.m_szVert = CSize(240, 600);
  m_thumbBar.m_szHorz = CSize(1180, 210);
  for (CQVDockableBar* bar : {&m_previewBar, &m_thumbBar, &m_infoBar}) bar->EnableDocking(CBRS_ALIGN_ANY);
  frame->DockControlBar(&m_previewBar, AFX_IDW_DOCKBAR_LEFT);
  frame->DockControlBar(&m_infoBar, AFX_IDW_DOCKBAR_RIGHT);
  frame->DockControlBar(&m_thumbBar, AFX_IDW_DOCKBAR_BOTTOM);
  return TRUE;
}

BOOL CaptureViews::CreateView(CWnd* pane, UINT bar) {
  const CRect none(0, 0, 300, 300);
  switch (bar) {
  case ID_BAR_THUMBS:
    // One row of four pages, with a scroll bar when the document has more.
    return m_thumbs.CreateEx(0, WS_CHILD | WS_VISIBLE, none, pane, ID_THUMBS) && m_thumbs.SetFPCMode(4, 1);
  case ID_BAR_INFO:
    return m_info.Create(WS_CHILD | WS_VISIBLE, none, pane, ID_INFO);
  case ID_BAR_PREVIEW:
    // The preview makes its window hidden.
    if (!m_preview.AutoLoad(ID_PREVIEW, pane, TRUE, none)) return FALSE;
    m_preview.ShowWindow(SW_SHOW);
    return TRUE;
  default:
    return FALSE;
  }
}

void CaptureViews::ShowDocument(ULONG document) {
  m_nDocument = document;
  if (!m_thumbs.GetSafeHwnd() || !m_pFrame) return;
  m_thumbs.m_helper.SyncFrom(&m_pFrame->m_store.GetHelper());
  m_thumbs.m_helper.SetActiveDocument(document);
  m_thumbs.Refresh();
  ULONG page = 0, image = 0;
  if (document && m_thumbs.Address(0, page, image)) m_thumbs.SetSelectedIndex(0, TRUE);
  ShowPage(page, image);
  if (!m_bChoosing) SelectInTree(0);
}

void CaptureViews::Choose(ULONG document, ULONG page, ULONG image) {
  if (!m_pFrame) return;
  if (document != m_pFrame->m_nDocument || !page) {
    m_bChoosing = true;
    m_pFrame->ShowDocument(document);
    m_bChoosing = false;
  }
  if (page && (page != m_nPage || image != m_nImage)) ShowPage(page, image);
  SelectInTree(page);
}

void CaptureViews::SelectInTree(ULONG page) {
  if (!m_pFrame || !m_nDocument) return;
  CaptureTree& tree = m_pFrame->m_tree;
  HTREEITEM document = tree.FindItem(nullptr, m_nDocument);
  if (!document) return;
  HTREEITEM item = document;
  if (page) {
    tree.OpenItem(document, FALSE, FALSE);
    tree.Expand(document, TVE_EXPAND);
    if (HTREEITEM found = tree.FindItem(m_nDocument, page, 0)) item = found;
  }
  // Quietly: the tree's owner hears only what the user chooses there.
  if (tree.GetSelectedItem() != item) tree.SelectItem(item);
}

void CaptureViews::ShowPage(ULONG page, ULONG image) {
  m_nPage = page;
  m_nImage = image;
  if (!m_info.GetSafeHwnd() || !m_preview.GetSafeHwnd() || !m_pFrame) return;
  CQVBDEFS& store = m_pFrame->m_store;
  CQVBDEHelper& address = m_info.GetHelper();
  address.SyncFrom(&store.GetHelper());
  address.SetActiveDocument(m_nDocument);
  address.SetActivePage(page);
  address.SetActiveImage(image);
  m_info.Refresh();
  CQVBitmapHandle picture;
  if (page && store.LoadPreviewImage(m_nDocument, page, image, picture)) m_preview.SetImage(picture, FALSE);
  else m_preview.SetImage(nullptr, FALSE);
  m_preview.m_rcFrame.SetRectEmpty();
  m_preview.m_rcRegion.SetRectEmpty();
  m_preview.ClearHighlightRegion();
  m_preview.ZoomFit(TRUE);
  // The thumbnail of the page is the chosen one, also when the page was chosen in the tree.
  const int index = m_thumbs.FindItem(page, image);
  int selected = -1;
  if (index >= 0 && m_thumbs.GetSelectedIndex(selected) && selected != index) m_thumbs.SetSelectedIndex(index, TRUE);
  // Scrolled into view when it is not.
  if (index >= 0) m_thumbs.SelectItem(index);
  CRect region;
  if (index >= 0 && m_thumbs.GetImageRegion(index, region) && !region.IsRectEmpty()) ShowRegion(index);
}

void CaptureViews::ShowRegion(int index) {
  ULONG page = 0, image = 0;
  CRect region, screen;
  CSize picture;
  if (!m_thumbs.Address(index, page, image) || !m_thumbs.GetImageRegion(index, region) ||
      !m_thumbs.PictureOnScreen(index, screen, picture))
    return;
  if (page != m_nPage || image != m_nImage) Choose(m_nDocument, page, image);
  m_preview.m_rcFrame.SetRectEmpty();
  if (region.IsRectEmpty()) {
    m_preview.m_rcRegion.SetRectEmpty();
    m_preview.ClearHighlightRegion();
    return;
  }
  // The thumbnail's pixels in ten-thousandths of the page, as the preview takes them.
  const LONG scale = CQVBDEUIIndexPreviewWnd::kRegionScale;
  CRect& shown = m_preview.m_rcRegion;
  shown = CRect(region.left * scale / picture.cx, region.top * scale / picture.cy, region.right * scale / picture.cx,
                region.bottom * scale / picture.cy);
  m_preview.SetHighlightRegion(shown.left, shown.top, shown.right, shown.bottom, TRUE);
}

void CaptureViews::ImportPages() {
  if (!m_pFrame || !m_nDocument) return;
  CString root;
  CQVWinApp::GetAppDir(root);
  std::vector<std::filesystem::path> files;
  std::error_code failed;
  for (const auto& entry : std::filesystem::directory_iterator(PathToNative(root + u"Import"), failed))
    if (entry.is_regular_file()) files.push_back(entry.path());
  if (failed) {
    Warn(u"STR_IMPORT_UNREADABLE", root + u"Import");
    return;
  }
  std::sort(files.begin(), files.end());
  CString refused;
  for (const auto& file : files) {
    CQVBitmapHandle bitmap;
    const CString path = PathFromNative(file.string());
    const BOOL loaded = bitmap.Load(path);
    if (loaded && AppendPage(m_pFrame->m_store, m_nDocument, bitmap)) continue;
    CString line;
    CQVRCM::LoadText(u"STR_IMPORT_REFUSED_FILE", line);
    line.Replace(u"%2", CaptureText(ImportRefusal(path, loaded)));
    // Last, so that a file's name is never read as a placeholder.
    line.Replace(u"%1", CString::FromUtf8(file.filename().string().c_str()));
    refused += u"\n" + line;
  }
  // The page chosen before stays chosen.
  PagesMoved(m_nDocument, m_nPage);
  m_strImportRefused = refused;
  if (!refused.IsEmpty()) Warn(u"STR_IMPORT_REFUSED", refused);
}

void CaptureViews::EditRemarks() {
  if (!m_pFrame || !m_nPage) return;
  CQVBDEFS& store = m_pFrame->m_store;
  CString text;
  store.GetImageRemarks(text, m_nDocument, m_nPage, m_nImage);
  CQVBDEUITextEditor editor(m_pFrame);
  if (editor.EditText(text, FALSE) && !store.SetImageRemarks(text, m_nDocument, m_nPage, m_nImage))
    Warn(u"STR_REMARKS_NOT_SAVED");
}

void CaptureViews::PagesMoved(ULONG document, ULONG page) {
  m_thumbs.ForgetRegions();
  CaptureTree& tree = m_pFrame->m_tree;
  for (HTREEITEM item = tree.GetRootItem(); item; item = tree.GetNextSiblingItem(item)) {
    tree.OpenItem(item, TRUE, TRUE);
    tree.Expand(item, TVE_EXPAND);
  }
  // The thumbnails read the store again, also of the document shown already.
  m_bChoosing = true;
  m_pFrame->ShowDocument(document);
  m_bChoosing = false;
  Choose(document, page, page ? 1 : 0);
}

// ---- Pages dragged in the tree ---------------------------------------------------------------------

BOOL CaptureTree::CanDrop(HTREEITEM dragged, HTREEITEM target) {
  ULONG document = 0, page = 0, image = 0, targetDocument = 0, targetPage = 0;
  return GetAddress(dragged, document, page, image) == 2 &&
         GetAddress(target, targetDocument, targetPage, image) != 0 && targetDocument != document;
}

void CaptureTree::OnDropRefused(HTREEITEM dragged, HTREEITEM target) {
  ULONG document = 0, page = 0, image = 0, targetDocument = 0, targetPage = 0;
  if (GetAddress(dragged, document, page, image) != 2)
    Warn(u"STR_DROP_NOT_A_PAGE");
  else if (GetAddress(target, targetDocument, targetPage, image) && targetDocument == document)
    Warn(u"STR_DROP_SAME_DOCUMENT");
}

BOOL CaptureTree::Drop(HTREEITEM dragged, HTREEITEM target) {
  ULONG document = 0, page = 0, image = 0, targetDocument = 0, targetPage = 0;
  if (!CanDrop(dragged, target)) return FALSE;
  GetAddress(dragged, document, page, image);
  GetAddress(target, targetDocument, targetPage, image);
  CaptureFrame* frame = Frame();
  if (!frame) return FALSE;
  CQVBDEFS& store = frame->m_store;
  // Onto a document the page goes last, onto a page right after it.
  ULONG low = 0, high = 0;
  if (!targetPage && !store.GetPageRange(targetDocument, low, high)) return FALSE;
  if (!targetPage) targetPage = high;
  const BOOL moved = targetPage ? store.MovePage(document, page, targetDocument, targetPage)
                                : store.MovePageAsFirstPage(document, page, targetDocument);
  if (!moved) Warn(u"STR_PAGE_NOT_MOVED");
  // The tree and the views read the store again, with the page in its new place chosen (where
  // it was, when it could not move).
  if (moved) frame->m_views.PagesMoved(targetDocument, targetPage + 1);
  else frame->m_views.PagesMoved(document, page);
  return moved;
}
