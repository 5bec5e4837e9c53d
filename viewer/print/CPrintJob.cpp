/*
 * Prints page images N-up on a printer DC, on the print thread. CreatePrinterDC checks the record
 * and counts the sheets. Run wraps PrintDocument, which opens one document, calls PrintSheet for
 * each sheet, ends the page of each printed sheet and ends or aborts the document. PrintSheet
 * places each image with CellAt and FitImage and frames it with DrawCellFrame. Messages reach the
 * dialog's thread through Report and ReportText, and g_bPrintCancel is read between sheets and
 * around each image.
 */
#include "viewer/print/CPrintJob.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXVWXform.h"
#include "framework/dialogs/CQVDialogHelper.h"
#include "platform/core/CException.h"
#include "platform/gdi/CDC.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/win/winctrl.h"
#include "platform/ui/win/winuser.h"
#include "viewer/model/CIBSImage.h"

#include <exception>

std::atomic<int> g_bPrintCancel { 0 };
CCriticalSection g_printLock;

namespace {
bool Cancelled() { return g_bPrintCancel.load() != 0; }
}  // namespace

// Each new job starts uncancelled, so a cancel left over from an earlier job does not stop this
// one.
CPrintJob::CPrintJob() { g_bPrintCancel = 0; }

CPrintJob::~CPrintJob() {
  m_pPathContext = nullptr;
  m_pProgressContext = nullptr;
}

BOOL CPrintJob::CreatePrinterDC(LPCWSTR printer, LPCWSTR port, LPCWSTR title, const DEVMODEW* devMode, HDC& dc) {
  if (!devMode || m_nRows <= 0 || m_nColumns <= 0) return FALSE;
  const long long cells = static_cast<long long>(m_nRows) * m_nColumns;
  // The count is rounded up: 9 images in 2 x 2 cells give (9 + 3) / 4 = 3 sheets, the last holding
  // one image. The arithmetic is done in 64 bits, so rows times columns cannot overflow.
  const long long sheets = m_nImageCount > 0 ? (m_nImageCount + cells - 1) / cells : 0;
  m_nSheetCount = static_cast<int>(sheets);
  // A first sheet past the last one, or a missing image source, fails before any DC is made.
  if (m_nFirstSheet <= 0 || m_nSheetCount <= 0 || m_nSheetCount < m_nFirstSheet || m_nFirstImage <= 0 ||
      !m_pPathContext || !m_pfnGetImage)
    return FALSE;
  if (!dc) {
    dc = ::CreateDCW(u"WINSPOOL", printer, port, devMode);
    if (!dc) return FALSE;
  }
  m_strTitle = title ? title : u"";
  return TRUE;
}

LPCWSTR CPrintJob::PrinterFailureKey(DWORD error) {
  // Only these error codes get messages of their own; any other code, ERROR_SUCCESS included, is
  // reported as a wrong printer set-up.
  switch (error) {
  case ERROR_DISK_FULL: return u"MSG_ERR_PRINT_DISKFULL";
  case ERROR_ACCESS_DENIED:
  case ERROR_FILE_NOT_FOUND:
  case ERROR_PATH_NOT_FOUND: return u"MSG_ERR_PRINT_FILEACCESS";
  case ERROR_WRITE_FAULT: return u"MSG_ERR_PRINT_FILEWRITE";
  default: return u"MSG_ERR_PRINT_WRONGSETUP";
  }
}

void CPrintJob::Report(HWND dialog, LPCWSTR key, UINT type) {
  CString text;
  CQVRCM::LoadText(key, text);
  ReportText(dialog, text, type);
}

void CPrintJob::ReportText(HWND dialog, const CString& text, UINT type) {
  if (dialog && ::IsWindow(dialog)) {
    ::SendMessageW(dialog, WM_QV_PRINTJOB_MESSAGE, type, reinterpret_cast<LPARAM>(&text));
    return;
  }
  // Without a live dialog, the box is shown on the calling thread through a helper that has no
  // window.
  CQVDialogHelper helper(nullptr);
  ShowJobMessage(helper, text, type);
}

void CPrintJob::ShowJobMessage(CQVDialogHelper& helper, const CString& text, UINT type) {
  // The title says what the icon shows.
  if ((type & MB_ICONMASK) == MB_ICONERROR) helper._ErrorMsg(text);
  else helper._InfoMsg(text);
}

void CPrintJob::ReportLeftOut(HWND dialog, const CIBSLeftOutPages& leftOut, BOOL sheetPrinted) {
  if (leftOut.IsEmpty()) return;
  ReportText(dialog, leftOut.Message(sheetPrinted ? u"MSG_PRINT_PAGESLEFTOUT_EMPTYPLACES" : u"MSG_PRINT_PAGESLEFTOUT"),
             MB_OK | MB_ICONINFORMATION);
}

BOOL CPrintJob::Run(HDC hdc, LPCWSTR docName, int firstSheet, int lastSheet, int imageCount, int firstImage,
                    int rows, int columns, HWND dialog) {
  // This is a temporary wrapper of the handle; the handle itself is deleted before Run returns.
  CDC* dc = CDC::FromHandle(hdc);
  bool completed = false, threw = false;
  DWORD cause = ERROR_SUCCESS;
  BOOL ok = FALSE;
  try {
    ok = PrintDocument(dc, docName, firstSheet, lastSheet, imageCount, firstImage, rows, columns, dialog, completed);
  } catch (CException* e) {
    // Only a full disk gets a cause of its own from an exception; every other exception is
    // reported as a wrong set-up.
    if (const auto* file = dynamic_cast<CFileException*>(e); file && file->m_cause == CFileException::diskFull)
      cause = ERROR_DISK_FULL;
    e->Delete();
    threw = true;
  } catch (const std::exception&) {
    threw = true;
  }
  // A job that broke off half-way gives the printer nothing of it.
  if (threw && !completed) {
    dc->AbortDoc();
    Report(dialog, PrinterFailureKey(cause), MB_OK | MB_ICONERROR);
  }
  ::DeleteDC(hdc);
  // The message is posted rather than sent, so this thread goes on to return while the dialog
  // closes.
  if (dialog) ::PostMessageW(dialog, WM_QV_PRINTJOB_DONE, completed ? 1 : 0, 0);
  return ok;
}

BOOL CPrintJob::PrintDocument(CDC* dc, LPCWSTR docName, int firstSheet, int lastSheet, int imageCount, int firstImage,
                              int rows, int columns, HWND dialog, bool& completed) {
  DOCINFOW info { sizeof(DOCINFOW), docName, m_strOutput.IsEmpty() ? nullptr : m_strOutput.GetString(), nullptr, 0 };
  // This is the whole printable area in device pixels with its origin at the top-left, since
  // MM_TEXT maps one unit to one pixel.
  const CRect printable(0, 0, dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
  ::SetLastError(ERROR_SUCCESS);
  if (dc->StartDoc(&info) <= 0) {
    Report(dialog, PrinterFailureKey(::GetLastError()), MB_OK | MB_ICONERROR);
    return FALSE;
  }
  BOOL ok = TRUE;
  DWORD cause = ERROR_SUCCESS;
  const int oldMap = dc->SetMapMode(MM_TEXT);
  const int oldBk = dc->SetBkMode(TRANSPARENT);
  dc->SetStretchBltMode(COLORONCOLOR);
  int printed = 0;
  bool stopped = false;
  // A cancel seen between sheets ends the document with the sheets already printed.
  for (int sheet = firstSheet; sheet <= lastSheet && !stopped && !Cancelled(); ++sheet) {
    // The flag is fresh for each sheet, so each sheet starts its own printer page at most once,
    // and only when it has an image.
    BOOL pageStarted = FALSE;
    CIBSLeftOutPages leftOut;
    const SheetResult result = PrintSheet(dc, sheet, printable, imageCount, firstImage, rows, columns, leftOut, pageStarted);
    // Told once the sheet is done, so that the message says what became of it; a printer's failure
    // has a message of its own.
    if (result == SheetResult::Printed || result == SheetResult::Empty)
      ReportLeftOut(dialog, leftOut, result == SheetResult::Printed);
    switch (result) {
    case SheetResult::Printed:
      ::SetLastError(ERROR_SUCCESS);
      if (dc->EndPage() <= 0) {
        cause = ::GetLastError();
        ok = FALSE;
        stopped = true;
        break;
      }
      ++printed;
      // Progress is no longer reported once a cancel has been asked for.
      if (m_pProgressContext && m_pfnProgress && !Cancelled()) m_pfnProgress(m_pProgressContext, sheet);
      break;
    // An empty sheet started no page, so there is none to end and it does not count in `printed`.
    case SheetResult::Empty:
      break;
    // A sheet cut short may hold a started page, and `stopped` aborts the document below without
    // an error box, because `ok` stays TRUE.
    case SheetResult::Cancelled:
      stopped = true;
      break;
    case SheetResult::PrinterFailed:
      cause = ::GetLastError();
      ok = FALSE;
      stopped = true;
      break;
    }
  }
  dc->SetMapMode(oldMap);
  dc->SetBkMode(oldBk);
  // A sheet cut short by a cancel or a failure, or a job without any printed sheet, gives the
  // printer nothing.
  if (!stopped && printed > 0) {
    ::SetLastError(ERROR_SUCCESS);
    completed = dc->EndDoc() > 0;
    if (!completed) cause = ::GetLastError();
    ok = completed;
  } else {
    // A job whose every sheet was empty ends here as well: it is aborted and `completed` stays
    // false, so the dialog closes with IDCANCEL and shows no error.
    dc->AbortDoc();
  }
  if (!ok) Report(dialog, PrinterFailureKey(cause), MB_OK | MB_ICONERROR);
  return ok;
}

PrintCell CPrintJob::CellAt(const CRect& printable, int rows, int columns, int r, int c, int mx, int my) {
  // This is integer division: 4800 pixels over 2 columns gives a w of 2400, and any remainder is
  // left unused at the right and bottom.
  const int w = printable.Width() / columns;
  const int h = printable.Height() / rows;
  PrintCell cell;
  cell.cell = CRect(printable.left + w * c, printable.top + h * r, printable.left + w * c + w,
                    printable.top + h * r + h);
  // With mx at 60, the box of column 1 runs from 2460 to 4740 and its frame from 2430 to 4770,
  // halfway between the cell's edge and the box.
  cell.box = CRect(cell.cell.left + mx, cell.cell.top + my, cell.cell.right - mx, cell.cell.bottom - my);
  cell.frame = CRect(cell.box.left - mx / 2, cell.box.top - my / 2, cell.box.right + mx / 2, cell.box.bottom + my / 2);
  return cell;
}

CRect CPrintJob::FitImage(const CRect& box, int imageWidth, int imageHeight) {
  CDPXVWXform xform;
  xform.SetViewSize(box.Width(), box.Height());
  xform.SetWorldSize(imageWidth, imageHeight);
  xform.SetZoom(CDPXVWXform::kUnitScale);
  xform.Center(TRUE, TRUE);
  xform.ZoomToFit();
  RECT visible, view;
  // The visible part of the fitted image, taken into view coordinates, is its place inside a view
  // the size of the box; the offset moves it onto the box on the page.
  xform.GetVisibleWorldRect(visible);
  xform.WorldToView(visible.left, visible.top, visible.right, visible.bottom, view);
  CRect placed(view);
  placed.OffsetRect(box.left, box.top);
  return placed;
}

void CPrintJob::DrawCellFrame(CDC* dc, const CRect& frame) {
  // The frame is drawn with whatever pen the DC holds, and it returns to the starting corner so
  // the frame is closed.
  dc->MoveTo(frame.left, frame.top);
  dc->LineTo(frame.right, frame.top);
  dc->LineTo(frame.right, frame.bottom);
  dc->LineTo(frame.left, frame.bottom);
  dc->LineTo(frame.left, frame.top);
}

CPrintJob::SheetResult CPrintJob::PrintSheet(CDC* dc, int sheet, const CRect& printable, int imageCount,
                                             int firstImage, int rows, int columns, CIBSLeftOutPages& leftOut,
                                             BOOL& pageStarted) {
  // A tenth of an inch in device pixels.
  const int mx = dc->GetDeviceCaps(LOGPIXELSX) / 10;
  // At 600 dots per inch, mx and my are both 60.
  const int my = dc->GetDeviceCaps(LOGPIXELSY) / 10;
  bool any = false;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      // Images are numbered on across sheets, row by row: sheet 3 of a 2 x 2 layout at r 1, c 0
      // has index ((3 - 1) * 2 + 1) * 2 + 0 = 10, which is image firstImage + 10.
      const long long index = (static_cast<long long>(sheet - 1) * rows + r) * columns + c;
      // The first index past the images ends the sheet, since every later cell would be past them
      // too.
      if (index >= imageCount) return any ? SheetResult::Printed : SheetResult::Empty;
      const int number = firstImage + static_cast<int>(index);
      m_nCurrentImage = number;
      // The cancel is checked before each image is read and again after it is printed, so a cancel
      // ends the sheet without framing that image.
      if (Cancelled()) return SheetResult::Cancelled;
      CIBSImage page;
      CQVBitmapHandle image;
      CIBSImage::Refusal why = CIBSImage::refusalUnreadable;
      if (!m_pfnGetImage(m_pPathContext, number, page) || !page.LoadImage(image, &why)) {
        // The page by its number and its file, with what there is to tell of it.
        if (page.GetPath().IsEmpty() && m_pfnDescribeImage) leftOut.Add(number, m_pfnDescribeImage, m_pPathContext);
        else leftOut.Add(number, page.GetPath(), why);
        continue;
      }
      // The page starts only with the first readable image, so a sheet of unreadable images gives
      // Empty and no blank page.
      if (!pageStarted) {
        ::SetLastError(ERROR_SUCCESS);
        if (dc->StartPage() <= 0) return SheetResult::PrinterFailed;
        pageStarted = TRUE;
      }
      const PrintCell cell = CellAt(printable, rows, columns, r, c, mx, my);
      // In the proportions of its paper, also where its pixels are not square.
      const CSize shown = CIBSImage::ShownSize(image);
      image.Print(dc, FitImage(cell.box, shown.cx, shown.cy));
      if (Cancelled()) return SheetResult::Cancelled;
      DrawCellFrame(dc, cell.frame);
      any = true;
    }
  }
  return any ? SheetResult::Printed : SheetResult::Empty;
}
