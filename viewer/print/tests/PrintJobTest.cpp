// The print job on the PDF printer: where each image lands on the rendered sheet and how large,
// which images are asked for, what missing images, a cancel and a failing printer leave behind,
// one job at a time, and the progress dialog that runs the job on its thread.

#include "foundation/language/CQVRCM.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/afx/CWinApp.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/ui/win/winctrl.h"
#include "viewer/print/CPrintItDlg.h"
#include "viewer/print/CPrintJob.h"
#include "viewer/print/tests/PrintTestSupport.h"

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace {

// Converts to a UTF-8 std::string, so EXPECT_EQ can compare message texts with narrow literals and
// print both sides as readable text when they differ.
std::string Narrow(const CString& text) { return text.ToUtf8(); }

using PrintJob = PrintJobFixture;

// The exact text expected whenever the printed file runs out of room. Both the file-size-limit
// test and the real full file system test use it, so the two must produce the same wording.
const std::string kDiskFull = "The printed file could not be written: the disk is full. Make room on it and print again.";

// A file system of 64 KiB mounted for the test's life (it needs the right to mount, as root has),
// filled up by the file "filler".
class FullFileSystem {
public:
  // Mounting can fail, for example without the right to mount; then m_mounted stays false and the
  // test skips itself. On success the file is written in unbuffered 4096-byte blocks, so each
  // write reaches the 64 KiB file system at once. The filling stops at the first block that comes
  // back short, which leaves the file system with no room for any other file.
  FullFileSystem() {
    if (!m_folder.isValid()) return;
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", 0, "size=64k") == 0;
    QFile filler(Path(QStringLiteral("filler")));
    if (!m_mounted || !filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return;
    const QByteArray block(4096, 'x');
    // The empty body is intended: the condition itself does the writing, and it ends at the first
    // partial or failed write.
    while (filler.write(block) == block.size()) {
    }
  }
  // MNT_DETACH lets the unmount succeed even if a file on it is still open. Members are destroyed
  // after this body, so the QTemporaryDir removes its folder only once the tmpfs is off it.
  ~FullFileSystem() {
    if (m_mounted) ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
  }
  // A copy would call umount2 a second time on the same folder, so copying is not allowed.
  FullFileSystem(const FullFileSystem&) = delete;
  FullFileSystem& operator=(const FullFileSystem&) = delete;
  bool IsMounted() const { return m_mounted; }
  QString Path(const QString& name) const { return m_folder.filePath(name); }

private:
  QTemporaryDir m_folder;
  bool m_mounted { false };
};

// The number of sheets is the number of images divided by the rows times the columns, rounded up.
// For example, 5 images at 2 x 2 give 4 per sheet and so 2 sheets, and 33 images at 8 x 4 give 32
// per sheet and so 2 sheets. The first image does not change the count: 8 images at 2 x 4 from
// image 3 still fill 1 sheet. Every row marked -1 must be refused before a DC is made.
TEST(PrintJobRecord, SheetCountAndTheChecksBeforeAnyDc) {
  struct Case {
    const char* what;
    int count, first, rows, columns;
    bool context, devMode;
    int sheets;  // -1: refused
  } cases[] = {
      {"5 images 2 x 2", 5, 1, 2, 2, true, true, 2},
      {"4 images 1 x 1", 4, 1, 1, 1, true, true, 4},
      {"8 images 2 x 4", 8, 3, 2, 4, true, true, 1},
      {"33 images 8 x 4", 33, 1, 8, 4, true, true, 2},
      {"no images", 0, 1, 1, 1, true, true, -1},
      {"no rows", 4, 1, 0, 1, true, true, -1},
      {"no columns", 4, 1, 1, -1, true, true, -1},
      {"no first image", 4, 0, 1, 1, true, true, -1},
      {"no path context", 4, 1, 1, 1, false, true, -1},
      {"no printer settings", 4, 1, 1, 1, true, false, -1},
  };
  // One PageFiles serves every case, because only the non-null path context matters here; no image
  // is read.
  PageFiles files;
  for (const Case& c : cases) {
    CPrintJob job;
    job.m_nImageCount = c.count;
    job.m_nFirstImage = c.first;
    job.m_nRows = c.rows;
    job.m_nColumns = c.columns;
    job.m_pPathContext = c.context ? &files : nullptr;
    job.m_pfnGetImage = &PageFiles::Image;
    const DEVMODEW dm = TestSettings();
    HDC dc = nullptr;
    const BOOL made = job.CreatePrinterDC(PDF_PRINTER_NAME, u"", u"t", c.devMode ? &dm : nullptr, dc);
    // The return value and the output DC must agree. A refused job returns FALSE and leaves dc
    // null, so nothing is left to free.
    EXPECT_EQ(made != FALSE, c.sheets > 0) << c.what;
    EXPECT_EQ(dc != nullptr, c.sheets > 0) << c.what;
    if (c.sheets > 0) {
      EXPECT_EQ(job.m_nSheetCount, c.sheets) << c.what;
    }
    // A DC made by a successful call belongs to the test and is deleted here.
    if (dc) DeleteDC(dc);
  }
  // This job is valid in every field the table checks, so its refusal can only come from the
  // printer name not being found.
  CPrintJob job;
  job.m_nImageCount = 1;
  job.m_nFirstImage = 1;
  job.m_pPathContext = &files;
  job.m_pfnGetImage = &PageFiles::Image;
  const DEVMODEW dm = TestSettings();
  HDC dc = nullptr;
  EXPECT_FALSE(job.CreatePrinterDC(u"No such printer", u"", u"t", &dm, dc)) << "a printer that is not there";
}

// MakePages makes the images numbered from first, Prepare fills the job and makes the DC, and
// RunAll prints. files.asked records each number the job requests, and ExpectLayout checks the
// rendered cells against the grid and the printable offset.
TEST_F(PrintJob, EachImageLandsInItsCellFittedCentredAndFramed) {
  struct Case {
    const char* what;
    int count, rows, columns, first;
  } cases[] = {
      {"1-up", 2, 1, 1, 1},
      {"4-up, five images from image 7", 5, 2, 2, 7},
      {"8-up", 3, 4, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakePages(c.count, c.first);
    CPrintJob job;
    QPoint offset;
    const QString pdf = Pdf(c.what);
    HDC dc = Prepare(job, c.count, c.rows, c.columns, PDF_PRINTER_NAME, pdf, &offset);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(RunAll(job, dc));
    EXPECT_TRUE(Boxes().empty());
    std::vector<int> numbers;
    // The expected requests run from first to first + count - 1. For the second case that is 7, 8,
    // 9, 10, 11.
    for (int k = 0; k < c.count; ++k) numbers.push_back(c.first + k);
    EXPECT_EQ(files.asked, numbers) << "each image once, in order, by its own number";
    // The artefact is named by images per sheet: 1, 4 or 8.
    ExpectLayout(pdf, c.count, c.rows, c.columns, offset, QStringLiteral("print_%1-up.png").arg(c.rows * c.columns));
  }
}

// Pages as they are on paper. A fax at 204 x 98 dpi, whose pixels are twice as tall as wide,
// prints in the proportions of its paper, not squashed to half its height; and a 1-bit page goes
// to the printer as a 1-bit image, not as a colour picture of the sheet.
TEST_F(PrintJob, FaxPagesPrintInTheProportionsOfTheirPaperAsOneBitImages) {
  // 408 x 196 pixels at 204 x 98 dpi: two inches square.
  const QString fax = dir.filePath(QStringLiteral("fax.tif"));
  // ImageMagick's convert makes a black Group4 TIFF. 408 / 204 gives 2 inches wide and 196 / 98
  // gives 2 inches tall. A non-zero exit, such as a missing tool, fails the test here.
  ASSERT_EQ(QProcess::execute(QStringLiteral("convert"),
                              {QStringLiteral("-size"), QStringLiteral("408x196"), QStringLiteral("xc:black"),
                               QStringLiteral("-units"), QStringLiteral("PixelsPerInch"), QStringLiteral("-density"),
                               QStringLiteral("204x98"), QStringLiteral("-compress"), QStringLiteral("Group4"), fax}),
            0);
  // The fax is the job's only image.
  files.paths = {CString(reinterpret_cast<LPCWSTR>(fax.utf16()))};
  CPrintJob job;
  QPoint offset;
  const QString pdf = Pdf(QStringLiteral("fax.pdf"));
  HDC dc = Prepare(job, 1, 1, 1, PDF_PRINTER_NAME, pdf, &offset);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(RunAll(job, dc));
  EXPECT_TRUE(Boxes().empty());

  const QImage page = RenderPage(pdf, 1);
  ASSERT_FALSE(page.isNull());
  // m is a tenth of an inch in rendered pixels. The search box is the printable area placed at its
  // offset, pulled in by m + 1 pixels on every side.
  const int m = kTestDpi / 10;
  const QRect box = QRect(offset.x(), offset.y(), printable.Width(), printable.Height()).adjusted(m + 1, m + 1, -m - 1, -m - 1);
  const QRect printed = DarkBox(page, box);
  ASSERT_FALSE(printed.isEmpty());
  // The width may be off by at most 3 pixels, so the image must fill the box's width. Its height
  // must match its own width, so the page stays 2 x 2 inches. If pixels were taken as square, the
  // 408 x 196 pixels would print about half as tall as wide.
  EXPECT_NEAR(printed.width(), box.width(), 3) << "fitted to the width";
  EXPECT_NEAR(printed.height(), printed.width(), 3) << "square, as on the fax's paper";

  QProcess list;
  list.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
  ASSERT_TRUE(list.waitForFinished(30000));
  // pdfimages -list prints a line of column names and a dashed line before one row per image;
  // mid(2) drops those two lines.
  const QStringList rows = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(rows.isEmpty());
  for (const QString& row : rows) {
    // page num type width height color comp bpc enc ...
    const QStringList columns = row.simplified().split(u' ');
    ASSERT_GE(columns.size(), 9) << row.toStdString();
    // Column 7 holds bits per component and column 8 the encoding. Each image must be 1-bit and
    // must not be JPEG-encoded.
    EXPECT_EQ(columns[7], QStringLiteral("1")) << "bits a component: " << row.toStdString();
    EXPECT_NE(columns[8], QStringLiteral("jpeg")) << row.toStdString();
  }
}

// A page without its file and a damaged one: both are named with what is wrong with them, in one
// message under the title of its icon once their sheet is printed, and only their cells stay empty.
TEST_F(PrintJob, PagesThatCannotBeReadAreNamedAndOnlyTheirCellsStayEmpty) {
  // Image 2 gets a path that does not exist, with blanks around it. Image 4 gets a short file
  // whose bytes form no readable image.
  MakePages(4);
  files.paths[1] = CString(u"  /no/such/page.tif ");
  const QString damaged = Pdf(QStringLiteral("00070002.TIF"));
  QFile bytes(damaged);
  ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
  bytes.write("II*, cut short");
  bytes.close();
  files.paths[3] = CString(damaged.toStdU16String().c_str());
  CPrintJob job;
  QPoint offset;
  const QString pdf = Pdf("missing.pdf");
  HDC dc = Prepare(job, 4, 2, 2, PDF_PRINTER_NAME, pdf, &offset);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(RunAll(job, dc));
  // The two bad pages give a single Information box, not one box each. The expected text shows the
  // blanks and the folder stripped, leaving just page.tif.
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Narrow(Boxes()[0]), "These pages are left out of the printout; their places on the sheet stay empty:\n"
                                "page 2 (page.tif), missing\npage 4 (00070002.TIF), damaged or not an image.")
      << "named by number and file, without the folder";
  EXPECT_EQ(BoxTitles(), (std::vector<std::pair<CString, UINT>> {{u"Information", MB_ICONINFORMATION}}));
  ASSERT_EQ(PdfPageCount(pdf), 1);
  const QImage page = RenderPage(pdf, 1);
  // w and h are one cell of the 2 x 2 grid. Cells fill row by row: image 1 goes to (0,0), 2 to
  // (1,0), 3 to (0,1) and 4 to (1,1). So the bad images 2 and 4 own column 1. The empty cells are
  // checked 1 pixel inside their edges, so a neighbour's ink on the shared edge is not counted.
  const int w = printable.Width() / 2, h = printable.Height() / 2;
  for (QPoint cell : {QPoint(1, 0), QPoint(1, 1)})
    EXPECT_TRUE(DarkBox(page, QRect(offset.x() + w * cell.x() + 1, offset.y() + h * cell.y() + 1, w - 2, h - 2)).isEmpty())
        << "no image, no frame";
  for (QPoint cell : {QPoint(0, 0), QPoint(0, 1)})
    EXPECT_FALSE(DarkBox(page, QRect(offset.x() + w * cell.x(), offset.y() + h * cell.y(), w, h)).isEmpty());
}

// With one image per sheet, the empty path of image 3 leaves sheet 3 with nothing on it. The
// message then names the page by number only, and the file keeps the 2 sheets printed before it.
TEST_F(PrintJob, SheetsWithoutAnyImageAreLeftOutAndTheOthersKept) {
  MakePages(3);
  files.paths[2] = CString();  // the last sheet's only image
  CPrintJob job;
  const QString pdf = Pdf("last-missing.pdf");
  HDC dc = Prepare(job, 3, 1, 1, PDF_PRINTER_NAME, pdf);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(RunAll(job, dc));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Narrow(Boxes()[0]), "These pages are left out of the printout:\npage 3, could not be read.")
      << "an image without a file is named by its number, never by an empty name";
  EXPECT_EQ(PdfPageCount(pdf), 2) << "the sheets already printed are not thrown away";

  // In the second half every path is missing, so no sheet gets an image. The test expects three
  // boxes here, one per image, against one combined box above, and no file at all.
  ClearBoxes();
  files.paths.assign(3, CString(u"/no/such/file"));
  CPrintJob none;
  const QString nothing = Pdf("all-missing.pdf");
  dc = Prepare(none, 3, 1, 1, PDF_PRINTER_NAME, nothing);
  ASSERT_NE(dc, nullptr);
  EXPECT_TRUE(RunAll(none, dc));
  EXPECT_EQ(Boxes().size(), 3u) << "one message per image";
  EXPECT_FALSE(QFile::exists(nothing)) << "a job without a printed sheet gives the printer nothing";
}

// The layout is 1 x 2: sheet 1 holds images 1 and 2, sheet 2 holds 3 and 4. A cancel from the
// progress call after sheet 1 keeps 1 page. A cancel while image 4 is being fetched falls inside
// sheet 2, and the case expects no file at all (-1).
TEST_F(PrintJob, ACancelBetweenSheetsKeepsThePrintedSheetsAndInsideOneLeavesNothing) {
  MakePages(4);
  struct Stop {
    const char* what;
    bool inSheet;
    int pages;  // of the printed document; -1: none
  } stops[] = {{"between sheets", false, 1}, {"inside a sheet", true, -1}};
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.what);
    CPrintJob job;
    const QString pdf = Pdf(s.what);
    HDC dc = Prepare(job, 4, 1, 2, PDF_PRINTER_NAME, pdf);
    ASSERT_NE(dc, nullptr);
    // The callbacks are captureless lambdas turned into plain function pointers, so they can reach
    // only statics and globals. That is why the counter is static and is reset for each stop.
    static std::atomic<int> sheetsDone;
    sheetsDone = 0;
    if (s.inSheet) {
      // Image 4, the second of sheet 2: asking for it cancels.
      job.m_pfnGetImage = [](void* context, int number, CIBSImage& image) -> BOOL {
        if (number == 4) g_bPrintCancel = 1;
        return PageFiles::Image(context, number, image);
      };
    } else {
      job.m_pProgressContext = &files;
      // This runs once per finished sheet. sheetsDone == 1 shows the job checks the cancel flag
      // before starting the next sheet.
      job.m_pfnProgress = [](void*, int) {
        ++sheetsDone;
        g_bPrintCancel = 1;
      };
    }
    EXPECT_TRUE(RunAll(job, dc)) << "a cancel is no failure";
    EXPECT_EQ(QFile::exists(pdf) ? PdfPageCount(pdf) : -1, s.pages);
    EXPECT_TRUE(Boxes().empty());
    if (!s.inSheet) {
      EXPECT_EQ(sheetsDone.load(), 1);
    }
    // The cancel stays visible through the global flag after RunAll. Constructing the next
    // CPrintJob clears it.
    EXPECT_FALSE(CPrintItDlg::IsNotCancelled());
  }
  CPrintJob next;
  EXPECT_TRUE(CPrintItDlg::IsNotCancelled()) << "a new job starts uncancelled";
}

// The printer's file cannot be made: the message says why, not that the printer is set up wrong.
TEST_F(PrintJob, APrinterThatRefusesTheDocumentIsReportedOnceWithItsCause) {
  // The output path lies in a folder that does not exist. Prepare still gets a DC, but RunAll must
  // fail before any image is requested. It must show one Error box giving the cause and leave no
  // file.
  MakePages(1);
  CPrintJob job;
  const QString pdf = dir.filePath(QStringLiteral("no-folder/out.pdf"));
  HDC dc = Prepare(job, 1, 1, 1, PDF_PRINTER_NAME, pdf);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(RunAll(job, dc));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Narrow(Boxes()[0]), "The printed file could not be written: its folder is missing or may not be written to.");
  EXPECT_EQ(BoxTitles(), (std::vector<std::pair<CString, UINT>> {{u"Error", MB_ICONERROR}}));
  EXPECT_TRUE(files.asked.empty());
  EXPECT_FALSE(QFile::exists(pdf));
}

// A disk that fills up at any write of the printed file, and a path function that throws: the job
// fails and says so once (a full disk as such: it is no fault of the printer's set-up), the file
// that was there stays byte for byte and nothing is left beside it.
TEST_F(PrintJob, AFullDiskOrAnExceptionFailsTheJobAndKeepsTheEarlierFile) {
  // A first good run writes earlier.pdf. Its bytes and the folder listing are kept, so each
  // failing run below can be checked to leave both exactly as they were.
  MakePages(2);
  const QString pdf = Pdf(QStringLiteral("earlier.pdf"));
  {
    CPrintJob job;
    ASSERT_TRUE(RunAll(job, Prepare(job, 2, 1, 1, PDF_PRINTER_NAME, pdf)));
  }
  QFile file(pdf);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray earlier = file.readAll();
  file.close();
  const QStringList entries = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  // A failed ASSERT here ends only the lambda, so the loop goes on to the next limit.
  const auto expectKept = [&](const std::string& message) {
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Narrow(Boxes()[0]), message);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), earlier);
    file.close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);
  };
  // The file goes out in blocks of several kilobytes; the last limit is one byte short of the end.
  std::vector<qint64> limits;
  // The limits step by 2048 bytes from 0, and the last one is size - 1. For a 5000-byte file they
  // are 0, 2048, 4096 and 4999.
  for (qint64 limit = 0; limit < earlier.size() - 1; limit += 2048) limits.push_back(limit);
  limits.push_back(earlier.size() - 1);
  for (const qint64 limit : limits) {
    SCOPED_TRACE(limit);
    ClearBoxes();
    CPrintJob job;
    HDC dc = Prepare(job, 2, 1, 1, PDF_PRINTER_NAME, pdf);
    ASSERT_NE(dc, nullptr);
    BOOL printed = TRUE;
    {
      // The limit exists only within this block, around RunAll. The reads in expectKept and the
      // next Prepare run without it.
      FileSizeLimit full(static_cast<rlim_t>(limit));
      printed = RunAll(job, dc);
    }
    EXPECT_FALSE(printed);
    expectKept(kDiskFull);
  }
  // More than two limits means the file is over 2049 bytes, so at least one limit falls between
  // the first write and the last.
  EXPECT_GT(limits.size(), 2u) << earlier.size();

  ClearBoxes();
  CPrintJob job;
  HDC dc = Prepare(job, 2, 1, 1, PDF_PRINTER_NAME, pdf);
  // Throwing std::bad_alloc while image 2 is fetched must end in the general set-up message. The
  // earlier file must stay as it was.
  job.m_pfnGetImage = [](void* context, int number, CIBSImage& image) -> BOOL {
    if (number == 2) throw std::bad_alloc();
    return PageFiles::Image(context, number, image);
  };
  EXPECT_FALSE(RunAll(job, dc));
  expectKept("Printing could not start. Check the printer's set-up.");
}

// A real file system that is full: the printed file does not fit, and the message says so.
TEST_F(PrintJob, AFullFileSystemIsNamedAsTheCause) {
  // The FullFileSystem is made first, so it is unmounted only when the test ends. Afterwards only
  // "filler" may remain, with no partial out.pdf beside it.
  const FullFileSystem disk;
  if (!disk.IsMounted()) GTEST_SKIP() << "no right to mount a file system here";
  MakePages(2);
  CPrintJob job;
  const QString pdf = disk.Path(QStringLiteral("out.pdf"));
  HDC dc = Prepare(job, 2, 1, 1, PDF_PRINTER_NAME, pdf);
  ASSERT_NE(dc, nullptr);
  EXPECT_FALSE(RunAll(job, dc));
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Narrow(Boxes()[0]), kDiskFull);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_EQ(QDir(disk.Path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList {QStringLiteral("filler")})
      << "nothing is left on the full disk";
}

// Job A holds the print lock while its path function waits; job B, started meanwhile, must not
// reach its images until A has finished.
TEST_F(PrintJob, PrintJobsRunOneAtATime) {
  // These are statics because the captureless callbacks can reach nothing else. A's image callback
  // reports that it is waiting and then blocks on the gate. A's progress callback sets aDone only
  // when sheet 2 is reported. B's image callback records any request made before that.
  MakePages(2);
  static std::mutex gate;
  static std::condition_variable opened;
  static bool open;
  static std::atomic<bool> aWaiting, aDone;
  open = false;
  aWaiting = aDone = false;
  CPrintJob a, b;
  const QString pdfA = Pdf("a.pdf"), pdfB = Pdf("b.pdf");
  HDC dcA = Prepare(a, 2, 1, 1, PDF_PRINTER_NAME, pdfA);
  a.m_pfnGetImage = [](void* context, int number, CIBSImage& image) -> BOOL {
    aWaiting = true;
    std::unique_lock<std::mutex> hold(gate);
    opened.wait(hold, [] { return open; });
    return PageFiles::Image(context, number, image);
  };
  a.m_pfnProgress = [](void*, int sheet) { aDone = sheet == 2; };
  a.m_pProgressContext = &a;
  PageFiles filesB;
  filesB.paths = files.paths;
  HDC dcB = Prepare(b, 2, 1, 1, PDF_PRINTER_NAME, pdfB);
  b.m_pPathContext = &filesB;
  static std::atomic<bool> bAskedEarly;
  bAskedEarly = false;
  b.m_pfnGetImage = [](void* context, int number, CIBSImage& image) -> BOOL {
    if (!aDone) bAskedEarly = true;
    return PageFiles::Image(context, number, image);
  };
  PrintThreadArgs argsA {dcA, &a, u"A", 1, 2, 2, 0, 1, 1, 1, nullptr};
  PrintThreadArgs argsB {dcB, &b, u"B", 1, 2, 2, 0, 1, 1, 1, nullptr};
  // The thread starts suspended, and m_bAutoDelete is cleared before ResumeThread. So the
  // CWinThread cannot delete itself at exit, and the test can wait on m_hThread, read the exit
  // code and delete the object itself.
  CWinThread* threadA = AfxBeginThread(&PrintThreadProc, &argsA, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  threadA->m_bAutoDelete = FALSE;
  threadA->ResumeThread();
  // B starts only after A is inside its image callback, so A surely holds the printer when B
  // arrives.
  ASSERT_TRUE(PumpUntil([] { return aWaiting.load(); }, 10000));
  CWinThread* threadB = AfxBeginThread(&PrintThreadProc, &argsB, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
  threadB->m_bAutoDelete = FALSE;
  threadB->ResumeThread();
  // The 200 ms give B time to reach its images if nothing held it back. Only then is A released.
  Pump(200);
  {
    std::lock_guard<std::mutex> guard(gate);
    open = true;
  }
  opened.notify_all();
  for (CWinThread* t : {threadA, threadB}) {
    EXPECT_EQ(WaitForSingleObject(t->m_hThread, 60000), WAIT_OBJECT_0);
    DWORD code = 1;
    GetExitCodeThread(t->m_hThread, &code);
    EXPECT_EQ(code, 0u);
    delete t;
  }
  EXPECT_FALSE(bAskedEarly.load()) << "job B printed while job A held the printer";
  EXPECT_EQ(PdfPageCount(pdfA), 2);
  EXPECT_EQ(PdfPageCount(pdfB), 2);
  // A null argument is refused with (UINT)-1.
  EXPECT_EQ(PrintThreadProc(nullptr), static_cast<UINT>(-1));
}

// ---- The progress dialog ------------------------------------------------------------------------

// Notes the controls' state when the thread's end reaches the dialog, before it closes.
class WatchedPrintDlg : public CPrintItDlg {
public:
  // These fields hold -1 until OnDone runs, so a done message that never arrives shows up in the
  // checks.
  int rangeHigh {-1};
  int position {-1};
  CString sheetText;
  std::function<void(WatchedPrintDlg&)> onStart;

protected:
  // The message map sends the job's done message here first. The progress range, position and
  // sheet text are read while the controls still exist, and then the message goes on to OnJobDone.
  LRESULT OnDone(WPARAM completed, LPARAM lParam) {
    PBRANGE range {};
    m_progress.SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
    rangeHigh = range.iHigh;
    position = m_progress.GetPos();
    GetDlgItemText(1042, sheetText);
    return OnJobDone(completed, lParam);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(WatchedPrintDlg, CPrintItDlg)
  ON_MESSAGE(WM_QV_PRINTJOB_DONE, &WatchedPrintDlg::OnDone)
END_MESSAGE_MAP()

TEST_F(PrintJob, TheDialogShowsThePrinterAndEverySheetUntilTheJobEnds) {
  // With four images the test expects four sheets: a range and position of 4, and 4 PDF pages.
  MakePages(4);
  WatchedPrintDlg dialog;
  CPrintJob& job = dialog.GetJob();
  job.m_nImageCount = 4;
  job.m_nFirstImage = 1;
  job.m_pPathContext = &files;
  job.m_pfnGetImage = &PageFiles::Image;
  const QString pdf = Pdf("dialog.pdf");
  job.m_strOutput = CString(reinterpret_cast<LPCWSTR>(pdf.utf16()));
  const DEVMODEW dm = TestSettings();
  ASSERT_TRUE(dialog.SetPrinter(PDF_PRINTER_NAME, u"FILE:", u"Batch-00000001", &dm));
  CString printer, port;
  // The timer fires once the modal loop runs, so it reads the printer and port texts while the
  // dialog is on screen.
  QTimer::singleShot(0, [&] {
    printer = CString();
    HWND d = dialog.GetSafeHwnd();
    WCHAR text[64] {};
    GetDlgItemTextW(d, 1044, text, 64);
    printer = text;
    GetDlgItemTextW(d, 1046, text, 64);
    port = text;
  });
  EXPECT_EQ(dialog.ShowModal(), IDOK);
  EXPECT_EQ(printer, CString(PDF_PRINTER_NAME));
  EXPECT_EQ(Narrow(port), "FILE:");
  EXPECT_EQ(dialog.rangeHigh, 4);
  EXPECT_EQ(dialog.position, 4);
  // The sheet number is written in three places, right-aligned, so 4 shows as two blanks and "4".
  EXPECT_EQ(Narrow(dialog.sheetText), "  4") << "three places, right-aligned";
  EXPECT_EQ(PdfPageCount(pdf), 4);
  EXPECT_TRUE(CPrintItDlg::IsNotCancelled());
}

// Image 2 blocks until the gate opens. Meanwhile the timer callback clicks Cancel and checks that
// the dialog stays up with Cancel disabled and "Cancelling..." shown. Only then does it open the
// gate.
TEST_F(PrintJob, CancelWaitsForTheThreadAndLeavesNoFile) {
  MakePages(3);
  static std::mutex gate;
  static std::condition_variable opened;
  static bool open;
  static std::atomic<bool> waiting;
  open = false;
  waiting = false;
  auto dialog = std::make_unique<CPrintItDlg>();
  CPrintJob& job = dialog->GetJob();
  job.m_nImageCount = 3;
  job.m_nFirstImage = 1;
  job.m_pPathContext = &files;
  job.m_pfnGetImage = [](void* context, int number, CIBSImage& image) -> BOOL {
    if (number == 2) {
      waiting = true;
      std::unique_lock<std::mutex> hold(gate);
      opened.wait(hold, [] { return open; });
    }
    return PageFiles::Image(context, number, image);
  };
  const QString pdf = Pdf("cancelled.pdf");
  job.m_strOutput = CString(reinterpret_cast<LPCWSTR>(pdf.utf16()));
  const DEVMODEW dm = TestSettings();
  ASSERT_TRUE(dialog->SetPrinter(PDF_PRINTER_NAME, u"FILE:", u"t", &dm));
  bool stillUp = false, cancelDisabled = false;
  CString title;
  QTimer::singleShot(0, [&] {
    ASSERT_TRUE(PumpUntil([] { return waiting.load(); }, 10000));
    HWND d = dialog->GetSafeHwnd();
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(d, IDCANCEL)));
    Pump(100);
    stillUp = IsWindow(d) && IsWindowVisible(d);
    cancelDisabled = !IsWindowEnabled(GetDlgItem(d, IDCANCEL));
    WCHAR text[64] {};
    GetDlgItemTextW(d, 1041, text, 64);
    title = text;
    {
      std::lock_guard<std::mutex> guard(gate);
      open = true;
    }
    opened.notify_all();
  });
  EXPECT_EQ(dialog->ShowModal(), IDCANCEL);
  EXPECT_TRUE(stillUp) << "the dialog waits for the thread";
  EXPECT_TRUE(cancelDisabled);
  EXPECT_EQ(Narrow(title), "Cancelling...");
  EXPECT_FALSE(CPrintItDlg::IsNotCancelled());
  // After the reset, no file may exist, and image 3 must never have been requested.
  dialog.reset();  // waits for the thread: nothing of it may outlive the dialog
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(std::find(files.asked.begin(), files.asked.end(), 3) == files.asked.end()) << "no image after the cancel";
}

// Both set-ups are refused by SetPrinter, so ShowModal is never reached: one has no printer
// settings, the other names an unknown printer.
TEST_F(PrintJob, AWrongSetUpIsRefusedBeforeTheDialogShows) {
  CPrintItDlg dialog;
  dialog.GetJob().m_nImageCount = 3;
  dialog.GetJob().m_nFirstImage = 1;
  dialog.GetJob().m_pPathContext = &files;
  dialog.GetJob().m_pfnGetImage = &PageFiles::Image;
  EXPECT_FALSE(dialog.SetPrinter(PDF_PRINTER_NAME, u"", u"t", nullptr)) << "no printer settings";
  const DEVMODEW dm = TestSettings();
  EXPECT_FALSE(dialog.SetPrinter(u"Nowhere", u"", u"t", &dm));
}

}  // namespace
