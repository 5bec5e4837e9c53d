// Saving the images of a document as PDF through the progress tasks: which images go in, what the
// pages look like when rendered, and what a stop or a failure leaves behind.

#include "foundation/language/CQVRCM.h"
#include "foundation/util/CDPXStringList.h"
#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/core/tests/TestFolder.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/tests/BatchFixture.h"
#include "viewer/output/CIBSImageSource.h"
#include "viewer/output/CSPRDialog.h"
#include "viewer/output/CSaveAsPDFTask.h"
#include "viewer/output/tests/OutputTestSupport.h"
#include "platform/imaging/File.h"
#include "platform/ui/tests/UiTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// The document's pages: three Group 4 pages of different sizes, so that a page's size in the PDF
// tells which image it is.
const char* const kPages[] = {"CCITT_1.TIF", "bitonal.tif", "G4.TIF"};
const char* const kPageSizes[] = {"622.08 x 855.36", "615.6 x 255.24", "591.36 x 779.52"};
const int kPageDpi[] = {200, 200, 300};

// A grey picture as pdftoppm and ImageMagick write it (binary PGM).
struct Grey {
  int width { 0 };
  int height { 0 };
  std::string pixels;
};

// The next word of a PNM header, past comments.
std::string HeaderWord(std::istream& in) {
  std::string word;
  while (in >> word && word[0] == '#') std::getline(in, word);
  return word;
}

bool ReadPgm(const fs::path& path, Grey& grey) {
  std::ifstream in(path, std::ios::binary);
  if (HeaderWord(in) != "P5") return false;
  grey.width = std::atoi(HeaderWord(in).c_str());
  grey.height = std::atoi(HeaderWord(in).c_str());
  if (HeaderWord(in) != "255" || grey.width <= 0 || grey.height <= 0) return false;
  in.get();
  grey.pixels.assign(static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height), '\0');
  return static_cast<bool>(in.read(grey.pixels.data(), static_cast<std::streamsize>(grey.pixels.size())));
}

// Wraps a source to fail at, or ask the task to stop before, one image.
class Interrupting : public CIBSImageSource {
public:
  Interrupting(CIBSImageSource& inner, int at, std::function<BOOL()> onReach) : m_inner(inner), m_at(at), m_onReach(std::move(onReach)) {}
  int GetImageCount() override { return m_inner.GetImageCount(); }
  BOOL LoadImageInto(int index, CQVBitmapHandle& bitmap) override {
    if (index == m_at && !m_onReach()) return FALSE;
    return m_inner.LoadImageInto(index, bitmap);
  }

private:
  CIBSImageSource& m_inner;
  int m_at;
  std::function<BOOL()> m_onReach;
};

// A source with a page on screen, as the document browser is.
class Browser : public CIBSImageSource {
public:
  Browser(CIBSImageSource& inner, int firstVisible, int cells) : m_inner(inner), m_first(firstVisible), m_cells(cells) {}
  int GetImageCount() override { return m_inner.GetImageCount(); }
  BOOL LoadImageInto(int index, CQVBitmapHandle& bitmap) override { return m_inner.LoadImageInto(index, bitmap); }
  int GetFirstVisibleIndex() override { return m_first; }
  int GetCellCount() override { return m_cells; }

private:
  CIBSImageSource& m_inner;
  int m_first;
  int m_cells;
};

class SaveAsPDF : public ::testing::Test {
protected:
  void SetUp() override {
    UseViewerTexts();
    BatchFiles batch;
    batch.header = Header("Invoices", {"Customer"});
    batch.index = "001;1;00012001;B;D;0;0;0;0;0;0;3;0;ACME\r\n";
    batch.folders = {"1/00"};
    batch.Write(m_folder.Path() / "batches/A");
    for (int i = 0; i < 3; ++i)
      fs::copy_file(fs::path(QV_TESTDATA_DIR) / "tiff" / kPages[i],
                    m_folder.Path() / "batches/A/DOC_CD/DATA/1/00" / ("00012" + std::string("00") + std::to_string(i + 1) + ".TIF"));
    ASSERT_EQ(SearchAllDocuments(m_plant, m_folder.Wide("batches")), 1);
    m_images = std::make_unique<CIBSDocumentImages>(m_plant.GetResult(0));
    ASSERT_EQ(m_images->GetImageCount(), 3);
  }

  // Runs the task on its worker to the end.
  static void Run(CSaveAsPDFTask& task, const SaveAsPDFOption& options) {
    task.SetOptions(options);
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(task.WaitForExit());
    int percent = 0, done = 0;
    CString text;
    task.GetProgress(text, percent, done);
    EXPECT_TRUE(done) << "every run ends by reporting done";
  }

  static SaveAsPDFOption Options(const CString& path, int range = 1, int from = -1, int to = -1) {
    SaveAsPDFOption options;
    options.strPath = u"  " + path + u"\t";
    options.nSaveRange = range;
    options.nImageFrom = from;
    options.nImageTo = to;
    return options;
  }

  // The sizes of the PDF's pages in points, as pdfinfo gives them.
  static std::vector<std::string> PageSizes(const fs::path& pdf) {
    std::string output;
    RunCommand("pdfinfo -f 1 -l 99 '" + pdf.string() + "'", output);
    std::vector<std::string> sizes;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
      size_t at = line.find("size:");
      if (line.rfind("Page ", 0) != 0 || at == std::string::npos) continue;
      at = line.find_first_not_of(' ', at + 5);
      sizes.push_back(line.substr(at, line.find(" pts") - at));
    }
    return sizes;
  }

  size_t FilesIn(const fs::path& folder) const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  TempFolder m_folder;
  CIBSPlant m_plant;
  std::unique_ptr<CIBSDocumentImages> m_images;
};

}  // namespace

TEST_F(SaveAsPDF, TheChosenRangeOfImagesBecomesThePages) {
  const struct {
    const char* what;
    int range, from, to;
    int firstVisible, cells;
    std::vector<int> pages;  // from 0
  } cases[] = {
      {"all images", 1, -1, -1, 0, 1, {0, 1, 2}},
      {"from - to", 2, 2, 3, 0, 1, {1, 2}},
      {"a to beyond the images ends at the last", 2, 2, 1000, 0, 1, {1, 2}},
      {"one image", 2, 1, 1, 0, 1, {0}},
      {"the page on screen", 3, -1, -1, 1, 1, {1}},
      {"a page on screen with cells beyond the last image", 3, -1, -1, 1, 8, {1, 2}},
      {"another range value writes all", 7, -1, -1, 0, 1, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Browser browser(*m_images, c.firstVisible, c.cells);
    CDocumentBrowserTasks task(&browser);
    const fs::path pdf = m_folder.Path() / "range.pdf";
    Run(task, Options(CString(pdf.u16string().c_str()), c.range, c.from, c.to));
    EXPECT_TRUE(task.Succeeded());
    std::vector<std::string> expected;
    for (int page : c.pages) expected.push_back(kPageSizes[page]);
    EXPECT_EQ(PageSizes(pdf), expected);
  }

  CIBSImageListTasks listTask(m_images.get());
  const fs::path pdf = m_folder.Path() / "list.pdf";
  Run(listTask, Options(CString(pdf.u16string().c_str()), 2, 2, 2));
  EXPECT_EQ(PageSizes(pdf).size(), 3u) << "a result's image list writes every image, whatever the range";
}

// Each page renders pixel for pixel as the TIFF-to-PDF tool's PDF of its source file, at the page's
// own resolution and at common ones, in grey where any resampling would show.
TEST_F(SaveAsPDF, GroupFourPagesRenderAsTheTiffToPdfToolsPages) {
  CIBSImageListTasks task(m_images.get());
  const fs::path pdf = m_folder.Path() / "document.pdf";
  Run(task, Options(CString(pdf.u16string().c_str())));
  ASSERT_TRUE(task.Succeeded());
  std::string output;
  EXPECT_EQ(RunCommand("qpdf --check '" + pdf.string() + "'", output), 0) << output;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(kPages[i]);
    const std::string page = std::to_string(i + 1);
    const fs::path peer = m_folder.Path() / ("peer" + page + ".pdf");
    ASSERT_EQ(RunCommand("tiff2pdf -o '" + peer.string() + "' '" + (fs::path(QV_TESTDATA_DIR) / "tiff" / kPages[i]).string() + "'",
                         output), 0) << output;
    for (const std::string& dpi : { std::to_string(kPageDpi[i]), std::string("150"), std::string("200"), std::string("300") }) {
      SCOPED_TRACE(dpi + " dpi");
      const std::string options = " -r " + dpi + " -aa no -aaVector no -gray -singlefile '";
      const fs::path ours = m_folder.Path() / "ours", theirs = m_folder.Path() / "theirs";
      ASSERT_EQ(RunCommand("pdftoppm -f " + page + " -l " + page + options + pdf.string() + "' '" + ours.string() + "'", output), 0)
          << output;
      ASSERT_EQ(RunCommand("pdftoppm" + options + peer.string() + "' '" + theirs.string() + "'", output), 0) << output;
      Grey drawn, expected;
      ASSERT_TRUE(ReadPgm(ours.string() + ".pgm", drawn));
      ASSERT_TRUE(ReadPgm(theirs.string() + ".pgm", expected));
      EXPECT_EQ(drawn.width, expected.width);
      EXPECT_EQ(drawn.height, expected.height);
      EXPECT_TRUE(drawn.pixels == expected.pixels);
    }
  }
}

TEST_F(SaveAsPDF, AStopKeepsThePagesDoneAndAFailureKeepsTheEarlierFile) {
  const fs::path pdf = m_folder.Path() / "out.pdf";
  CString path(pdf.u16string().c_str());
  CString text;
  {
    CIBSImageListTasks* running = nullptr;
    Interrupting stopping(*m_images, 1, [&running] {
      running->RequestStop(FALSE);
      return TRUE;
    });
    CIBSImageListTasks task(&stopping);
    running = &task;
    Run(task, Options(path));
    EXPECT_FALSE(task.Succeeded());
    EXPECT_FALSE(task.IsFailed()) << "a stop is no failure";
    EXPECT_FALSE(task.GetCompleteMessage(text)) << "the dialog closes by itself";
    // pdfinfo reads the whole file: it lists the pages only of a whole PDF.
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string> {kPageSizes[0], kPageSizes[1]})) << "the two pages done";
    EXPECT_EQ(FilesIn(m_folder.Path()), 2u) << "nothing else beside the batch";
  }
  WriteBytes(pdf, "earlier");
  const struct {
    const char* what;
    CString path;
    std::function<BOOL()> onThird;
  } failures[] = {
      {"no path", u"  ", [] { return TRUE; }},
      {"a folder that is not there", m_folder.Wide("missing/out.pdf"), [] { return TRUE; }},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.what);
    Interrupting failing(*m_images, 2, f.onThird);
    CIBSImageListTasks task(&failing);
    Run(task, Options(f.path));
    EXPECT_TRUE(task.IsFailed());
    EXPECT_FALSE(task.Succeeded());
    ASSERT_TRUE(task.GetCompleteMessage(text));
    EXPECT_EQ(text, CString(u"The PDF file could not be made."));
    EXPECT_EQ(ReadBytes(pdf), "earlier");
    EXPECT_EQ(FilesIn(m_folder.Path()), 2u);
  }
}

// A page that cannot be read is left out and named; the others make the file. A run that can read
// none of its pages makes no file and says why.
TEST_F(SaveAsPDF, APageThatCannotBeReadIsLeftOutAndNamed) {
  const fs::path pdf = m_folder.Path() / "out.pdf";
  const CString path(pdf.u16string().c_str());
  Interrupting failing(*m_images, 1, [] { return FALSE; });
  CIBSImageListTasks task(&failing);
  Run(task, Options(path));
  EXPECT_TRUE(task.Succeeded());
  EXPECT_FALSE(task.IsFailed());
  CString text;
  EXPECT_FALSE(task.GetCompleteMessage(text)) << "the dialog closes by itself";
  EXPECT_EQ(PageSizes(pdf), (std::vector<std::string> {kPageSizes[0], kPageSizes[2]}));
  EXPECT_EQ(task.GetLeftOutPages().Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT"),
            CString(u"The PDF file is ready, without these pages:\npage 2, could not be read.\nOpen it now?"));

  // A page of the document that is gone is named by its file.
  const fs::path second = m_folder.Path() / "batches/A/DOC_CD/DATA/1/00/00012002.TIF";
  fs::rename(second, m_folder.Path() / "away.tif");
  CIBSImageListTasks missing(m_images.get());
  Run(missing, Options(path));
  EXPECT_TRUE(missing.Succeeded());
  EXPECT_EQ(missing.GetLeftOutPages().Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT"),
            CString(u"The PDF file is ready, without these pages:\npage 2 (00012002.TIF), missing.\nOpen it now?"));
  // A file that is there but holds no page is named as damaged, not as missing.
  WriteBytes(second, "II*, cut short");
  CIBSImageListTasks damaged(m_images.get());
  Run(damaged, Options(path));
  EXPECT_TRUE(damaged.Succeeded());
  EXPECT_EQ(damaged.GetLeftOutPages().Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT"),
            CString(u"The PDF file is ready, without these pages:\npage 2 (00012002.TIF), damaged or not an image.\n"
                    u"Open it now?"));
  fs::remove(second);
  fs::rename(m_folder.Path() / "away.tif", second);

  WriteBytes(pdf, "earlier");
  struct NoPages : CIBSImageSource {
    int GetImageCount() override { return 3; }
    BOOL LoadImageInto(int, CQVBitmapHandle&) override { return FALSE; }
  } unreadable;
  CIBSImageListTasks nothing(&unreadable);
  Run(nothing, Options(path));
  EXPECT_TRUE(nothing.IsFailed());
  ASSERT_TRUE(nothing.GetCompleteMessage(text));
  EXPECT_EQ(text, CString(u"The PDF file was not made: none of its pages could be read:\npage 1, could not be read\n"
                          u"page 2, could not be read\npage 3, could not be read."));
  EXPECT_EQ(ReadBytes(pdf), "earlier");
  EXPECT_EQ(FilesIn(m_folder.Path()), 2u);
}

// A disk that fills up at any write of the file: the run ends as a failure with the viewer's
// message (the program goes on), the earlier file stays byte for byte and nothing is left beside
// it. The limits step through the file in steps shorter than any write the writer makes (a page's
// objects come to more than 400 bytes), so each write meets the full disk in one of the runs.
TEST_F(SaveAsPDF, ADiskThatFillsUpAtAnyWriteFailsTheRunAndKeepsTheEarlierFile) {
  const fs::path pdf = m_folder.Path() / "full.pdf";
  const CString path(pdf.u16string().c_str());
  // One page (the second, the smallest) keeps the runs few; it makes every kind of write.
  const SaveAsPDFOption options = Options(path, 2, 2, 2);
  {
    CDocumentBrowserTasks whole(m_images.get());
    Run(whole, options);
    ASSERT_TRUE(whole.Succeeded());
  }
  const std::string earlier = ReadBytes(pdf);
  ASSERT_GT(earlier.size(), 5000u);
  CString text;
  int runs = 0;
  for (size_t limit = 0; limit < earlier.size(); limit += limit < 16 ? 4 : 256, ++runs) {
    SCOPED_TRACE(limit);
    CDocumentBrowserTasks task(m_images.get());
    {
      FileSizeLimit full(limit);
      Run(task, options);
    }
    ASSERT_TRUE(task.IsFailed());
    ASSERT_FALSE(task.Succeeded());
    ASSERT_TRUE(task.GetCompleteMessage(text));
    ASSERT_EQ(text, CString(u"The PDF file could not be made: the disk is full."));
    ASSERT_EQ(ReadBytes(pdf), earlier);
    ASSERT_EQ(FilesIn(m_folder.Path()), 2u) << "no temporary file left";
  }
  EXPECT_GT(runs, 20);
}

// The progress dialog runs the task and closes by itself after a success; the task's questions
// are the viewer's texts and its picture the viewer's own.
TEST_F(SaveAsPDF, TheProgressDialogRunsTheTaskAndShowsTheViewersPicture) {
  CIBSImageListTasks task(m_images.get());
  const fs::path pdf = m_folder.Path() / "dialog.pdf";
  task.SetOptions(Options(CString(pdf.u16string().c_str())));
  CSPRDialog dialog;
  dialog.SetTaskDescriptionID(u"TXT_TASK_CREATEPDF");
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&dialog] {
    ADD_FAILURE() << "the dialog was still open";
    dialog.EndDialog(IDCANCEL);
  });
  guard.start(20000);
  ASSERT_TRUE(dialog.DoTask(task));
  EXPECT_TRUE(task.Succeeded());
  EXPECT_EQ(PageSizes(pdf).size(), 3u);
  CQVBitmapHandle icon, mask;
  ASSERT_TRUE(dialog.GetProgressIcon(icon, mask));
  EXPECT_EQ(icon.GetWidth(), 32);
  EXPECT_EQ(mask.GetWidth(), 32);
  CString text;
  ASSERT_TRUE(task.GetStopConfirmMessage(text));
  EXPECT_EQ(text, CString(u"Stop making the PDF file?"));
}

namespace {

// The message of a run that could take none of its pages, in the progress dialog in English and in
// German: whole, however long the language makes it, naming why as the pages' cells do (pages that
// cannot be read, pages of a kind not supported), and in the place of the line that said the file
// was being made, which is gone (screenshots for people to look at).
TEST(SaveAsPDFOnX11, TheMessageOfARunWithoutPagesIsShownWholeInBothLanguages) {
  UseViewerTexts();
  struct NoPages : CIBSImageSource {
    explicit NoPages(CIBSImage::Refusal why) : m_why(why) {}
    int GetImageCount() override { return 2; }
    BOOL LoadImageInto(int, CQVBitmapHandle&) override { return FALSE; }
    CIBSImage::Refusal DescribeImage(int index, CString& name) override {
      name.Format(u"0001200%d.TIF", index + 1);
      return m_why;
    }
    CIBSImage::Refusal m_why;
  };
  NoPages unreadable(CIBSImage::refusalUnreadable);
  NoPages unsupported(CIBSImage::Unsupported(imaging::kFloatSamples, 32, 0));
  TestFolder folder;
  const struct {
    LPCWSTR language;
    NoPages* source;
    const char* shot;
    const char16_t* message;
  } cases[] = {
      {u"en-us", &unreadable, "viewer-save-as-pdf-no-pages-en",
       u"The PDF file was not made: none of its pages could be read:\n"
       u"page 1 (00012001.TIF), missing\npage 2 (00012002.TIF), missing."},
      {u"de-de", &unreadable, "viewer-save-as-pdf-no-pages-de",
       u"Die PDF-Datei wurde nicht erstellt: keine ihrer Seiten konnte gelesen werden:\n"
       u"Seite 1 (00012001.TIF), fehlt\nSeite 2 (00012002.TIF), fehlt."},
      {u"en-us", &unsupported, "viewer-save-as-pdf-unsupported-pages-en",
       u"The PDF file was not made: none of its pages is supported:\n"
       u"page 1 (00012001.TIF), a TIFF page of 32-bit floating-point samples, which is not supported\n"
       u"page 2 (00012002.TIF), a TIFF page of 32-bit floating-point samples, which is not supported."},
      {u"de-de", &unsupported, "viewer-save-as-pdf-unsupported-pages-de",
       u"Die PDF-Datei wurde nicht erstellt: keine ihrer Seiten wird unterst\u00fctzt:\n"
       u"Seite 1 (00012001.TIF), eine TIFF-Seite mit 32-Bit-Gleitkommawerten, die nicht unterst\u00fctzt wird\n"
       u"Seite 2 (00012002.TIF), eine TIFF-Seite mit 32-Bit-Gleitkommawerten, die nicht unterst\u00fctzt wird."},
  };
  constexpr int kTaskDescription = 1037, kDescription = 1038, kClose = 1042;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shot);
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(c.language, nullptr, FALSE));
    CIBSImageListTasks task(c.source);
    SaveAsPDFOption options;
    options.strPath = folder.Wide("none.pdf");
    options.nSaveRange = 1;
    task.SetOptions(options);
    CSPRDialog dialog;
    dialog.SetTaskDescriptionID(u"TXT_TASK_CREATEPDF");
    CString shown;
    CRect text, close, taskLine;
    int needed = 0;
    bool taskLineShown = true;
    QTimer::singleShot(0, [&] {
      // In the dialog's own coordinates: the dialog may move on the screen as it grows.
      dialog.GetDlgItem(kTaskDescription)->GetWindowRect(&taskLine);
      dialog.ScreenToClient(&taskLine);
      const bool ended = PumpUntil([&] { return task.IsFinished() && dialog.GetDlgItem(kClose)->IsWindowVisible(); }, 10000);
      if (ended) {
        Pump(100);
        dialog.GetDlgItemText(kDescription, shown);
        CWnd* item = dialog.GetDlgItem(kDescription);
        item->GetWindowRect(&text);
        dialog.ScreenToClient(&text);
        dialog.GetDlgItem(kClose)->GetWindowRect(&close);
        dialog.ScreenToClient(&close);
        taskLineShown = dialog.GetDlgItem(kTaskDescription)->IsWindowVisible();
        needed = WrappedTextHeight(item->GetSafeHwnd(), shown);
        EXPECT_TRUE(SaveScreenshot(dialog.GetSafeHwnd(), c.shot));
      }
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(kClose, BN_CLICKED), 0);
    });
    ASSERT_TRUE(dialog.DoTask(task));
    EXPECT_TRUE(task.IsFailed());
    EXPECT_EQ(shown, CString(c.message));
    EXPECT_GE(text.Height(), needed) << "the message is cut";
    EXPECT_LE(text.bottom, close.top);
    EXPECT_FALSE(taskLineShown) << "the line that the file is being made stays above the result";
    EXPECT_EQ(text.top, taskLine.top);
  }
  CQVRCM::SetCurrentLanguage(u"en-us", nullptr, FALSE);
}

}  // namespace
