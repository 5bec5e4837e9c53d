// Print jobs through a real print queue: the private print server of scripts/cups-queue.sh, whose
// queue writes each job it receives to a file. The test run starts the server and points
// CUPS_SERVER and QV_PRINT_QUEUE_OUT at it; without them (or without the queue) the tests skip.

#include "foundation/language/CQVRCM.h"
#include "platform/core/globalmem.h"
#include "platform/ui/shell/winspool.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "viewer/print/CPrintDlg.h"
#include "viewer/print/CPrintItDlg.h"
#include "viewer/print/tests/PrintTestSupport.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// The queue name is compared with each enumerated printer and passed as the printer name through a
// cast to LPCWSTR.
constexpr char16_t kQueue[] = u"QV_TEST_PRINTER";

class PrintQueue : public PrintJobFixture {
protected:
  // The test skips unless QV_PRINT_QUEUE_OUT is set, CUPS_SERVER names an existing path and the
  // queue is listed. Old job-*.pdf files are then removed, so Printed sees only this test's
  // output.
  void SetUp() override {
    PrintJobFixture::SetUp();
    out = qEnvironmentVariable("QV_PRINT_QUEUE_OUT");
    const QString server = qEnvironmentVariable("CUPS_SERVER");
    if (out.isEmpty() || !QFile::exists(server)) GTEST_SKIP() << "no print server of the test run";
    DWORD needed = 0, count = 0;
    // This first call only gets the buffer size in needed. The printer count is read from the
    // second call, which fills the buffer.
    EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    bool found = false;
    if (EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 2, buffer.data(), needed, &needed, &count))
      for (DWORD i = 0; i < count; ++i)
        found |= std::u16string(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName) == kQueue;
    if (!found) GTEST_SKIP() << "the queue of the test run is not there";
    for (const QString& name : QDir(out).entryList({QStringLiteral("job-*.pdf")}, QDir::Files))
      QFile::remove(QDir(out).filePath(name));
  }

  // Jobs the server has not finished yet.
  static int PendingJobs() {
    // lpstat -o prints one line per unfinished job, so the newlines count the jobs. If lpstat does
    // not finish within 10 s the result is -1, which Printed treats as still busy.
    QProcess run;
    run.start(QStringLiteral("lpstat"), {QStringLiteral("-o")});
    if (!run.waitForFinished(10000)) return -1;
    return static_cast<int>(run.readAllStandardOutput().count('\n'));
  }

  // The files the queue wrote, once the server has nothing left to do.
  QStringList Printed() const {
    // This polls every 100 ms for at most 30 s, then lists the job files sorted by name. After a
    // timeout it returns whatever is there.
    QElapsedTimer clock;
    clock.start();
    while (PendingJobs() != 0 && clock.elapsed() < 30000) QThread::msleep(100);
    return QDir(out).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name);
  }

  QString out;
};

// Five images at 2 x 2 must reach the queue as a single job, and the job's file is checked cell by
// cell.
TEST_F(PrintQueue, A4UpJobReachesTheQueueWhole) {
  MakePages(5);
  CPrintJob job;
  QPoint offset;
  HDC dc = Prepare(job, 5, 2, 2, reinterpret_cast<LPCWSTR>(kQueue), QString(), &offset);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(RunAll(job, dc));
  EXPECT_TRUE(Boxes().empty());
  const QStringList printed = Printed();
  ASSERT_EQ(printed.size(), 1);
  ExpectLayout(QDir(out).filePath(printed[0]), 5, 2, 2, offset, QStringLiteral("print_queue_4-up.png"));
}

// With one image per sheet, cancelling when sheet 2 is reported still sends one job holding sheets
// 1 and 2.
TEST_F(PrintQueue, ACancelBetweenSheetsSendsTheSheetsPrintedSoFar) {
  MakePages(4);
  CPrintJob job;
  HDC dc = Prepare(job, 4, 1, 1, reinterpret_cast<LPCWSTR>(kQueue), QString());
  ASSERT_NE(dc, nullptr);
  job.m_pProgressContext = &files;
  job.m_pfnProgress = [](void*, int sheet) {
    if (sheet == 2) g_bPrintCancel = 1;
  };
  EXPECT_TRUE(RunAll(job, dc));
  const QStringList printed = Printed();
  ASSERT_EQ(printed.size(), 1);
  EXPECT_EQ(PdfPageCount(QDir(out).filePath(printed[0])), 2) << "the two sheets printed before the cancel";
}

TEST_F(PrintQueue, AJobTheServerRefusesIsReportedNotLost) {
  // cupsreject makes the queue refuse new jobs. cupsaccept runs right after RunAll and before any
  // check, so a failing check cannot leave the queue refusing for the tests after it.
  ASSERT_EQ(QProcess::execute(QStringLiteral("cupsreject"), {QString::fromUtf16(kQueue)}), 0);
  MakePages(2);
  CPrintJob job;
  HDC dc = Prepare(job, 2, 1, 1, reinterpret_cast<LPCWSTR>(kQueue), QString());
  ASSERT_NE(dc, nullptr);
  const BOOL printed = RunAll(job, dc);
  QProcess::execute(QStringLiteral("cupsaccept"), {QString::fromUtf16(kQueue)});
  EXPECT_FALSE(printed);
  ASSERT_EQ(Boxes().size(), 1u) << "the user is told";
  EXPECT_EQ(Boxes()[0].ToUtf8(), "Printing could not start. Check the printer's set-up.");
  EXPECT_TRUE(Printed().isEmpty());
}

// ---- The print set-up dialog ----------------------------------------------------------------------

void SetText(HWND dialog, int id, LPCWSTR text) { SetDlgItemTextW(dialog, id, text); }

// A click on a radio button of the group first..last.
void Click(HWND dialog, int first, int last, int id) {
  // CheckRadioButton only changes the checks. The BN_CLICKED command lets the dialog react as it
  // would to a real click.
  CheckRadioButton(dialog, first, last, id);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void Choose(HWND dialog, int combo, int index) {
  // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is sent by hand.
  SendDlgItemMessageW(dialog, combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(combo, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, combo)));
}

// The tries run in order on the open dialog. Each bad one must show one box and keep the dialog
// open, which gives an empty string when accepted. The last try is valid, closes the dialog and
// stops the loop through the IsWindow check. With 1000 images, a last image of 1001 is out of
// range, and copies must be within 1 to 100.
TEST_F(PrintQueue, TheSetUpChecksRangeAndCopiesAndHandsOnSettingsForThePrinter) {
  struct Try {
    LPCWSTR from;
    LPCWSTR to;
    LPCWSTR copies;
    const char* message;  // none: accepted
  } tries[] = {
      {u"3", u"2", u"1", "The last image of the range comes before the first."},
      {u"1", u"1001", u"1", "The last image of the range lies beyond the document's images."},
      {u"0", u"5", u"1", "The first image of the range must be 1 or more."},
      {u"2", u"5", u"0", "The number of copies lies between 1 and 100."},
      {u"2", u"5", u"101", "The number of copies lies between 1 and 100."},
      {u"2", u"1000", u"3", nullptr},
  };
  CPrintDlg dialog;
  dialog.SetImageCount(1000);
  PrintSetting saved;
  // The saved 4 per sheet and range 3 are replaced by the choices made inside the dialog.
  saved.nNumPerSheet = 4;
  saved.nPrintRange = 3;
  dialog.SetOptions(saved);
  std::vector<std::string> seen;
  std::string printer;
  const INT_PTR result = RunModal(dialog, [&](CDialog& d) {
    HWND h = d.GetSafeHwnd();
    WCHAR name[64] {};
    GetDlgItemTextW(h, 1023, name, 64);
    printer = CString(name).ToUtf8();
    Choose(h, 1029, 3);  // 8 images per sheet
    Click(h, 1025, 1026, 1026);  // landscape
    Click(h, 1031, 1035, 1032);  // from-to
    for (const Try& t : tries) {
      SetText(h, 1033, t.from);
      SetText(h, 1037, t.to);
      SetText(h, 1039, t.copies);
      ClearBoxes();
      SendMessageW(h, WM_COMMAND, IDOK, 0);
      const auto boxes = Boxes();
      seen.push_back(boxes.empty() ? std::string() : boxes[0].ToUtf8());
      if (!IsWindow(h)) break;
    }
  });
  EXPECT_EQ(printer, "QV_TEST_PRINTER") << "the default printer is chosen";
  ASSERT_EQ(seen.size(), std::size(tries));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], tries[i].message ? tries[i].message : "") << i;
  ASSERT_EQ(result, IDOK);
  const PrintSetting& options = dialog.GetOptions();
  EXPECT_EQ(options.strPrinterName.ToUtf8(), "QV_TEST_PRINTER");
  EXPECT_EQ(options.nNumPerSheet, 8);
  // 2 is DMORIENT_LANDSCAPE, matching the check on the DEVMODE below.
  EXPECT_EQ(options.nOrientation, 2);
  EXPECT_EQ(options.nRowNumber, 2) << "8 per landscape sheet: 2 rows of 4";
  EXPECT_EQ(options.nColNumber, 4);
  EXPECT_EQ(options.nPrintRange, 2);
  EXPECT_EQ(options.nPageFrom, 2);
  EXPECT_EQ(options.nPageTo, 1000);
  EXPECT_EQ(options.nNumOfCopies, 3);
  ASSERT_NE(options.hDevMode, nullptr);
  // The DEVMODE stays locked until SetPrinter has read it, and is unlocked only afterwards.
  auto* dm = static_cast<DEVMODEW*>(GlobalLock(options.hDevMode));
  ASSERT_NE(dm, nullptr);
  EXPECT_EQ(dm->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dm->dmCopies, 3);

  // The settings drive the job: its sheets come out landscape.
  MakePages(2);
  CPrintItDlg progress;
  CPrintJob& job = progress.GetJob();
  job.m_nImageCount = 2;
  job.m_nFirstImage = 1;
  job.m_nRows = options.nRowNumber;
  job.m_nColumns = options.nColNumber;
  job.m_pPathContext = &files;
  job.m_pfnGetImage = &PageFiles::Image;
  ASSERT_TRUE(progress.SetPrinter(options.strPrinterName, options.strPortName, u"Batch-00000001", dm));
  GlobalUnlock(options.hDevMode);
  EXPECT_EQ(progress.ShowModal(), IDOK);
  const QStringList printed = Printed();
  ASSERT_EQ(printed.size(), 1);
  const QImage sheet = RenderPage(QDir(out).filePath(printed[0]), 1);
  // A sheet wider than tall shows the landscape setting reached the queue.
  EXPECT_GT(sheet.width(), sheet.height());
}

// With the current screen marked unavailable, the saved range 3 must not stand. The radio button
// 1031 is checked, 1032 and 1035 are disabled, and OK stores range 1.
TEST_F(PrintQueue, WithoutACurrentScreenOnlyAllImagesIsOffered) {
  CPrintDlg dialog;
  PrintSetting saved;
  saved.nPrintRange = 3;
  saved.nCurrentScreenUnavailable = 1;
  dialog.SetOptions(saved);
  bool all = false, fromEnabled = true, currentEnabled = true;
  RunModal(dialog, [&](CDialog& d) {
    HWND h = d.GetSafeHwnd();
    all = IsDlgButtonChecked(h, 1031) == BST_CHECKED;
    fromEnabled = IsWindowEnabled(GetDlgItem(h, 1032));
    currentEnabled = IsWindowEnabled(GetDlgItem(h, 1035));
    SendMessageW(h, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(all);
  EXPECT_FALSE(fromEnabled);
  EXPECT_FALSE(currentEnabled);
  EXPECT_EQ(dialog.GetOptions().nPrintRange, 1);
}

// The dialog as a user sees it, kept with the artefacts (the run under a virtual X display).
TEST_F(PrintQueue, Screenshot) {
  CPrintDlg dialog;
  PrintSetting saved;
  saved.nNumPerSheet = 4;
  saved.nPrintRange = 2;
  saved.nPageFrom = 3;
  saved.nPageTo = 6;
  saved.nNumOfCopies = 2;
  dialog.SetOptions(saved);
  bool saved_ = false;
  RunModal(dialog, [&](CDialog& d) {
    Pump(300);
    QWidget* host = HostOf(d.GetSafeHwnd());
    ASSERT_NE(host, nullptr);
    QPixmap shot;
    // Under X11 the screen region of the frame is grabbed, so the window frame is in the picture.
    // Anywhere else, or if that grab is empty, the widget grabs itself.
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && host->screen()) {
      const QRect frame = host->frameGeometry();
      shot = host->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    }
    if (shot.isNull()) shot = host->grab();
    QDir().mkpath(QStringLiteral(QV_TEST_ARTIFACT_DIR));
    saved_ = shot.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/print_dialog.png"));
    d.EndDialog(IDCANCEL);
  });
  EXPECT_TRUE(saved_);
}

}  // namespace

// Without a print server the set-up offers the PDF printer, chosen, and says nothing (the run
// points this test at no print server).
TEST(NoPrinter, TheSetUpOffersThePdfPrinter) {
  // The test runs only when the run sets QV_EXPECT_NO_PRINTER to 1.
  if (qEnvironmentVariable("QV_EXPECT_NO_PRINTER") != QStringLiteral("1")) GTEST_SKIP() << "printers may be there";
  CQVRCM::RegisterRCM(nullptr, u"ViewerPrintTest.drs", TRUE);
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE));
  // The list is static because the handler is a captureless lambda. Every message box is recorded
  // and answered with IDOK. The old handler is restored before the checks.
  static std::vector<std::string> boxes;
  MessageBoxHandler before = SetMessageBoxHandler([](HWND, LPCWSTR text, LPCWSTR, UINT) {
    boxes.push_back(CString(text).ToUtf8());
    return IDOK;
  });
  CPrintDlg dialog;
  std::vector<std::string> offered;
  int chosen = -1;
  const INT_PTR result = RunModal(dialog, [&](CDialog& d) {
    CWnd* printers = d.GetDlgItem(1023);
    for (int i = 0; i < static_cast<int>(printers->SendMessage(CB_GETCOUNT)); ++i) {
      WCHAR text[128] {};
      printers->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      offered.push_back(CString(text).ToUtf8());
    }
    chosen = static_cast<int>(printers->SendMessage(CB_GETCURSEL));
    d.EndDialog(IDCANCEL);
  }, 2000);
  SetMessageBoxHandler(before);
  EXPECT_EQ(result, IDCANCEL);
  // The PDF printer must be the only entry offered, selected at index 0, with no box shown.
  EXPECT_EQ(offered, std::vector<std::string> {CString(PDF_PRINTER_NAME).ToUtf8()});
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(boxes.empty());
}
