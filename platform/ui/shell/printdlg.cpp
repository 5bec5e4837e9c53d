// The print dialog: the printers of the desktop, the settings of the chosen one, the range and the
// number of copies; and a printer's properties: the paper and its orientation, with the margins a
// job of theirs prints within. Part of the printing module; CPrintDialog stays in the layer
// (printing.cpp).

#include "platform/ui/shell/printdlg.h"

#include "platform/core/globalmem.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/internal/ControlWidget.h"
#include "platform/ui/internal/PrintModule.h"
#include "platform/ui/internal/PrinterList.h"
#include "platform/ui/internal/UiModule.h"
#include "platform/ui/shell/commdlg.h"

#include <QPrinter>
#include <QRect>

#include <vector>

namespace qvui {

namespace {

// IDs of the items in the print and printer-properties templates.
enum : int {
  IDC_PRINT_NAME = 1139,
  IDC_PRINT_PROPERTIES = 1025,
  IDC_PRINT_WHERE = 1093,
  IDC_PRINT_ALL = 1056,
  IDC_PRINT_SELECTION = 1057,
  IDC_PRINT_PAGES = 1058,
  IDC_PRINT_FROM = 1152,
  IDC_PRINT_TO = 1153,
  IDC_PRINT_COPIES = 1154,
  IDC_PRINT_COLLATE = 1041,
  IDC_PAGESETUP_PAPER = 1160,
  IDC_PAGESETUP_PORTRAIT = 1161,
  IDC_PAGESETUP_LANDSCAPE = 1162,
  IDC_PAGESETUP_LEFT = 1163,
  IDC_PAGESETUP_RIGHT = 1164,
  IDC_PAGESETUP_TOP = 1165,
  IDC_PAGESETUP_BOTTOM = 1166,
};

// Copies the settings into a new movable, zero-filled global block the size of DEVMODEW. The block
// belongs to the record it is handed to.
HGLOBAL DevModeHandle(const DEVMODEW& dm) {
  HGLOBAL block = GlobalAlloc(GHND, sizeof(DEVMODEW));
  if (auto* p = static_cast<DEVMODEW*>(GlobalLock(block))) {
    *p = dm;
    GlobalUnlock(block);
  }
  return block;
}

// The printer a record names (by its DEVNAMES, else its DEVMODEW), or the default one.
QString PrinterOf(const PRINTDLGW& pd) {
  QString name;
  if (auto* names = static_cast<DEVNAMES*>(pd.hDevNames ? GlobalLock(pd.hDevNames) : nullptr)) {
    // wDeviceOffset counts characters from the start of the block.
    name = QString::fromUtf16(reinterpret_cast<const char16_t*>(names) + names->wDeviceOffset);
    GlobalUnlock(pd.hDevNames);
  } else if (auto* dm = static_cast<DEVMODEW*>(pd.hDevMode ? GlobalLock(pd.hDevMode) : nullptr)) {
    name = QString::fromUtf16(dm->dmDeviceName);
    GlobalUnlock(pd.hDevMode);
  }
  // As listed now: a PDF printer chosen in another language is the one listed in this language.
  if (const std::optional<PrinterEntry> printer = FindPrinter(name)) return printer->name;
  // A name no longer listed, or no name at all, falls back to the default printer.
  return DefaultPrinterName();
}

// Hands the choice to the record: new global blocks in place of the caller's, and the DC.
void Deliver(PRINTDLGW& pd, const PrinterEntry& printer, DEVMODEW dm) {
  // The caller's old blocks are freed, so the caller must not use them after a TRUE return.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  pd.hDevMode = DevModeHandle(dm);
  pd.hDevNames = CreateDevNames(reinterpret_cast<LPCWSTR>(printer.driver.utf16()),
                                reinterpret_cast<LPCWSTR>(printer.name.utf16()),
                                reinterpret_cast<LPCWSTR>(printer.port.utf16()), printer.isDefault);
  // PD_RETURNIC gets a full DC here too.
  if (pd.Flags & (PD_RETURNDC | PD_RETURNIC)) {
    std::u16string device = printer.name.toStdU16String();
    pd.hDC = CreateDCW(u"WINSPOOL", device.c_str(), nullptr, &dm);
  }
}

// Tells the user what is wrong, under the dialog's title, in the layer's language.
void Complain(HWND owner, const QString& text) {
  const QString title = UiText("QPrintDialog", "Print");
  ::MessageBoxW(owner, reinterpret_cast<LPCWSTR>(text.utf16()), reinterpret_cast<LPCWSTR>(title.utf16()),
                MB_OK | MB_ICONEXCLAMATION);
}

// Works on the caller's record by reference. m_settings holds the chosen printer's settings,
// replaced each time another printer is picked, and reaches the record only through OnOK.
class PrintDialogWindow : public CDialog {
public:
  explicit PrintDialogWindow(PRINTDLGW& pd) : m_pd(pd) {}

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    TranslateDialog(m_hWnd);
    m_printers = Printers();
    QString current = PrinterOf(m_pd);
    // A printer that is not in the list leaves the first printer selected.
    int selected = 0;
    for (size_t i = 0; i < m_printers.size(); ++i) {
      SendDlgItemMessage(IDC_PRINT_NAME, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_printers[i].name.utf16()));
      if (m_printers[i].name == current) selected = static_cast<int>(i);
    }
    SendDlgItemMessage(IDC_PRINT_NAME, CB_SETCURSEL, static_cast<WPARAM>(selected));
    DEVMODEW* input = static_cast<DEVMODEW*>(m_pd.hDevMode ? GlobalLock(m_pd.hDevMode) : nullptr);
    // The record's DEVMODEW seeds the settings of the first printer chosen only; a printer picked
    // later starts from its own settings.
    ChoosePrinter(selected, input);
    if (input) GlobalUnlock(m_pd.hDevMode);
    if (m_pd.Flags & PD_NOSELECTION) GetDlgItem(IDC_PRINT_SELECTION)->EnableWindow(FALSE);
    bool pages = !(m_pd.Flags & PD_NOPAGENUMS);
    for (int id : {IDC_PRINT_PAGES, IDC_PRINT_FROM, IDC_PRINT_TO}) GetDlgItem(id)->EnableWindow(pages);
    // Pages wins over Selection, and a disabled choice is never checked: PD_PAGENUMS together with
    // PD_NOPAGENUMS falls to Selection or All.
    CheckRadioButton(IDC_PRINT_ALL, IDC_PRINT_PAGES,
                     (m_pd.Flags & PD_PAGENUMS) && pages                           ? IDC_PRINT_PAGES
                     : (m_pd.Flags & PD_SELECTION) && !(m_pd.Flags & PD_NOSELECTION) ? IDC_PRINT_SELECTION
                                                                                     : IDC_PRINT_ALL);
    if (pages) {
      SetDlgItemInt(IDC_PRINT_FROM, m_pd.nFromPage, FALSE);
      SetDlgItemInt(IDC_PRINT_TO, m_pd.nToPage, FALSE);
    }
    // With PD_USEDEVMODECOPIES the count comes from the printer's settings; otherwise it is
    // nCopies, at least 1.
    int copies = (m_pd.Flags & PD_USEDEVMODECOPIES) ? m_settings.dmCopies : std::max<int>(m_pd.nCopies, 1);
    SetDlgItemInt(IDC_PRINT_COPIES, static_cast<UINT>(copies), FALSE);
    // Collate is checked when either the record or the settings ask for it.
    CheckDlgButton(IDC_PRINT_COLLATE, (m_pd.Flags & PD_COLLATE) || m_settings.dmCollate == DMCOLLATE_TRUE);
    return TRUE;
  }

  // Checks the copies first, then the page range, keeping the dialog open on the field at fault.
  // Only then does it write the record and hand over the printer.
  void OnOK() override {
    BOOL ok = FALSE;
    UINT copies = GetDlgItemInt(IDC_PRINT_COPIES, &ok, FALSE);
    // Copies must be 1 to 9999, so "0", "10000" and letters are refused.
    if (!ok || copies < 1 || copies > 9999) {
      Complain(m_hWnd, UiText("qvui", "The number of copies must be between 1 and 9999."));
      GotoDlgCtrl(GetDlgItem(IDC_PRINT_COPIES));
      return;
    }
    DWORD range = PD_ALLPAGES;
    if (IsDlgButtonChecked(IDC_PRINT_PAGES)) {
      BOOL fromOk = FALSE, toOk = FALSE;
      UINT from = GetDlgItemInt(IDC_PRINT_FROM, &fromOk, FALSE), to = GetDlgItemInt(IDC_PRINT_TO, &toOk, FALSE);
      // The record's page bounds apply only when they form a range whose maximum is above 0. With
      // a minimum of 1 and a maximum of 0, any From not above To is accepted.
      bool bounded = m_pd.nMaxPage >= m_pd.nMinPage && m_pd.nMaxPage > 0;
      if (!fromOk || !toOk || from > to || (bounded && (from < m_pd.nMinPage || to > m_pd.nMaxPage))) {
        Complain(m_hWnd, UiText("qvui", "The pages must be between %1 and %2.").arg(m_pd.nMinPage).arg(m_pd.nMaxPage));
        // A From that does not read as a number gets the focus; any other failure puts it on To.
        GotoDlgCtrl(GetDlgItem(fromOk ? IDC_PRINT_TO : IDC_PRINT_FROM));
        return;
      }
      m_pd.nFromPage = static_cast<WORD>(from);
      m_pd.nToPage = static_cast<WORD>(to);
      range = PD_PAGENUMS;
    } else if (IsDlgButtonChecked(IDC_PRINT_SELECTION)) {
      range = PD_SELECTION;
    }
    bool collate = IsDlgButtonChecked(IDC_PRINT_COLLATE);
    // Only the range and collate bits are replaced; the caller's other flags are kept.
    m_pd.Flags = (m_pd.Flags & ~(PD_SELECTION | PD_PAGENUMS | PD_COLLATE)) | range | (collate ? PD_COLLATE : 0);
    m_settings.dmCopies = static_cast<short>(copies);
    m_settings.dmCollate = collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    // With PD_USEDEVMODECOPIES the count travels in the settings, and nCopies is 1.
    m_pd.nCopies = static_cast<WORD>((m_pd.Flags & PD_USEDEVMODECOPIES) ? 1 : copies);
    Deliver(m_pd, m_printers[static_cast<size_t>(m_chosen)], m_settings);
    EndDialog(IDOK);
  }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_PRINT_NAME && code == CBN_SELCHANGE) {
      ChoosePrinter(static_cast<int>(SendDlgItemMessage(IDC_PRINT_NAME, CB_GETCURSEL)), nullptr);
      return TRUE;
    }
    if (id == IDC_PRINT_PROPERTIES && code == BN_CLICKED) {
      std::u16string name = m_printers[static_cast<size_t>(m_chosen)].name.toStdU16String();
      DEVMODEW changed {};
      // The properties dialog edits a copy, so the settings change only when it closes with OK.
      if (DocumentProperties(m_hWnd, nullptr, name.data(), &changed, &m_settings,
                              DM_IN_BUFFER | DM_IN_PROMPT | DM_OUT_BUFFER) == IDOK)
        m_settings = changed;
      return TRUE;
    }
    // Typing into From or To picks the Pages range. The focus test ignores text set by code, as in
    // OnInitDialog.
    if ((id == IDC_PRINT_FROM || id == IDC_PRINT_TO) && code == EN_CHANGE && ::GetFocus() == reinterpret_cast<HWND>(lParam)) {
      CheckRadioButton(IDC_PRINT_ALL, IDC_PRINT_PAGES, IDC_PRINT_PAGES);
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

private:
  void ChoosePrinter(int index, const DEVMODEW* input) {
    // An index outside the list, such as CB_GETCURSEL's -1 with nothing selected, is ignored, and
    // the previous printer stays.
    if (index < 0 || index >= static_cast<int>(m_printers.size())) return;
    m_chosen = index;
    const PrinterEntry& p = m_printers[static_cast<size_t>(index)];
    m_settings = SettingsOf(p.name, input);
    SetDlgItemText(IDC_PRINT_WHERE, reinterpret_cast<LPCWSTR>(p.port.utf16()));
  }

  PRINTDLGW& m_pd;
  std::vector<PrinterEntry> m_printers;
  DEVMODEW m_settings {};
  // Index into m_printers of the printer whose settings are in m_settings.
  int m_chosen {};
};

// A printer's properties. A job takes the paper and the orientation; its margins are the printer's
// printable area for them, which no setting changes, so they are shown as a job of the settings
// chosen has them, read-only.
class PrinterPropertiesWindow : public CDialog {
public:
  // m_chosen starts as a copy of the settings. The caller's settings are written only in OnOK.
  PrinterPropertiesWindow(const QString& printer, DEVMODEW& settings) : m_settings(settings), m_chosen(settings) {
    if (!IsPdfPrinter(printer)) m_printer.setPrinterName(printer);
  }

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    TranslateDialog(m_hWnd);
    const std::vector<short> papers = PaperCodes();
    int selected = -1;
    for (size_t i = 0; i < papers.size(); ++i) {
      const QString name = PaperName(papers[i]);
      SendDlgItemMessage(IDC_PAGESETUP_PAPER, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.utf16()));
      // The item data holds the paper code, so the choice is read back as a code rather than as
      // the text shown.
      SendDlgItemMessage(IDC_PAGESETUP_PAPER, CB_SETITEMDATA, i, static_cast<LPARAM>(papers[i]));
      if (papers[i] == m_chosen.dmPaperSize) selected = static_cast<int>(i);
    }
    // A paper the list does not have is printed on A4, and shown so.
    if (selected < 0) {
      m_chosen.dmPaperSize = DMPAPER_A4;
      for (size_t i = 0; i < papers.size(); ++i)
        if (papers[i] == DMPAPER_A4) selected = static_cast<int>(i);
    }
    // If A4 is missing too, -1 leaves nothing selected.
    SendDlgItemMessage(IDC_PAGESETUP_PAPER, CB_SETCURSEL, static_cast<WPARAM>(selected));
    CheckRadioButton(IDC_PAGESETUP_PORTRAIT, IDC_PAGESETUP_LANDSCAPE,
                     m_chosen.dmOrientation == DMORIENT_LANDSCAPE ? IDC_PAGESETUP_LANDSCAPE : IDC_PAGESETUP_PORTRAIT);
    ShowMargins();
    return TRUE;
  }

  void OnOK() override {
    ReadChoice();
    // Only the paper and the orientation reach the caller's settings, with their dmFields bits set
    // to mark them as given.
    m_settings.dmPaperSize = m_chosen.dmPaperSize;
    m_settings.dmOrientation = m_chosen.dmOrientation;
    m_settings.dmFields |= DM_PAPERSIZE | DM_ORIENTATION;
    EndDialog(IDOK);
  }

protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if ((id == IDC_PAGESETUP_PAPER && code == CBN_SELCHANGE) ||
        ((id == IDC_PAGESETUP_PORTRAIT || id == IDC_PAGESETUP_LANDSCAPE) && code == BN_CLICKED)) {
      // Each change reads the choice again and recomputes the margins at once.
      ReadChoice();
      ShowMargins();
      return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
  }

private:
  void ReadChoice() {
    const LRESULT selected = SendDlgItemMessage(IDC_PAGESETUP_PAPER, CB_GETCURSEL);
    // With no selection, the paper code already chosen is kept.
    if (selected >= 0)
      m_chosen.dmPaperSize = static_cast<short>(SendDlgItemMessage(IDC_PAGESETUP_PAPER, CB_GETITEMDATA, static_cast<WPARAM>(selected)));
    m_chosen.dmOrientation = IsDlgButtonChecked(IDC_PAGESETUP_LANDSCAPE) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
  }

  // The margins in millimetres, as the program's language writes numbers.
  void ShowMargins() {
    QRect printable, paper;
    // PrepareJob fills in the printable area and the paper, in device pixels, for these settings;
    // the return value is used as the resolution.
    const int dpi = PrepareJob(m_printer, m_chosen, printable, paper);
    const int left = printable.left() - paper.left(), top = printable.top() - paper.top();
    const struct {
      int id;
      int pixels;
    } margins[] = {
        {IDC_PAGESETUP_LEFT, left},
        {IDC_PAGESETUP_RIGHT, paper.width() - printable.width() - left},
        {IDC_PAGESETUP_TOP, top},
        {IDC_PAGESETUP_BOTTOM, paper.height() - printable.height() - top},
    };
    for (const auto& m : margins) {
      // Pixels become millimetres: 100 pixels at 600 dpi is 100 × 25.4 / 600 = 4.23 mm. A dpi of 0
      // is taken as 1.
      const QString text = UiLocale().toString(m.pixels * 25.4 / std::max(dpi, 1), 'f', 2);
      SetDlgItemText(m.id, reinterpret_cast<LPCWSTR>(text.utf16()));
    }
  }

  DEVMODEW& m_settings;
  DEVMODEW m_chosen;
  QPrinter m_printer;
};

}  // namespace

// -1 when the template is missing. Otherwise IDOK, with the settings changed, when the user
// accepts, or IDCANCEL with the settings untouched.
int ShowPrinterProperties(HWND owner, const QString& printer, DEVMODEW& settings) {
  const DialogTemplate* t = UiTemplate(u"QVUI_IDD_PAGESETUP");
  if (!t) return -1;
  PrinterPropertiesWindow dialog(printer, settings);
  dialog.InitModalIndirect(t, CWnd::FromHandle(owner));
  return dialog.DoModal() == IDOK ? IDOK : IDCANCEL;
}

BOOL ShowPrintDialog(LPPRINTDLGW pd) {
  SetCommonDialogError(0);
  if (!pd) return FALSE;
  // hDC is cleared first, so it is null on every failure.
  pd->hDC = nullptr;
  QString name = PrinterOf(*pd);
  // The record's printer, or else the default one, must be among those installed; otherwise
  // PDERR_NODEFAULTPRN is set.
  std::optional<PrinterEntry> printer = FindPrinter(name);
  if (!printer) {
    SetCommonDialogError(PDERR_NODEFAULTPRN);
    // The user is told only when neither PD_RETURNDEFAULT nor PD_NOWARNING is set.
    if (!(pd->Flags & (PD_RETURNDEFAULT | PD_NOWARNING)))
      Complain(pd->hwndOwner, UiText("qvui", "No printers are installed."));
    return FALSE;
  }
  if (pd->Flags & PD_RETURNDEFAULT) {
    if (pd->hDevMode || pd->hDevNames) return FALSE;  // the defaults go into empty records only
    // PD_RETURNDEFAULT hands over the default printer's own settings without showing a dialog.
    Deliver(*pd, *printer, SettingsOf(printer->name, nullptr));
    return TRUE;
  }
  const DialogTemplate* t = UiTemplate(u"QVUI_IDD_PRINT");
  // A missing template gives FALSE with the extended error still 0.
  if (!t) return FALSE;
  PrintDialogWindow dialog(*pd);
  dialog.InitModalIndirect(t, CWnd::FromHandle(pd->hwndOwner));
  return dialog.DoModal() == IDOK;
}

}  // namespace qvui
