/*
 * A print-setup dialog that lists local and connected printers and lets the user choose
 * orientation, images per sheet, image range and number of copies, with a small drawn preview of
 * the sheet. On initialisation the controls are filled and the stored settings are shown; on OK
 * the selection is read, validated and turned into a printer settings block, the grid's rows and
 * columns are worked out, and the choice is handed back to the application. The dialog owns the
 * global block in m_setting.hDevMode: it is freed whenever the printer or the options change, and
 * it is only ever exchanged with the application through copies. The preview fields (paper, images
 * per sheet, orientation and the preview rectangle) are updated by the handlers and read only by
 * OnPaint.
 */
#include "viewer/print/CPrintDlg.h"

#include "platform/core/globalmem.h"
#include "platform/gdi/CBrush.h"
#include "platform/gdi/CPen.h"
#include "platform/ui/afx/CDataExchange.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/shell/printdlg.h"
#include "platform/ui/shell/winspool.h"
#include "platform/ui/win/windc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

IMPLEMENT_DYNAMIC(CPrintDlg, CQVDialog)

namespace {
// Control IDs of the dialog template. OnInitIDMap binds each one to a text key, and the message
// map ties several of them to handlers.
enum : int {
  kPrinterLabel = 1022,
  kPrinterCombo = 1023,
  kOrientationGroup = 1024,
  kPortrait = 1025,
  kLandscape = 1026,
  kPreview = 1027,
  kLayoutLabel = 1028,
  kLayoutCombo = 1029,
  kRangeGroup = 1030,
  kAllImages = 1031,
  kFromTo = 1032,
  kFromEdit = 1033,
  kToLabel = 1034,
  kCurrent = 1035,
  kToEdit = 1037,
  kCopiesLabel = 1038,
  kCopiesEdit = 1039,
  kCopiesSpin = 1040,
  kFromLabel = 1211,
  kProperties = 1221,
};

// Values kept in m_setting.nPrintRange. LoadValues shows any other stored value as the
// current-screen choice.
enum : int { kRangeAll = 1, kRangeFromTo = 2, kRangeCurrent = 3 };

// In every entry, perSheet equals portraitRows times portraitColumns.
struct Layout {
  int perSheet;
  int portraitRows, portraitColumns;
};
// Landscape turns the portrait grid: rows and columns swap.
constexpr Layout kLayouts[] = {{1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {8, 4, 2}, {9, 3, 3}, {32, 8, 4}};

// Upper bound for the copies spin range, for SaveValues' check, and for copies read back from the
// driver's properties dialog.
constexpr int kMaxCopies = 100;

// The papers a printer's properties offer, short side by long side in tenths of a millimetre.
struct Paper {
  short code;
  int shortSide, longSide;
};
// The entry at index 1 (A4) is PaperOf's fallback, so reordering this table changes which paper
// unknown codes are drawn as.
constexpr Paper kPapers[] = {{DMPAPER_A3, 2970, 4200}, {DMPAPER_A4, 2100, 2970}, {DMPAPER_A5, 1480, 2100},
                             {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_LEGAL, 2159, 3556}};

// A paper unknown here is drawn as A4.
const Paper& PaperOf(short code) {
  for (const Paper& p : kPapers)
    if (p.code == code) return p;
  return kPapers[1];
}

// The size is counted in characters. If there is no default printer, or its name does not fit the
// buffer, the result is an empty string.
CString SystemDefaultPrinterName() {
  WCHAR name[512] {};
  DWORD size = static_cast<DWORD>(std::size(name));
  return GetDefaultPrinterW(name, &size) ? CString(name) : CString();
}

// A copy of a block of global memory in a new movable one; null when there is none or it cannot
// be made.
HGLOBAL CopyBlock(HGLOBAL block) {
  // A null or zero-sized block is never locked and yields null.
  const SIZE_T size = block ? GlobalSize(block) : 0;
  const void* from = size ? GlobalLock(block) : nullptr;
  if (!from) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
  void* to = copy ? GlobalLock(copy) : nullptr;
  if (to) {
    std::memcpy(to, from, size);
    GlobalUnlock(copy);
  } else if (copy) {
    GlobalFree(copy);
    copy = nullptr;
  }
  // The source is unlocked on both the success and the failure path.
  GlobalUnlock(block);
  return copy;
}
}  // namespace

BEGIN_MESSAGE_MAP(CPrintDlg, CQVDialog)
  ON_CBN_SELCHANGE(kLayoutCombo, &CPrintDlg::OnLayoutChange)
  ON_CBN_SELCHANGE(kPrinterCombo, &CPrintDlg::OnPrinterChange)
  ON_BN_CLICKED(kPortrait, &CPrintDlg::OnPortrait)
  ON_BN_CLICKED(kLandscape, &CPrintDlg::OnLandscape)
  ON_BN_CLICKED(kAllImages, &CPrintDlg::OnAllImages)
  ON_BN_CLICKED(kFromTo, &CPrintDlg::OnFromTo)
  ON_BN_CLICKED(kCurrent, &CPrintDlg::OnCurrentScreen)
  ON_BN_CLICKED(kProperties, &CPrintDlg::OnProperties)
  ON_WM_PAINT()
END_MESSAGE_MAP()

CPrintDlg::CPrintDlg(CWnd* parent) : CQVDialog(u"IDD_PRINT_DIALOG", parent) { SetCloseOnDeactivate(FALSE); }

CPrintDlg::~CPrintDlg() { FreeDevMode(); }

// The handle copied in from options is cleared, so the dialog never frees a block that belongs to
// the caller. A fresh block comes later from TakeKeptSettings, OnProperties or BuildDevMode.
void CPrintDlg::SetOptions(const PrintSetting& options) {
  FreeDevMode();
  m_setting = options;
  m_setting.hDevMode = nullptr;
}

// Example: 8 per sheet gives 4 rows by 2 columns in portrait and 2 by 4 in landscape. An unknown
// count returns FALSE and leaves rows and columns unchanged.
BOOL CPrintDlg::LayoutOf(int imagesPerSheet, BOOL portrait, int& rows, int& columns) {
  for (const Layout& l : kLayouts)
    if (l.perSheet == imagesPerSheet) {
      rows = portrait ? l.portraitRows : l.portraitColumns;
      columns = portrait ? l.portraitColumns : l.portraitRows;
      return TRUE;
    }
  return FALSE;
}

void CPrintDlg::FreeDevMode() {
  // Handles that GlobalFlags reports as invalid are not freed. Clearing the field afterwards makes
  // repeated calls harmless.
  if (m_setting.hDevMode && !(GlobalFlags(m_setting.hDevMode) & GMEM_INVALID_HANDLE)) GlobalFree(m_setting.hDevMode);
  m_setting.hDevMode = nullptr;
}

void CPrintDlg::DoDataExchange(CDataExchange* dx) {
  CQVDialog::DoDataExchange(dx);
  DDX_Control(dx, kPrinterCombo, m_printers);
  DDX_Control(dx, kLayoutCombo, m_layouts);
  DDX_Control(dx, kCopiesSpin, m_spin);
  DDX_Control(dx, kCopiesEdit, m_copies);
  DDX_Control(dx, kFromEdit, m_from);
  DDX_Control(dx, kToEdit, m_to);
}

BOOL CPrintDlg::OnInitIDMap() {
  BeginIDMap(u"DLG_PRINT");
  DlgItem(kPrinterLabel, u"DLG_PRINT_PRINTNAME", TRUE);
  DlgItem(kPrinterCombo, u"DLG_PRINT_NAMECOMBO", FALSE);
  DlgItem(kProperties, u"DLG_PRINT_PROPERTY", TRUE);
  DlgItem(kOrientationGroup, u"DLG_PRINT_ORIENTATIONSTATIC", TRUE);
  DlgItem(kPortrait, u"DLG_PRINT_PORTRAITRADIO", TRUE);
  DlgItem(kLandscape, u"DLG_PRINT_LANDSCAPERADIO", TRUE);
  DlgItem(kLayoutLabel, u"DLG_PRINT_IMAGESPSHEETSTATIC", TRUE);
  DlgItem(kLayoutCombo, u"DLG_PRINT_IMAGESPSHEETCOMBO", FALSE);
  DlgItem(kRangeGroup, u"DLG_PRINT_PRINTRANGESTATIC", TRUE);
  DlgItem(kAllImages, u"DLG_PRINT_ALLIMAGESRADIO", TRUE);
  DlgItem(kFromTo, u"DLG_PRINT_FROMRADIO", TRUE);
  DlgItem(kFromLabel, u"DLG_PRINT_FROMSTATIC", TRUE);
  DlgItem(kFromEdit, u"DLG_PRINT_FROMEDIT", FALSE);
  DlgItem(kToLabel, u"DLG_PRINT_TOSTATIC", TRUE);
  DlgItem(kToEdit, u"DLG_PRINT_TOEDIT", FALSE);
  DlgItem(kCurrent, u"DLG_PRINT_CURRENTRADIO", TRUE);
  DlgItem(kPreview, u"DLG_PRINT_ICONSTATIC", FALSE);
  DlgItem(kCopiesLabel, u"DLG_PRINT_COPIESSTATIC", TRUE);
  DlgItem(kCopiesEdit, u"DLG_PRINT_COPIESEDIT", FALSE);
  DlgItem(kCopiesSpin, u"DLG_PRINT_COPIESSCROLLBAR", FALSE);
  DlgItem(IDOK, u"DLG_OK", TRUE);
  DlgItem(IDCANCEL, u"DLG_CANCEL", TRUE);
  EndIDMap();
  return TRUE;
}

// FillControls must run before LoadValues. It normalises nOrientation and nNumPerSheet, enumerates
// printers, and captures the preview rectangle that LoadValues and OnPaint rely on.
BOOL CPrintDlg::OnInitSettings() {
  InvalidateRect(&m_rcPreview);
  FillControls();
  LoadValues();
  return TRUE;
}

// m_bNoPrinter is set only by EnumPrinters. When it is set, the user is told and the dialog ends
// as if cancelled.
BOOL CPrintDlg::OnInitDialog() {
  CQVDialog::OnInitDialog();
  if (m_bNoPrinter) {
    InfoMsg(u"MSG_DLG_PRINT_NOPRINTER");
    EndDialog(IDCANCEL);
    return FALSE;
  }
  return TRUE;
}

BOOL CPrintDlg::EnumPrinters() {
  m_printerNames.clear();
  m_portNames.clear();
  m_driverNames.clear();
  DWORD needed = 0, count = 0;
  // This first call passes no buffer and only reports the byte count needed. The three name
  // vectors are kept parallel, so index i in each describes the same printer.
  EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed + 4);
  // If the second call fails, the lists stay empty and m_bNoPrinter is left as it was.
  if (!EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 2, buffer.data(),
                     static_cast<DWORD>(buffer.size()), &needed, &count))
    return FALSE;
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    // A missing string is stored as empty, so the three lists always have the same length.
    m_printerNames.emplace_back(info[i].pPrinterName ? info[i].pPrinterName : u"");
    m_portNames.emplace_back(info[i].pPortName ? info[i].pPortName : u"");
    m_driverNames.emplace_back(info[i].pDriverName ? info[i].pDriverName : u"");
  }
  m_bNoPrinter = count == 0;
  return TRUE;
}

// The application's stored printer is tried first. If there is none, or its device name is empty,
// the desktop default is used.
CString CPrintDlg::GetDefaultPrinterName() {
  PRINTDLGW defaults {};
  defaults.lStructSize = sizeof defaults;
  CWinApp* app = AfxGetApp();
  if (app && app->GetPrinterDeviceDefaults(&defaults)) {
    const CString name = GetDevName(defaults.hDevNames, &DEVNAMES::wDeviceOffset);
    if (!name.IsEmpty()) return name;
  }
  return SystemDefaultPrinterName();
}

// The kept block is copied only when the application's stored device name equals the selected
// printer and the block is at least a DEVMODEW in size. It expects m_setting.hDevMode to have been
// freed already, as OnPrinterChange does.
void CPrintDlg::TakeKeptSettings() {
  CWinApp* app = AfxGetApp();
  const int selection = m_printers.GetCurSel();
  if (!app || selection < 0 || selection >= static_cast<int>(m_printerNames.size()) || !app->m_hDevMode ||
      GlobalSize(app->m_hDevMode) < sizeof(DEVMODEW))
    return;
  if (GetDevName(app->m_hDevNames, &DEVNAMES::wDeviceOffset) == m_printerNames[static_cast<size_t>(selection)])
    m_setting.hDevMode = CopyBlock(app->m_hDevMode);
}

// Copies of the settings block and new device names are passed to SelectPrinter. The last argument
// is true when the chosen printer is the desktop default. If either allocation fails, both are
// freed and the application keeps its previous printer.
void CPrintDlg::KeepSettings() {
  CWinApp* app = AfxGetApp();
  if (!app) return;
  HGLOBAL mode = CopyBlock(m_setting.hDevMode);
  HGLOBAL names = CreateDevNames(m_setting.strDriverName, m_setting.strPrinterName, m_setting.strPortName,
                                 m_setting.strPrinterName == SystemDefaultPrinterName());
  if (mode && names) {
    app->SelectPrinter(names, mode);
    return;
  }
  if (mode) GlobalFree(mode);
  if (names) GlobalFree(names);
}

void CPrintDlg::FillControls() {
  m_printers.ResetContent();
  if (EnumPrinters()) {
    for (const CString& name : m_printerNames) m_printers.AddString(name);
    // The application's printer by its whole name, else by the start of it (a name cut short);
    // then the desktop's default printer so, for one that has gone since; else the first
    // printer, so that OK always has one.
    int found = CB_ERR;
    for (const CString& name : {GetDefaultPrinterName(), SystemDefaultPrinterName()}) {
      if (found != CB_ERR || name.IsEmpty()) continue;
      found = m_printers.FindStringExact(-1, name);
      // FindString matches by prefix. For example, a stored name cut to its first characters still
      // finds the full entry that begins with them.
      if (found == CB_ERR) found = m_printers.FindString(0, name);
    }
    if (found == CB_ERR && !m_printerNames.empty()) found = 0;
    if (found != CB_ERR) {
      m_printers.SetCurSel(found);
      // Called directly because SetCurSel sends no selection-change notification. This loads any
      // kept settings and the paper for the preview.
      OnPrinterChange();
    }
  }
  m_layouts.ResetContent();
  for (const Layout& l : kLayouts) {
    CString text;
    text.Format(u"%d", l.perSheet);
    // Each item's data holds its image count, so later reads do not depend on the item text.
    m_layouts.SetItemData(m_layouts.AddString(text), static_cast<DWORD_PTR>(l.perSheet));
  }
  // Any orientation other than 1 (portrait) or 2 (landscape) becomes portrait.
  if (m_setting.nOrientation != 1 && m_setting.nOrientation != 2) m_setting.nOrientation = 1;
  int selected = CB_ERR;
  for (int i = 0; i < m_layouts.GetCount(); ++i)
    if (static_cast<int>(m_layouts.GetItemData(i)) == m_setting.nNumPerSheet) selected = i;
  if (selected == CB_ERR) {
    // An unknown number from the settings file: one image per sheet.
    m_setting.nNumPerSheet = 1;
    selected = 0;
  }
  m_layouts.SetCurSel(selected);
  SetLayoutPreview(m_setting.nNumPerSheet, m_setting.nOrientation == 1);
  // The placeholder's rectangle is stored in client coordinates and the placeholder is hidden, so
  // OnPaint draws there instead. Without it, m_rcPreview keeps its old value.
  if (CWnd* preview = GetDlgItem(kPreview)) {
    preview->GetWindowRect(&m_rcPreview);
    ScreenToClient(&m_rcPreview);
    preview->ShowWindow(SW_HIDE);
  }
}

void CPrintDlg::LoadValues() {
  CheckDlgButton(kPortrait, m_setting.nOrientation == 1);
  CheckDlgButton(kLandscape, m_setting.nOrientation == 2);
  // With no current screen to print, the range is forced to all images and both other choices are
  // disabled.
  if (m_setting.nCurrentScreenUnavailable) {
    SetRangeState(kRangeAll);
    EnableDlgItem(kCurrent, FALSE);
    EnableDlgItem(kFromTo, FALSE);
  } else {
    if (m_setting.nPrintRange == kRangeFromTo) {
      // Zero or negative stored page numbers leave the edits as they are.
      if (m_setting.nPageFrom > 0) SetDlgItemInt(kFromEdit, static_cast<UINT>(m_setting.nPageFrom));
      if (m_setting.nPageTo > 0) SetDlgItemInt(kToEdit, static_cast<UINT>(m_setting.nPageTo));
    }
    SetRangeState(m_setting.nPrintRange == kRangeFromTo ? kRangeFromTo
                  : m_setting.nPrintRange == kRangeAll  ? kRangeAll
                                                        : kRangeCurrent);
  }
  m_spin.SetRange32(1, kMaxCopies);
  m_spin.SetBuddy(&m_copies);
  // A stored copy count of zero or less is shown as 1.
  const int copies = m_setting.nNumOfCopies > 0 ? m_setting.nNumOfCopies : 1;
  m_spin.SetPos(copies);
  SetDlgItemInt(kCopiesEdit, static_cast<UINT>(copies));
}

// Outside the from-to range, the two edits are made read-only rather than disabled.
void CPrintDlg::SetRangeState(int range) {
  CheckDlgButton(kAllImages, range == kRangeAll);
  CheckDlgButton(kFromTo, range == kRangeFromTo);
  CheckDlgButton(kCurrent, range == kRangeCurrent);
  m_from.SetReadOnly(range != kRangeFromTo);
  m_to.SetReadOnly(range != kRangeFromTo);
}

// Writes the controls back into m_setting and stops at the first invalid field, showing a message
// and focusing that field. Example: from 5 to 3 fails the order check; to 12 with m_nMaxImage 10
// fails the upper check. Fields already written stay written.
BOOL CPrintDlg::SaveValues() {
  UpdateData(TRUE);
  m_setting.nOrientation = IsDlgButtonChecked(kPortrait) ? 1 : 2;
  if (IsDlgButtonChecked(kAllImages)) {
    m_setting.nPrintRange = kRangeAll;
  } else if (IsDlgButtonChecked(kCurrent)) {
    m_setting.nPrintRange = kRangeCurrent;
  } else {
    m_setting.nPrintRange = kRangeFromTo;
    BOOL ok = FALSE;
    // The signed read lets a negative entry fail the check instead of wrapping to a large value.
    const int from = static_cast<int>(GetDlgItemInt(kFromEdit, &ok, TRUE));
    if (!ok || from <= 0) {
      InfoMsg(u"MSG_DLG_RANGE_INVALIDFROM");
      GotoDlgCtrl(&m_from);
      return FALSE;
    }
    const int to = static_cast<int>(GetDlgItemInt(kToEdit, &ok, TRUE));
    if (!ok || to < from) {
      InfoMsg(u"MSG_DLG_RANGE_FROMTO");
      GotoDlgCtrl(&m_to);
      return FALSE;
    }
    if (to > m_nMaxImage) {
      InfoMsg(u"MSG_DLG_RANGE_INVALIDTO");
      GotoDlgCtrl(&m_to);
      return FALSE;
    }
    m_setting.nPageFrom = from;
    m_setting.nPageTo = to;
  }
  BOOL ok = FALSE;
  const int copies = static_cast<int>(GetDlgItemInt(kCopiesEdit, &ok, TRUE));
  if (!ok || copies < 1 || copies > kMaxCopies) {
    InfoMsg(u"MSG_DLG_PRINT_NUMBEROFCOPY");
    GotoDlgCtrl(&m_copies);
    return FALSE;
  }
  m_setting.nNumOfCopies = copies;
  return TRUE;
}

// Copies the three names at the same index from the parallel lists. Returns FALSE when no printer
// or no layout is selected.
BOOL CPrintDlg::ReadSelection() {
  const int printer = m_printers.GetCurSel();
  if (printer < 0 || printer >= static_cast<int>(m_printerNames.size())) return FALSE;
  m_setting.strPrinterName = m_printerNames[static_cast<size_t>(printer)];
  m_setting.strPortName = m_portNames[static_cast<size_t>(printer)];
  m_setting.strDriverName = m_driverNames[static_cast<size_t>(printer)];
  const int layout = m_layouts.GetCurSel();
  if (layout < 0) return FALSE;
  m_setting.nNumPerSheet = static_cast<int>(m_layouts.GetItemData(layout));
  return TRUE;
}

// Only orientation and copies are set. Their flags are added to dmFields so the driver applies
// them, and every other field is left as it was.
void CPrintDlg::PutChoices(DEVMODEW& dm) const {
  dm.dmOrientation = m_setting.nOrientation == 2 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  dm.dmCopies = static_cast<short>(m_setting.nNumOfCopies);
  dm.dmFields |= DM_ORIENTATION | DM_COPIES;
}

// An existing block only receives the dialog's choices. Otherwise the driver's default block is
// built: the first DocumentPropertiesW call returns its size, the second fills it. Any failure
// frees the block, reports the error and returns FALSE.
BOOL CPrintDlg::BuildDevMode() {
  if (m_setting.hDevMode) {
    auto* dm = static_cast<DEVMODEW*>(GlobalLock(m_setting.hDevMode));
    if (dm) {
      PutChoices(*dm);
      GlobalUnlock(m_setting.hDevMode);
      return TRUE;
    }
  } else {
    HANDLE printer = nullptr;
    // The Win32 printer calls take a non-const string, so a writable copy of the name is made.
    std::u16string name(m_setting.strPrinterName.GetString());
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
      if (size > 0) m_setting.hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
      auto* dm = static_cast<DEVMODEW*>(m_setting.hDevMode ? GlobalLock(m_setting.hDevMode) : nullptr);
      const bool built = dm && DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK;
      if (built) PutChoices(*dm);
      if (dm) GlobalUnlock(m_setting.hDevMode);
      ClosePrinter(printer);
      if (built) return TRUE;
    }
  }
  FreeDevMode();
  InfoMsg(u"MSG_ERR_PRINT_WRONGSETUP");
  return FALSE;
}

void CPrintDlg::OnOK() { OnPrintOK(); }

// The order matters: BuildDevMode needs the printer name from ReadSelection and the copies from
// SaveValues. The dialog closes only when all three steps succeed.
void CPrintDlg::OnPrintOK() {
  if (ReadSelection() && SaveValues() && BuildDevMode()) {
    LayoutOf(m_setting.nNumPerSheet, m_setting.nOrientation == 1, m_setting.nRowNumber, m_setting.nColNumber);
    KeepSettings();
    CQVDialog::OnOK();
  }
}

// A cleared selection is ignored once a printer has been chosen, but the first call is always
// recorded.
void CPrintDlg::OnPrinterChange() {
  const int selection = m_printers.GetCurSel();
  if (selection == -1 && m_nLastSelection != -1) return;
  m_nLastSelection = selection;
  // A settings block belongs to the printer it was made for.
  FreeDevMode();
  TakeKeptSettings();
  ReadPreviewPaper();
}

// The preview paper comes from the current block, else from the driver's default settings, else
// A4.
void CPrintDlg::ReadPreviewPaper() {
  short paper = DMPAPER_A4;
  if (const auto* dm = static_cast<const DEVMODEW*>(m_setting.hDevMode ? GlobalLock(m_setting.hDevMode) : nullptr)) {
    if (dm->dmFields & DM_PAPERSIZE) paper = dm->dmPaperSize;
    GlobalUnlock(m_setting.hDevMode);
  } else if (const int selection = m_printers.GetCurSel();
             selection >= 0 && selection < static_cast<int>(m_printerNames.size())) {
    std::u16string name(m_printerNames[static_cast<size_t>(selection)].GetString());
    HANDLE printer = nullptr;
    if (OpenPrinterW(name.data(), &printer, nullptr)) {
      DEVMODEW defaults {};
      const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
      // The buffer is at least one DEVMODEW even when the size query fails, so reading dmFields
      // stays inside it.
      std::vector<BYTE> block(static_cast<size_t>(std::max<LONG>(size, sizeof defaults)));
      auto* dm = reinterpret_cast<DEVMODEW*>(block.data());
      if (DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK &&
          (dm->dmFields & DM_PAPERSIZE))
        paper = dm->dmPaperSize;
      ClosePrinter(printer);
    }
  }
  // The preview is repainted only when the paper actually changes.
  if (paper == m_nPreviewPaper) return;
  m_nPreviewPaper = paper;
  InvalidateRect(&m_rcPreview, TRUE);
}

// Also writes the grid into m_setting's row and column counts. An unknown count leaves them
// unchanged.
void CPrintDlg::SetLayoutPreview(int imagesPerSheet, BOOL portrait) {
  m_nPreviewPerSheet = imagesPerSheet;
  m_bPreviewPortrait = portrait;
  LayoutOf(imagesPerSheet, portrait, m_setting.nRowNumber, m_setting.nColNumber);
}

void CPrintDlg::OnLayoutChange() {
  InvalidateRect(&m_rcPreview);
  const int layout = m_layouts.GetCurSel();
  // Portrait is assumed whenever the landscape button is not checked.
  if (layout >= 0) SetLayoutPreview(static_cast<int>(m_layouts.GetItemData(layout)), !IsDlgButtonChecked(kLandscape));
  InvalidateRect(&m_rcPreview, TRUE);
}

// Both orientation buttons redraw through OnLayoutChange, because the preview grid depends on
// orientation as well as on the layout.
void CPrintDlg::OnPortrait() { OnLayoutChange(); }
void CPrintDlg::OnLandscape() { OnLayoutChange(); }
void CPrintDlg::OnAllImages() { SetRangeState(kRangeAll); }
void CPrintDlg::OnFromTo() { SetRangeState(kRangeFromTo); }
void CPrintDlg::OnCurrentScreen() { SetRangeState(kRangeCurrent); }

// Reuses the current block only when its device name matches the selected printer. Otherwise it
// fetches the driver's defaults, writes the dialog's choices into the block, and shows the
// driver's own properties dialog. On OK, the returned orientation, paper and copies are shown in
// the dialog.
void CPrintDlg::OnProperties() {
  if (m_printers.GetCurSel() < 0 || !ReadSelection()) return;
  std::u16string name(m_setting.strPrinterName.GetString());
  HANDLE printer = nullptr;
  bool ok = OpenPrinterW(name.data(), &printer, nullptr);
  DEVMODEW* dm = nullptr;
  if (ok) {
    bool ours = false;
    // dmDeviceName holds at most CCHDEVICENAME characters including the terminator, so longer
    // printer names are compared by their first CCHDEVICENAME minus 1 characters.
    if (m_setting.hDevMode && (dm = static_cast<DEVMODEW*>(GlobalLock(m_setting.hDevMode))))
      ours = CString(dm->dmDeviceName) == m_setting.strPrinterName.Left(CCHDEVICENAME - 1);
    if (!ours) {
      if (dm) GlobalUnlock(m_setting.hDevMode);
      FreeDevMode();
      const LONG size = DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
      if (size > 0) m_setting.hDevMode = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size));
      dm = static_cast<DEVMODEW*>(m_setting.hDevMode ? GlobalLock(m_setting.hDevMode) : nullptr);
      ok = dm && DocumentPropertiesW(nullptr, printer, name.data(), dm, nullptr, DM_OUT_BUFFER) == IDOK;
    }
  }
  if (ok) {
    SaveValues();
    PutChoices(*dm);
    // DM_IN_PROMPT shows the driver's dialog owned by this window, with the block used as both
    // input and output.
    if (DocumentPropertiesW(GetSafeHwnd(), printer, name.data(), dm, dm, DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) ==
        IDOK) {
      const bool landscape = dm->dmOrientation == DMORIENT_LANDSCAPE;
      // The paper is stored directly; OnLayoutChange then invalidates the preview so the new
      // proportions get drawn.
      if (dm->dmFields & DM_PAPERSIZE) m_nPreviewPaper = dm->dmPaperSize;
      CheckDlgButton(kPortrait, !landscape);
      CheckDlgButton(kLandscape, landscape);
      OnLayoutChange();
      // A copy count outside 1 to kMaxCopies from the driver leaves the dialog's value as it was.
      if (dm->dmCopies >= 1 && dm->dmCopies <= kMaxCopies) {
        m_spin.SetPos(dm->dmCopies);
        SetDlgItemInt(kCopiesEdit, static_cast<UINT>(dm->dmCopies));
      }
    }
  }
  // Unlocking and closing happen on every path, including when the user cancels the driver's
  // dialog.
  if (dm) GlobalUnlock(m_setting.hDevMode);
  if (printer) ClosePrinter(printer);
  // A block that could not be filled is freed, so OK will build a new one.
  if (!ok) {
    FreeDevMode();
    InfoMsg(u"MSG_ERR_PRINT_WRONGSETUP");
  }
}

// Worked example: a 100 by 80 preview gives room 76. An A4 portrait sheet is then 53 wide and 76
// tall (76*2100/2970), centred at offset 23, 2. With 4 per sheet that is a 2 by 2 grid of 24 by 36
// cells, each shrunk by 3 and 4 on every side.
void CPrintDlg::OnPaint() {
  CPaintDC dc(this);
  if (m_rcPreview.IsRectEmpty()) return;
  // A sheet in the proportions of the paper, as large as the place allows, split into the layout's
  // cells, each holding a page.
  int rows = 1, columns = 1;
  LayoutOf(m_nPreviewPerSheet, m_bPreviewPortrait, rows, columns);
  const Paper& paper = PaperOf(m_nPreviewPaper);
  // Subtracting 4 leaves at least two pixels between the sheet and the edge of the preview area.
  const int room = std::min(m_rcPreview.Width(), m_rcPreview.Height()) - 4;
  const int longSide = room, shortSide = room * paper.shortSide / paper.longSide;
  const int w = m_bPreviewPortrait ? shortSide : longSide, h = m_bPreviewPortrait ? longSide : shortSide;
  const CRect sheet(m_rcPreview.left + (m_rcPreview.Width() - w) / 2, m_rcPreview.top + (m_rcPreview.Height() - h) / 2,
                    m_rcPreview.left + (m_rcPreview.Width() - w) / 2 + w, m_rcPreview.top + (m_rcPreview.Height() - h) / 2 + h);
  CBrush white(RGB(255, 255, 255)), grey(RGB(128, 128, 128));
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen* oldPen = dc.SelectObject(&black);
  CBrush* oldBrush = dc.SelectObject(&white);
  dc.Rectangle(sheet);
  // The cells sit two pixels inside the sheet's border. Integer division can leave a thin unused
  // strip at the right and bottom.
  const int cw = (sheet.Width() - 4) / columns, ch = (sheet.Height() - 4) / rows;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      CRect cell(sheet.left + 2 + c * cw, sheet.top + 2 + r * ch, sheet.left + 2 + (c + 1) * cw,
                 sheet.top + 2 + (r + 1) * ch);
      // Margins of an eighth of a cell, never less than one pixel, keep neighbouring pages apart
      // even when cells are tiny.
      cell.DeflateRect(std::max(1, cw / 8), std::max(1, ch / 8));
      dc.FillRect(&cell, &grey);
    }
  // The previous pen and brush are restored before the local ones are destroyed at the end of
  // scope.
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldPen);
}
