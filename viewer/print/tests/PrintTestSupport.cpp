/*
 * Helpers for the printing tests: all-black page images are written to a temporary folder, handed
 * to a print job through the PageFiles callbacks by image number, and the PDF it prints is read
 * back with pdftoppm and pdfinfo. The images' dark-pixel boxes are then checked against a grid
 * layout. PrintJobFixture::SetUp installs RecordBox so message boxes are recorded and answered,
 * and TearDown puts the saved handler back. MakePages sets files.first and the paths before
 * Prepare copies them into the job, and Prepare sets printable, which ExpectLayout divides into
 * cells.
 */
#include "viewer/print/tests/PrintTestSupport.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/language/CQVRCM.h"
#include "platform/gdi/gdi.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>

DEVMODEW TestSettings(short orientation) {
  DEVMODEW dm {};
  dm.dmSize = sizeof dm;
  dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_COPIES;
  dm.dmOrientation = orientation;
  dm.dmPaperSize = DMPAPER_A4;
  dm.dmPrintQuality = dm.dmYResolution = kTestDpi;
  dm.dmCopies = 1;
  return dm;
}

CString PageFiles::Path(void* context, int number) {
  auto* files = static_cast<PageFiles*>(context);
  // The number is recorded before the range check, so numbers with no file are still listed in
  // asked.
  std::lock_guard<std::mutex> guard(files->lock);
  files->asked.push_back(number);
  // Paths are stored from `first`: with first 1, number 3 reads paths[2]; a number outside the
  // list gives an empty string.
  const int index = number - files->first;
  if (index < 0 || index >= static_cast<int>(files->paths.size())) return CString();
  return files->paths[static_cast<size_t>(index)];
}

BOOL PageFiles::Image(void* context, int number, CIBSImage& image) {
  CString path = Path(context, number);
  path.Trim();
  image.SetPath(path);
  const int slash = path.ReverseFind(u'/');
  // The root is the text before the last '/'; a path with no slash, or one only at the start, gets
  // an empty root.
  image.SetBatchRoot(slash > 0 ? path.Left(slash) : CString());
  // An empty path (number out of range, or a page that failed to be written) makes the job's
  // request fail.
  return !path.IsEmpty();
}

CString WriteBlackPage(const QString& folder, const QString& name, int width, int height) {
  QImage image(width, height, QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  image.fill(1);
  // Stored as the batches' pages are: a Group 4 TIFF file.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  CQVBitmapHandle page;
  const CString path(reinterpret_cast<LPCWSTR>(QDir(folder).filePath(name).utf16()));
  // The file is written from the PNG bytes; if they cannot be loaded or saved, the empty string
  // comes back and Image later fails for that number.
  if (!page.LoadMemory(reinterpret_cast<BYTE*>(png.data()), static_cast<int>(png.size())) || !page.Save(path, 3, 0, 0))
    return CString();
  return path;
}

QImage RenderPage(const QString& pdf, int page) {
  // With -singlefile, pdftoppm names its output the base plus ".png", with no page suffix, so the
  // image is read back from base.png.
  const QString base = pdf + QStringLiteral("-%1").arg(page);
  QProcess run;
  run.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(kTestDpi), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
             base});
  // A run that takes over a minute or fails gives a null image, and so does a PNG that cannot be
  // read.
  if (!run.waitForFinished(60000) || run.exitCode() != 0) return QImage();
  return QImage(base + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

int PdfPageCount(const QString& pdf) {
  QProcess run;
  run.start(QStringLiteral("pdfinfo"), {pdf});
  if (!run.waitForFinished(60000) || run.exitCode() != 0) return -1;
  for (const QString& line : QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n')))
    if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed().toInt();
  return -1;
}

QRect DarkBox(const QImage& page, const QRect& area) {
  QRect box;
  // Only the part of the area on the page is scanned.
  const QRect r = area.intersected(page.rect());
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (qGray(page.pixel(x, y)) < 128) box |= QRect(x, y, 1, 1);
  return box;
}

namespace {
std::vector<CString> g_boxes;
std::mutex g_boxLock;

std::vector<std::pair<CString, UINT>> g_boxTitles;

int RecordBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::lock_guard<std::mutex> guard(g_boxLock);
  g_boxes.emplace_back(text ? text : u"");
  // A null caption is the desktop's "Error", whatever the icon.
  g_boxTitles.emplace_back(caption ? CString(caption) : CString(u"(Error)"), type & MB_ICONMASK);
  // Every box is answered OK, so a job never waits for a click.
  return IDOK;
}

void ExpectNear(const QRect& got, const QRect& want, const std::string& what) {
  // Each edge may be off by two pixels for the rounding of the rendering.
  const int slack = 2;
  EXPECT_NEAR(got.left(), want.left(), slack) << what;
  EXPECT_NEAR(got.top(), want.top(), slack) << what;
  EXPECT_NEAR(got.right(), want.right(), slack) << what;
  EXPECT_NEAR(got.bottom(), want.bottom(), slack) << what;
}
}  // namespace

void PrintJobFixture::SetUp() {
  CQVRCM::RegisterRCM(nullptr, u"ViewerPrintTest.drs", TRUE);
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE));
  ASSERT_TRUE(dir.isValid());
  ClearBoxes();
  // The handler in place is kept so TearDown can restore it.
  before = SetMessageBoxHandler(&RecordBox);
}

void PrintJobFixture::TearDown() { SetMessageBoxHandler(before); }

std::vector<CString> PrintJobFixture::Boxes() {
  std::lock_guard<std::mutex> guard(g_boxLock);
  return g_boxes;
}

std::vector<std::pair<CString, UINT>> PrintJobFixture::BoxTitles() {
  std::lock_guard<std::mutex> guard(g_boxLock);
  return g_boxTitles;
}

void PrintJobFixture::ClearBoxes() {
  std::lock_guard<std::mutex> guard(g_boxLock);
  g_boxes.clear();
  g_boxTitles.clear();
}

void PrintJobFixture::MakePages(int n, int first) {
  files.first = first;
  files.paths.clear();
  files.asked.clear();
  for (int k = 0; k < n; ++k)
    files.paths.push_back(WriteBlackPage(dir.path(), QStringLiteral("page%1.tif").arg(k), 120 + 40 * k, 300));
}

HDC PrintJobFixture::Prepare(CPrintJob& job, int count, int rows, int columns, LPCWSTR printer, const QString& output,
                             QPoint* offset) {
  job.m_nImageCount = count;
  job.m_nFirstImage = files.first;
  job.m_nRows = rows;
  job.m_nColumns = columns;
  job.m_pPathContext = &files;
  job.m_pfnGetImage = &PageFiles::Image;
  job.m_strOutput = CString(reinterpret_cast<LPCWSTR>(output.utf16()));
  const DEVMODEW dm = TestSettings();
  HDC dc = nullptr;
  if (!job.CreatePrinterDC(printer, u"", u"Test job", &dm, dc)) return nullptr;
  if (offset) *offset = QPoint(GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY));
  // The printable area is in device pixels at kTestDpi, from the A4 portrait settings of
  // TestSettings.
  printable = CRect(0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  return dc;
}

BOOL PrintJobFixture::RunAll(CPrintJob& job, HDC dc) {
  return job.Run(dc, job.m_strTitle, 1, job.m_nSheetCount, job.m_nImageCount, job.m_nFirstImage, job.m_nRows,
                 job.m_nColumns, nullptr);
}

void PrintJobFixture::ExpectLayout(const QString& pdf, int count, int rows, int columns, QPoint offset,
                                   const QString& artifact) {
  // Sheets round up: 5 images on 2x2 sheets of 4 cells need 2 sheets.
  const int cells = rows * columns, sheets = (count + cells - 1) / cells;
  ASSERT_EQ(PdfPageCount(pdf), sheets);
  // m is a tenth of an inch (10 pixels at 100 dpi); the frame is expected half way in, at 5.
  const int w = printable.Width() / columns, h = printable.Height() / rows, m = kTestDpi / 10, half = m / 2;
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    const QImage page = RenderPage(pdf, sheet);
    ASSERT_FALSE(page.isNull());
    if (sheet == 1 && !artifact.isEmpty()) {
      QDir().mkpath(QStringLiteral(QV_TEST_ARTIFACT_DIR));
      page.save(QStringLiteral(QV_TEST_ARTIFACT_DIR "/") + artifact);
    }
    for (int cell = 0; cell < cells; ++cell) {
      const int index = (sheet - 1) * cells + cell;
      // Cells fill rows first: cell % columns is the column, cell / columns the row.
      const QRect area(offset.x() + w * (cell % columns), offset.y() + h * (cell / columns), w, h);
      const std::string where = "sheet " + std::to_string(sheet) + " cell " + std::to_string(cell);
      if (index >= count) {
        EXPECT_TRUE(DarkBox(page, area.adjusted(1, 1, -1, -1)).isEmpty()) << where << " stays blank, unframed";
        continue;
      }
      const QRect box = area.adjusted(m, m, -m, -m);
      const int iw0 = 120 + 40 * index, ih0 = 300;
      // The image keeps its aspect: 120x300 in a 180x280 box scales by min(1.5, 0.933), giving
      // 112x280 centred in the box.
      const double scale = std::min(double(box.width()) / iw0, double(box.height()) / ih0);
      const int iw = int(iw0 * scale), ih = int(ih0 * scale);
      const QRect image(box.left() + (box.width() - iw) / 2, box.top() + (box.height() - ih) / 2, iw, ih);
      ExpectNear(DarkBox(page, box.adjusted(1, 1, -1, -1)), image, where);
      ExpectNear(DarkBox(page, area.adjusted(1, 1, -1, -1)), area.adjusted(half, half, -half, -half), where + " frame");
    }
  }
}
