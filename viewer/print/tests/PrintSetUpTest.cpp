// The print set-up dialog in a program: the printer and its settings that the application keeps
// from one confirmed dialog to the next, read back from the sheets printed into PDF files.

#include "platform/core/globalmem.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/shell/winspool.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "viewer/print/CPrintDlg.h"
#include "viewer/print/tests/PrintTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>

namespace {

enum : int { kPrinterCombo = 1023, kPortrait = 1025, kLandscape = 1026, kPreview = 1027, kProperties = 1221, kPaper = 1160 };

class PrintSetUp : public PrintJobFixture {
protected:
  // One print dialog on the PDF printer. With `paper`, Properties chooses that paper first (and
  // OK there); `shown` then gets the paper Properties opened on. The dialog ends with `end`.
  // `look` sees the dialog before it ends.
  INT_PTR RunSetUp(CPrintDlg& dialog, short paper, INT_PTR end, short* shown = nullptr,
                   const std::function<void(HWND)>& look = {}) {
    dialog.SetOptions(PrintSetting {});
    return RunModal(dialog, [&](CDialog& d) {
      HWND h = d.GetSafeHwnd();
      const LRESULT pdf = SendDlgItemMessageW(h, kPrinterCombo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                              reinterpret_cast<LPARAM>(PDF_PRINTER_NAME));
      ASSERT_GE(pdf, 0);
      if (SendDlgItemMessageW(h, kPrinterCombo, CB_GETCURSEL, 0, 0) != pdf) {
        SendDlgItemMessageW(h, kPrinterCombo, CB_SETCURSEL, static_cast<WPARAM>(pdf), 0);
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(kPrinterCombo, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(GetDlgItem(h, kPrinterCombo)));
      }
      if (paper) {
        QTimer::singleShot(0, [&] {
          HWND properties = ShownDialog();
          ASSERT_NE(properties, nullptr) << "the printer's properties";
          const int count = static_cast<int>(SendDlgItemMessageW(properties, kPaper, CB_GETCOUNT, 0, 0));
          const LRESULT at = SendDlgItemMessageW(properties, kPaper, CB_GETCURSEL, 0, 0);
          if (shown)
            *shown = static_cast<short>(SendDlgItemMessageW(properties, kPaper, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
          for (int i = 0; i < count; ++i)
            if (SendDlgItemMessageW(properties, kPaper, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == paper)
              SendDlgItemMessageW(properties, kPaper, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
          SendMessageW(properties, WM_COMMAND, IDOK, 0);
        });
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(kProperties, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(h, kProperties)));
      }
      if (look) look(h);
      if (end == IDOK) SendMessageW(h, WM_COMMAND, IDOK, 0);
      else d.EndDialog(end);
    });
  }

  // Prints one page with the dialog's printer and settings into a PDF file of that name; the
  // sheet's size in pixels at kTestDpi.
  QSize PrintedSheet(const CPrintDlg& dialog, const QString& name) {
    const PrintSetting& options = dialog.GetOptions();
    CPrintJob job;
    job.m_nImageCount = 1;
    job.m_nFirstImage = files.first;
    job.m_pPathContext = &files;
    job.m_pfnGetImage = &PageFiles::Image;
    job.m_strOutput = CString(reinterpret_cast<LPCWSTR>(Pdf(name).utf16()));
    const auto* dm = static_cast<const DEVMODEW*>(options.hDevMode ? GlobalLock(options.hDevMode) : nullptr);
    HDC dc = nullptr;
    const BOOL made = dm && job.CreatePrinterDC(options.strPrinterName, options.strPortName, u"Kept paper", dm, dc);
    if (dm) GlobalUnlock(options.hDevMode);
    if (!made || !RunAll(job, dc)) return QSize();
    return RenderPage(Pdf(name), 1).size();
  }
};

// At kTestDpi.
const QSize kLetter(850, 1100), kA4(827, 1169), kA5(583, 827);

// The paper a sheet is of, within the rounding of the rendering.
std::string Named(const QSize& sheet) {
  const std::pair<const char*, QSize> papers[] = {{"Letter", kLetter}, {"A4", kA4}, {"A5", kA5}};
  for (const auto& [name, size] : papers)
    if (std::abs(sheet.width() - size.width()) <= 2 && std::abs(sheet.height() - size.height()) <= 2) return name;
  return std::to_string(sheet.width()) + "x" + std::to_string(sheet.height());
}

// Letter chosen in Properties prints on Letter, and so does the next print of the run without a
// visit to Properties, which opens on Letter; a dialog cancelled after choosing A5 keeps nothing.
TEST_F(PrintSetUp, ThePaperChosenInPropertiesIsKeptForTheNextPrintsOfTheRunAndACancelKeepsNothing) {
  CWinApp app(u"PrintSetUpTest");
  MakePages(1);
  const struct {
    const char* what;
    short paper;  // chosen in Properties; 0: Properties not opened
    INT_PTR end;
    const QSize* printed;  // null: nothing printed
    short shown;           // the paper Properties opens on; 0: not asked
  } steps[] = {
      {"Letter chosen", DMPAPER_LETTER, IDOK, &kLetter, DMPAPER_A4},
      {"the next print", 0, IDOK, &kLetter, 0},
      {"A5 chosen, then the print cancelled", DMPAPER_A5, IDCANCEL, nullptr, DMPAPER_LETTER},
      {"the print after the cancel", 0, IDOK, &kLetter, 0},
      {"Properties again, left on what it shows", DMPAPER_LETTER, IDOK, &kLetter, DMPAPER_LETTER},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    CPrintDlg dialog;
    short shown = 0;
    ASSERT_EQ(RunSetUp(dialog, s.paper, s.end, &shown), s.end);
    if (s.shown) {
      EXPECT_EQ(shown, s.shown) << "Properties opens on the paper kept";
    }
    if (!s.printed) continue;
    const QSize sheet = PrintedSheet(dialog, QStringLiteral("kept-%1.pdf").arg(++n));
    EXPECT_EQ(Named(sheet), Named(*s.printed));
  }
  EXPECT_TRUE(Boxes().empty());
}

// The sheet the dialog draws beside the orientation: the bounds of its black outline inside the
// place of the preview; empty when none is drawn.
QRect PreviewSheet(HWND dialog) {
  RECT screen {};
  ::GetWindowRect(::GetDlgItem(dialog, kPreview), &screen);
  QWidget* host = HostOf(dialog);
  const QRect place(host->mapFromGlobal(QPoint(screen.left, screen.top)), host->mapFromGlobal(QPoint(screen.right, screen.bottom)));
  const QImage shot = host->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QRect sheet;
  for (int y = std::max(0, place.top()); y < std::min(shot.height(), place.bottom()); ++y)
    for (int x = std::max(0, place.left()); x < std::min(shot.width(), place.right()); ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) == 0) sheet |= QRect(x, y, 1, 1);
  return sheet;
}

// The preview's sheet has the proportions of the paper chosen in Properties, standing or lying
// as the orientation says.
TEST_F(PrintSetUp, ThePreviewDrawsTheSheetInTheProportionsOfThePaperAndOrientation) {
  const struct {
    const char* what;
    short paper;
    double longByShort;
  } papers[] = {{"A4", DMPAPER_A4, 297.0 / 210.0},
                {"Letter", DMPAPER_LETTER, 11.0 / 8.5},
                {"Legal", DMPAPER_LEGAL, 14.0 / 8.5},
                {"A5", DMPAPER_A5, 210.0 / 148.0}};
  for (const auto& p : papers)
    for (const bool landscape : {false, true}) {
      SCOPED_TRACE(std::string(p.what) + (landscape ? ", landscape" : ", portrait"));
      CPrintDlg dialog;
      QRect sheet;
      RunSetUp(dialog, p.paper, IDCANCEL, nullptr, [&](HWND h) {
        CheckRadioButton(h, kPortrait, kLandscape, landscape ? kLandscape : kPortrait);
        const int radio = landscape ? kLandscape : kPortrait;
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(radio, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, radio)));
        // The sheet drawn settles into the paper's proportions.
        const auto shape = [&] {
          sheet = PreviewSheet(h);
          return sheet.width() > 10 && sheet.height() > 10 && (sheet.width() > sheet.height()) == landscape &&
                 std::abs(double(std::max(sheet.width(), sheet.height())) / std::min(sheet.width(), sheet.height()) -
                          p.longByShort) < 0.03;
        };
        PumpUntil(shape);
      });
      ASSERT_FALSE(sheet.isEmpty()) << "no sheet was drawn";
      EXPECT_EQ(sheet.width() > sheet.height(), landscape) << sheet.width() << "x" << sheet.height();
      EXPECT_NEAR(double(std::max(sheet.width(), sheet.height())) / std::min(sheet.width(), sheet.height()), p.longByShort,
                  0.03)
          << sheet.width() << "x" << sheet.height();
    }
}

}  // namespace
