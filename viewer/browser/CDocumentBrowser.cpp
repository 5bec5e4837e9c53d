/*
 * Shows a document's pages in a grid of cells and turns commands, keys and mouse presses into
 * zoom, scroll, rotation, copy, print and e-mail work on them. Each cell is painted with a title
 * strip and a page image that a per-cell transform places; the fit mode in m_nFitMode is
 * re-applied on every paint, resize and rotation, and any hand-chosen zoom sets it to fitFree so
 * that the next paint keeps it. The tool mode in m_nToolMode decides what a left press, Enter,
 * Space or ActOnCell does. Outputs go through m_pOutput; single-image print and e-mail first
 * narrow the ranges in m_pSettings to one image and then take the whole-document path.
 */
#include "viewer/browser/CDocumentBrowser.h"

#include "framework/dialogs/CQVDialogHelper.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"
#include "platform/gdi/CRgn.h"
#include "platform/core/module.h"
#include "platform/ui/win/windc.h"
#include "platform/ui/win/winctrl.h"
#include "viewer/browser/CDocumentBrowserOutput.h"
#include "viewer/browser/CellNote.h"
#include "viewer/mail/CEmailJob.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CDocumentBrowser, CIBSImageListWnd)

BEGIN_MESSAGE_MAP(CDocumentBrowser, CIBSImageListWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_SIZE()
  ON_WM_SETCURSOR()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONUP()
  ON_WM_RBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {

// Fills the area behind a page, and the whole image area of a cell whose page cannot be painted.
constexpr COLORREF kImageBackground = RGB(225, 225, 225);
// How long MagnifyAt is told to wait on the held left button before the magnifier appears.
constexpr int kMagnifierHoldMs = 500;
// Step handed to ViewAction when a cell's fit mode is re-applied after a resize or a rotation.
constexpr int kRefitStep = 100;
// Lowest zoom that zooming out reaches, unless the whole-page fit zoom is lower still.
constexpr int kMinZoomOut = 400;
// Height in pixels of the title strip, which only cells of at least 60 by 60 get.
constexpr int kTitleHeight = 20;

// The zooms at which the world fills the view's width and height; FALSE when either side of the
// view or the world is empty.
BOOL FitZooms(const CDPXVWXform& vw, int& fitX, int& fitY) {
  RECT view;
  vw.GetViewRect(view);
  int worldWidth, worldHeight;
  vw.GetWorldSize(worldWidth, worldHeight);
  const int viewWidth = view.right - view.left;
  const int viewHeight = view.bottom - view.top;
  // Also keeps the divisions below from dividing by zero.
  if (viewWidth < 1 || viewHeight < 1 || worldWidth < 1 || worldHeight < 1) return FALSE;
  // Products are taken in 64 bits and capped at INT_MAX, since a tiny world makes them huge; e.g.
  // a view 800 wide over a world 1600 wide gives half of kUnitScale.
  fitX = static_cast<int>(std::min<long long>(INT_MAX, 1LL * viewWidth * CDPXVWXform::kUnitScale / worldWidth));
  fitY = static_cast<int>(std::min<long long>(INT_MAX, 1LL * viewHeight * CDPXVWXform::kUnitScale / worldHeight));
  return TRUE;
}

// Fit modes 2 to 4 on a transform whose fit zooms exist; the others keep the zoom.
void ApplyFit(CDPXVWXform& vw, int fitMode, int fitX, int fitY) {
  switch (fitMode) {
  case CDocumentBrowser::fitWidth: vw.SetZoom(fitX); break;
  case CDocumentBrowser::fitHeight: vw.SetZoom(fitY); break;
  // The smaller fit zoom makes both sides fit; fitX 5000 and fitY 3000 give 3000.
  case CDocumentBrowser::fitWhole: vw.SetZoom(std::min(fitX, fitY)); break;
  default: break;
  }
}

// The text of a key with its placeholders filled.
CString Filled(CQVRCMModule& texts, LPCWSTR key, const CIBSPlaceholders& placeholders) {
  CString text;
  texts.LoadText(key, text);
  // Each placeholder name is replaced wherever it occurs in the loaded text.
  for (const auto& [name, value] : placeholders) text.Replace(name, value);
  return text;
}

}  // namespace

CDocumentBrowser::CDocumentBrowser() {
  // The layout of 4 columns by 2 rows, set before there is a window to lay out.
  m_nLayoutMode = 2;
  m_nFPCColumns = 4;
  m_nFPCRows = 2;
  // Magnifier size, and its zoom until a left press in magnify mode replaces it from the settings.
  m_nMagnifierWidth = 400;
  m_nMagnifierHeight = 300;
  m_nMagnifierZoom = 20000;
}

CDocumentBrowser::~CDocumentBrowser() {
  // Only clears the store's browser while it is still this one, so a browser registered later
  // stays registered.
  if (CIBSPlant* store = GetStore(); store && store->GetBrowser() == this) store->SetBrowser(nullptr);
}

CQVBitmapHandle* CDocumentBrowser::GetImage(int index) {
  CIBSImageListItem* item = GetImageItem(index);
  return item ? item->GetBitmap() : nullptr;
}

BOOL CDocumentBrowser::LoadImageInto(int index, CQVBitmapHandle& bitmap) {
  CIBSImageList* list = GetImageList();
  return list && list->LoadImageInto(index, bitmap);
}

// ---- Cells -------------------------------------------------------------------------------------

void CDocumentBrowser::GetItemLayout(const CRect& cell, CRect& title, CRect& image) {
  // Normalized so that a cell given with swapped corners still lays out.
  CRect c = cell;
  c.NormalizeRect();
  title.SetRectEmpty();
  image.SetRectEmpty();
  // e.g. a 100 by 80 cell at the origin gets title (0,0,100,20) and image (1,21,99,79); a cell of
  // 48 to 59 pixels gets only the image, and a smaller one gets neither, so nothing of its content
  // is painted.
  if (c.Width() >= 60 && c.Height() >= 60) {
    title.SetRect(c.left, c.top, c.right, c.top + kTitleHeight);
    image.SetRect(c.left + 1, c.top + kTitleHeight + 1, c.right - 1, c.bottom - 1);
  } else if (c.Width() >= 48 && c.Height() >= 48) {
    image.SetRect(c.left + 1, c.top + 1, c.right - 1, c.bottom - 1);
  }
}

void CDocumentBrowser::PaintItemFrame(CDC* dc, int flags, const CRect& cell, int index, CIBSImageListItem* item) {
  if (!dc) return;
  CBrush shadow(::GetSysColor(COLOR_BTNSHADOW));
  // A cell with no item is filled plain, as the leftover cells of a partly filled grid are.
  if (index < 0 || !item || cell.IsRectEmpty()) {
    dc->FillRect(&cell, &shadow);
    return;
  }
  // Bit 0 of the flags marks the selected cell.
  const bool selected = flags & 1;
  CRect title, image;
  GetItemLayout(cell, title, image);
  CRgn frame, titleRgn, imageRgn;
  // The frame is the cell minus its title and image, i.e. the border left by the one-pixel insets;
  // if any region step fails the cell is filled plain instead.
  if (!frame.CreateRectRgnIndirect(&cell) || !titleRgn.CreateRectRgnIndirect(&title) ||
      !imageRgn.CreateRectRgnIndirect(&image) || frame.CombineRgn(&frame, &titleRgn, RGN_DIFF) == ERROR ||
      frame.CombineRgn(&frame, &imageRgn, RGN_DIFF) == ERROR) {
    dc->FillRect(&cell, &shadow);
    return;
  }
  CBrush border(::GetSysColor(selected ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
  dc->FillRgn(&frame, &border);
  CBrush caption(::GetSysColor(selected ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
  dc->FillRect(&title, &caption);
}

void CDocumentBrowser::PaintItemContent(CDC* dc, int flags, const CRect& cell, int index, CIBSImageListItem* item) {
  if (!dc || index < 0 || !item) return;
  CRect title, image;
  GetItemLayout(cell, title, image);
  if (!title.IsRectEmpty()) {
    CString label;
    GetItemLabel(index, label);
    // Colour and background mode are put back so that later drawing on the same DC is unaffected.
    const COLORREF oldColour = dc->SetTextColor(::GetSysColor(flags & 1 ? COLOR_CAPTIONTEXT : COLOR_BTNFACE));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(label, &title, 0);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
  }
  if (image.IsRectEmpty()) return;

  CBrush background(kImageBackground);
  int cellNumber = -1;
  CQVBitmapHandle* bitmap = GetImage(index);
  // A transform exists only for an index that lies in a visible cell.
  CDPXVWXform* vw = IndexToItem(index, cellNumber) ? GetVW(cellNumber) : nullptr;
  if (!bitmap || !vw || bitmap->GetWidth() < 1 || bitmap->GetHeight() < 1) {
    dc->FillRect(&image, &background);
    // A page that cannot be read, or is not read, says which it is and why in its cell.
    if (const CString why = item->DescribeRefusal(index + 1); !why.IsEmpty()) PaintNoteText(dc, image, why, FALSE);
    return;
  }
  // Sizes are set on each paint, so the fit zooms follow both the cell's size and the page's
  // shape.
  vw->SetViewSize(image.Width(), image.Height());
  vw->SetWorldSize(bitmap->GetWidth(), bitmap->GetHeight());
  int fitX, fitY;
  // fitFree and the other modes keep the zoom already set; a view or world that cannot fit falls
  // back to actual size.
  if (FitZooms(*vw, fitX, fitY)) ApplyFit(*vw, m_nFitMode, fitX, fitY);
  else vw->SetZoom(CDPXVWXform::kUnitScale);
  // Run after the zoom is settled, since the origin's valid range depends on it.
  vw->AdjustOrigin();
  PaintImage(dc, bitmap, image, vw, &background);
  // A damaged page shows what could be read, and says that the rest is missing.
  if (item->IsDamaged()) PaintNote(dc, image, u"MSG_INFO_DAMAGED_IMAGE", TRUE);
}

void CDocumentBrowser::PaintNote(CDC* dc, const CRect& image, LPCWSTR key, BOOL overBottom) {
  CString text;
  CQVDialogHelper(this).LoadText(key, text);
  PaintNoteText(dc, image, text, overBottom);
}

void CDocumentBrowser::PaintNoteText(CDC* dc, const CRect& image, const CString& text, BOOL overBottom) {
  CRect area = image;
  // Text keeps a 4-pixel margin inside the image area.
  area.DeflateRect(4, 4);
  if (overBottom) {
    // On a band of its own, so that it stays readable over any picture, and never over more than
    // the lowest third of it, or one line where a third is less.
    const std::vector<CellNoteLine> needed = LayOutCellNote(*dc, text, area, FALSE);
    if (needed.empty()) return;
    // From the area's top to the last line's bottom, plus 8 for both margins.
    const int height = needed.back().rect.bottom - area.top + 8;
    const int most = std::max(image.Height() / 3, needed.front().rect.Height() + 8);
    // e.g. a 300-high image and text needing 158 give a band of 100 on the bottom; the max keeps
    // the band inside the image.
    CRect band(image.left, std::max(image.top, image.bottom - std::min(height, most)), image.right, image.bottom);
    CBrush face(::GetSysColor(COLOR_INFOBK));
    dc->FillRect(&band, &face);
    area = band;
    area.DeflateRect(4, 4);
  }
  const COLORREF oldColour = dc->SetTextColor(::GetSysColor(overBottom ? COLOR_INFOTEXT : COLOR_WINDOWTEXT));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  // Lines are laid out again inside the final area, which for a band is smaller than the measured
  // one.
  for (const CellNoteLine& line : LayOutCellNote(*dc, text, area, !overBottom)) DrawNoteLine(dc, line.text, line.rect);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
}

void CDocumentBrowser::DrawNoteLine(CDC* dc, const CString& text, const CRect& rect) {
  CRect place = rect;
  // Copied because DrawText takes a changeable rectangle.
  dc->DrawText(text, &place, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- View actions ------------------------------------------------------------------------------

void CDocumentBrowser::ViewAction(int cell, int action, int step) {
  // Sizes and the visible extent are read before acting, as the scroll-to-right and
  // scroll-to-bottom cases need them.
  CDPXVWXform* vw = GetVW(cell);
  if (!vw) return;
  int fitX = 0, fitY = 0;
  const BOOL fits = FitZooms(*vw, fitX, fitY);
  int zoomX, zoomY, x, y, worldWidth, worldHeight, visibleWidth, visibleHeight;
  vw->GetZoom(zoomX, zoomY);
  vw->GetOrigin(x, y);
  vw->GetWorldSize(worldWidth, worldHeight);
  RECT view;
  vw->GetViewRect(view);
  // Width and height of the view expressed in world units.
  vw->ViewToWorldX(view.right - view.left, visibleWidth);
  vw->ViewToWorldY(view.bottom - view.top, visibleHeight);
  switch (action) {
  case actionActualSize: vw->SetZoom(CDPXVWXform::kUnitScale); break;
  case actionFitWidth:
  case actionFitHeight:
  case actionFitWhole:
    if (fits) ApplyFit(*vw, action, fitX, fitY);
    else vw->SetZoom(CDPXVWXform::kUnitScale);
    break;
  case actionZoomIn:
    // A quarter of the step is added, but never past actual size; zoom 1000 with step 2500 becomes
    // 1625.
    vw->SetZoom(std::min(zoomX + step / 4, CDPXVWXform::kUnitScale));
    // Hand-set zooms end fitting, so the next paint does not undo them.
    m_nFitMode = fitFree;
    break;
  case actionZoomOut: {
    // The floor lets a page always zoom out far enough to be seen whole, even below kMinZoomOut.
    const int floor = fits ? std::min(std::min(fitX, fitY), kMinZoomOut) : kMinZoomOut;
    vw->SetZoom(std::max(zoomX - step / 4, floor));
    m_nFitMode = fitFree;
    break;
  }
  case actionLeft: vw->SetOrigin(x - step, y); break;
  case actionRight: vw->SetOrigin(x + step, y); break;
  case actionUp: vw->SetOrigin(x, y - step); break;
  case actionDown: vw->SetOrigin(x, y + step); break;
  case actionToLeft: vw->SetOrigin(0, y); break;
  // Puts the world's right edge at the view's right edge; the bottom case does the same
  // vertically.
  case actionToRight: vw->SetOrigin(worldWidth - visibleWidth, y); break;
  case actionToTop: vw->SetOrigin(x, 0); break;
  case actionToBottom: vw->SetOrigin(x, worldHeight - visibleHeight); break;
  default: break;
  }
  vw->AdjustOrigin();
}

BOOL CDocumentBrowser::GetSelectedCell(int& cell) {
  int selected = -1;
  GetSelectedIndex(selected);
  // FALSE when nothing is selected or the selected image has no visible cell.
  return selected >= 0 && IndexToItem(selected, cell);
}

void CDocumentBrowser::ApplyViewAction(int action, BOOL all, int step) {
  // Actions from actionApply to actionFitWhole become the fit mode, so paints and resizes keep
  // them.
  if (action >= actionApply && action <= actionFitWhole) m_nFitMode = action;
  if (all) {
    const int cells = GetItemCount();
    for (int cell = 0; cell < cells; ++cell) ViewAction(cell, action, step);
    RepaintAllItems(nullptr, FALSE);
    return;
  }
  int cell;
  if (!GetSelectedCell(cell)) return;
  ViewAction(cell, action, step);
  RepaintItem(cell, nullptr, FALSE);
}

void CDocumentBrowser::OnSize(UINT type, int cx, int cy) {
  CIBSImageListWnd::OnSize(type, cx, cy);
  const int cells = GetItemCount();
  // After a resize every cell's fit is worked out again for its new size.
  for (int cell = 0; cell < cells; ++cell) ViewAction(cell, m_nFitMode, kRefitStep);
  RepaintAllItems(nullptr, FALSE);
}

void CDocumentBrowser::RotateImages(int angle, BOOL all) {
  if (!all) {
    int cell, selected = -1;
    if (!GetSelectedCell(cell) || !GetSelectedIndex(selected)) return;
    if (CIBSImageListItem* item = GetImageItem(selected)) item->Rotate(angle);
    // Painting loads the turned page; the fit is then worked out for its new shape.
    RepaintItem(cell, nullptr, FALSE);
    ViewAction(cell, m_nFitMode, kRefitStep);
    RepaintItem(cell, nullptr, FALSE);
    return;
  }
  const int cells = GetItemCount();
  for (int cell = 0; cell < cells; ++cell) {
    int index;
    // Cells holding no image are skipped.
    if (!ItemToIndex(cell, index)) continue;
    if (CIBSImageListItem* item = GetImageItem(index)) item->Rotate(angle);
  }
  RepaintAllItems(nullptr, FALSE);
  for (int cell = 0; cell < cells; ++cell) ViewAction(cell, m_nFitMode, kRefitStep);
  RepaintAllItems(nullptr, FALSE);
  RepaintAllItems(nullptr, FALSE);
}

// ---- Selection and tool actions ----------------------------------------------------------------

void CDocumentBrowser::SelectNextCell() {
  int cell, selected = -1;
  GetSelectedIndex(selected);
  const int count = GetImageCount();
  if (GetSelectedCell(cell) && selected != count - 1) {
    // After the last visible cell the selection wraps to the first one; e.g. four cells from index
    // 4 with 7 selected goes to 4.
    SetSelectedIndex(cell + 1 < GetItemCount() ? selected + 1 : m_nFirstIndex, TRUE);
    return;
  }
  // With nothing selected, or the document's last image selected, the first visible image is
  // chosen when there is one.
  if (m_nFirstIndex < count) SetSelectedIndex(m_nFirstIndex, TRUE);
}

void CDocumentBrowser::SelectPreviousCell() {
  int cell, selected = -1;
  GetSelectedIndex(selected);
  if (GetSelectedCell(cell) && selected != m_nFirstIndex) {
    SetSelectedIndex(selected - 1, TRUE);
    return;
  }
  const int last = m_nFirstIndex + GetItemCount() - 1;
  // From the first cell or from no selection, goes to the last visible cell, or to the last image
  // when the grid runs past the end; first index 8, 4 cells, 10 images gives 9.
  SetSelectedIndex(last < GetImageCount() ? last : GetImageCount() - 1, TRUE);
}

void CDocumentBrowser::ActOnCell(int cell) {
  int index;
  // A cell without an image does nothing and leaves the selection as it was.
  if (!ItemToIndex(cell, index)) return;
  SetSelectedIndex(index, TRUE);
  RunToolAction();
}

void CDocumentBrowser::RunToolAction() {
  int cell;
  if (!GetSelectedCell(cell)) return;
  // Modes 0, 1 and 8 need the mouse, so here they do nothing.
  switch (m_nToolMode) {
  case 2: PrintImage(cell); break;
  case 3: EmailImage(cell); break;
  // Angles are passed as 9000, 18000 and 27000 for the 90, 180 and 270 modes.
  case 4: RotateImages(9000, FALSE); break;
  case 5: RotateImages(18000, FALSE); break;
  case 6: RotateImages(27000, FALSE); break;
  case 7: CopyImageToClipboard(); break;
  default: break;
  }
}

BOOL CDocumentBrowser::PreTranslateMessage(MSG* msg) {
  // Enter and Space are taken here and not passed on to the base.
  if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_SPACE)) {
    RunToolAction();
    return TRUE;
  }
  return CIBSImageListWnd::PreTranslateMessage(msg);
}

// ---- Mouse -------------------------------------------------------------------------------------

void CDocumentBrowser::OnLButtonDown(UINT flags, CPoint point) {
  // The base selects the pressed page first; the tool then works on it.
  CIBSImageListWnd::OnLButtonDown(flags, point);
  int cell = -1;
  switch (m_nToolMode) {
  case 0:
    // Read on every press, so a changed ratio applies from the next press.
    if (m_pSettings) m_nMagnifierZoom = m_pSettings->m_screenLayout.nViewMagnifierRatio * 100;
    MagnifyAt(point.x, point.y, VK_LBUTTON, kMagnifierHoldMs);
    break;
  case 1:
    // Starts only when no drag runs and the press hits a cell; all transforms are saved so moves
    // are measured from the press, Ctrl picks a zoom drag over a pan, and capture keeps moves
    // arriving outside the window.
    if (m_nDragState != 0 || !HitTest(point, cell)) break;
    SaveAllVW();
    m_nDragState = flags & MK_CONTROL ? 2 : 1;
    m_nDragCell = cell;
    m_nDragStartX = point.x;
    m_nDragStartY = point.y;
    SetCapture();
    break;
  case 2:
  case 3:
    if (HitTest(point, cell)) m_nToolMode == 2 ? PrintImage(cell) : EmailImage(cell);
    break;
  case 4:
  case 5:
  case 6:
  case 7: RunToolAction(); break;
  case 8:
    // m_nBandState is -1 while no band is being drawn and 0 while one is.
    if (m_nBandState != -1 || !HitTest(point, cell)) break;
    m_nBandState = 0;
    m_nDragCell = cell;
    m_ptBandStart = m_ptBandEnd = point;
    SetCapture();
    break;
  default: break;
  }
}

void CDocumentBrowser::OnMouseMove(UINT flags, CPoint point) {
  CIBSImageListWnd::OnMouseMove(flags, point);
  if (m_nBandState == 0) {
    CRect cellRect, title, image;
    if (!GetItemRect(m_nDragCell, cellRect)) return;
    GetItemLayout(cellRect, title, image);
    DrawBand();
    // The band's end is kept inside the pressed cell's image; drawing once before and once after
    // erases the old band and shows the new one.
    m_ptBandEnd.x = std::clamp<int>(point.x, image.left, std::max<int>(image.left, image.right - 1));
    m_ptBandEnd.y = std::clamp<int>(point.y, image.top, std::max<int>(image.top, image.bottom - 1));
    DrawBand();
    return;
  }
  if (m_nDragState == 0) return;
  CDPXVWXform* saved = GetVW_Saved(m_nDragCell);
  // Without the saved transform the drag cannot go on, so it ends at once.
  if (!saved) {
    m_nDragState = 0;
    m_nDragCell = -1;
    if (GetCapture() == this) ReleaseCapture();
    return;
  }
  int zoomX, zoomY;
  saved->GetZoom(zoomX, zoomY);
  const int cells = GetItemCount();
  const bool every = flags & MK_SHIFT;
  if (m_nDragState == 1) {
    // Screen offset into world units at the saved zoom; at half of kUnitScale a 10-pixel move is
    // 20 units, and the origin moves against it so the page follows the mouse.
    const int dx = static_cast<int>(1LL * (point.x - m_nDragStartX) * CDPXVWXform::kUnitScale / zoomX);
    const int dy = static_cast<int>(1LL * (point.y - m_nDragStartY) * CDPXVWXform::kUnitScale / zoomY);
    // With Shift every cell moves, each from its own saved state.
    for (int cell = every ? 0 : m_nDragCell; cell < (every ? cells : m_nDragCell + 1); ++cell) {
      CDPXVWXform* from = GetVW_Saved(cell);
      CDPXVWXform* to = GetVW(cell);
      if (!from || !to) continue;
      int x, y;
      from->GetOrigin(x, y);
      to->SetOrigin(x - dx, y - dy);
    }
  } else {
    const double dx = point.x - m_nDragStartX;
    const double dy = point.y - m_nDragStartY;
    // Distance is negative when the mouse went up; a move of 3 across and 4 down adds 500 to the
    // zoom, never going below the whole-page fit.
    const double distance = std::sqrt(dx * dx + dy * dy) * (dy < 0 ? -1 : 1);
    for (int cell = every ? 0 : m_nDragCell; cell < (every ? cells : m_nDragCell + 1); ++cell) {
      CDPXVWXform* from = GetVW_Saved(cell);
      CDPXVWXform* to = GetVW(cell);
      if (!from || !to) continue;
      int savedZoom, unused, fitX, fitY;
      from->GetZoom(savedZoom, unused);
      int zoom = savedZoom + static_cast<int>(distance * 100);
      if (FitZooms(*from, fitX, fitY)) zoom = std::max(zoom, std::min(fitX, fitY));
      to->SetZoom(zoom);
    }
    // A zoom chosen by hand must survive the next paint, which would fit the page again.
    m_nFitMode = fitFree;
  }
  if (every) RepaintAllItems(nullptr, FALSE);
  else RepaintItem(m_nDragCell, nullptr, FALSE);
}

void CDocumentBrowser::OnLButtonUp(UINT flags, CPoint point) {
  CIBSImageListWnd::OnLButtonUp(flags, point);
  if (m_nBandState == 0) {
    // Drawn once more to erase the band before its piece is copied.
    DrawBand();
    m_nBandState = -1;
    if (GetCapture() == this) ReleaseCapture();
    CopyBand();
    m_nDragCell = -1;
    return;
  }
  if (m_nDragState == 0) return;
  m_nDragState = 0;
  m_nDragCell = -1;
  if (GetCapture() == this) ReleaseCapture();
}

void CDocumentBrowser::DrawBand() {
  CClientDC dc(this);
  if (!dc.GetSafeHdc()) return;
  CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&pen);
  CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
  // NOTXOR drawing lets the same rectangle drawn twice leave the pixels as they were.
  const int oldRop = dc.SetROP2(R2_NOTXORPEN);
  const int oldMode = dc.SetBkMode(OPAQUE);
  dc.Rectangle(m_ptBandStart.x, m_ptBandStart.y, m_ptBandEnd.x, m_ptBandEnd.y);
  dc.SetBkMode(oldMode);
  dc.SetROP2(oldRop);
  if (oldBrush) dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}

void CDocumentBrowser::CopyBand() {
  CRect cellRect, title, image;
  int index;
  if (!GetItemRect(m_nDragCell, cellRect) || !ItemToIndex(m_nDragCell, index)) return;
  GetItemLayout(cellRect, title, image);
  CRect band(m_ptBandStart, m_ptBandEnd);
  band.NormalizeRect();
  // The band is made relative to the image area, turned into world coordinates and cut to the
  // bitmap's bounds.
  band.OffsetRect(-image.left, -image.top);
  CDPXVWXform* vw = GetVW(m_nDragCell);
  CQVBitmapHandle* painted = GetImage(index);
  if (!vw || !painted || band.IsRectEmpty()) return;
  RECT world;
  vw->ViewToWorld(band.left, band.top, band.right, band.bottom, world);
  CRect area(world);
  area.IntersectRect(&area, CRect(0, 0, painted->GetWidth(), painted->GetHeight()));
  // A band beside the page holds nothing to copy.
  if (area.IsRectEmpty()) return;
  CQVBitmapHandle piece;
  // Failing either the crop or the clipboard shows the same error.
  if (!piece.Create(*painted, area) || !piece.CopyToClipboardAsDDB(GetSafeHwnd()))
    CQVDialogHelper(this).ErrorMsg(u"MSG_ERR_CLIPBOARDCRASHED");
}

void CDocumentBrowser::CopyImageToClipboard() {
  int cell, selected = -1;
  if (!GetSelectedCell(cell) || !GetSelectedIndex(selected)) return;
  CQVBitmapHandle* bitmap = GetImage(selected);
  if (!bitmap || !bitmap->CopyToClipboardAsDDB(GetSafeHwnd())) CQVDialogHelper(this).ErrorMsg(u"MSG_ERR_CLIPBOARDCRASHED");
}

BOOL CDocumentBrowser::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  static constexpr int kCursors[] = {155, 157, 143, 159, 142, 150, 153, 158, 160};
  HCURSOR cursor = nullptr;
  // Modes outside 0 to 8, or a cursor that fails to load, show the arrow.
  if (m_nToolMode >= 0 && m_nToolMode <= 8)
    cursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kCursors[m_nToolMode]));
  ::SetCursor(cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW));
  return TRUE;
}

// ---- Outputs -----------------------------------------------------------------------------------

BOOL CDocumentBrowser::GetOutputRange(int mode, int from, int to, int& first, int& count) {
  // first is one-based: mode 1 is the whole document, mode 2 the given range cut at the image
  // count, mode 3 the visible cells; 10 images from index 8 with 4 cells give first 9, count 2.
  const int images = GetImageCount();
  switch (mode) {
  case 1:
    first = 1;
    count = images;
    return TRUE;
  case 2:
    first = from;
    count = std::min(to, images) - from + 1;
    return TRUE;
  case 3:
    first = m_nFirstIndex + 1;
    count = std::min(GetItemCount(), images - m_nFirstIndex);
    return TRUE;
  default: return FALSE;
  }
}

void CDocumentBrowser::ShowNoImageFiles() {
  CIBSPlant* store = GetStore();
  CString batch, number;
  if (store) {
    store->GetCurrentBatchDisplayName(batch);
    store->GetCurrentDocumentNumber(number);
  }
  CQVDialogHelper box(this);
  // Batch and number stay empty when there is no store.
  box._InfoMsg(Filled(box, u"MSG_INFO_NOIMAGEFILES", {{u"<%batchname%>", batch}, {u"<%docnumber%>", number}}));
}

void CDocumentBrowser::PrintDocument() {
  // With no images an information box is shown instead; with no output object nothing happens.
  if (GetImageCount() < 1) ShowNoImageFiles();
  else if (m_pOutput) m_pOutput->PrintDocument(*this);
}

void CDocumentBrowser::EmailDocument() {
  if (GetImageCount() < 1) ShowNoImageFiles();
  else if (m_pOutput) m_pOutput->EmailDocument(*this);
}

void CDocumentBrowser::SaveDocumentAsPdf() {
  if (GetImageCount() < 1) ShowNoImageFiles();
  else if (m_pOutput) m_pOutput->SaveDocumentAsPdf(*this);
}

void CDocumentBrowser::PrintImage(int cell) {
  int index;
  if (!ItemToIndex(cell, index) || !m_pSettings) return;
  PrintSetting& print = m_pSettings->m_print;
  // The print settings are narrowed to just this one-based image, one to a sheet, before the
  // document path prints it.
  print.nNumPerSheet = 1;
  print.nPrintRange = 2;
  print.nPageFrom = print.nPageTo = index + 1;
  print.nRowNumber = 1;
  print.nColNumber = 1;
  PrintDocument();
}

void CDocumentBrowser::EmailImage(int cell) {
  int index;
  CIBSPlant* store = GetStore();
  if (!ItemToIndex(cell, index) || !store || !store->GetCurrentDocument() || !m_pSettings) return;
  EmailSetting& email = m_pSettings->m_email;
  // E-mail likewise gets a range of one image and uncombined files.
  email.nCombineTIFF = 0;
  email.nRangeMode = 2;
  email.nImagesFrom = email.nImagesTo = index + 1;
  EmailDocument();
}

// Only negative codes are errors; zero or positive give no key, so ShowEmailError shows nothing.
LPCWSTR CDocumentBrowser::EmailErrorKey(int code) { return code < 0 ? CEmailJob::GetErrorKey(code) : nullptr; }

void CDocumentBrowser::ShowEmailError(int code) {
  if (LPCWSTR key = EmailErrorKey(code)) CQVDialogHelper(nullptr).ErrorMsg(key, u"QVKERNEL_DEFAULTCAPTION_ERRORMSG");
}
