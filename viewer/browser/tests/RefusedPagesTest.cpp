// Pages a published batch must not make the viewer read: files that are links or lie outside the
// batch's root, and pages too large to decode. Neither is painted, handed to an output by path or
// pixels, nor mailed: the mail that reaches a local SMTP server carries the good pages only. And
// pages it must not refuse for how their files are stored: copied with holes, or with a gigabyte
// after them; a page of a kind that is not decoded is named as such.

#include "viewer/browser/CIBSImageList.h"

#include "foundation/language/CQVRCM.h"
#include "platform/core/tests/TestFolder.h"
#include "platform/mapi/tests/SmtpSink.h"
#include "platform/ui/win/winuser.h"
#include "viewer/browser/tests/BlankFaxPage.h"
#include "viewer/browser/tests/BrowserFixture.h"
#include "viewer/mail/CEmailJob.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/output/CIBSImageSource.h"
#include "viewer/output/CSaveAsPDFTask.h"
#include "viewer/print/CPrintJob.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/File.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// A page of another batch, and a file that is no page at all, both outside the batch's root.
struct Outside {
  explicit Outside(const OneDocument& doc) : folder(doc.folder.Path() / "elsewhere") {
    fs::create_directories(folder);
    WriteMarkedPage(folder / "page.tif", 64, 32, 7);
    WriteBytes(folder / "passwd", "root:x:0:0:root:/root:/bin/bash\n");
  }
  fs::path folder;
};

// The images the document shows, as the browser and the outputs read them.
struct Shown {
  explicit Shown(OneDocument& doc) {
    list.SetDocument(doc.document);
    EXPECT_TRUE(list.Load());
  }
  CIBSImageList list;
};

// Answers every question with yes and runs the sending at once.
class PassingUI : public CEmailJobUI {
public:
  void ErrorMsg(LPCWSTR textKey, const CString&) override { boxes.push_back(CString(textKey).ToUtf8()); }
  BOOL YesNoMsg(LPCWSTR) override { return TRUE; }
  void InfoText(const CString& text) override { boxes.push_back(text.ToUtf8()); }
  void RunWithProgress(int, const std::function<void(const Step& step)>& work) override { work([] {}); }
  std::vector<std::string> boxes;
};

// The images of the list as the PDF task reads them from the document on screen.
class ListImages : public CIBSImageSource {
public:
  explicit ListImages(CIBSImageList& list) : m_list(list) {}
  int GetImageCount() override { return m_list.GetCount(); }
  BOOL LoadImageInto(int index, CQVBitmapHandle& bitmap) override { return m_list.LoadImageInto(index, bitmap); }
  CIBSImage::Refusal DescribeImage(int index, CString& name) override {
    return CIBSImageList::DescribeImage(&m_list, index + 1, name);
  }

private:
  CIBSImageList& m_list;
};

// The pages pdfinfo finds in a PDF file; -1 when it finds none.
int PdfPages(const fs::path& pdf) {
  int pages = -1;
  if (FILE* pipe = ::popen(("pdfinfo '" + pdf.string() + "' 2>/dev/null").c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, pipe))
      if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
    ::pclose(pipe);
  }
  return pages;
}

// A local SMTP server registered as the mail program "Office Mail", while it lives.
struct LocalMail {
  explicit LocalMail(const OneDocument& doc)
      : registry("QV_REGISTRY_DIR", (doc.folder.Path() / "config").c_str()), temp("TMPDIR", doc.folder.Path().c_str()) {
    RegisterMailProgram("Office Mail", QV_MAPI_PROVIDER,
                        {{"Transport", "smtp"}, {"Server", sink.Url()}, {"From", "desk@example.org"}}, true);
  }
  // Mails images 1 to `count` of the list as the viewer's e-mail command does; the boxes the job
  // showed.
  std::vector<std::string> Send(CIBSImageList& list, int count, int combine) {
    PassingUI ui;
    CEmailJob job(ui);
    EmailSetting options;
    options.strMailClient = u"Office Mail";
    options.strMailTo = u"john@example.org";
    options.strAttachName = u"00012345";
    options.nCombineTIFF = combine;
    job.SetOptions(options);
    job.SetProvider(CString::FromUtf8(QV_MAPI_PROVIDER));
    job.SetRange(1, count);
    job.m_pPathContext = &list;
    job.m_pfnGetImage = &CIBSImageList::GetImage;
    job.m_pfnDescribeImage = &CIBSImageList::DescribeImage;
    int result = 99;
    EXPECT_TRUE(job.Run(result));
    EXPECT_EQ(result, CEmailJob::kSuccess);
    return ui.boxes;
  }
  ScopedEnvironment registry;
  ScopedEnvironment temp;
  SmtpSink sink;
};

// Prints images 1 to `count` of the list, one a sheet, into a PDF file, as the viewer's print
// command does; answers the pages of the file, with the texts of the boxes the job showed.
int PrintIntoPdf(OneDocument& doc, Shown& shown, int count, std::vector<std::string>& texts) {
  RecordedBoxes boxes;
  CPrintJob job;
  job.m_nImageCount = count;
  job.m_nFirstImage = 1;
  job.m_pPathContext = &shown.list;
  job.m_pfnGetImage = &CIBSImageList::GetImage;
  job.m_pfnDescribeImage = &CIBSImageList::DescribeImage;
  const fs::path pdf = doc.folder.Path() / "printed.pdf";
  job.m_strOutput = CString(pdf.u16string().c_str());
  DEVMODEW settings {};
  settings.dmSize = sizeof settings;
  settings.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
  settings.dmOrientation = DMORIENT_PORTRAIT;
  settings.dmPaperSize = DMPAPER_A4;
  settings.dmCopies = 1;
  HDC dc = nullptr;
  EXPECT_TRUE(job.CreatePrinterDC(PDF_PRINTER_NAME, u"", u"Pages-00012345", &settings, dc));
  EXPECT_TRUE(job.Run(dc, job.m_strTitle, 1, job.m_nSheetCount, count, 1, 1, 1, nullptr));
  for (const CString& text : boxes.texts) texts.push_back(text.ToUtf8());
  return PdfPages(pdf);
}

}  // namespace

// Page 2 of a four-page document is a link to a page of another batch and page 3 is too large to
// decode. Saving as PDF, printing and e-mail all leave both out, keep pages 1 and 4, and tell the
// user which pages they left out and why, by number and file name.
TEST(RefusedPages, EveryOutputLeavesOutTheRefusedPagesAndNamesThem) {
  UseViewerLanguage();
  OneDocument doc(4);
  const Outside outside(doc);
  fs::remove(doc.ImageFolder() / "00012002.TIF");
  fs::create_symlink(outside.folder / "page.tif", doc.ImageFolder() / "00012002.TIF");
  ASSERT_TRUE(WriteBlankFaxPage(doc.ImageFolder() / "00012003.TIF", 60000, 60000));
  Shown shown(doc);
  const std::string pages =
      "page 2 (00012002.TIF), a link or a file outside its batch\npage 3 (00012003.TIF), too large to read";

  // Save as PDF: the document on screen and a hit of the results.
  ListImages onScreen(shown.list);
  CIBSDocumentImages hit(doc.document);
  const struct {
    const char* what;
    CIBSImageSource* source;
  } sources[] = {{"the document on screen", &onScreen}, {"a hit", &hit}};
  for (const auto& source : sources) {
    SCOPED_TRACE(source.what);
    const fs::path pdf = doc.folder.Path() / (std::string(source.what) + ".pdf");
    CIBSImageListTasks task(source.source);
    SaveAsPDFOption options;
    options.strPath = CString(pdf.u16string().c_str());
    task.SetOptions(options);
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(task.WaitForExit());
    EXPECT_TRUE(task.Succeeded());
    EXPECT_EQ(PdfPages(pdf), 2);
    EXPECT_EQ(task.GetLeftOutPages().Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT").ToUtf8(),
              "The PDF file is ready, without these pages:\n" + pages + ".\nOpen it now?");
  }

  // Printing, one image a sheet, into a PDF file.
  {
    std::vector<std::string> texts;
    EXPECT_EQ(PrintIntoPdf(doc, shown, 4, texts), 2);
    EXPECT_EQ(texts, (std::vector<std::string> {
                         "These pages are left out of the printout:\npage 2 (00012002.TIF), a link or a file "
                         "outside its batch.",
                         "These pages are left out of the printout:\npage 3 (00012003.TIF), too large to read.",
                     }));
  }

  // E-mail, one mail a page, to a local SMTP server.
  LocalMail mail(doc);
  ASSERT_TRUE(mail.sink.IsRunning());
  EXPECT_EQ(mail.Send(shown.list, 4, 0),
            (std::vector<std::string> {"These pages cannot be sent and are left out of the e-mail:\n" + pages + "."}));
  const auto mails = mail.sink.Mails();
  ASSERT_EQ(mails.size(), 2u);
  EXPECT_EQ(mails[0].attachments.count("00012345-001.tif"), 1u);
  EXPECT_EQ(mails[1].attachments.count("00012345-004.tif"), 1u);
}

// Page 002 of a three-page document is replaced in each way a disc or a shared folder could lead
// the viewer elsewhere; pages 001 and 003 stay good.
TEST(RefusedPages, PagesThatLeadOutsideTheBatchAreNeitherReadNorHandedOut) {
  struct Case {
    const char* what;
    void (*plant)(const OneDocument& doc, const Outside& outside);
  } cases[] = {
      {"a link to a file that is no page",
       [](const OneDocument& doc, const Outside& outside) {
         fs::create_symlink(outside.folder / "passwd", doc.ImageFolder() / "00012002.TIF");
       }},
      {"a link to a good page of another batch",
       [](const OneDocument& doc, const Outside& outside) {
         fs::create_symlink(outside.folder / "page.tif", doc.ImageFolder() / "00012002.TIF");
       }},
      {"a relative link to a page of the batch itself",
       [](const OneDocument& doc, const Outside&) { fs::create_symlink("00012001.TIF", doc.ImageFolder() / "00012002.TIF"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OneDocument doc(3);
    const Outside outside(doc);
    fs::remove(doc.ImageFolder() / "00012002.TIF");
    c.plant(doc, outside);
    Shown shown(doc);
    ASSERT_EQ(shown.list.GetCount(), 3) << "the page keeps its place and its number";

    CIBSImageListItem* refused = shown.list.GetItem(1);
    EXPECT_EQ(refused->GetBitmap(), nullptr);
    EXPECT_EQ(refused->GetRefusal(), CIBSImage::refusalOutsideBatch);
    EXPECT_TRUE(CIBSImageList::GetImagePath(&shown.list, 2).IsEmpty()) << "printing and e-mail get no path";
    CQVBitmapHandle bitmap;
    EXPECT_FALSE(shown.list.LoadImageInto(1, bitmap)) << "the PDF of the page on screen";
    EXPECT_FALSE(CIBSDocumentImages(doc.document).LoadImageInto(1, bitmap)) << "the PDF of a hit";

    for (int index : {0, 2}) {
      EXPECT_NE(shown.list.GetItem(index)->GetBitmap(), nullptr) << index;
      EXPECT_FALSE(CIBSImageList::GetImagePath(&shown.list, index + 1).IsEmpty()) << index;
    }
  }
}

// The cell of a page that is not shown names the page and its file and says why, in the
// program's language, as the outputs name the pages they leave out.
TEST(RefusedPages, TheCellOfAPageNotShownNamesThePageItsFileAndWhy) {
  UseViewerLanguage();
  OneDocument doc(5);
  const Outside outside(doc);
  WriteBytes(doc.ImageFolder() / "00012002.TIF", "II*");
  fs::remove(doc.ImageFolder() / "00012004.TIF");
  fs::create_symlink(outside.folder / "page.tif", doc.ImageFolder() / "00012004.TIF");
  ASSERT_TRUE(WriteBlankFaxPage(doc.ImageFolder() / "00012005.TIF", 60000, 60000));
  Shown shown(doc);
  // Gone after the list was made, as from a disc taken out.
  fs::remove(doc.ImageFolder() / "00012003.TIF");

  const struct {
    const char* what;
    const char16_t* language;
    int index;
    std::string text;
  } cases[] = {
      {"damaged", u"en-us", 1,
       "Page 2 (00012002.TIF)\nThe image could not be read: its file is damaged or is not an image."},
      {"missing", u"en-us", 2, "Page 3 (00012003.TIF)\nThe image could not be read: its file is missing."},
      {"a link out of the batch", u"en-us", 3,
       "Page 4 (00012004.TIF)\nThe page is not shown: its file is a link or lies outside the published batch."},
      {"too large", u"en-us", 4, "Page 5 (00012005.TIF)\nThe page is not shown: it has more than 300 million pixels."},
      {"damaged, in German", u"de-de", 1,
       "Seite 2 (00012002.TIF)\nDas Bild konnte nicht gelesen werden: Seine Datei ist besch\u00e4digt oder kein Bild."},
      {"missing, in German", u"de-de", 2,
       "Seite 3 (00012003.TIF)\nDas Bild konnte nicht gelesen werden: Seine Datei fehlt."},
      {"a link, in German", u"de-de", 3,
       "Seite 4 (00012004.TIF)\nDie Seite wird nicht angezeigt: Ihre Datei ist ein Verweis oder liegt au\u00dferhalb "
       "des ver\u00f6ffentlichten Stapels."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(c.language));
    CIBSImageListItem* item = shown.list.GetItem(c.index);
    EXPECT_EQ(item->GetBitmap(), nullptr);
    EXPECT_EQ(item->DescribeRefusal(c.index + 1).ToUtf8(), c.text);
  }
  CQVRCM::SetCurrentLanguage(u"en-us");
  EXPECT_NE(shown.list.GetItem(0)->GetBitmap(), nullptr);
  EXPECT_TRUE(shown.list.GetItem(0)->DescribeRefusal(1).IsEmpty()) << "a page that shows says nothing";
  EXPECT_EQ(CIBSImageListItem::DescribeRefusal(7, CString(), CIBSImage::refusalUnreadable).ToUtf8(),
            "Page 7\nThe image could not be read.")
      << "without a file, by its number";
}

TEST(RefusedPages, AnImageFolderThatIsALinkOutOfTheBatchShowsNothing) {
  OneDocument doc(2);
  const Outside outside(doc);
  fs::rename(doc.ImageFolder(), outside.folder / "34");
  fs::create_directory_symlink(outside.folder / "34", doc.ImageFolder());
  Shown shown(doc);
  ASSERT_EQ(shown.list.GetCount(), 2);
  for (int index : {0, 1}) {
    EXPECT_EQ(shown.list.GetItem(index)->GetBitmap(), nullptr) << index;
    EXPECT_EQ(shown.list.GetItem(index)->GetRefusal(), CIBSImage::refusalOutsideBatch) << index;
    EXPECT_TRUE(CIBSImageList::GetImagePath(&shown.list, index + 1).IsEmpty()) << index;
  }
}

// A page of a few kilobytes that would decode to 450 MB is refused from its header: nothing of it
// is decoded, for the screen or an output. Pages below the limit are shown, the large ones kept
// at the size of the screen.
TEST(RefusedPages, HugePagesAreRefusedBeforeDecodingAndLargeOnesKeptAtScreenSize) {
  OneDocument doc(2);
  ASSERT_TRUE(WriteBlankFaxPage(doc.ImageFolder() / "00012002.TIF", 60000, 60000));
  ASSERT_LT(fs::file_size(doc.ImageFolder() / "00012002.TIF"), 16000u);
  Shown shown(doc);
  rusage before {};
  ::getrusage(RUSAGE_SELF, &before);

  CIBSImageListItem* huge = shown.list.GetItem(1);
  EXPECT_EQ(huge->GetBitmap(), nullptr);
  EXPECT_EQ(huge->GetRefusal(), CIBSImage::refusalTooLarge);
  EXPECT_TRUE(CIBSImageList::GetImagePath(&shown.list, 2).IsEmpty()) << "printing and e-mail get no path";
  CQVBitmapHandle bitmap;
  EXPECT_FALSE(shown.list.LoadImageInto(1, bitmap));
  EXPECT_FALSE(CIBSDocumentImages(doc.document).LoadImageInto(1, bitmap));
  rusage after {};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";

  // Below the limit a page shows: whole while it is small, fitted to the screen when kept whole it
  // would take more than the browser keeps of a page.
  const struct {
    int width, height;
    bool whole;
  } sizes[] = {{4000, 6000, true}, {16000, 18000, false}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.width);
    ASSERT_TRUE(WriteBlankFaxPage(doc.ImageFolder() / "00012002.TIF", size.width, size.height));
    huge->FreeBitmap();
    CQVBitmapHandle* shown = huge->GetBitmap();
    ASSERT_NE(shown, nullptr);
    if (size.whole) {
      EXPECT_EQ(shown->GetWidth(), size.width);
      continue;
    }
    const int screen = std::max(1024, std::max(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
    EXPECT_LE(shown->GetHeight(), screen);
    EXPECT_NEAR(shown->GetWidth() * 9, shown->GetHeight() * 8, 9) << "the page keeps its proportions";
  }
}

// Reads image `index` of the list in a child process whose address space may grow by `room`
// bytes: its answer is the cell's text when the page is refused as one that cannot be read, else
// "shown".
ChildOutcome ReadWithinRoom(Shown& shown, int index, rlim_t room) {
  return RunInChild(
      [&] {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
          if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
          std::fclose(statm);
        }
        rlimit limit {};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + room;
        ::setrlimit(RLIMIT_AS, &limit);
        CIBSImageListItem* item = shown.list.GetItem(index);
        CQVBitmapHandle bitmap;
        bool refused = false;
        try {
          refused = item->GetBitmap() == nullptr && item->GetRefusal() == CIBSImage::refusalUnreadable &&
                    !shown.list.LoadImageInto(index, bitmap);
        } catch (...) {
          std::abort();  // as an exception out of the browser's painting ends the viewer
        }
        return refused ? item->DescribeRefusal(index + 1).ToUtf8() : std::string("shown");
      },
      60);
}

// A page of a few hundred bytes that declares gigabytes of samples is a page that cannot be read:
// it is refused before anything is allocated for it, also under an address limit of 4 GB. It
// took 5.7 GB and minutes, and under the limit the allocation that failed ended the viewer.
TEST(RefusedPages, APageWhoseDataCannotFillWhatItDeclaresCannotBeReadAndTakesNoMemory) {
  UseViewerLanguage();
  OneDocument doc(2);
  ASSERT_TRUE(WriteHollowPage(doc.ImageFolder() / "00012002.TIF"));
  ASSERT_LT(fs::file_size(doc.ImageFolder() / "00012002.TIF"), 1000u);
  Shown shown(doc);
  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome outcome = ReadWithinRoom(shown, 1, rlim_t {4} << 30);
  EXPECT_TRUE(outcome.ended) << "the viewer's process lives";
  EXPECT_EQ(outcome.answer, "Page 2 (00012002.TIF)\nThe image could not be read: its file is damaged or is not an image.");
  EXPECT_LT(outcome.grownKB, 200L << 10);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

// A sound page whose decoding needs more memory than there is cannot be read either, and the
// viewer goes on. (The address sanitizer ends the process itself at an allocation that fails, so
// its build leaves this out.)
TEST(RefusedPages, APageWhoseDecodingRunsOutOfMemoryCannotBeReadAndTheViewerLives) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the address sanitizer ends the process at a failed allocation";
#endif
  UseViewerLanguage();
  OneDocument doc(2);
  // 3,000 x 3,000 pixels of CIE L*a*b*: a bitmap of 27 MB and, beside it, libtiff's RGBA reader's
  // raster of 36 MB.
  const fs::path page = doc.ImageFolder() / "00012002.TIF";
  fs::remove(page);
  TIFF* tif = TIFFOpen(page.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  constexpr uint32_t kSide = 3000;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kSide);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kSide);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CIELAB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
  std::vector<uint8_t> row(kSide * 3);
  for (uint32_t y = 0; y < kSide; ++y) {
    for (uint32_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 37 + y * 11);
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  TIFFClose(tif);
  Shown shown(doc);
  const ChildOutcome roomy = ReadWithinRoom(shown, 1, rlim_t {1} << 30);
  EXPECT_TRUE(roomy.ended);
  EXPECT_EQ(roomy.answer, "shown") << "the page shows where there is memory";
  const ChildOutcome tight = ReadWithinRoom(shown, 1, rlim_t {48} << 20);
  EXPECT_TRUE(tight.ended) << "the viewer's process lives";
  EXPECT_EQ(tight.answer, "Page 2 (00012002.TIF)\nThe image could not be read: its file is damaged or is not an image.");
}

// The whole road of a linked page into an e-mail: the image list hands the job its pages, the
// provider sends them to a local SMTP server, one mail per page and as one combined file.
TEST(RefusedPages, ALinkedPageIsNeverMailed) {
  UseViewerLanguage();
  OneDocument doc(3);
  const Outside outside(doc);
  fs::remove(doc.ImageFolder() / "00012002.TIF");
  fs::create_symlink(outside.folder / "passwd", doc.ImageFolder() / "00012002.TIF");
  fs::remove(doc.ImageFolder() / "00012003.TIF");
  fs::create_symlink(outside.folder / "page.tif", doc.ImageFolder() / "00012003.TIF");
  Shown shown(doc);

  LocalMail local(doc);
  ASSERT_TRUE(local.sink.IsRunning());
  const std::string secret = ReadBytes(outside.folder / "passwd");
  const std::string otherPage = ReadBytes(outside.folder / "page.tif");

  for (const int combine : {0, 1}) {
    SCOPED_TRACE(combine ? "combined" : "one mail per page");
    EXPECT_EQ(local.Send(shown.list, 3, combine), (std::vector<std::string> {
                            "These pages cannot be sent and are left out of the e-mail:\n"
                            "page 2 (00012002.TIF), a link or a file outside its batch\n"
                            "page 3 (00012003.TIF), a link or a file outside its batch."}));
  }

  const auto mails = local.sink.Mails();
  ASSERT_EQ(mails.size(), 2u) << "page 001 alone, then page 001 as the combined file";
  EXPECT_EQ(mails[0].attachments.size(), 1u);
  EXPECT_EQ(mails[0].attachments.count("00012345-001.tif"), 1u);
  EXPECT_EQ(mails[1].attachments.size(), 1u);
  EXPECT_EQ(mails[1].attachments.count("00012345.tif"), 1u);
  for (const ReceivedMail& mail : mails) {
    EXPECT_EQ(mail.raw.find("root:x:0:0"), std::string::npos);
    for (const auto& [name, bytes] : mail.attachments) {
      EXPECT_NE(bytes, secret) << name;
      EXPECT_NE(bytes, otherPage) << name;
    }
  }
}

namespace {

// A white A4 page at 300 dpi, uncompressed, one bit a pixel and min-is-white, so that white is
// bytes of zero as a copy with holes leaves out; with `lines`, bands of black rows across it (a
// mostly white page of a few lines of text).
void WriteWhitePage(const fs::path& path, int lines) {
  constexpr uint32_t kWidth = 2480, kHeight = 3508;
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, kHeight);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<BYTE> row(kWidth / 8);
  for (uint32_t y = 0; y < kHeight; ++y) {
    const bool ink = static_cast<int>(y / 700) < lines && y % 700 >= 300 && y % 700 < 340;
    std::fill(row.begin(), row.end(), ink ? 0x5A : 0x00);
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  }
  TIFFClose(tif);
}

// Whether the file's blocks on the disk hold far fewer bytes than its size.
bool HasHoles(const fs::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && static_cast<unsigned long long>(facts.st_blocks) * 512 <
                                                  static_cast<unsigned long long>(facts.st_size) / 8;
}

// What each output made of a document's first `count` images: the cells' bitmaps, the pages of a
// saved PDF file and of a printout into a PDF file, the mails with their attachments, and what
// each told the user it left out.
struct Outputs {
  Outputs(OneDocument& doc, Shown& shown, int count) {
    for (int i = 0; i < count; ++i) cells.push_back(shown.list.GetItem(i)->GetBitmap() != nullptr);
    ListImages onScreen(shown.list);
    const fs::path pdf = doc.folder.Path() / "saved.pdf";
    CIBSImageListTasks task(&onScreen);
    SaveAsPDFOption options;
    options.strPath = CString(pdf.u16string().c_str());
    task.SetOptions(options);
    EXPECT_TRUE(task.Start() && task.WaitForExit());
    savedPages = PdfPages(pdf);
    if (!task.GetLeftOutPages().IsEmpty()) saved = task.GetLeftOutPages().Message(u"MSG_CONFIRM_OPENPDF_PAGESLEFTOUT").ToUtf8();

    printedPages = PrintIntoPdf(doc, shown, count, printed);

    LocalMail local(doc);
    EXPECT_TRUE(local.sink.IsRunning());
    mailed = local.Send(shown.list, count, 0);
    mails = local.sink.Mails();
  }
  std::vector<bool> cells;
  int savedPages { -1 };
  std::string saved;
  int printedPages { -1 };
  std::vector<std::string> printed;
  std::vector<std::string> mailed;
  std::vector<ReceivedMail> mails;
};

// The rows of an image as the list loads it for the outputs, decoded, top row first.
std::vector<BYTE> Rows(CIBSImageList& list, int index) {
  CQVBitmapHandle bitmap;
  if (!list.LoadImageInto(index, bitmap) || !bitmap.SetPerspective(0)) return {};
  const imaging::Bitmap& b = bitmap.StoreRecord();
  return std::vector<BYTE>(b.bits, b.bits + static_cast<size_t>(b.bytesPerLine) * b.height);
}

}  // namespace

// A white page and a mostly white one, copied with holes where their bytes are zero (as `cp
// --sparse=always`, `rsync -S` or a restore leave them), are the same bytes as their twins: each
// shows, prints, goes into a PDF file and out by e-mail like its twin. They were refused unread as
// sparse, shown as damaged and left out of print and PDF.
TEST(RefusedPages, PagesCopiedWithHolesShowPrintAndMailLikeTheirTwins) {
  UseViewerLanguage();
  OneDocument doc(4);
  WriteWhitePage(doc.ImageFolder() / "00012003.TIF", 0);
  WriteWhitePage(doc.ImageFolder() / "00012004.TIF", 3);
  for (const auto& [copy, twin] : {std::pair{"00012001.TIF", "00012003.TIF"}, std::pair{"00012002.TIF", "00012004.TIF"}}) {
    fs::remove(doc.ImageFolder() / copy);
    ASSERT_EQ(std::system(("cp --sparse=always '" + (doc.ImageFolder() / twin).string() + "' '" +
                           (doc.ImageFolder() / copy).string() + "'").c_str()), 0);
    if (!HasHoles(doc.ImageFolder() / copy)) GTEST_SKIP() << "this file system keeps no holes in a copy";
    ASSERT_FALSE(HasHoles(doc.ImageFolder() / twin));
  }
  Shown shown(doc);
  const Outputs outputs(doc, shown, 4);
  EXPECT_EQ(outputs.cells, (std::vector<bool> {true, true, true, true})) << "every cell shows its page";
  for (const int twin : {2, 3}) {
    const std::vector<BYTE> rows = Rows(shown.list, twin);
    EXPECT_FALSE(rows.empty());
    EXPECT_EQ(Rows(shown.list, twin - 2), rows) << "page " << twin - 1 << " shows as its twin";
  }
  EXPECT_EQ(outputs.savedPages, 4);
  EXPECT_EQ(outputs.saved, "");
  EXPECT_EQ(outputs.printedPages, 4);
  EXPECT_EQ(outputs.printed, std::vector<std::string> {});
  EXPECT_EQ(outputs.mailed, std::vector<std::string> {});
  ASSERT_EQ(outputs.mails.size(), 4u);
  for (const int twin : {3, 4}) {
    const auto attachment = [&](int page) {
      char name[32];
      std::snprintf(name, sizeof name, "00012345-%03d.tif", page);
      const auto found = outputs.mails[static_cast<size_t>(page - 1)].attachments.find(name);
      return found == outputs.mails[static_cast<size_t>(page - 1)].attachments.end() ? std::string("none") : found->second;
    };
    EXPECT_EQ(attachment(twin - 2), attachment(twin)) << "page " << twin - 2 << " is mailed as its twin";
  }
}

// A good page with a gigabyte after it (holes here; on a disc, anything) is read only as far as
// its directory points: it loads as the page alone within 150 MB, shows, and goes out by e-mail
// as its page written anew rather than as a gigabyte copied into the temporary folder. The page
// was read whole: a gigabyte and seconds for each look at it.
TEST(RefusedPages, APageWithAGigabyteAfterItIsReadOnlyAsFarAsItNeeds) {
  UseViewerLanguage();
  OneDocument doc(2);
  const fs::path page = doc.ImageFolder() / "00012002.TIF";
  WriteWhitePage(page, 3);
  CQVBitmapHandle alone;
  ASSERT_TRUE(alone.Load(CString(page.u16string().c_str())));
  ASSERT_TRUE(alone.SetPerspective(0));
  const uintmax_t size = fs::file_size(page);
  fs::resize_file(page, size + (uintmax_t {1} << 30));
  Shown shown(doc);

  const auto start = std::chrono::steady_clock::now();
  const ChildOutcome outcome = RunInChild(
      [&] {
        CQVBitmapHandle loaded;
        CIBSImage image;
        const bool same = CIBSImageList::GetImage(&shown.list, 2, image) && image.LoadImage(loaded) && loaded.SetPerspective(0) &&
                          loaded.GetWidth() == alone.GetWidth() && loaded.GetHeight() == alone.GetHeight();
        return std::string(same ? "loaded" : "not loaded");
      },
      20);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.answer, "loaded");
  EXPECT_LT(outcome.grownKB, 150L << 10);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_NE(shown.list.GetItem(1)->GetBitmap(), nullptr);
  EXPECT_EQ(Rows(shown.list, 1), [&] {
    const imaging::Bitmap& b = alone.StoreRecord();
    return std::vector<BYTE>(b.bits, b.bits + static_cast<size_t>(b.bytesPerLine) * b.height);
  }());

  LocalMail local(doc);
  ASSERT_TRUE(local.sink.IsRunning());
  EXPECT_EQ(local.Send(shown.list, 2, 0), std::vector<std::string> {});
  const auto mails = local.sink.Mails();
  ASSERT_EQ(mails.size(), 2u);
  const auto found = mails[1].attachments.find("00012345-002.tif");
  ASSERT_NE(found, mails[1].attachments.end());
  EXPECT_LT(found->second.size(), size) << "the page written anew, no larger than the page's own bytes";
  const fs::path received = doc.folder.Path() / "received.tif";
  WriteBytes(received, found->second);
  CQVBitmapHandle mailed;
  ASSERT_TRUE(mailed.Load(CString(received.u16string().c_str())));
  ASSERT_TRUE(mailed.SetPerspective(0));
  ASSERT_EQ(mailed.GetWidth(), alone.GetWidth());
  ASSERT_EQ(mailed.GetHeight(), alone.GetHeight());
  EXPECT_EQ(mailed.GetXDPI(), alone.GetXDPI());
  COLORREF sent = 0, shownColour = 0;
  for (int y = 0; y < alone.GetHeight(); y += 97) {
    for (int x = 0; x < alone.GetWidth(); x += 13) {
      ASSERT_TRUE(mailed.GetPixelColor(x, y, sent) && alone.GetPixelColor(x, y, shownColour));
      ASSERT_EQ(sent, shownColour) << x << ", " << y;
    }
  }
  for (const auto& entry : fs::directory_iterator(doc.folder.Path()))
    EXPECT_EQ(entry.path().filename().string().rfind("qv-mail-", 0), std::string::npos) << "no copies left behind";
}

// A page of floating-point samples is not damaged: its cell and every output that leaves it out
// name its kind, in English and in German. It was called damaged or not an image.
TEST(RefusedPages, APageOfAKindThatIsNotDecodedIsNamedAsSuch) {
  UseViewerLanguage();
  OneDocument doc(2);
  ASSERT_TRUE(WriteFloatPage(doc.ImageFolder() / "00012002.TIF"));
  Shown shown(doc);
  const std::string kind = "a TIFF page of 32-bit floating-point samples, which is not supported";
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"de-de"));
  EXPECT_EQ(shown.list.GetItem(1)->GetBitmap(), nullptr);
  EXPECT_EQ(shown.list.GetItem(1)->DescribeRefusal(2).ToUtf8(),
            "Seite 2 (00012002.TIF)\nDie Seite wird nicht angezeigt: Sie ist eine TIFF-Seite mit 32-Bit-Gleitkommawerten, "
            "die nicht unterst\u00fctzt wird.");
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us"));
  EXPECT_EQ(shown.list.GetItem(1)->DescribeRefusal(2).ToUtf8(), "Page 2 (00012002.TIF)\nThe page is not shown: it is " + kind + ".");

  const Outputs outputs(doc, shown, 2);
  const std::string line = "page 2 (00012002.TIF), " + kind;
  EXPECT_EQ(outputs.savedPages, 1);
  EXPECT_EQ(outputs.saved, "The PDF file is ready, without these pages:\n" + line + ".\nOpen it now?");
  EXPECT_EQ(outputs.printedPages, 1);
  EXPECT_EQ(outputs.printed, std::vector<std::string> {"These pages are left out of the printout:\n" + line + "."});
  EXPECT_EQ(outputs.mailed, std::vector<std::string> {"These pages cannot be sent and are left out of the e-mail:\n" + line + "."});
  EXPECT_EQ(outputs.mails.size(), 1u);
}

// The kind of a page that is not decoded is named in the program's language, its colour model
// too: a German text said "im Farbmodell 1 (min-is-black)". Every colour model that has a name has
// it in both languages; one without a name is given by its number.
TEST(RefusedPages, TheKindOfAPageNamesItsColourModelInTheProgramsLanguage) {
  UseViewerLanguage();
  const struct {
    const char* what;
    const char16_t* language;
    CIBSImage::Refusal refusal;
    const char* text;
  } cases[] = {
      {"min-is-black", u"en-us", CIBSImage::Unsupported(imaging::kSampleLayout, 12, 1),
       "a TIFF page of 12-bit samples in the colour model 1 (min-is-black)"},
      {"min-is-black, in German", u"de-de", CIBSImage::Unsupported(imaging::kSampleLayout, 12, 1),
       "eine TIFF-Seite mit 12-Bit-Werten im Farbmodell 1 (Minimum ist Schwarz)"},
      {"a palette, in German", u"de-de", CIBSImage::Unsupported(imaging::kSampleLayout, 16, 3),
       "eine TIFF-Seite mit 16-Bit-Werten im Farbmodell 3 (Palette)"},
      {"CMYK, in German", u"de-de", CIBSImage::Unsupported(imaging::kSampleLayout, 2, 5),
       "eine TIFF-Seite mit 2-Bit-Werten im Farbmodell 5 (separiert (CMYK))"},
      {"a model without a name, in German", u"de-de", CIBSImage::Unsupported(imaging::kSampleLayout, 8, 7),
       "eine TIFF-Seite mit 8-Bit-Werten im Farbmodell 7"},
      {"a compression is named as its makers name it", u"de-de", CIBSImage::Unsupported(imaging::kCompression, 1, 34712),
       "eine TIFF-Seite in der Kompression 34712 (JPEG 2000)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(c.language));
    EXPECT_EQ(CIBSImage::KindText(c.refusal).ToUtf8(), c.text);
  }
  for (const char16_t* language : {u"en-us", u"de-de"}) {
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(language));
    for (int model = 0; model <= 0xFFFF; ++model) {
      const CString text = CIBSImage::KindText(CIBSImage::Unsupported(imaging::kSampleLayout, 8, model));
      ASSERT_EQ(text.Find(u"()"), -1) << "colour model " << model << " has no name in " << CString(language).ToUtf8();
    }
  }
  CQVRCM::SetCurrentLanguage(u"en-us");
}

// A PDF file of a document none of whose pages can be taken is not made, and the message says
// why as the pages' cells do: each page by its number and file with its reason, under a first
// line that says what they share. A document of pages of a kind not supported was said to have
// none that "could be read".
TEST(RefusedPages, SavingAsPdfNoPageItCanTakeSaysWhyAsTheCellsDo) {
  UseViewerLanguage();
  const struct {
    const char* what;
    const char16_t* language;
    bool firstFloat, secondFloat;
    std::string message;
  } cases[] = {
      {"pages of a kind not supported", u"en-us", true, true,
       "The PDF file was not made: none of its pages is supported:\n"
       "page 1 (00012001.TIF), a TIFF page of 32-bit floating-point samples, which is not supported\n"
       "page 2 (00012002.TIF), a TIFF page of 32-bit floating-point samples, which is not supported."},
      {"pages of a kind not supported, in German", u"de-de", true, true,
       "Die PDF-Datei wurde nicht erstellt: keine ihrer Seiten wird unterst\u00fctzt:\n"
       "Seite 1 (00012001.TIF), eine TIFF-Seite mit 32-Bit-Gleitkommawerten, die nicht unterst\u00fctzt wird\n"
       "Seite 2 (00012002.TIF), eine TIFF-Seite mit 32-Bit-Gleitkommawerten, die nicht unterst\u00fctzt wird."},
      {"damaged pages, in German", u"de-de", false, false,
       "Die PDF-Datei wurde nicht erstellt: keine ihrer Seiten konnte gelesen werden:\n"
       "Seite 1 (00012001.TIF), besch\u00e4digt oder kein Bild\nSeite 2 (00012002.TIF), besch\u00e4digt oder kein Bild."},
      {"one damaged, one not supported", u"en-us", false, true,
       "The PDF file was not made: none of its pages could be used:\n"
       "page 1 (00012001.TIF), damaged or not an image\n"
       "page 2 (00012002.TIF), a TIFF page of 32-bit floating-point samples, which is not supported."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OneDocument doc(2);
    for (const auto& [page, isFloat] : {std::pair {"00012001.TIF", c.firstFloat}, std::pair {"00012002.TIF", c.secondFloat}}) {
      if (isFloat) ASSERT_TRUE(WriteFloatPage(doc.ImageFolder() / page));
      else WriteBytes(doc.ImageFolder() / page, "II*, cut short");
    }
    ASSERT_TRUE(CQVRCM::SetCurrentLanguage(c.language));
    CIBSDocumentImages hit(doc.document);
    CIBSImageListTasks task(&hit);
    SaveAsPDFOption options;
    const fs::path pdf = doc.folder.Path() / "none.pdf";
    options.strPath = CString(pdf.u16string().c_str());
    task.SetOptions(options);
    ASSERT_TRUE(task.Start());
    ASSERT_TRUE(task.WaitForExit());
    EXPECT_TRUE(task.IsFailed());
    EXPECT_FALSE(fs::exists(pdf));
    CString text;
    ASSERT_TRUE(task.GetCompleteMessage(text));
    EXPECT_EQ(text.ToUtf8(), c.message);
  }
  CQVRCM::SetCurrentLanguage(u"en-us");
}
